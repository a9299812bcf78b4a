/*
 * Joins the timeline track to the window's rules, preview and playback. The track pulls what it
 * draws through callbacks and hands gestures back as events: a seek ends in the preview's refresh,
 * and an edited range goes through RuleLists, so it can be undone. Playback reports from the
 * player are posted to the UI thread with a run number, and a report whose number is no longer
 * play_run_ is dropped. The zoom slider and the track's scale set each other, with a flag that
 * breaks the loop.
 */
#include "desktop_app/app/timeline_panel.h"

#include <QAbstractItemModel>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "desktop_app/app/app.h"
#include "desktop_app/app/detect_panel.h"
#include "desktop_app/widgets/image_pixmap.h"
#include "desktop_app/widgets/seconds_slider.h"
#include "edit_engine/rules/time_text.h"
#include "preview/stretch_decoder.h"

namespace vidprune {
namespace {

// The first of `frames` (ascending) after `at`, or the last before it.
std::optional<std::int64_t> neighbour(const std::vector<std::int64_t>& frames, std::int64_t at, bool next) {
  // A frame equal to `at` is skipped both ways, so repeated jumps move on: in {10, 20, 30} from
  // 20, next gives 30 and previous 10; from 10, previous gives none.
  if (next) {
    const auto it = std::upper_bound(frames.begin(), frames.end(), at);
    return it == frames.end() ? std::nullopt : std::optional(*it);
  }
  const auto it = std::lower_bound(frames.begin(), frames.end(), at);
  return it == frames.begin() ? std::nullopt : std::optional(*std::prev(it));
}

// This relies on a rule change refilling its list box, which removes and inserts rows. The track
// is the connections' context, so they end with it.
void repaint_on_change(QListWidget* box, QWidget* track) {
  QAbstractItemModel* model = box->model();
  QObject::connect(model, &QAbstractItemModel::rowsInserted, track, [track] { track->update(); });
  QObject::connect(model, &QAbstractItemModel::rowsRemoved, track, [track] { track->update(); });
  QObject::connect(model, &QAbstractItemModel::modelReset, track, [track] { track->update(); });
}

}  // namespace

// The callback reads `track` when it is called, so media must not call it before the first
// statement below has set the pointer.
TimelinePanel::TimelinePanel(App& app) : media([this] { track->update(); }), app_(app) {
  track = new TimelineTrack(
      media,
      TrackContent{
          .frames = [&app]() -> const FrameTimeline& { return app.timeline; },
          .ranges = [&app]() -> const std::vector<TimeRange>& { return app.rules->range_list; },
          .points = [&app]() -> const std::vector<double>& { return app.rules->frame_points; },
          .findings =
              [&app] {
                // Looked up at each call, so the panel may be created after the track or not at
                // all.
                const auto* panel = app.findChild<DetectPanel*>();
                return panel ? panel->findings : std::vector<Finding>{};
              },
          .position = [&app] { return app.timeline.count() > 0 && !app.current_path.empty() ? app.cur_frame : -1; },
          .fill = [this](std::int64_t frame) { return fill_from_cache(frame); },
      },
      TrackEvents{
          .seek = [this](std::int64_t frame) { seek(frame); },
          .range_made =
              [&app](FrameSpan span) {
                // span.end is the first frame after the range, so the range stops at the instant
                // that frame starts.
                app.rules->add_range(app.timeline.start(span.begin), app.timeline.start(span.end));
              },
          .range_moved =
              [&app](std::size_t index, FrameSpan span) {
                // Changed in a copy and put back with replace(), which records one step to undo;
                // writing into range_list directly would leave no step and refresh no box.
                RuleSet rules = app.rules->current();
                if (index >= rules.range_list.size()) return;
                rules.range_list[index] = {app.timeline.start(span.begin), app.timeline.start(span.end)};
                app.rules->replace(std::move(rules));
              },
          .hover = [this](std::optional<std::int64_t> frame, QPoint global) { show_hover(frame, global); },
          .view_changed = [this] { on_view_changed(); },
      });

  const auto button = [&app](const char* text, UiAction action, const char* tip) {
    auto* b = new QPushButton(QString::fromUtf8(text));
    b->setToolTip(QString::fromUtf8(tip));
    QObject::connect(b, &QPushButton::clicked, &app, [&app, action] { app._invoke(action); });
    return b;
  };
  zoom = new QSlider(Qt::Horizontal);
  zoom->setRange(0, ZOOM_STEPS);
  zoom->setFocusPolicy(Qt::NoFocus);  // the arrows step the preview
  zoom->setToolTip("时间轴缩放（Ctrl+滚轮，+ / -）");
  zoom->setMaximumWidth(160);
  QObject::connect(zoom, &QSlider::valueChanged, this, [this](int value) {
    // on_view_changed() is moving the slider to match the track. Going on would turn the rounded
    // slider value back into a scale and overwrite the exact one.
    if (zoom_updating_) return;
    const TimelineScale& s = track->scale();
    // The slider is logarithmic, so equal steps multiply the scale equally: if the largest scale
    // is 10000 times the smallest, the middle of the slider gives 100 times the smallest.
    const double per_frame =
        s.min_per_frame() * std::pow(TimelineScale::MAX_PER_FRAME / s.min_per_frame(), double(value) / ZOOM_STEPS);
    const std::int64_t at = app_.cur_frame;
    // Frame `at` spans at to at + 1, so at + 0.5 is its middle, and the zoom is anchored at the x
    // of that point.
    track->set_scale(s.at_zoom(per_frame, s.x_of(at + 0.5)).following(at));
  });
  sound_box = new QComboBox;
  sound_box->setToolTip("波形显示的音轨");
  sound_box->hide();
  // activated comes only from the user's choice, so refilling the box in set_video() does not
  // select a track.
  QObject::connect(sound_box, &QComboBox::activated, this, [this](int index) { media.set_sound_track(index); });

  auto* row = new QHBoxLayout;
  row->setContentsMargins(0, 0, 0, 0);
  play_btn = button("▶ 播放", UiAction::PlayPause, "从当前帧播放，再按一次停在所到的帧（P）");
  row->addWidget(play_btn);
  row->addWidget(
      button("播放附近", UiAction::PlayAround, "播放当前帧前后各 2 秒，或在列表里选中的区间，停在最后一帧（Shift+P）"));
  row->addSpacing(12);
  row->addWidget(new QLabel("缩放"));
  row->addWidget(zoom);
  row->addWidget(button("全部", UiAction::ZoomWhole, "显示整段视频（0）"));
  row->addSpacing(12);
  row->addWidget(button("|◀", UiAction::GoToStart, "到第一帧（Home）"));
  row->addWidget(button("◀关键帧", UiAction::PrevKeyframe, "到上一个关键帧（PageUp）"));
  row->addWidget(button("◀规则", UiAction::PrevRule, "到上一条规则（[）"));
  row->addWidget(button("规则▶", UiAction::NextRule, "到下一条规则（]）"));
  row->addWidget(button("关键帧▶", UiAction::NextKeyframe, "到下一个关键帧（PageDown）"));
  row->addWidget(button("▶|", UiAction::GoToEnd, "到最后一帧（End）"));
  row->addStretch();
  row->addWidget(sound_box);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(4);
  layout->addWidget(track);
  layout->addLayout(row);

  // The ToolTip flag makes this child a top-level window: the panel still owns it, but
  // show_hover() places it in global coordinates.
  hover_tip = new QLabel(this, Qt::ToolTip);
  hover_tip->hide();

  // The track follows the preview.
  QObject::connect(app.slider, &SecondsSlider::moved, track, [this] { track->follow(); });
}

// Needs both list boxes to exist already. A second call would connect every repaint twice.
void TimelinePanel::show_rule_changes() {
  repaint_on_change(app_.points_box, track);
  repaint_on_change(app_.ranges_box, track);
}

void TimelinePanel::set_video(const VideoFacts& facts) {
  // The path comes from app_, so current_path must already name the new video when this is called.
  media.set_video(app_.current_path, facts.size, facts.frames);
  track->set_keyframes(facts.keyframes);
  track->reset_scale();
  sound_box->clear();
  for (int i = 0; i < facts.sound_tracks; ++i)
    sound_box->addItem(QString::fromStdString("音轨 " + std::to_string(i + 1)));
  sound_box->setVisible(facts.sound_tracks > 1);
  sound_tracks_ = facts.sound_tracks;
}

void TimelinePanel::seek(std::int64_t frame) {
  if (app_.current_path.empty() || app_.timeline.count() == 0) return;
  // std::clamp needs its lower bound not above its upper one, which the check for an empty
  // timeline above ensures.
  frame = std::clamp<std::int64_t>(frame, 0, app_.timeline.count() - 1);
  app_.refresh_preview(true, app_.timeline.start(frame));
}

std::vector<std::int64_t> TimelinePanel::rule_frames() const {
  std::vector<std::int64_t> frames;
  for (const double t : app_.rules->frame_points) frames.push_back(app_.timeline.nearest(t));
  for (const TimeRange& r : app_.rules->range_list) frames.push_back(app_.timeline.first_from(r.start));
  // Points and ranges come from separate lists, so the frames are merged into the ascending order
  // that the binary searches in neighbour() need.
  std::sort(frames.begin(), frames.end());
  frames.erase(std::unique(frames.begin(), frames.end()), frames.end());
  return frames;
}

void TimelinePanel::act(UiAction action) {
  if (app_.current_path.empty() || app_.timeline.count() == 0) return;
  const std::int64_t at = app_.cur_frame;
  const TimelineScale& s = track->scale();
  const double here = s.x_of(at + 0.5);
  switch (action) {
    case UiAction::GoToStart: return seek(0);
    case UiAction::GoToEnd: return seek(app_.timeline.count() - 1);
    case UiAction::PrevKeyframe:
    case UiAction::NextKeyframe:
      if (auto k = neighbour(track->keyframes(), at, action == UiAction::NextKeyframe)) seek(*k);
      return;
    case UiAction::PrevRule:
    case UiAction::NextRule:
      if (auto r = neighbour(rule_frames(), at, action == UiAction::NextRule)) seek(*r);
      return;
    case UiAction::ZoomIn: return track->set_scale(s.zoomed(2.0, here).following(at));
    case UiAction::ZoomOut: return track->set_scale(s.zoomed(0.5, here).following(at));
    case UiAction::ZoomWhole: return track->reset_scale();
    case UiAction::PlayPause:
      // Unlike halt(), this keeps play_run_, so the end report still counts and on_play_ended()
      // can land on the last frame shown.
      if (playing_) return player_.stop();
      // The end is exclusive. With 100 frames, playing from frame 99 would show nothing new, so it
      // begins again at 0.
      return play(at + 1 < app_.timeline.count() ? at : 0, app_.timeline.count());
    case UiAction::PlayAround: {
      // A range selected in its list plays whole: the frames it removes.
      const auto selected = app_.ranges_box->selectedItems();
      const int row = selected.isEmpty() ? -1 : app_.ranges_box->row(selected.front());
      if (row >= 0 && std::size_t(row) < app_.rules->range_list.size()) {
        const TimeRange& r = app_.rules->range_list[row];
        const std::int64_t first = app_.timeline.first_from(r.start);
        // A range too short to reach the next frame still plays one.
        return play(first, std::max(first + 1, app_.timeline.first_from(r.end)));
      }
      // If AROUND is 2 s, then at 25 fps around is 50, and frame 100 plays 50 to 150, with 151 as
      // the exclusive end; both ends are cut to the video.
      const auto around = static_cast<std::int64_t>(std::lround(AROUND * app_.timeline.fps()));
      return play(std::max<std::int64_t>(0, at - around), std::min(app_.timeline.count(), at + around + 1));
    }
    default: return;
  }
}

void TimelinePanel::on_view_changed() {
  const TimelineScale& s = track->scale();
  // The inverse of the slider's formula in the constructor: a scale 100 times the smallest, out of
  // a ratio of 10000, gives half of ZOOM_STEPS. A span of 0, when the smallest scale equals the
  // largest, would divide by zero.
  const double span = std::log(TimelineScale::MAX_PER_FRAME / s.min_per_frame());
  const int value =
      span > 0 ? static_cast<int>(std::lround(std::log(s.per_frame() / s.min_per_frame()) / span * ZOOM_STEPS)) : 0;
  zoom_updating_ = true;
  zoom->setValue(value);
  zoom_updating_ = false;
}

bool TimelinePanel::fill_from_cache(std::int64_t frame) {
  const Size thumb = media.thumbnail_size();
  // Only a picture the preview already holds at its present box size is used; a miss returns false
  // and asks for no decode here.
  const auto picture = app_.preview->cache().find(app_.timeline.picture_instant(frame), app_.preview->box());
  if (!picture || thumb.width <= 0) return false;
  media.thumbnails().put_exact(frame, resample_lanczos(*picture, thumb.width, thumb.height));
  return true;
}

void TimelinePanel::show_hover(std::optional<std::int64_t> frame, QPoint global) {
  const auto found = frame ? media.thumbnails().best(*frame) : std::nullopt;
  if (!found) {
    hover_tip->hide();
    return;
  }
  const Image& im = *found->picture;
  // QImage only wraps the pixels, so `found` must live until the drawing is done. The line length
  // is given because the rows are packed, while QImage would otherwise expect them padded to 4
  // bytes.
  const QImage picture(im.rgb.data(), im.width, im.height, im.width * 3, QImage::Format_RGB888);
  const int w = im.width * 2, h = im.height * 2;
  QPixmap tip(w, h + 18);
  tip.fill(Qt::black);
  QPainter p(&tip);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.drawImage(QRect(0, 0, w, h), picture);
  p.setPen(Qt::white);
  const std::string text = format_time(app_.timeline.start(*frame)) + "  第 " + std::to_string(*frame) + " 帧";
  p.drawText(QRect(0, h, w, 18), Qt::AlignCenter, QString::fromStdString(text));
  // The painter has to let go of the pixmap before the label takes it.
  p.end();
  hover_tip->setPixmap(tip);
  hover_tip->resize(tip.size());
  // Centred on the pointer, but always 6 pixels above the track, whatever the pointer's height, so
  // it does not cover the thumbnails.
  hover_tip->move(global.x() - w / 2, track->mapToGlobal(QPoint(0, 0)).y() - tip.height() - 6);
  hover_tip->show();
}

}  // namespace vidprune

namespace vidprune {

void TimelinePanel::play(std::int64_t from, std::int64_t end) {
  // Counted up before the player starts, so that news still queued from an earlier run is already
  // out of date.
  const long long run = ++play_run_;
  PlayRequest request{app_.current_path, app_.timeline, from, end, grab_size(app_.current_size, app_.preview->box()),
                      std::nullopt};
  if (sound_tracks_ > 0) request.sound = media.sound_track();
  const auto post = poster_.channel();
  try {
    player_.play(
        std::move(request),
        [this, post, run](std::int64_t frame, Image picture) {
          // The player's callback touches no member of the panel; `this` is used only inside the
          // posted task.
          post([this, run, frame, picture = std::move(picture)] { on_played(run, frame, picture); });
        },
        [this, post, run](std::optional<std::int64_t> last) { post([this, run, last] { on_play_ended(run, last); }); });
  } catch (const std::exception& e) {
    app_.show_error("无法播放", e.what());
    return;
  }
  // Reached only when the player has started, so a failed start does not turn the button into a
  // stop button.
  playing_ = true;
  play_btn->setText("■ 停止");
}

void TimelinePanel::halt() {
  if (!playing_) return;
  ++play_run_;  // the stopped run's last news moves nothing
  // Reset here because the end report now carries an old number, and on_play_ended() returns
  // before it would do this.
  playing_ = false;
  play_btn->setText("▶ 播放");
  player_.stop();
}

void TimelinePanel::on_played(long long run, std::int64_t frame, const Image& picture) {
  if (run != play_run_ || !playing_) return;
  // Goes straight to the label, past PreviewController, so the controller's last picture is not
  // changed by playback.
  app_.preview_label->setPixmap(to_pixmap(picture));
  app_._set_frame(frame);
  // The slider follows too; the flag tells the window the move is not the user's.
  app_._slider_updating = true;
  app_.slider->set_seconds(app_.cur_sec);
  app_._slider_updating = false;
  track->follow();
}

void TimelinePanel::on_play_ended(long long run, std::optional<std::int64_t> last) {
  // A later run may already be playing, and the end of an older one must not reset its button or
  // move the preview.
  if (run != play_run_) return;
  playing_ = false;
  play_btn->setText("▶ 播放");
  // The window lands on the frame shown last, as a step there would.
  if (last) app_.refresh_preview(true, app_.timeline.start(*last));
}

}  // namespace vidprune
