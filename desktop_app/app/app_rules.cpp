// The two deletion rule lists: frame instants and time ranges.
#include <QLineEdit>
#include <QListWidget>

#include <algorithm>

#include "desktop_app/app/app.h"
#include "desktop_app/widgets/seconds_slider.h"
#include "edit_engine/rules/time_text.h"
#include "media_tools/text/text.h"

namespace vidprune {
namespace {

// Bound for ranges while no video (and so no duration) is known.
constexpr double NO_DURATION_BOUND = 1000000000.0;

std::string entry_text(const QLineEdit* entry) {
  return _sanitize_time_text(entry->text().toStdString());
}

// The selected line numbers, highest first, so that removing one never
// shifts another still to be removed.
std::vector<int> selected_rows_descending(const QListWidget* box) {
  std::vector<int> rows;
  for (const QListWidgetItem* item : box->selectedItems()) rows.push_back(box->row(item));
  std::sort(rows.rbegin(), rows.rend());
  return rows;
}

template <class T>
void erase_rows(std::vector<T>& list, const std::vector<int>& rows_descending) {
  for (int row : rows_descending)
    if (row >= 0 && static_cast<std::size_t>(row) < list.size()) list.erase(list.begin() + row);
}

void show_lines(QListWidget* box, const std::vector<std::string>& lines) {
  box->clear();
  for (const std::string& line : lines) box->addItem(QString::fromStdString(line));
}

}  // namespace

void App::add_point() {
  const std::string text = entry_text(point_entry);
  if (text.empty()) {
    show_warning("提示", "请输入时间（支持 11、mm:ss、hh:mm:ss 或带小数）");
    return;
  }
  double t;
  try {
    t = parse_time_to_sec(text);
  } catch (const TimeFormatError& e) {
    show_error("时间格式错误", e.what());
    return;
  }
  frame_points.push_back(t);
  _refresh_points_box();
}

void App::add_point_from_preview() {
  frame_points.push_back(cur_sec);
  _refresh_points_box();
}

void App::del_point() {
  erase_rows(frame_points, selected_rows_descending(points_box));
  _refresh_points_box();
}

void App::_refresh_points_box() {
  std::sort(frame_points.begin(), frame_points.end());
  frame_points.erase(std::unique(frame_points.begin(), frame_points.end()), frame_points.end());
  std::vector<std::string> lines;
  for (double t : frame_points) lines.push_back(format_time(t) + " (" + format_fixed(t, 3) + "s)");
  show_lines(points_box, lines);
  slider->set_marks(range_list, frame_points);
}

void App::add_range() {
  const std::string start_text = entry_text(range_start);
  const std::string end_text = entry_text(range_end);
  if (start_text.empty() || end_text.empty()) {
    show_warning("提示", "请填写开始和结束时间（支持 11、mm:ss、hh:mm:ss 或带小数）");
    return;
  }
  double a;
  double b;
  try {
    a = parse_time_to_sec(start_text);
    b = parse_time_to_sec(end_text);
  } catch (const TimeFormatError& e) {
    show_error("时间格式错误", e.what());
    return;
  }
  if (a == b) {
    show_warning("提示", "开始时间与结束时间相同，无法添加区间");
    return;
  }
  range_list.push_back({std::min(a, b), std::max(a, b)});
  _refresh_ranges_box();
}

void App::set_range_start_from_preview() { range_start->setText(QString::fromStdString(format_time(cur_sec))); }

void App::set_range_end_from_preview() { range_end->setText(QString::fromStdString(format_time(cur_sec))); }

void App::del_range() {
  erase_rows(range_list, selected_rows_descending(ranges_box));
  _refresh_ranges_box();
}

void App::_refresh_ranges_box() {
  const double bound = current_dur > 0 ? current_dur : NO_DURATION_BOUND;
  range_list = normalize_ranges(range_list, bound);
  std::vector<std::string> lines;
  for (const TimeRange& r : range_list)
    lines.push_back(format_time(r.start) + "  →  " + format_time(r.end) + "   (" +
                    format_fixed(r.end - r.start, 3) + "s)");
  show_lines(ranges_box, lines);
  slider->set_marks(range_list, frame_points);
}

void App::clear_rules() {
  frame_points.clear();
  range_list.clear();
  _refresh_points_box();
  _refresh_ranges_box();
}

}  // namespace vidprune
