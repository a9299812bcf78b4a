// The detached preview window: made here, drawn by the preview controller
// (preview_window_sync.cpp).
#include "desktop_app/app/app.h"
#include "desktop_app/widgets/preview_window.h"
#include "edit_engine/rules/time_text.h"

namespace vidprune {

void App::open_preview_window() {
  if (_pv_win) {
    _pv_win->setWindowState(_pv_win->windowState() & ~Qt::WindowMinimized);
    _pv_win->show();
    _pv_win->raise();
    _pv_win->activateWindow();
    _sync_popup_preview();
    return;
  }
  // The pointer empties itself when the closed window is destroyed.
  auto* win = new PreviewWindow(
      this, _pv_zoom_var, _pv_fit_smaller_only, _pv_status_var, [this](UiAction action) { _invoke(action); },
      [this] { _sync_popup_preview(); });
  _pv_win = win;
  win->show();
  preview->show_in_window(win, {_pv_zoom_var, _pv_fit_smaller_only, _pv_status_var}, [this] {
    const std::string name = file_name_var.get().empty() ? "当前视频" : file_name_var.get();
    return name + "   |   " + format_time(cur_sec);
  });
}

void App::_sync_popup_preview() {
  if (preview) preview->sync_window();  // none while the window is torn down
}

}  // namespace vidprune
