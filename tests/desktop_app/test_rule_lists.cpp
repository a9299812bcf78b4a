// The two rule lists, driven through their entries, buttons and list boxes.
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>
#include <vector>

#include "desktop_app/widgets/seconds_slider.h"
#include "edit_engine/rules/time_text.h"
#include "recording_app.h"

using vidprune::testing::RecordingApp;
using vidprune::testing::lines;
using vidprune::testing::type_into;
using vidprune::testing::Shown;

namespace {

// Drives the window as a user would: text is typed into the entries, buttons are found by caption
// and clicked, and the tests compare the rules held, the lines in the list boxes and the messages
// recorded. A new window is made before each test function and data row and destroyed after it, so
// no rule carries over. What the slider draws is read back from its pixels.
const std::string POINT_HINT = "请输入时间（支持 11、mm:ss、hh:mm:ss 或带小数）";
const std::string RANGE_HINT = "请填写开始和结束时间（支持 11、mm:ss、hh:mm:ss 或带小数）";
const std::string SAME_TIMES = "开始时间与结束时间相同，无法添加区间";

// Takes the expected wording from the parser itself, so the refusal tests hold whatever it says.
// Text that parses gives "(parsed)", which then fails the comparison with the message shown.
std::string parse_error_of(const char* text) {
  try {
    vidprune::parse_time_to_sec(text);
  } catch (const vidprune::TimeFormatError& e) {
    return e.what();
  }
  return "(parsed)";
}

// Where along the slider (0 … 1 of its width) the middle row of its track
// is drawn in the rules' red.
std::vector<double> red_along(vidprune::SecondsSlider* slider) {
  const QImage im = slider->grab().toImage();
  std::vector<double> at;
  for (int x = 0; x < im.width(); ++x) {
    const QColor c = im.pixelColor(x, im.height() / 2);
    // Red must lead both other channels by more than 50, which leaves out white and greys.
    // Positions are fractions of the image's width, so column 300 of 1200 gives 0.25 whatever the
    // pixel ratio.
    if (c.red() > c.green() + 50 && c.red() > c.blue() + 50) at.push_back(double(x) / im.width());
  }
  return at;
}

// A match may be off by up to 3 % of the width, since the track need not span the whole widget.
bool red_near(const std::vector<double>& at, double where) {
  return std::any_of(at.begin(), at.end(), [&](double x) { return std::abs(x - where) < 0.03; });
}

}  // namespace

class RuleListsTest : public QObject {
  Q_OBJECT

  std::unique_ptr<RecordingApp> app;

  // Several buttons can share a caption, and nth picks among them in the order findChildren gives.
  // It counts down only on a matching caption, so 1 skips the first match and clicks the second.
  void click(const QString& text, int nth = 0) {
    for (QPushButton* b : app->findChildren<QPushButton*>())
      if (b->text() == text && nth-- == 0) return QTest::mouseClick(b, Qt::LeftButton);
    QFAIL(qPrintable("no button " + text));
  }
  void add_point(const QString& text) {
    type_into(app->point_entry, text);
    click("添加时间点");
  }
  void add_range(const QString& start, const QString& end) {
    type_into(app->range_start, start);
    type_into(app->range_end, end);
    click("添加区间");
  }

 private slots:
  void init() {
    app = std::make_unique<RecordingApp>();
    app->show();
  }
  void cleanup() { app.reset(); }

  void points_data() {
    QTest::addColumn<QStringList>("typed");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("rounded to the millisecond in the text only")
        << QStringList{"12.3456"} << QStringList{"00:12.346 (12.346s)"};
    // 1:30 is 60 + 30 = 90 seconds, so the second entry adds no line.
    QTest::newRow("1:30 and 90 are one instant") << QStringList{"1:30", "90"}
                                                 << QStringList{"01:30.000 (90.000s)"};
    // Also covers a full-width colon and blanks around the number. Sorting goes by value: 1：02 is
    // 62 seconds and comes last.
    QTest::newRow("sorted") << QStringList{"3", "1：02", " 2 "}
                            << QStringList{"00:02.000 (2.000s)", "00:03.000 (3.000s)", "01:02.000 (62.000s)"};
    // Only the clock part stops at zero; the seconds in brackets keep their sign.
    QTest::newRow("negative kept, shown at 0") << QStringList{"-5"} << QStringList{"00:00.000 (-5.000s)"};
    // 3600 + 2 × 60 + 3.5 = 3723.5 seconds; the hours field appears in the text from here on.
    QTest::newRow("past an hour") << QStringList{"1:02:03.5"} << QStringList{"01:02:03.500 (3723.500s)"};
  }
  void points() {
    QFETCH(QStringList, typed);
    QFETCH(QStringList, shown);
    for (const QString& t : typed) add_point(t);
    QCOMPARE(lines(app->points_box), shown);
    // The box and the rules behind it must agree, so a duplicate may not linger in either one.
    QCOMPARE(app->rules->frame_points.size(), static_cast<std::size_t>(shown.size()));
    QVERIFY(app->shown.empty());
    QCOMPARE(app->point_entry->text(), typed.back());  // the entry keeps its text
  }

  // A blank entry gets the hint as a warning, an unreadable one the parser's own text as an error.
  // Neither touches the list, which keeps its 4.
  void point_refusals() {
    add_point("4");
    add_point("  ");
    add_point("1:xx");
    QCOMPARE(app->shown, (std::vector<Shown>{{"warning", "提示", POINT_HINT},
                                             {"error", "时间格式错误", parse_error_of("1:xx")}}));
    QCOMPARE(app->rules->frame_points, std::vector<double>{4.0});
  }

  // The preview time goes in at full precision, and adding it twice still leaves one point. Only
  // the line shown is rounded, from 1.23456 to 1.235.
  void point_from_preview_is_not_rounded() {
    app->cur_sec = 1.23456;
    click("用当前预览时间添加");
    click("用当前预览时间添加");
    QCOMPARE(app->rules->frame_points, std::vector<double>{1.23456});
    QCOMPARE(lines(app->points_box), QStringList{"00:01.235 (1.235s)"});
  }

  void ranges_data() {
    QTest::addColumn<double>("duration");
    QTest::addColumn<QStringList>("typed");  // start, end, start, end, ...
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("the format") << 0.0 << QStringList{"10", "12.5"}
                                << QStringList{"00:10.000  →  00:12.500   (2.500s)"};
    // The ends are put in order: 60 and 30 become 30 to 60.
    QTest::newRow("start after end") << 0.0 << QStringList{"1:00", "0:30"}
                                     << QStringList{"00:30.000  →  01:00.000   (30.000s)"};
    // 1–3 and 5–8 are apart until 2–6 overlaps both, which leaves a single range from 1 to 8, 7
    // seconds long.
    QTest::newRow("merged") << 0.0 << QStringList{"1", "3", "5", "8", "2", "6"}
                            << QStringList{"00:01.000  →  00:08.000   (7.000s)"};
    // The ends differ by a ten-billionth of a second, so they are not refused as equal, yet no
    // range is kept and no message appears.
    QTest::newRow("too short to keep") << 0.0 << QStringList{"5", "5.0000000001"} << QStringList{};
    // A duration of 0 stands for no video and must not cut ranges down to nothing.
    QTest::newRow("no video: far bound") << 0.0 << QStringList{"100", "200"}
                                         << QStringList{"01:40.000  →  03:20.000   (100.000s)"};
    QTest::newRow("past the video's end") << 10.0 << QStringList{"12", "15"} << QStringList{};
    // With 10 seconds of video, 8–15 is cut to 8–10. The row above lies wholly past the end, so
    // nothing of it remains.
    QTest::newRow("clamped to the video") << 10.0 << QStringList{"8", "15"}
                                          << QStringList{"00:08.000  →  00:10.000   (2.000s)"};
  }
  void ranges() {
    QFETCH(double, duration);
    QFETCH(QStringList, typed);
    QFETCH(QStringList, shown);
    app->current_dur = duration;
    // Takes the texts two at a time, each pair being one range.
    for (int i = 0; i + 1 < typed.size(); i += 2) add_range(typed[i], typed[i + 1]);
    QCOMPARE(lines(app->ranges_box), shown);
    QCOMPARE(app->rules->range_list.size(), static_cast<std::size_t>(shown.size()));
    QVERIFY(app->shown.empty());
  }

  // Equality is judged on the parsed values, so "5" and "5.0" count as the same time. A blank on
  // either side brings the hint, an unreadable text on either side the parser's error. Each
  // attempt gives exactly one message, and the range added first stays alone in the list.
  void range_refusals() {
    add_range("1", "2");
    add_range("5", "5.0");
    add_range("", "3");
    add_range("3", " ");
    add_range("x", "3");
    add_range("3", "1:2:3:4");
    QCOMPARE(app->shown, (std::vector<Shown>{{"warning", "提示", SAME_TIMES},
                                             {"warning", "提示", RANGE_HINT},
                                             {"warning", "提示", RANGE_HINT},
                                             {"error", "时间格式错误", parse_error_of("x")},
                                             {"error", "时间格式错误", parse_error_of("1:2:3:4")}}));
    QCOMPARE(app->rules->range_list, (std::vector<vidprune::TimeRange>{{1.0, 2.0}}));
  }

  void range_ends_from_preview() {
    // Rounding to three decimals does not carry into the minutes. The start thus becomes 60, later
    // than the end of 2.5, and adding swaps the two into 2.5–60.
    app->cur_sec = 59.9996;  // shown as 00:60.000, which reads back as 60
    click("用当前→设开始");
    app->cur_sec = 2.5;
    click("用当前→设结束");
    QCOMPARE(app->range_start->text(), QString("00:60.000"));
    QCOMPARE(app->range_end->text(), QString("00:02.500"));
    click("添加区间");
    QCOMPARE(app->rules->range_list, (std::vector<vidprune::TimeRange>{{2.5, 60.0}}));
  }

  void delete_selected_lines() {
    for (const char* t : {"1", "2", "3", "4"}) add_point(t);
    QListWidget* box = app->points_box;
    // Clicks go to the viewport, because visualItemRect gives its coordinates.
    const auto click_line = [box](int row, Qt::KeyboardModifiers mods) {
      QTest::mouseClick(box->viewport(), Qt::LeftButton, mods, box->visualItemRect(box->item(row)).center());
    };
    click_line(0, {});
    // Ctrl adds row 2 to the selected row 0, so the points 1 and 3 go and 2 and 4 stay.
    click_line(2, Qt::ControlModifier);
    // Both lists have a button with this caption: index 0 belongs to the points, 1 to the ranges.
    click("删除选中", 0);
    QCOMPARE(app->rules->frame_points, (std::vector<double>{2.0, 4.0}));
    QCOMPARE(box->selectedItems().size(), 0);

    click("删除选中", 0);  // nothing selected: nothing removed
    QCOMPARE(app->rules->frame_points, (std::vector<double>{2.0, 4.0}));

    for (const auto& [s, e] : {std::pair{"1", "2"}, {"3", "4"}, {"5", "6"}}) add_range(s, e);
    QListWidget* ranges = app->ranges_box;
    QTest::mouseClick(ranges->viewport(), Qt::LeftButton, {}, ranges->visualItemRect(ranges->item(1)).center());
    // Shift extends the selection from row 1 to row 2, which leaves only the range 1–2.
    QTest::mouseClick(ranges->viewport(), Qt::LeftButton, Qt::ShiftModifier,
                      ranges->visualItemRect(ranges->item(2)).center());
    click("删除选中", 1);
    QCOMPARE(app->rules->range_list, (std::vector<vidprune::TimeRange>{{1.0, 2.0}}));
    QVERIFY(app->shown.empty());
  }

  // The track shows the ranges shaded and the single frames as ticks, as
  // the lists change; the handle stays on top.
  void rules_drawn_on_the_slider() {
    app->resize(1200, 800);
    // With a span of 0 to 100, a time divided by 100 is roughly its place along the slider. The
    // handle waits at 90, away from the places checked below.
    app->slider->set_seconds_range(0, 100);
    app->slider->set_seconds(90);
    QVERIFY(red_along(app->slider).empty());
    add_range("20", "40");
    add_point("70");
    const auto red = red_along(app->slider);
    // The range covers 0.2 to 0.4; the probes sit just inside its edges and at its middle.
    QVERIFY(red_near(red, 0.22) && red_near(red, 0.3) && red_near(red, 0.38));
    QVERIFY(red_near(red, 0.7));
    QVERIFY(!red_near(red, 0.5) && !red_near(red, 0.1) && !red_near(red, 0.85));
    // The handle over the shaded range hides the shading under it only.
    app->slider->set_seconds(30);
    const auto under_handle = red_along(app->slider);
    std::vector<double> hidden;
    // set_difference needs both inputs sorted, which red_along gives by scanning from left to
    // right. The fractions match exactly, as both grabs divide the same columns by the same width.
    std::set_difference(red.begin(), red.end(), under_handle.begin(), under_handle.end(), std::back_inserter(hidden));
    QVERIFY(!hidden.empty());
    QVERIFY(std::all_of(hidden.begin(), hidden.end(), [](double x) { return std::abs(x - 0.3) < 0.05; }));
    click("清空规则");
    QVERIFY(red_along(app->slider).empty());
  }

  // Clearing removes rules only: the typed 7 and 2 remain in their entries.
  void clear_empties_both_lists_and_keeps_the_entries() {
    click("清空规则");  // already empty: no message
    add_point("7");
    add_range("1", "2");
    click("清空规则");
    QVERIFY(app->rules->frame_points.empty() && app->rules->range_list.empty());
    QCOMPARE(app->points_box->count() + app->ranges_box->count(), 0);
    QCOMPARE(app->point_entry->text(), QString("7"));
    QCOMPARE(app->range_end->text(), QString("2"));
    QVERIFY(app->shown.empty());
  }
};

QTEST_MAIN(RuleListsTest)
#include "test_rule_lists.moc"
