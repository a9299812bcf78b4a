// The detached preview window: the last preview picture, zoomed.
#include <algorithm>
#include <exception>
#include <optional>
#include <string>
#include <utility>

#include "desktop_app/app/app.h"
#include "desktop_app/widgets/image_pixmap.h"
#include "desktop_app/widgets/preview_window.h"
#include "edit_engine/rules/time_text.h"
#include "media_tools/text/text.h"

namespace vidprune {
namespace {

// A canvas not laid out yet counts as at least this big.
constexpr int MIN_CANVAS_SIDE = 200;

// The scale of a fixed zoom choice; none for the fit mode, which any other
// text means too.
std::optional<double> fixed_scale(const std::string& choice) {
  static constexpr std::pair<std::string_view, double> SCALES[] = {
      {"50%", 0.5}, {"75%", 0.75}, {"100%", 1.0}, {"125%", 1.25}, {"150%", 1.5}, {"1:1", 1.0}};
  const std::string c = trim_unicode_space(choice);
  for (const auto& [name, scale] : SCALES)
    if (c == name) return scale;
  return std::nullopt;
}

}  // namespace

void App::open_preview_window() {
  if (_pv_win) {
    _pv_win->setWindowState(_pv_win->windowState() & ~Qt::WindowMinimized);
    _pv_win->show();
    _pv_win->raise();
    _pv_win->activateWindow();
    _sync_popup_preview();
    return;
  }
  auto* win = new PreviewWindow(
      this, _pv_zoom_var, _pv_fit_smaller_only, _pv_status_var, [this](UiAction action) { _invoke(action); },
      [this] { _sync_popup_preview(); });
  // The pointer empties itself when the closed window is destroyed.
  QObject::connect(win, &QObject::destroyed, preview.get(), [p = preview.get()] { p->forget_window_size(); });
  _pv_win = win;
  win->show();
  _sync_popup_preview();
}

void App::_sync_popup_preview() {
  // Not a PreviewWindow any more while it is being destroyed.
  auto* win = dynamic_cast<PreviewWindow*>(_pv_win.data());
  if (!win || !preview) return;  // also while the window is torn down
  const std::optional<Image>& last = preview->_last_im();
  if (!last) {
    _pv_status_var.set("暂无预览");  // the canvas keeps what it shows
    return;
  }
  try {
    const int cw = std::max(MIN_CANVAS_SIDE, win->canvas()->width());
    const int ch = std::max(MIN_CANVAS_SIDE, win->canvas()->height());
    // The picture at the window's own size (at the source's own for "1:1",
    // pixel for pixel) once the frame cache holds it, the main preview's
    // picture until then.
    const bool source_pixels = trim_unicode_space(_pv_zoom_var.get()) == "1:1" && current_size.width > 0;
    const std::optional<Image> big = preview->picture_for(source_pixels ? current_size : Size{cw, ch});
    const Image& picture = big ? *big : *last;
    const int w = picture.width;
    const int h = picture.height;
    double s = 0;
    if (const auto fixed = fixed_scale(_pv_zoom_var.get())) {
      s = *fixed;
    } else {
      s = std::min(static_cast<double>(cw) / std::max(1, w), static_cast<double>(ch) / std::max(1, h));
      if (_pv_fit_smaller_only.get()) s = std::min(s, 1.0);
    }
    const int nw = std::max(1, static_cast<int>(w * s));
    const int nh = std::max(1, static_cast<int>(h * s));
    // _last_im itself stays as it is; an unchanged size is drawn as it is.
    win->show_picture(nw != w || nh != h ? to_pixmap(resample_lanczos(picture, nw, nh)) : to_pixmap(picture));
    const std::string name = file_name_var.get().empty() ? "当前视频" : file_name_var.get();
    _pv_status_var.set(name + "   |   " + format_time(cur_sec) + "   |   " + std::to_string(nw) + "×" +
                       std::to_string(nh));
  } catch (const std::exception&) {
    // what was drawn before stays
  }
}

}  // namespace vidprune
