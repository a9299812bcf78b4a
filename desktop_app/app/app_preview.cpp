// Putting the preview on a time: the slider, the time field, the steps and
// the outside player. The pictures are the PreviewController's.
#include <QLabel>
#include <QLineEdit>

#include <algorithm>
#include <cmath>
#include <exception>

#include "desktop_app/app/app.h"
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

// A step goes through the time text, so it lands on a whole millisecond.
void step_to(App& app, double t) {
  app.time_entry->setText(QString::fromStdString(format_time(clamp_to_video(t, app.current_dur))));
  app.refresh_preview();
}

}  // namespace

void App::_set_time_entry(double t) {
  const std::string text = format_time(t);
  if (trim_unicode_space(time_entry->text().toStdString()) != text) time_entry->setText(QString::fromStdString(text));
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
  t = clamp_to_video(t, current_dur);
  cur_sec = t;
  if (update_slider) {
    // The slider reports the move at once; the flag tells on_slider it is ours.
    _slider_updating = true;
    slider->set_seconds(t);
    _slider_updating = false;
  }
  _set_time_entry(t);
  preview->_start_preview_task(t);
}

void App::on_slider(double seconds) {
  if (_slider_updating || std::isnan(seconds)) return;
  const double t = clamp_to_video(seconds, current_dur);
  cur_sec = t;
  _set_time_entry(t);
  if (drag_preview.get()) preview->_schedule_preview(t);
}

void App::on_slider_release() {
  if (current_path.empty()) return;
  const double t = clamp_to_video(slider->seconds(), current_dur);
  cur_sec = t;
  _set_time_entry(t);
  refresh_preview(false, t);
  if (auto_point_on_drag.get()) add_point_from_preview();
}

void App::nudge_frame(int delta_frames) {
  if (current_path.empty()) return;
  step_to(*this, cur_sec + delta_frames / std::max(0.000001, current_fps));
}

void App::nudge_time(double delta_sec) {
  if (current_path.empty()) return;
  step_to(*this, cur_sec + delta_sec);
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
