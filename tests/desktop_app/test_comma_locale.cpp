// Inside a Qt application, which takes the C locale from the environment, run
// under a decimal-comma locale: the frame grid and the jobs' argument lists
// must not change with it (a locale-bound reading of "0.520000" gives 0).
#include <QtTest>

#include <algorithm>
#include <clocale>
#include <string>
#include <vector>

#include "edit_engine/jobs/frame_job.h"
#include "edit_engine/jobs/segment_job.h"
#include "edit_engine/rules/frame_grid.h"
#include "tests/edit_engine/fake_probe.h"
#include "tests/tools/fake_tools.h"

using vidprune::FrameSpan;
using vidprune::FrameTimeline;
using vidprune::TimeRange;
using Strings = std::vector<std::string>;

// The argument that follows `option`.
std::string after(const Strings& args, const std::string& option) {
  const auto at = std::find(args.begin(), args.end(), option);
  return at == args.end() || at + 1 == args.end() ? std::string("(no " + option + ")") : *(at + 1);
}

class CommaLocaleTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    // LC_ALL comes from the test's environment; scripts/install-deps makes the locale.
    QVERIFY2(std::string(std::localeconv()->decimal_point) == ",",
             "the locale de_DE.UTF-8 is missing (scripts/install-deps generates it)");
  }

  void the_frame_grid_cuts_where_the_ranges_say() {
    const std::vector<TimeRange> cut = {{0.5, 1.5}};
    const FrameTimeline frames = FrameTimeline::constant_rate(25, 10);
    QCOMPARE(frames.first_from(0.5), 13);
    QVERIFY((vidprune::kept_spans_for_ranges(cut, frames) == std::vector<FrameSpan>{{0, 13}, {38, 250}}));
  }

  void the_jobs_write_numbers_with_points() {
    vidprune::testing::FakeTools tools;
    // The outputs' checks read what the plan asks for: 900 frames less 30, less one.
    tools.install("ffprobe", vidprune::testing::probe_script("30.000000", "30000/1001") +
                                 vidprune::testing::output_listing_script(870, "_删时间段~vidprune-part-", 30000, 1001) +
                                 vidprune::testing::output_listing_script(899, "_删单帧~vidprune-part-", 30000, 1001));
    tools.install("ffmpeg", "args " + tools.file("ffmpeg.json") + "\ntouch $LAST\n");
    const std::string src = tools.file("clip.mp4");
    const std::vector<TimeRange> ranges = {{0.5, 1.5}};
    const std::vector<double> frames = {2.04};
    const auto ranges_result = vidprune::process_delete_ranges(src, ranges, false, tools.file("out"));
    const auto frames_result = vidprune::process_delete_frames(src, frames, false, tools.file("out"));
    QCOMPARE(ranges_result.count, 1);
    QCOMPARE(frames_result.count, 1);

    const auto calls = tools.recorded_args("ffmpeg.json");
    QCOMPARE(calls.size(), std::size_t{2});
    // Frames 15 to 44 start inside 0.5 to 1.5 s at 29.97 fps; 900 frames start before 30 s.
    QCOMPARE(after(calls[0], "-filter_complex"),
             std::string("[0:v]trim=start=0.000000:end=0.500500,setpts=PTS-STARTPTS[v0];"
                         "[0:v]trim=start=1.501500:end=30.030000,setpts=PTS-STARTPTS[v1];"
                         "[v0][v1]concat=n=2:v=1:a=0[vout]"));
    // 2.04 s is frame 61 (61.14 frames in).
    QCOMPARE(after(calls[1], "-vf"), std::string("select='not(eq(n\\,61))',setpts=N/(29.97002997002997*TB)"));
    QCOMPARE(after(calls[1], "-r"), std::string("29.970030"));
  }
};

QTEST_GUILESS_MAIN(CommaLocaleTest)
#include "test_comma_locale.moc"
