// The detached preview window's picture: the main preview's last one at the
// window's own size, zoomed as its choices say.
#include <QObject>

#include <algorithm>
#include <exception>
#include <optional>
#include <string>
#include <utility>

#include "desktop_app/app/preview_controller.h"
#include "desktop_app/widgets/image_pixmap.h"
#include "desktop_app/widgets/preview_window.h"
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

void PreviewController::show_in_window(PreviewWindow* window, WindowFields fields,
                                       std::function<std::string()> caption) {
  window_ = window;
  window_fields_.emplace(fields);
  caption_ = std::move(caption);
  QObject::connect(window, &QObject::destroyed, this, [this] { forget_window_size(); });
  sync_window();
}

void PreviewController::sync_window() {
  // Not a PreviewWindow any more while it is being destroyed.
  auto* win = dynamic_cast<PreviewWindow*>(window_.data());
  if (!win || !window_fields_) return;
  const WindowFields& fields = *window_fields_;
  if (!last_im_) {
    fields.status.set("暂无预览");  // the canvas keeps what it shows
    return;
  }
  try {
    const int cw = std::max(MIN_CANVAS_SIDE, win->canvas()->width());
    const int ch = std::max(MIN_CANVAS_SIDE, win->canvas()->height());
    // The picture at the window's own size (at the source's own for "1:1",
    // pixel for pixel) once the frame cache holds it, the main preview's
    // picture until then.
    const bool source_pixels = trim_unicode_space(fields.zoom.get()) == "1:1" && video_size_.width > 0;
    const std::optional<Image> big = picture_for(source_pixels ? video_size_ : Size{cw, ch});
    const Image& picture = big ? *big : *last_im_;
    const int w = picture.width;
    const int h = picture.height;
    double s = 0;
    if (const auto fixed = fixed_scale(fields.zoom.get())) {
      s = *fixed;
    } else {
      s = std::min(static_cast<double>(cw) / std::max(1, w), static_cast<double>(ch) / std::max(1, h));
      if (fields.fit_smaller_only.get()) s = std::min(s, 1.0);
    }
    const int nw = std::max(1, static_cast<int>(w * s));
    const int nh = std::max(1, static_cast<int>(h * s));
    // The last picture itself stays as it is; an unchanged size is drawn as it is.
    win->show_picture(nw != w || nh != h ? to_pixmap(resample_lanczos(picture, nw, nh)) : to_pixmap(picture));
    fields.status.set(caption_() + "   |   " + std::to_string(nw) + "×" + std::to_string(nh));
  } catch (const std::exception&) {
    // what was drawn before stays
  }
}

std::optional<Image> PreviewController::picture_for(Size box) {
  if (window_box_ && *window_box_ != box) frames_.end_decodes(*window_box_);
  window_box_ = box;
  std::optional<Image> big = frames_.find(shown_t_, box);
  window_has_picture_ = big.has_value();
  if (!big) frames_.prefetch(shown_t_, box);
  return big;
}

void PreviewController::forget_window_size() {
  if (window_box_) frames_.end_decodes(*window_box_);
  window_box_.reset();
  window_has_picture_ = false;
}

}  // namespace vidprune
