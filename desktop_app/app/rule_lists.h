#pragma once
// The two deletion rule lists, frame instants and time ranges, and the list
// boxes that show them: every change ends with a full refresh of its box
// (line i shows element i) and of the slider's marks. UI thread only.
#include <functional>
#include <vector>

#include "edit_engine/rules/frame_timeline.h"
#include "edit_engine/rules/time_ranges.h"

class QListWidget;

namespace vidprune {

class SecondsSlider;

class RuleLists {
 public:
  // `duration` is the loaded video's duration (0 while none is known), the
  // bound the range list is clamped to at each refresh; `frames` is its
  // timeline, which names the frame of each instant and places the marks.
  RuleLists(QListWidget* points_box, QListWidget* ranges_box, SecondsSlider* slider,
            std::function<double()> duration, std::function<const FrameTimeline&()> frames);

  // Ascending, no two equal, stored as entered (never clamped).
  std::vector<double> frame_points;
  // Normalised against the bound of its last refresh.
  std::vector<TimeRange> range_list;

  void add_point(double t);
  void add_range(double a, double b);  // in either order
  void del_point();  // the selected lines
  void del_range();  // the selected lines
  void clear_rules();

  void _refresh_points_box();
  void _refresh_ranges_box();

 private:
  QListWidget* points_box_;
  QListWidget* ranges_box_;
  SecondsSlider* slider_;
  std::function<double()> duration_;
  std::function<const FrameTimeline&()> frames_;
  void show_marks();
};

}  // namespace vidprune
