// Putting the preview on a time: the slider, the time field, the steps, the
// background frame grabs and the outside player.
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <exception>
#include <system_error>
#include <thread>

#include "desktop_app/app/app.h"
#include "desktop_app/platform/detached_start.h"
#include "desktop_app/widgets/image_pixmap.h"
#include "desktop_app/widgets/seconds_slider.h"
#include "edit_engine/rules/time_text.h"
#include "preview/frame_grab.h"
#include "media_tools/process/process.h"
#include "media_tools/text/text.h"
#include "media_tools/ffmpeg/tool_path.h"

namespace vidprune {
namespace {

constexpr int PREVIEW_WIDTH = 480;
constexpr int PREVIEW_HEIGHT = 270;
constexpr Size PREVIEW_BOX{PREVIEW_WIDTH, PREVIEW_HEIGHT};
constexpr std::size_t PREVIEW_ERROR_CHARS = 120;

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
  _start_preview_task(t);
}

void App::on_slider(double seconds) {
  if (_slider_updating || std::isnan(seconds)) return;
  const double t = clamp_to_video(seconds, current_dur);
  cur_sec = t;
  _set_time_entry(t);
  if (drag_preview.get()) _schedule_preview(t);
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

void App::_schedule_preview(double t, int delay_ms) {
  // Each call replaces the pending request, so a drag grabs only once it rests.
  if (_preview_after_id) {
    _preview_after_id->stop();
    _preview_after_id->deleteLater();
  }
  auto* timer = new QTimer(this);
  timer->setSingleShot(true);
  QObject::connect(timer, &QTimer::timeout, this, [this, t] { _start_preview_task(t); });
  timer->start(delay_ms);
  _preview_after_id = timer;
}

void App::_start_preview_task(double t) {
  if (current_path.empty()) return;
  const long long seq = ++_preview_seq;
  _preview_t = t;
  _preview_wait.reset();
  if (auto picture = _frames.find(current_path, t, PREVIEW_BOX)) {
    _show_preview_result(seq, picture, "");
    return;
  }
  preview_label->setText("加载预览…");  // also removes the picture
  if (_frames.expect(current_path, t, PREVIEW_BOX)) {
    _preview_wait = PendingPicture{seq, t};
    return;
  }
  _start_grab(seq, t);
}

void App::_start_grab(long long seq, double t) {
  // The thread sees only its own copies; `app` is used by the posted task
  // alone, which runs on the UI thread and only while the App exists.
  const auto grab = [post = _ui_poster.channel(), app = this, path = current_path, t, seq] {
    std::optional<Image> picture;
    std::string message;
    try {
      Image im = grab_frame_png(path, t, PREVIEW_WIDTH);
      try {
        im = shrink_to_fit(im, PREVIEW_WIDTH, PREVIEW_HEIGHT);
      } catch (const std::exception&) {
        // shown unshrunk
      }
      picture = std::move(im);
    } catch (const std::exception& e) {
      message = e.what();
    }
    post([app, seq, picture = std::move(picture), message = std::move(message)] {
      app->_show_preview_result(seq, picture, message);
    });
  };
  try {
    std::thread(grab).detach();
  } catch (const std::system_error& e) {
    _show_preview_result(seq, std::nullopt, e.what());
  }
}

void App::_on_frames_arrived() {
  if (_preview_wait && _preview_wait->seq == _preview_seq) {
    const PendingPicture wait = *_preview_wait;
    if (auto picture = _frames.find(current_path, wait.t, PREVIEW_BOX)) {
      _show_preview_result(wait.seq, picture, "");
    } else if (!_frames.expect(current_path, wait.t, PREVIEW_BOX)) {
      // The decode ended without it (a failure, the end of the video): the
      // grab shows the frame or says why there is none.
      _preview_wait.reset();
      _start_grab(wait.seq, wait.t);
    }
  }
  if (_pv_win && _last_im && !_pv_has_big) _sync_popup_preview();
}

void App::_show_preview_result(long long seq, const std::optional<Image>& picture, const std::string& message) {
  if (seq != _preview_seq) return;  // a newer request is on its way
  _preview_wait.reset();
  if (picture) {
    _last_im = *picture;
    _shown_t = _preview_t;
    _tk_img = to_pixmap(*picture);
    preview_label->setPixmap(_tk_img);  // also removes the text
    _frames.prefetch(current_path, _preview_t, PREVIEW_BOX);
  } else {
    _last_im.reset();
    _tk_img = QPixmap();
    preview_label->setText(QString::fromStdString("预览失败：" + utf8_prefix(message, PREVIEW_ERROR_CHARS)));
  }
  _sync_popup_preview();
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
