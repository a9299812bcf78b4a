#pragma once
// The main preview's pictures: which request is the latest, where its
// picture comes from (the frame cache at once, a decode on its way, or a
// grab on the small pool of grab threads, which stops the grabs of older
// requests), the delayed request of a drag, and the
// picture last shown, which the detached preview window shows too, at its
// own size (preview_window_sync.cpp).
//
// Used on the UI thread only. Background threads reach it by posting through
// its own poster, which goes dead when it is destroyed.
#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>
#include <string>

#include "desktop_app/app/ui_poster.h"
#include "desktop_app/widgets/bound_field.h"
#include "preview/frame_cache.h"
#include "preview/grab_pool.h"
#include "preview/image/image.h"

class QLabel;
class QTimer;

namespace vidprune {

class PreviewWindow;

class PreviewController : public QObject {
 public:
  // The size the main preview shows its pictures in until its label has
  // been laid out; then the label's own size (the picture kept to the
  // video's aspect inside it).
  static constexpr Size PREVIEW_BOX{480, 270};

  // `label` shows the picture, or "加载预览…" while the first is on its way
  // (later ones keep the last picture with a busy mark in its corner), or
  // the failure.
  explicit PreviewController(QLabel* label);

  // The video the requests below are about; a delayed request for the one
  // before is dropped.
  void set_video(const CachedVideo& video);
  // What the busy mark names the picture on its way by ("第 N 帧"), for the
  // requests from now on: the frame a rule added meanwhile is of.
  void name_next_picture(const std::string& name) { next_name_ = name; }
  // The picture of the video at t, for the latest request only.
  void _start_preview_task(double t);
  // The same after delay_ms, replacing a delayed request still pending.
  void _schedule_preview(double t, int delay_ms = 160);
  // A request's outcome: shown when seq is the latest request's.
  void _show_preview_result(long long seq, const std::optional<Image>& picture, const std::string& message);

  long long _preview_seq() const { return seq_; }
  bool scheduled() const;
  // The busy mark is up: a new picture is on its way over the last one.
  bool busy() const;
  // The picture last shown; none after a failed grab.
  const std::optional<Image>& _last_im() const { return last_im_; }
  // The instant of the picture shown, and whether it is the latest request's.
  double shown_t() const { return shown_t_; }
  bool latest_shown() const { return last_im_ && !wait_ && shown_t_ == request_t_; }

  // The detached window's choices and status line.
  struct WindowFields {
    Bound<std::string>& zoom;
    Bound<bool>& fit_smaller_only;
    Bound<std::string>& status;
  };
  // Shows the last picture in the detached window from now on, after every
  // result, zoomed as its choices say, with `caption()` ("name   |   time")
  // before its size in the status line; its decodes end when it goes.
  void show_in_window(PreviewWindow* window, WindowFields fields, std::function<std::string()> caption);
  // Draws the detached window again (a zoom choice, a new canvas size).
  void sync_window();
  // The detached window's picture at its own size: from the cache when it
  // holds it (decoded for it otherwise, drawn when it arrives), none until then.
  std::optional<Image> picture_for(Size box);
  bool window_picture_held() const { return window_has_picture_; }

  FrameCache& cache() { return frames_; }
  Size box() const { return box_; }
  // Pictures of this size from now on; the latest request is asked again
  // at it (the frame stays the same, only its size changes).
  void set_box(Size box);

 protected:
  // The label's size changes: the box follows it once it rests.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void start_grab(long long seq, double t);
  void on_frames_arrived();
  void drop_scheduled();
  void show_waiting();
  void forget_window_size();

  struct PendingPicture {
    long long seq;
    double t;
  };

  QLabel* label_;
  QLabel* busy_;
  Size box_ = PREVIEW_BOX;
  QTimer* fit_timer_;
  UiPoster poster_{this};  // before the cache, whose decoding threads post through it
  FrameCache frames_;
  GrabPool grabs_;
  long long seq_ = 0;
  QPointer<QTimer> _preview_after_id;
  std::string path_;                    // of the video
  std::string next_name_;
  double request_t_ = 0.0;              // instant of the latest request
  std::optional<PendingPicture> wait_;  // the latest request, waiting for a decode
  std::optional<Image> last_im_;
  double shown_t_ = 0.0;
  Size video_size_;                     // of the video's picture
  std::optional<Size> window_box_;  // the detached window's picture size asked for
  QPointer<PreviewWindow> window_;
  std::optional<WindowFields> window_fields_;
  std::function<std::string()> caption_;
  bool window_has_picture_ = false;
};

}  // namespace vidprune
