// Putting the preview on a time: the slider, the time field, the steps and
// the outside player. Every way there lands on a frame of the video's
// timeline, the frame that a rule added there deletes; the pictures are the
// PreviewController's.
#include <QLabel>
#include <QLineEdit>

#include <algorithm>
#include <cmath>
#include <exception>

#include "desktop_app/app/app.h"
#include "desktop_app/app/timeline_panel.h"
#include "desktop_app/platform/detached_start.h"
#include "desktop_app/widgets/seconds_slider.h"
#include "edit_engine/rules/time_text.h"
#include "media_tools/text/text.h"
#include "media_tools/ffmpeg/tool_path.h"

namespace vidprune {
namespace {

// Never negative and never at the end itself, where there is no frame; NaN
// gives 0.
double clamp_to_video(double t, double duration) {
  const double last = std::max(0.0, duration - 0.000001);
  return t > 0 ? std::min(t, last) : 0.0;
}

}  // namespace

void App::_set_time_entry(double t) {
  const std::string text = format_time(t);
  if (trim_unicode_space(time_entry->text().toStdString()) != text) time_entry->setText(QString::fromStdString(text));
}

double App::_set_position(double t) {
  // Every move of the frame but playback's own ends playing, on the frame moved to.
  if (timeline_panel) timeline_panel->halt();
  t = clamp_to_video(t, current_dur);
  if (timeline.count() > 0) return _set_frame(timeline.nearest(t));
  cur_sec = t;
  _set_time_entry(t);
  frame_label->clear();
  preview->name_next_picture("");
  return t;
}

double App::_set_frame(std::int64_t i) {
  cur_frame = std::clamp<std::int64_t>(i, 0, timeline.count() - 1);
  cur_sec = timeline.start(cur_frame);
  _set_time_entry(cur_sec);
  const std::string name = "第 " + std::to_string(cur_frame) + " 帧";
  frame_label->setText(QString::fromStdString(name));
  // Until its picture lands, the busy mark says which frame is on its way:
  // the one a rule added now deletes.
  preview->name_next_picture(name);
  return timeline.picture_instant(cur_frame);
}

void App::_show_position(double picture_t, bool update_slider) {
  if (update_slider) {
    // The slider reports the move at once; the flag tells on_slider it is ours.
    _slider_updating = true;
    slider->set_seconds(cur_sec);
    _slider_updating = false;
  }
  preview->_start_preview_task(picture_t);
}

void App::refresh_preview(bool update_slider, std::optional<double> t_override) {
  if (current_path.empty()) return;
  double t = slider->seconds();
  if (t_override) {
    if (!std::isnan(*t_override)) t = *t_override;
  } else if (const std::string typed = trim_unicode_space(time_entry->text().toStdString()); !typed.empty()) {
    try {
      t = parse_time_to_sec(typed);
    } catch (const TimeFormatError& e) {
      show_error("时间格式错误", e.what());
      return;
    }
  }
  _show_position(_set_position(t), update_slider);
}

void App::on_slider(double seconds) {
  if (_slider_updating || std::isnan(seconds)) return;
  const double picture_t = _set_position(seconds);
  if (drag_preview.get()) preview->_schedule_preview(picture_t);
}

void App::on_slider_release() {
  if (current_path.empty()) return;
  // The handle settles on the start of the frame it was let go on.
  refresh_preview(true, slider->seconds());
  if (auto_point_on_drag.get()) add_point_from_preview();
}

void App::nudge_frame(int delta_frames) {
  if (current_path.empty()) return;
  timeline_panel->halt();
  // On the index, so that steps never drift off the frames.
  if (timeline.count() > 0) _show_position(_set_frame(cur_frame + delta_frames), true);
  else _show_position(_set_position(cur_sec + delta_frames / std::max(0.000001, current_fps)), true);
}

void App::nudge_time(double delta_sec) {
  if (current_path.empty()) return;
  _show_position(_set_position(cur_sec + delta_sec), true);
}

void App::open_ffplay() {
  if (current_path.empty()) return;
  try {
    start_detached({tool_program("ffplay"), "-autoexit", "-ss", format_fixed(cur_sec, 3), tool_file_arg(current_path)});
  } catch (const std::exception& e) {
    show_error("无法打开 ffplay", e.what());
  }
}

}  // namespace vidprune
