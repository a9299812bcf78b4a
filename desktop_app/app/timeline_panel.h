#pragma once
// The timeline under the main preview, joined to the window: the track
// (desktop_app/timeline/) with its pictures and sound, a row of controls
// (play, zoom, the whole video, steps to the start, end, keyframes and rules,
// the sound track), the picture shown on hover, what the track's clicks and
// drags do to the window (the preview's frame, the deletion ranges, each
// change one undo step), and playback in the main preview (playback/): the
// pictures shown as they play, the time entry and frame number following,
// and the window left on the frame where it stopped.
#include <QWidget>

#include <memory>

#include "desktop_app/app/ui_action.h"
#include "desktop_app/app/ui_poster.h"
#include "desktop_app/timeline/timeline_track.h"
#include "desktop_app/timeline/track_media.h"
#include "playback/player.h"

class QComboBox;
class QLabel;
class QPushButton;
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
  // A step, zoom or play of the window's keys and buttons.
  void act(UiAction action);
  bool playing() const { return playing_; }
  // Ends playing at once where the window's frame is moved elsewhere: the
  // window stays on the frame it moves to, not on the frame played last.
  void halt();

  // Where playback's sound goes (tests put a silent clock here).
  Player::OutputMaker make_output = open_audio_output;
  // Seconds played either side of the current frame by PlayAround (a range
  // selected in its list plays whole instead).
  static constexpr double AROUND = 2.0;

  TrackMedia media;
  TimelineTrack* track = nullptr;
  QSlider* zoom = nullptr;  // from the whole video (0) to MAX_PER_FRAME (ZOOM_STEPS)
  QComboBox* sound_box = nullptr;
  QLabel* hover_tip = nullptr;  // the picture under the pointer
  QPushButton* play_btn = nullptr;

  static constexpr int ZOOM_STEPS = 1000;

 private:
  void seek(std::int64_t frame);
  void show_hover(std::optional<std::int64_t> frame, QPoint global);
  void on_view_changed();
  // The preview's frame cache holds the frame's picture: shrunk for the strip.
  bool fill_from_cache(std::int64_t frame);
  // The frames that a step to the previous or next rule may land on.
  std::vector<std::int64_t> rule_frames() const;

  // Plays frames [from, end) in the preview; a second press stops.
  void play(std::int64_t from, std::int64_t end);
  void on_played(long long run, std::int64_t frame, const Image& picture);
  void on_play_ended(long long run, std::optional<std::int64_t> last);

  App& app_;
  bool zoom_updating_ = false;
  int sound_tracks_ = 0;
  bool playing_ = false;
  long long play_run_ = 0;  // of the latest play; news of an older one is dropped
  UiPoster poster_{this};
  Player player_{[this] { return make_output(); }};  // last: its thread ends before the rest goes
};

}  // namespace vidprune
