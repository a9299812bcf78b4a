/*
 * Draws the track and turns mouse input into seeks and range edits. It keeps no rules of its own:
 * they are asked for through content_ at each paint, and edits leave through events_ for the owner
 * to apply. The view is scale_, replaced through set_scale(), which repaints and reports the
 * change. A left press picks the Drag state, moves shift moving_ against the fixed anchor_,
 * dragged() puts the two in order, and the release clears the state before it reports the result.
 * Painting also drives loading, since the filmstrip asks TrackMedia for frames whose own pictures
 * it lacks.
 */
#include "desktop_app/timeline/timeline_track.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <array>
#include <cmath>

#include "desktop_app/timeline/track_media.h"
#include "edit_engine/rules/time_text.h"

namespace vidprune {
namespace {

constexpr double DRAG_START = 3.0;  // pixels a press moves before it drags
const QColor BACKGROUND(0x20, 0x20, 0x20);
const QColor RULER_BACK(0x30, 0x30, 0x30);
const QColor RULE_RED(0xe0, 0x30, 0x30);
const QColor KEYFRAME(0xf0, 0xc0, 0x40);
const QColor PLAYHEAD(0x40, 0xc0, 0xff);
const QColor WAVE_COLOR(0x70, 0xd0, 0x90);
const QColor CUT_MARK(0xff, 0xff, 0xff);

QColor finding_color(FindingKind kind) {
  switch (kind) {
    case FindingKind::Black: return QColor(0x90, 0x90, 0x90);
    case FindingKind::Silence: return QColor(0x60, 0xa0, 0xf0);
    default: return QColor(0xf0, 0x90, 0x30);
  }
}

// A picture of the store drawn as it is, without a copy of its pixels.
QImage view_of(const Image& im) {
  // The row length is passed because the rows are packed, while QImage would otherwise assume rows
  // aligned to 4 bytes. The view owns nothing, so the picture must outlive it.
  return QImage(im.rgb.data(), im.width, im.height, im.width * 3, QImage::Format_RGB888);
}

// A thumbnail as a slot `width` pixels wide shows it: a frame wider than a
// thumbnail shows the middle band of its picture across its whole width,
// kept to the picture's aspect.
QPixmap slot_picture(const Image& im, double width) {
  const int w = static_cast<int>(std::ceil(width));
  const int h = TrackMedia::THUMB_HEIGHT;
  // An 80 x 45 picture in a slot 96 wide keeps 80 * 45 / 96 = 37.5 of its rows, taken from 3.75
  // down; at its own width it keeps them all.
  const double band = std::min<double>(im.height, double(im.width) * h / w);
  QPixmap drawn(w, h);
  QPainter p(&drawn);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.drawImage(QRectF(0, 0, w, h), view_of(im), QRectF(0, (im.height - band) / 2, im.width, band));
  return drawn;
}

}  // namespace

TimelineTrack::TimelineTrack(TrackMedia& media, TrackContent content, TrackEvents events, QWidget* parent)
    : QWidget(parent), media_(media), content_(std::move(content)), events_(std::move(events)) {
  // Without tracking, moves arrive only while a button is held, and hovering and the edge cursor
  // would stop working.
  setMouseTracking(true);
  setFocusPolicy(Qt::NoFocus);  // the window's keys stay the window's
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize TimelineTrack::sizeHint() const { return {400, minimumSizeHint().height()}; }

QSize TimelineTrack::minimumSizeHint() const { return {100, RULER + LANE + TrackMedia::THUMB_HEIGHT + WAVE}; }

int TimelineTrack::film_height() const { return TrackMedia::THUMB_HEIGHT; }

void TimelineTrack::set_scale(const TimelineScale& scale) {
  if (scale == scale_) return;
  scale_ = scale;
  update();
  if (events_.view_changed) events_.view_changed();
}

void TimelineTrack::reset_scale() { set_scale(TimelineScale::whole(content_.frames().count(), width())); }

void TimelineTrack::set_keyframes(std::vector<std::int64_t> keyframes) {
  keyframes_ = std::move(keyframes);
  slot_pictures_.clear();  // a new video: its frames' pictures are others
  update();
}

void TimelineTrack::follow() {
  const std::int64_t at = content_.position();
  if (at >= 0) set_scale(scale_.following(at));
  // Needed even when the scale did not change: the current frame may have moved within the view.
  update();
}

std::optional<FrameSpan> TimelineTrack::dragged() const {
  if (drag_ != Drag::Making && drag_ != Drag::Edge) return std::nullopt;
  // The pointer may be on either side of the anchor, so the two are sorted; the span is empty
  // while they coincide.
  return FrameSpan{std::min(anchor_, moving_), std::max(anchor_, moving_)};
}

void TimelineTrack::resizeEvent(QResizeEvent*) {
  // A differing count means the scale was made for other frames, so the view starts again from the
  // whole video.
  if (scale_.frames() != content_.frames().count())
    set_scale(TimelineScale::whole(content_.frames().count(), width()));
  else
    set_scale(scale_.resized(width()));
}

FrameSpan TimelineTrack::range_frames(const TimeRange& r) const {
  const FrameTimeline& frames = content_.frames();
  // Both ends use the same lookup, so two ranges that meet at one instant share a boundary, with
  // no frame between them or in both.
  return {frames.first_from(r.start), frames.first_from(r.end)};
}

double TimelineTrack::time_at(double f) const {
  const FrameTimeline& frames = content_.frames();
  // Position 10.25 lies a quarter of the way from the start of frame 10 to that of frame 11. For
  // the last frame, the upper end is start(count), the end of the video.
  const double whole = std::clamp(std::floor(f), 0.0, static_cast<double>(frames.count()));
  const auto i = static_cast<std::int64_t>(whole);
  if (i >= frames.count()) return frames.start(frames.count());
  return frames.start(i) + (f - whole) * (frames.start(i + 1) - frames.start(i));
}

std::optional<std::pair<std::size_t, bool>> TimelineTrack::edge_at(double x) const {
  const auto& ranges = content_.ranges();
  std::optional<std::pair<std::size_t, bool>> best;
  // The half pixel lets an edge exactly EDGE_REACH away count under the strict comparison below.
  // On a tie the first edge found stays: the earlier range, and a range's start before its end.
  double nearest = EDGE_REACH + 0.5;
  for (std::size_t i = 0; i < ranges.size(); ++i) {
    const FrameSpan span = range_frames(ranges[i]);
    for (const bool end : {false, true}) {
      const double d = std::abs(scale_.x_of(static_cast<double>(end ? span.end : span.begin)) - x);
      if (d < nearest) {
        nearest = d;
        best = {{i, end}};
      }
    }
  }
  return best;
}

void TimelineTrack::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), BACKGROUND);
  if (!content_.frames().has_grid() || scale_.frames() <= 0) return;
  // Order matters: rules shade the filmstrip and waveform, scene cuts cross them all, and the
  // current frame goes on top.
  draw_ruler(p);
  draw_filmstrip(p);
  draw_waveform(p);
  draw_rules(p);
  draw_findings(p);
  const std::int64_t at = content_.position();
  if (at >= 0) {
    const double x0 = scale_.x_of(static_cast<double>(at));
    const double w = std::max(2.0, scale_.per_frame());
    p.fillRect(QRectF(x0, 0, w, height()), QColor(0x40, 0xc0, 0xff, 60));
    p.fillRect(QRectF(x0, 0, 2, height()), PLAYHEAD);
  }
}

void TimelineTrack::draw_ruler(QPainter& p) const {
  const FrameTimeline& frames = content_.frames();
  p.fillRect(0, 0, width(), RULER + LANE, RULER_BACK);
  // A label every `step` seconds, at least 90 pixels apart.
  static constexpr std::array STEPS{0.04, 0.1,  0.2,  0.5,   1.0,   2.0,   5.0,    10.0,
                                    15.0, 30.0, 60.0, 120.0, 300.0, 600.0, 1800.0, 3600.0};
  // At 2 pixels a frame and 25 frames a second this is 50, so the 1 second step is too tight and 2
  // seconds, 100 pixels, is chosen. When no step is wide enough, the longest one stays.
  const double per_second = scale_.per_frame() * frames.fps();
  double step = STEPS.back();
  for (const double s : STEPS)
    if (s * per_second >= 90) {
      step = s;
      break;
    }
  QFont font = p.font();
  font.setPixelSize(10);
  p.setFont(font);
  p.setPen(QColor(0xc0, 0xc0, 0xc0));
  const double t0 = time_at(scale_.first());
  const double t1 = time_at(scale_.first() + width() / scale_.per_frame());
  // Starting from a multiple of the step keeps labels at the same times while scrolling. Each is
  // moved to its nearest frame and shows that frame's own start, so tick and text agree.
  for (double t = std::floor(t0 / step) * step; t <= t1; t += step) {
    const std::int64_t i = frames.nearest(t);
    const double x = scale_.x_of(static_cast<double>(i));
    p.drawLine(QPointF(x, RULER - 5), QPointF(x, RULER));
    p.drawText(QPointF(x + 3, RULER - 5), QString::fromStdString(format_time(frames.start(i))));
  }
  // Each frame's cell once the frames are wide enough to tell apart.
  if (scale_.per_frame() >= 6) {
    p.setPen(QColor(0x60, 0x60, 0x60));
    for (std::int64_t i = scale_.first_visible(); i <= scale_.end_visible(); ++i) {
      const double x = scale_.x_of(static_cast<double>(i));
      p.drawLine(QPointF(x, RULER - 2), QPointF(x, RULER));
    }
  }
  p.setPen(Qt::NoPen);
  p.setBrush(KEYFRAME);
  // The binary searches need keyframes_ in ascending order.
  const auto from = std::lower_bound(keyframes_.begin(), keyframes_.end(), scale_.first_visible());
  const auto to = std::lower_bound(keyframes_.begin(), keyframes_.end(), scale_.end_visible());
  double last_x = -10;
  for (auto k = from; k != to; ++k) {
    const double x = scale_.x_of(static_cast<double>(*k));
    if (x - last_x < 3) continue;  // one mark per few pixels at the overview
    last_x = x;
    const std::array<QPointF, 3> mark{QPointF(x - 3, RULER - 4), QPointF(x + 3, RULER - 4), QPointF(x, RULER)};
    p.drawPolygon(mark.data(), 3);
  }
}

// Findings in their lane under the ruler; cuts between scenes over everything.
void TimelineTrack::draw_findings(QPainter& p) const {
  // This source and fill may be left unset; the other content functions are called without a
  // check.
  if (!content_.findings) return;
  for (const Finding& f : content_.findings()) {
    const double x0 = scale_.x_of(static_cast<double>(f.first_frame));
    // last_frame belongs to the finding, so its right edge is the start of the frame after it.
    const double x1 = scale_.x_of(static_cast<double>(f.last_frame + 1));
    if (x1 < 0 || x0 > width()) continue;
    if (is_mark(f.kind)) {
      // A cut between scenes is a place to go to, not a thing to delete:
      // a line across the whole track at the new scene's first frame.
      p.fillRect(QRectF(x0 - 1, RULER + 1, 2, height() - RULER - 1), CUT_MARK);
      continue;
    }
    p.fillRect(QRectF(x0, RULER + 1, std::max(2.0, x1 - x0), LANE - 2), finding_color(f.kind));
  }
}

void TimelineTrack::draw_filmstrip(QPainter& p) {
  const Size thumb = media_.thumbnail_size();
  if (thumb.width <= 0) return;
  ThumbnailStore& store = media_.thumbnails();
  const int top = film_top();
  const bool exact = scale_.end_visible() - scale_.first_visible() <= MAX_EXACT_VIEW;
  // Slots as wide as a thumbnail (or a frame, once a frame is wider), fixed
  // to the video so that they scroll with it.
  const double slot = std::max<double>(thumb.width, scale_.per_frame());
  const double content_x = scale_.first() * scale_.per_frame();
  // Checked once before the loop, so a single paint may go past the limit by the slots it adds.
  if (slot_pictures_.size() > MAX_SLOT_PICTURES) slot_pictures_.clear();
  std::int64_t needed_from = -1, needed_to = -1;  // of the slots whose own picture is missing
  // With slots 80 wide and the view 200 pixels into the video, the first slot starts at 160 and is
  // drawn at -40, partly cut off.
  for (double s = std::floor(content_x / slot) * slot; s < content_x + width(); s += slot) {
    const double x = s - content_x;
    // A slot cut off at the left takes the frame at the visible edge. The small nudge keeps
    // rounding error at a frame's start from selecting the frame before.
    const std::int64_t frame = scale_.frame_at(std::max(0.0, x) + 0.01);
    // The order of the tests matters: fill is asked only for a picture the store lacks in a short
    // enough view, and a frame it supplies is not requested from the decoder.
    if (exact && !store.holds_exact(frame) && !(content_.fill && content_.fill(frame))) {
      if (needed_from < 0) needed_from = frame;
      needed_to = frame + 1;
    }
    const auto found = store.best(frame);
    if (!found) continue;
    // Keyed by the frame the picture belongs to, which may not be the slot's frame, so slots that
    // fall back on one picture share its pixmap. A new picture or slot width redraws it.
    SlotPicture& drawn = slot_pictures_[found->frame];
    if (drawn.from != found->picture || drawn.width != slot)
      drawn = {found->picture, slot, slot_picture(*found->picture, slot)};
    p.drawPixmap(QPointF(x, top), drawn.drawn);
  }
  // One request covers everything from the first to the last missing slot, including frames
  // between them. Repeating it at each paint is cheap, as want_frames() ignores a span already
  // being read or tried.
  if (needed_from >= 0) media_.want_frames({needed_from, needed_to});
}

void TimelineTrack::draw_waveform(QPainter& p) const {
  const int top = film_top() + film_height();
  p.fillRect(0, top, width(), WAVE, QColor(0x18, 0x18, 0x18));
  const auto& peaks = media_.peaks();
  if (!peaks) return;
  const double mid = top + WAVE / 2.0;
  // Quiet tracks are drawn as high as loud ones: the loudest bucket fills the row.
  const double half = (WAVE / 2.0 - 1) / std::max(1, peaks->loudest);
  std::vector<QLineF> lines;  // one column each, drawn at once
  lines.reserve(width());
  for (int x = 0; x < width(); ++x) {
    // Each pixel column covers the time between its two sides, so zooming out merges more sound
    // into one line.
    const double f0 = scale_.first() + x / scale_.per_frame();
    const double f1 = scale_.first() + (x + 1) / scale_.per_frame();
    if (f0 >= scale_.frames()) break;
    const auto range = peaks->over(time_at(f0), time_at(f1));
    if (!range) continue;
    lines.emplace_back(x + 0.5, mid - range->second * half, x + 0.5, mid - range->first * half);
  }
  p.setPen(WAVE_COLOR);
  p.drawLines(lines.data(), static_cast<int>(lines.size()));
}

void TimelineTrack::shade(QPainter& p, FrameSpan span, const QColor& color, int top, int bottom) const {
  const double x0 = scale_.x_of(static_cast<double>(span.begin));
  const double x1 = scale_.x_of(static_cast<double>(span.end));
  if (x1 < 0 || x0 > width()) return;
  // An empty span still gets one pixel, which draw_rules() uses to draw the edges of a range.
  p.fillRect(QRectF(x0, top, std::max(1.0, x1 - x0), bottom - top), color);
}

void TimelineTrack::draw_rules(QPainter& p) const {
  const int top = film_top();
  const int bottom = height();
  const auto& ranges = content_.ranges();
  for (std::size_t i = 0; i < ranges.size(); ++i) {
    // The range being moved is drawn where the drag has it.
    if (drag_ == Drag::Edge && i == edge_index_) continue;
    const FrameSpan span = range_frames(ranges[i]);
    shade(p, span, QColor(0xe0, 0x30, 0x30, 90), top, bottom);
    shade(p, {span.begin, span.begin}, RULE_RED, top, bottom);
    shade(p, {span.end, span.end}, RULE_RED, top, bottom);
  }
  for (const double t : content_.points()) {
    const std::int64_t i = content_.frames().nearest(t);
    const double x = scale_.x_of(static_cast<double>(i));
    if (x + scale_.per_frame() < 0 || x > width()) continue;
    // A point marks a whole frame, at least 2 pixels wide; below 3 pixels a frame it is opaque, so
    // that the thin tick still shows.
    p.fillRect(QRectF(x, top, std::max(2.0, scale_.per_frame()), bottom - top),
               scale_.per_frame() >= 3 ? QColor(0xe0, 0x30, 0x30, 110) : RULE_RED);
  }
  if (const auto span = dragged()) {
    shade(p, *span, QColor(0x40, 0x90, 0xff, 90), top, bottom);
    shade(p, {span->begin, span->begin}, PLAYHEAD, top, bottom);
    shade(p, {span->end, span->end}, PLAYHEAD, top, bottom);
  }
}

void TimelineTrack::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || scale_.frames() <= 0) return;
  const double x = event->position().x();
  press_x_ = x;
  // The findings lane counts as part of the ruler here, so a press on it scrubs too.
  if (event->position().y() < film_top()) {
    drag_ = Drag::Scrub;
    if (events_.seek) events_.seek(scale_.frame_at(x));
    return;
  }
  if (const auto edge = edge_at(x)) {
    const FrameSpan span = range_frames(content_.ranges()[edge->first]);
    drag_ = Drag::Edge;
    edge_index_ = edge->first;
    // The opposite edge becomes the anchor. Grabbing the end of [100, 200) holds 100, and dragging
    // on to 60 gives [60, 100).
    anchor_ = edge->second ? span.begin : span.end;
    moving_ = edge->second ? span.end : span.begin;
    update();
    return;
  }
  // Not yet known to be a click or a drag: the release seeks if the pointer never moved far
  // enough.
  drag_ = Drag::Pending;
  anchor_ = moving_ = scale_.boundary_at(x);
}

void TimelineTrack::mouseMoveEvent(QMouseEvent* event) {
  const double x = event->position().x();
  if (drag_ == Drag::None) {
    const bool inside = scale_.frames() > 0 && x >= 0 && x < width();
    if (events_.hover)
      events_.hover(inside ? std::optional(scale_.frame_at(x)) : std::nullopt, event->globalPosition().toPoint());
    setCursor(event->position().y() >= film_top() && edge_at(x) ? Qt::SizeHorCursor : Qt::ArrowCursor);
    return;
  }
  if (events_.hover) events_.hover(std::nullopt, {});
  if (drag_ == Drag::Scrub) {
    if (events_.seek) events_.seek(scale_.frame_at(x));
    return;
  }
  if (drag_ == Drag::Pending && std::abs(x - press_x_) < DRAG_START) return;
  // From here the press stays a drag, even when the pointer comes back to where it started.
  if (drag_ == Drag::Pending) drag_ = Drag::Making;
  moving_ = scale_.boundary_at(x);
  update();
}

void TimelineTrack::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const Drag was = drag_;
  // Read before drag_ is reset, since dragged() depends on it. The reset comes before the events,
  // so a handler already finds the drag over.
  const auto span = dragged();
  drag_ = Drag::None;
  update();
  if (was == Drag::Pending && events_.seek) events_.seek(scale_.frame_at(event->position().x()));
  // A drag that ends on its anchor makes no range, and an edge dropped on the opposite edge leaves
  // its range as it was.
  if (!span || span->begin == span->end) return;
  if (was == Drag::Making && events_.range_made) events_.range_made(*span);
  if (was == Drag::Edge && events_.range_moved) events_.range_moved(edge_index_, *span);
}

void TimelineTrack::wheelEvent(QWheelEvent* event) {
  const QPoint delta = event->angleDelta();
  // A wheel notch is usually 120: it zooms by 1.25 or scrolls an eighth of the width. The minus
  // sign below makes a positive turn show earlier frames.
  const int amount = delta.y() != 0 ? delta.y() : delta.x();
  if (event->modifiers() & Qt::ControlModifier)
    set_scale(scale_.zoomed(std::pow(1.25, amount / 120.0), event->position().x()));
  else
    set_scale(scale_.scrolled(-amount / 120.0 * width() / 8.0));
  event->accept();
}

void TimelineTrack::leaveEvent(QEvent*) {
  if (events_.hover) events_.hover(std::nullopt, {});
}

}  // namespace vidprune
