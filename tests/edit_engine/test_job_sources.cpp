// Sources that hold no moving picture, on the real ffprobe: both jobs refuse
// them with a message of their own before any folder or ffmpeg run exists.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "edit_engine/jobs/frame_job.h"
#include "edit_engine/jobs/job_steps.h"
#include "edit_engine/jobs/source_facts.h"
#include "edit_engine/jobs/segment_job.h"
#include "tests/edit_engine/frame_index.h"
#include "tests/media_tools/error_of.h"
#include "media_tools/text/utf8_path.h"
#include "tests/tools/scratch_dir.h"

namespace vidprune {
namespace {

namespace fs = std::filesystem;

TEST(JobSources, ASourceWithoutMovingPicturesIsRefusedBeforeAnythingIsWritten) {
  const testing::ScratchDir scratch("sources");
  const std::string out = scratch.file("out");
  const TimeRange ranges[] = {{0.5, 1}};
  const double frames[] = {0.5};
  const struct {
    const char* fixture;
    const char* message;
  } cases[] = {
      {"audioonly.m4a", NO_VIDEO_STREAM},
      {"audiocover.m4a", NO_VIDEO_STREAM},
      {"still.png", STILL_IMAGE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fixture);
    const std::string src = testing::fixture(c.fixture);
    for (bool keep_audio : {true, false}) {
      EXPECT_EQ(error_of([&] { process_delete_ranges(src, ranges, keep_audio, out); }), c.message);
      EXPECT_EQ(error_of([&] { process_delete_frames(src, frames, keep_audio, out); }), c.message);
    }
    EXPECT_FALSE(fs::exists(out));
  }
  // A real video passes the same check; its one probe tells all the jobs need.
  const SourceFacts facts = probe_source(testing::fixture("audiofirst.mkv"));
  EXPECT_GT(facts.duration, 0.0);
  EXPECT_GT(facts.fps, 0.0);
  EXPECT_TRUE(facts.has_audio());
  EXPECT_GT(facts.width, 0);
  EXPECT_GT(facts.height, 0);
}

}  // namespace
}  // namespace vidprune
