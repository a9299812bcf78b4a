/*
 * Keeps two lists of deletion rules and mirrors them in two list boxes and the slider's marks. An
 * edit runs inside change(), which snapshots both lists, applies the edit, refreshes both boxes
 * and pushes the snapshot for undo if anything differs. Undo and redo move whole snapshots between
 * two stacks and go through show(), which records nothing. The refreshes do more than draw: they
 * sort, deduplicate and normalise the lists themselves.
 */
#include "desktop_app/app/rule_lists.h"

#include <QListWidget>

#include <algorithm>
#include <string>

#include "desktop_app/widgets/seconds_slider.h"
#include "edit_engine/rules/time_text.h"
#include "media_tools/text/text.h"

namespace vidprune {
namespace {

// Bound for ranges while no video (and so no duration) is known.
constexpr double NO_DURATION_BOUND = 1000000000.0;

// The selected line numbers, highest first, so that removing one never
// shifts another still to be removed.
std::vector<int> selected_rows_descending(const QListWidget* box) {
  std::vector<int> rows;
  for (const QListWidgetItem* item : box->selectedItems()) rows.push_back(box->row(item));
  std::sort(rows.rbegin(), rows.rend());
  return rows;
}

// Relies on row i showing element i, so it must run before the refresh, whose clear() also drops
// the selection.
template <class T>
void erase_selected(std::vector<T>& list, const QListWidget* box) {
  for (int row : selected_rows_descending(box))
    if (row >= 0 && static_cast<std::size_t>(row) < list.size()) list.erase(list.begin() + row);
}

void show_lines(QListWidget* box, const std::vector<std::string>& lines) {
  box->clear();
  for (const std::string& line : lines) box->addItem(QString::fromStdString(line));
}

}  // namespace

RuleLists::RuleLists(QListWidget* points_box, QListWidget* ranges_box, SecondsSlider* slider,
                     std::function<double()> duration, std::function<const FrameTimeline&()> frames,
                     std::function<void()> changed)
    : points_box_(points_box),
      ranges_box_(ranges_box),
      slider_(slider),
      duration_(std::move(duration)),
      frames_(std::move(frames)),
      changed_(std::move(changed)) {}

void RuleLists::change(const std::function<void()>& edit) {
  RuleSet before = current();
  edit();
  _refresh_points_box();
  _refresh_ranges_box();
  // Compared only after the refreshes, because they can cancel an edit: adding 2.0 to the points
  // 1.0 and 2.0 is deduplicated back to the same list, so no step is kept and redo survives.
  if (current() == before) return;
  undo_.push_back(std::move(before));
  redo_.clear();
  if (changed_) changed_();
}

// Bypasses change(), as undo() and redo() have already moved the snapshots. The refresh still
// applies the present duration, so a restored range may come back shorter.
void RuleLists::show(const RuleSet& rules) {
  frame_points = rules.frame_points;
  range_list = rules.range_list;
  _refresh_points_box();
  _refresh_ranges_box();
  if (changed_) changed_();
}

void RuleLists::add_point(double t) {
  change([&] { frame_points.push_back(t); });
}

void RuleLists::add_range(double a, double b) {
  change([&] { range_list.push_back({std::min(a, b), std::max(a, b)}); });
}

void RuleLists::del_point() {
  change([&] { erase_selected(frame_points, points_box_); });
}

void RuleLists::del_range() {
  change([&] { erase_selected(range_list, ranges_box_); });
}

void RuleLists::clear_rules() {
  change([&] {
    frame_points.clear();
    range_list.clear();
  });
}

void RuleLists::replace(RuleSet rules) {
  change([&] {
    frame_points = std::move(rules.frame_points);
    range_list = std::move(rules.range_list);
  });
}

void RuleLists::undo() {
  if (undo_.empty()) return;
  redo_.push_back(current());
  // Moved to a local because pop_back() destroys the element; both stacks are then final before
  // show() calls changed_().
  const RuleSet before = std::move(undo_.back());
  undo_.pop_back();
  show(before);
}

void RuleLists::redo() {
  if (redo_.empty()) return;
  undo_.push_back(current());
  const RuleSet after = std::move(redo_.back());
  redo_.pop_back();
  show(after);
}

void RuleLists::_refresh_points_box() {
  std::sort(frame_points.begin(), frame_points.end());
  // unique() drops only neighbouring equals, hence the sort first. Equality is exact, so 1.0 and
  // 1.0001 both stay.
  frame_points.erase(std::unique(frame_points.begin(), frame_points.end()), frame_points.end());
  const FrameTimeline& frames = frames_();
  std::vector<std::string> lines;
  for (double t : frame_points) {
    std::string line = format_time(t) + " (" + format_fixed(t, 3) + "s)";
    // The frame the job deletes for it, numbered as the preview numbers it.
    if (frames.count() > 0 && frames.holds(t)) line += "  第 " + std::to_string(frames.nearest(t)) + " 帧";
    lines.push_back(line);
  }
  show_lines(points_box_, lines);
  show_marks();
}

// On the track each rule covers the frames it deletes: a frame rule marks
// its frame's start, a range the starts of the frames inside it up to the
// start of the first frame after.
void RuleLists::show_marks() {
  const FrameTimeline& frames = frames_();
  if (frames.count() == 0) {
    slider_->set_marks(range_list, frame_points);
    return;
  }
  // With frames starting at 1.00, 1.04 and 1.08, a range from 1.01 to 1.05 is marked from 1.04 to
  // 1.08. One from 1.01 to 1.03 holds no frame start, so both ends land on 1.04.
  std::vector<TimeRange> ranges;
  for (const TimeRange& r : range_list)
    ranges.push_back({frames.start(frames.first_from(r.start)), frames.start(frames.first_from(r.end))});
  std::vector<double> points;
  for (double t : frame_points)
    if (frames.holds(t)) points.push_back(frames.start(frames.nearest(t)));
  slider_->set_marks(ranges, points);
}

void RuleLists::_refresh_ranges_box() {
  const double duration = duration_();
  // The result is written back, not just shown: with a duration of 10, a range from 5 to 20
  // becomes 5 to 10 and stays so if a longer video follows.
  range_list = normalize_ranges(range_list, duration > 0 ? duration : NO_DURATION_BOUND);
  std::vector<std::string> lines;
  for (const TimeRange& r : range_list)
    lines.push_back(format_time(r.start) + "  →  " + format_time(r.end) + "   (" +
                    format_fixed(r.end - r.start, 3) + "s)");
  show_lines(ranges_box_, lines);
  show_marks();
}

}  // namespace vidprune
