#pragma once
// The timeline's pictures and sound of the loaded video, read in the
// background and kept bounded: the overview's keyframe thumbnails (one
// keyframe-only decode per video), every frame of the zoomed-in view (the
// newest view first: a new view stops the decode of the one before), and the
// peaks of the chosen sound track (one decode per video and track). Nothing
// here ever waits on ffmpeg on the UI thread.
//
// Memory: at most ThumbnailStore::MAX_OVERVIEW overview thumbnails plus
// ThumbnailStore::EXACT_BYTES of frame thumbnails, plus 2 bytes a bucket of
// sound peaks (at most SoundPeaks::MAX_BUCKETS buckets).
//
// UI thread only; readers post what they read through the poster.
#include <QObject>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "desktop_app/app/ui_poster.h"
#include "edit_engine/rules/frame_timeline.h"
#include "timeline_media/sound_peaks.h"
#include "timeline_media/thumbnail_store.h"

namespace vidprune {

class CancelToken;

class TrackMedia : public QObject {
 public:
  static constexpr int THUMB_HEIGHT = 45;

  // `changed` is called on the UI thread whenever something new can be drawn.
  explicit TrackMedia(std::function<void()> changed);
  ~TrackMedia() override;

  // Forgets the video before and starts reading this one's overview and the
  // first sound track's peaks. Without frames nothing is read.
  void set_video(const std::string& path, Size source, const FrameTimeline& frames);
  // Reads this track's peaks instead (0 the first).
  void set_sound_track(int track);
  int sound_track() const { return track_; }
  // The zoomed-in view shows these frames: decode those not held yet.
  void want_frames(FrameSpan span);

  ThumbnailStore& thumbnails() { return store_; }
  Size thumbnail_size() const { return thumb_; }
  const std::optional<SoundPeaks>& peaks() const { return peaks_; }
  bool overview_done() const { return overview_done_; }
  bool peaks_done() const { return peaks_done_; }
  // The frames a running decode of a zoomed-in view is reading; empty when none.
  FrameSpan frames_reading() const { return reading_; }

 private:
  void start_peaks();
  // Runs `body` on a thread of its own with a fresh stop, kept in `stop`
  // (the one before is stopped).
  void run(std::shared_ptr<CancelToken>& stop, std::function<void(const CancelToken&)> body);
  void end_all();

  std::function<void()> changed_;
  std::string path_;
  FrameTimeline frames_;
  Size thumb_;
  ThumbnailStore store_;
  std::optional<SoundPeaks> peaks_;
  int track_ = 0;
  bool overview_done_ = false;
  bool peaks_done_ = false;
  FrameSpan reading_;
  // The frames the last finished decode read: what it did not deliver (past
  // a file's last readable frame) is not asked for again and again.
  FrameSpan read_;
  long long generation_ = 0;  // of the video; news of an older one is dropped
  std::shared_ptr<CancelToken> overview_stop_, frames_stop_, peaks_stop_;
  UiPoster poster_{this};
};

}  // namespace vidprune
