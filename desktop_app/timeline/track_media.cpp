/*
 * Reads thumbnails and sound peaks on detached threads and hands them to the UI thread, where the
 * members are changed. Each of the three kinds of read has its own stop token, and starting one
 * cancels the one before it. Cancelling does not wait, so posted results carry the generation_
 * they were started under and are dropped once set_video() has moved on. Threads work on copies of
 * the path, sizes and frames, and use the object only inside posted functions.
 */
#include "desktop_app/timeline/track_media.h"

#include <exception>
#include <system_error>
#include <thread>

#include "media_tools/process/cancel_token.h"
#include "timeline_media/thumbnail_reader.h"

namespace vidprune {

TrackMedia::TrackMedia(std::function<void()> changed) : changed_(std::move(changed)) {}

TrackMedia::~TrackMedia() { end_all(); }

void TrackMedia::end_all() {
  for (auto* stop : {&overview_stop_, &frames_stop_, &peaks_stop_})
    if (*stop) (*stop)->cancel();
  reading_ = read_ = {};
}

void TrackMedia::run(std::shared_ptr<CancelToken>& stop, std::function<void(const CancelToken&)> body) {
  if (stop) stop->cancel();
  stop = std::make_shared<CancelToken>();
  try {
    // The thread holds its own reference to the token, which therefore outlives its replacement in
    // the member. Exceptions are caught inside, because one leaving a thread would end the
    // program.
    std::thread([stop, body = std::move(body)] {
      try {
        body(*stop);
      } catch (const std::exception&) {
        // No ffmpeg, or a pipe that broke: the track simply shows less.
      }
    }).detach();
  } catch (const std::system_error&) {
  }
}

void TrackMedia::set_video(const std::string& path, Size source, const FrameTimeline& frames) {
  end_all();
  ++generation_;
  path_ = path;
  frames_ = frames;
  thumb_ = vidprune::thumbnail_size(source, THUMB_HEIGHT);
  store_ = ThumbnailStore(frames.count());
  peaks_.reset();
  overview_done_ = peaks_done_ = false;
  track_ = 0;
  changed_();
  if (!frames.has_grid() || source.width <= 0) return;
  const auto post = poster_.channel();
  const long long generation = generation_;
  run(overview_stop_, [this, post, generation, path, size = thumb_, frames](const CancelToken& stop) {
    const std::int64_t gap = ThumbnailStore::overview_gap(frames.count());
    std::int64_t next = 0;
    const auto finished = [this, post, generation] {
      post([this, generation] {
        if (generation != generation_) return;
        overview_done_ = true;
        changed_();
      });
    };
    try {
      read_keyframe_thumbnails(path, size, frames, &stop, [&](std::int64_t frame, Image picture) {
        // With a gap of 100, keyframes 0, 60 and 120 give 0 and 120: after frame 0 nothing below
        // 100 is posted.
        if (frame < next) return true;  // the store would not keep it
        next = frame + gap;
        post([this, generation, frame, picture = std::move(picture)]() mutable {
          if (generation != generation_) return;
          store_.add_overview(frame, std::move(picture));
          changed_();
        });
        return true;
      });
    } catch (...) {
      // A failed read also counts as done, or overview_done_ would stay false; run() then absorbs
      // the exception.
      finished();
      throw;
    }
    finished();
  });
  start_peaks();
}

void TrackMedia::set_sound_track(int track) {
  if (track == track_ || path_.empty()) return;
  track_ = track;
  peaks_.reset();
  peaks_done_ = false;
  changed_();
  start_peaks();
}

void TrackMedia::start_peaks() {
  const auto post = poster_.channel();
  const long long generation = generation_;
  const int track = track_;
  run(peaks_stop_,
      [this, post, generation, track, path = path_, duration = frames_.duration()](const CancelToken& stop) {
        std::optional<SoundPeaks> peaks;
        try {
          peaks = read_sound_peaks(path, track, duration, &stop);
        } catch (const std::exception&) {
        }
        // Posted after a failure as well, with no peaks, so that peaks_done_ is still set.
        post([this, generation, track, peaks = std::move(peaks)]() mutable {
          // Changing the sound track leaves generation_ alone, so the track is compared too.
          if (generation != generation_ || track != track_) return;
          peaks_ = std::move(peaks);
          peaks_done_ = true;
          changed_();
        });
      });
}

void TrackMedia::want_frames(FrameSpan span) {
  if (path_.empty() || !frames_.has_grid()) return;
  while (span.begin < span.end && store_.holds_exact(span.begin)) ++span.begin;
  while (span.end > span.begin && store_.holds_exact(span.end - 1)) --span.end;
  if (span.begin >= span.end) return;
  const auto within = [&span](FrameSpan s) { return s.begin <= span.begin && span.end <= s.end; };
  // While [100, 200) is being read, [120, 150) starts nothing, but [150, 250) replaces the running
  // decode.
  if (within(reading_) || within(read_)) return;  // on its way, or tried
  reading_ = span;
  const auto post = poster_.channel();
  const long long generation = generation_;
  run(frames_stop_,
      [this, post, generation, span, path = path_, size = thumb_, frames = frames_](const CancelToken& stop) {
        read_frame_thumbnails(path, size, frames, span, &stop, [&](std::int64_t frame, Image picture) {
          post([this, generation, frame, picture = std::move(picture)]() mutable {
            // Only the video is checked: frames from a replaced decode are still worth keeping.
            if (generation != generation_) return;
            store_.put_exact(frame, std::move(picture));
            changed_();
          });
          return true;
        });
        post([this, generation, span] {
          // A replaced decode must not clear the span of its successor.
          if (generation != generation_ || !(reading_ == span)) return;
          reading_ = {};
          read_ = span;
        });
      });
}

}  // namespace vidprune
