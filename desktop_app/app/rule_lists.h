#pragma once
// The two deletion rule lists, frame instants and time ranges, and the list
// boxes that show them: every change ends with a full refresh of its box
// (line i shows element i) and of the slider's marks. Every change also goes
// through one place that keeps the lists as they were before it, so that
// each can be undone and redone, however it was asked for. UI thread only.
#include <functional>
#include <vector>

#include "edit_engine/rules/frame_timeline.h"
#include "edit_engine/rules/time_ranges.h"

class QListWidget;

namespace vidprune {

class SecondsSlider;

// Both lists at one moment.
struct RuleSet {
  std::vector<double> frame_points;
  std::vector<TimeRange> range_list;
  bool operator==(const RuleSet&) const = default;
};

class RuleLists {
 public:
  // `duration` is the loaded video's duration (0 while none is known), the
  // bound the range list is clamped to at each refresh; `frames` is its
  // timeline, which names the frame of each instant and places the marks.
  // `changed` is called after every change of the lists (an undo and a redo
  // too).
  RuleLists(QListWidget* points_box, QListWidget* ranges_box, SecondsSlider* slider,
            std::function<double()> duration, std::function<const FrameTimeline&()> frames,
            std::function<void()> changed = {});

  // Ascending, no two equal, stored as entered (never clamped).
  std::vector<double> frame_points;
  // Normalised against the bound of its last refresh.
  std::vector<TimeRange> range_list;

  void add_point(double t);
  void add_range(double a, double b);  // in either order; overlapping ranges merge
  void del_point();  // the selected lines
  void del_range();  // the selected lines
  void clear_rules();
  // Both lists at once (a rules file, a restored edit): one step to undo.
  void replace(RuleSet rules);

  RuleSet current() const { return {frame_points, range_list}; }

  // A change that left the lists as they were is no step.
  bool can_undo() const { return !undo_.empty(); }
  bool can_redo() const { return !redo_.empty(); }
  void undo();
  void redo();

  void _refresh_points_box();
  void _refresh_ranges_box();

 private:
  // Runs `edit` on the lists, refreshes both boxes and keeps the lists as
  // they were before as the step to undo, when the edit changed them.
  void change(const std::function<void()>& edit);
  void show(const RuleSet& rules);

  QListWidget* points_box_;
  QListWidget* ranges_box_;
  SecondsSlider* slider_;
  std::function<double()> duration_;
  std::function<const FrameTimeline&()> frames_;
  std::function<void()> changed_;
  std::vector<RuleSet> undo_;
  std::vector<RuleSet> redo_;
  void show_marks();
};

}  // namespace vidprune
