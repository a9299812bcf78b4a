// The plan of a run's outputs and the clashes that forbid a run, on real
// folders (for "..", symbolic links and relative paths) without any tool.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "edit_engine/output/output_paths.h"
#include "edit_engine/output/run_plan.h"
#include "media_tools/process/platform.h"
#include "tests/tools/scratch_dir.h"

namespace vidprune {
namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

// Stands between folder and file name in the expected outputs whose folder does not already end in
// a separator; "/out/" gets no second one.
const std::string SEP(1, PATH_SEPARATORS[0]);

// Outputs are listed segment job first. With both jobs on, the frame job's name is built from the
// segment job's output, so a.b.mkv yields a.b_删时间段.mkv and then a.b_删时间段_删单帧.mkv. Only the last
// extension is split off, and .MP4 comes out as .mp4.
TEST(RunPlan, PlansBothStagesOfEveryVideoInWritingOrder) {
  const struct {
    const char* name;
    RunVideo video;
    bool ranges, frames;
    Strings outputs;
  } cases[] = {
      {"ranges only", {"/v/Clip.MP4", "/out"}, true, false, {"/out" + SEP + "Clip_删时间段.mp4"}},
      {"frames only", {"/v/Clip.MP4", "/out"}, false, true, {"/out" + SEP + "Clip_删单帧.mp4"}},
      {"the frame job works on the segment job's output", {"/v/a.b.mkv", "/out/"}, true, true,
       {"/out/a.b_删时间段.mkv", "/out/a.b_删时间段_删单帧.mkv"}},
      {"a folder with blanks is used as it is", {"/v/x.mp4", " /out "}, true, false,
       {" /out " + SEP + "x_删时间段.mp4"}},
      {"no folder, no output", {"/v/x.mp4", ""}, true, true, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const RunVideo videos[] = {c.video};
    const std::vector<PlannedVideo> plan = plan_run(videos, c.ranges, c.frames);
    // A video without an output folder still gets its entry in the plan, with an empty output
    // list.
    ASSERT_EQ(plan.size(), 1u);
    EXPECT_EQ(plan[0].source, c.video.source);
    EXPECT_EQ(plan[0].outputs, c.outputs);
  }
}

// Makes real folders but no video files, so the clashes below must be found from paths alone.
class RunConflictTest : public ::testing::Test {
 protected:
  RunConflictTest() {
    for (const char* folder : {"a", "b", "out"}) fs::create_directories(root / folder);
    std::error_code ec;  // not every Windows account may make links
    // With an error code passed in, a refused link does not throw; has_link then lets the tests
    // skip the cases that need it.
    fs::create_directory_symlink(root / "out", root / "link", ec);
    has_link = !ec;
  }
  // Joins with "/" on every platform, so expected outputs add SEP only where the plan itself joins
  // folder and name.
  std::string at(const std::string& relative) const { return scratch.utf8() + "/" + relative; }
  testing::ScratchDir scratch{"plan"};
  // Must stay below scratch: members are initialised in declaration order, and this one reads from
  // it.
  const fs::path& root = scratch.path();
  bool has_link = false;
};

TEST_F(RunConflictTest, AnOutputThatIsAnInputOrTwoVideosWritingOneFileAreRefused) {
  const struct {
    const char* name;
    std::vector<RunVideo> videos;
    bool ranges, frames;
    Strings named;  // paths the message names; empty: no clash
  } cases[] = {
      {"two videos, two outputs", {{at("a/x.mp4"), at("out")}, {at("a/y.mp4"), at("out")}}, true, true, {}},
      {"one name from two folders", {{at("a/x.mp4"), at("out")}, {at("b/x.mp4"), at("out")}}, true, false,
       {at("a/x.mp4"), at("b/x.mp4"), at("out") + SEP + "x_删时间段.mp4"}},
      {"the same video twice", {{at("a/x.mp4"), at("out")}, {at("a/x.mp4"), at("out")}}, false, true,
       {at("a/x.mp4"), at("out") + SEP + "x_删单帧.mp4"}},
      {"an output is another video of the run",
       {{at("a/x_删时间段.mp4"), at("a")}, {at("a/x.mp4"), at("a")}}, true, false,
       {at("a/x.mp4"), at("a") + SEP + "x_删时间段.mp4", at("a/x_删时间段.mp4")}},
      {"the frame job's output is another video",
       {{at("a/x_删时间段_删单帧.mp4"), at("a")}, {at("a/x.mp4"), at("a")}}, true, true,
       {at("a/x.mp4"), at("a/x_删时间段_删单帧.mp4")}},
      {"frames only write no segment output", {{at("a/x_删时间段.mp4"), at("a")}, {at("a/x.mp4"), at("a")}},
       false, true, {}},
      {"one folder spelled with ..", {{at("a/x.mp4"), at("out")}, {at("b/x.mp4"), at("a/../out")}}, true, false,
       {at("a/x.mp4"), at("b/x.mp4")}},
      {"one folder through a symbolic link", {{at("a/x.mp4"), at("link")}, {at("b/x.mp4"), at("out")}}, false,
       true, {at("a/x.mp4"), at("b/x.mp4")}},
      {"an output into a folder not yet made", {{at("a/x.mp4"), at("new/sub")}, {at("b/x.mp4"), at("new/./sub")}},
       false, true, {at("a/x.mp4"), at("b/x.mp4")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The skip goes by the case's name, so a case that uses the link must have "link" in its name.
    if (!has_link && std::string(c.name).find("link") != std::string::npos) continue;
    const std::optional<std::string> conflict = find_run_conflict(plan_run(c.videos, c.ranges, c.frames));
    // Stops here on a mismatch, because the loop below dereferences the message; where no clash is
    // expected, that loop has nothing to go through.
    ASSERT_EQ(conflict.has_value(), !c.named.empty()) << conflict.value_or("");
    // The quotation marks are part of the search, so a path does not count as named merely by
    // being part of a longer one.
    for (const std::string& path : c.named) EXPECT_NE(conflict->find("“" + path + "”"), std::string::npos) << *conflict;
  }
}

TEST_F(RunConflictTest, PathsOfOneFileCompareEqual) {
  const fs::path before = fs::current_path();
  // Gives the relative cases their base: "x.mp4" and "../a/x.mp4" both lead to a/x.mp4 from here.
  fs::current_path(root / "a");
  const struct {
    std::string a, b;
    bool same;
  } cases[] = {
      {"x.mp4", at("a/x.mp4"), true},          // relative to the current folder
      {"./x.mp4", "../a/x.mp4", true},
      {at("link/x.mp4"), at("out/x.mp4"), true},  // the link exists, the file need not
      {at("a/x.mp4"), at("b/x.mp4"), false},
      {at("a/X.mp4"), at("a/x.mp4"), WIN},      // Windows file names ignore case
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.a + " / " + c.b);
    // Looks at the first path only, so a case through the link has to put it there.
    if (!has_link && c.a.find("link") != std::string::npos) continue;
    EXPECT_EQ(comparable_path(c.a) == comparable_path(c.b), c.same);
  }
  // The current folder belongs to the whole process, so later tests would inherit it. The loop
  // uses EXPECT, which does not return on failure, so a mismatch still gets here.
  fs::current_path(before);
}

}  // namespace
}  // namespace vidprune
