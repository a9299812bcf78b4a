// The rule lists' entries: typed times are read and refused here, with the
// window's message boxes; the lists themselves are RuleLists.
#include <QLineEdit>

#include <utility>

#include "desktop_app/app/app.h"
#include "edit_engine/rules/time_text.h"

namespace vidprune {
namespace {

std::string entry_text(const QLineEdit* entry) { return _sanitize_time_text(entry->text().toStdString()); }

void show_time(QLineEdit* entry, double t) { entry->setText(QString::fromStdString(format_time(t))); }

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
  // A frame rule must name a frame of the loaded video; ranges are clamped instead.
  if (!current_path.empty() && !timeline.holds(t)) {
    show_warning("提示", frame_outside_message(t, timeline));
    return;
  }
  rules->add_point(t);
}

void App::add_point_from_preview() { rules->add_point(cur_sec); }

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
  rules->add_range(a, b);
}

void App::_jump_to_rule(double t) {
  refresh_preview(true, t);
}

void App::set_range_start_from_preview() {
  show_time(range_start, cur_sec);
  _range_start_set = true;
}

// After I the range is complete: it goes into the list at once, one step to undo.
void App::set_range_end_from_preview() {
  show_time(range_end, cur_sec);
  if (!std::exchange(_range_start_set, false)) return;
  add_range();
}

}  // namespace vidprune
