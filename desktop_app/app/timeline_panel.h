#pragma once
// The timeline under the main preview, joined to the window: the track
// (desktop_app/timeline/) with its pictures and sound, a row of controls
// (zoom, the whole video, steps to the start, end, keyframes and rules, the
// sound track), the picture shown on hover, and what the track's clicks and
// drags do to the window (the preview's frame, the deletion ranges, each
// change one undo step).
#include <QWidget>

#include <memory>

#include "desktop_app/app/ui_action.h"
#include "desktop_app/timeline/timeline_track.h"
#include "desktop_app/timeline/track_media.h"

class QComboBox;
class QLabel;
class QSlider;

namespace vidprune {

class App;
struct VideoFacts;

class TimelinePanel : public QWidget {
 public:
  explicit TimelinePanel(App& app);

  // The loaded video: the whole of it in view, its pictures and sound read.
  void set_video(const VideoFacts& facts);
  // Once the rule lists exist: every change of theirs is drawn.
  void show_rule_changes();
  // A step or zoom of the window's keys and buttons.
  void act(UiAction action);

  TrackMedia media;
  TimelineTrack* track = nullptr;
  QSlider* zoom = nullptr;  // from the whole video (0) to MAX_PER_FRAME (ZOOM_STEPS)
  QComboBox* sound_box = nullptr;
  QLabel* hover_tip = nullptr;  // the picture under the pointer

  static constexpr int ZOOM_STEPS = 1000;

 private:
  void seek(std::int64_t frame);
  void show_hover(std::optional<std::int64_t> frame, QPoint global);
  void on_view_changed();
  // The preview's frame cache holds the frame's picture: shrunk for the strip.
  bool fill_from_cache(std::int64_t frame);
  // The frames that a step to the previous or next rule may land on.
  std::vector<std::int64_t> rule_frames() const;

  App& app_;
  bool zoom_updating_ = false;
};

}  // namespace vidprune
