#include "desktop_app/app/preview_controller.h"

#include <QGridLayout>
#include <QLabel>
#include <QEvent>
#include <QTimer>

#include <algorithm>

#include <utility>

#include "desktop_app/widgets/image_pixmap.h"
#include "media_tools/text/text.h"

namespace vidprune {
namespace {

constexpr std::size_t PREVIEW_ERROR_CHARS = 120;

}  // namespace

PreviewController::PreviewController(QLabel* label)
    : label_(label),
      frames_([post = poster_.channel(), self = this] { post([self] { self->on_frames_arrived(); }); }),
      // `self` is used by the posted task alone, which runs on the UI thread
      // and only while the controller exists.
      grabs_([post = poster_.channel(), self = this](long long seq, std::optional<Image> picture, std::string message) {
        post([self, seq, picture = std::move(picture), message = std::move(message)] {
          self->_show_preview_result(seq, picture, message);
        });
      }) {
  // A quiet mark in the picture's corner while a new picture is on its way.
  busy_ = new QLabel("加载中…", label_);
  busy_->setStyleSheet("QLabel { color: white; background: rgba(0, 0, 0, 110); padding: 2px 6px; }");
  busy_->hide();
  auto* corner = new QGridLayout(label_);
  corner->addWidget(busy_, 0, 0, Qt::AlignTop | Qt::AlignRight);
  // A window being resized changes the size many times; a grab at each
  // would be wasted.
  fit_timer_ = new QTimer(this);
  fit_timer_->setSingleShot(true);
  fit_timer_->setInterval(150);
  QObject::connect(fit_timer_, &QTimer::timeout, this, [this] {
    set_box({std::max(1, label_->width()), std::max(1, label_->height())});
  });
  label_->installEventFilter(this);
}

bool PreviewController::eventFilter(QObject* watched, QEvent* event) {
  if (watched == label_ && event->type() == QEvent::Resize) fit_timer_->start();
  return false;
}

void PreviewController::set_box(Size box) {
  if (box == box_) return;
  frames_.end_decodes(box_);
  box_ = box;
  if (!path_.empty() && seq_ > 0) _start_preview_task(request_t_);
}

void PreviewController::set_video(const CachedVideo& video) {
  drop_scheduled();
  path_ = video.path;
  video_size_ = video.size;
  frames_.set_video(video);
}

void PreviewController::drop_scheduled() {
  if (!_preview_after_id) return;
  _preview_after_id->stop();
  _preview_after_id->deleteLater();
  _preview_after_id = nullptr;
}

void PreviewController::_schedule_preview(double t, int delay_ms) {
  // Each call replaces the pending request, so a drag grabs only once it rests.
  drop_scheduled();
  auto* timer = new QTimer(this);
  timer->setSingleShot(true);
  QObject::connect(timer, &QTimer::timeout, this, [this, t] { _start_preview_task(t); });
  timer->start(delay_ms);
  _preview_after_id = timer;
}

void PreviewController::_start_preview_task(double t) {
  if (path_.empty()) return;
  const long long seq = ++seq_;
  request_t_ = t;
  wait_.reset();
  grabs_.stop_all();  // their pictures are not wanted any more
  if (auto picture = frames_.find(t, box_)) {
    _show_preview_result(seq, picture, "");
    return;
  }
  show_waiting();
  if (frames_.expect(t, box_) || frames_.land(t, box_)) {
    wait_ = PendingPicture{seq, t};
    return;
  }
  start_grab(seq, t);
}

void PreviewController::start_grab(long long seq, double t) { grabs_.request({seq, path_, t, box_}); }

void PreviewController::on_frames_arrived() {
  if (wait_ && wait_->seq == seq_) {
    const PendingPicture wait = *wait_;
    if (auto picture = frames_.find(wait.t, box_)) {
      _show_preview_result(wait.seq, picture, "");
    } else if (!frames_.expect(wait.t, box_)) {
      // The decode ended without it (a failure, the end of the video): the
      // grab shows the frame or says why there is none.
      wait_.reset();
      start_grab(wait.seq, wait.t);
    }
  }
  if (window_box_ && last_im_ && !window_has_picture_) sync_window();
}

void PreviewController::_show_preview_result(long long seq, const std::optional<Image>& picture,
                                             const std::string& message) {
  if (seq != seq_) return;  // a newer request is on its way
  wait_.reset();
  busy_->hide();
  if (picture) {
    last_im_ = *picture;
    shown_t_ = request_t_;
    label_->setPixmap(to_pixmap(*picture));  // also removes the text
    frames_.prefetch(request_t_, box_);
  } else {
    last_im_.reset();
    label_->setText(QString::fromStdString("预览失败：" + utf8_prefix(message, PREVIEW_ERROR_CHARS)));
  }
  sync_window();
}

void PreviewController::show_waiting() {
  // The last picture stays until the new one replaces it; only a blank box
  // says in words what it waits for.
  if (label_->pixmap().isNull()) {
    label_->setText("加载预览…");
  } else {
    busy_->setText(QString::fromStdString(next_name_.empty() ? "加载中…" : "加载中… " + next_name_));
    busy_->show();
  }
}

bool PreviewController::busy() const { return !busy_->isHidden(); }

bool PreviewController::scheduled() const { return _preview_after_id != nullptr; }

}  // namespace vidprune
