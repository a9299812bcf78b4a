// Outputs that never destroy anything: the output writer on its own, and the
// two jobs writing through it with the real ffmpeg, stopped and failed on a
// folder that already holds a complete output.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>

#include "edit_engine/jobs/frame_job.h"
#include "edit_engine/output/output_paths.h"
#include "edit_engine/output/output_writer.h"
#include "edit_engine/output/scratch_files.h"
#include "edit_engine/jobs/segment_job.h"
#include "tests/edit_engine/frame_index.h"
#include "tests/tools/scratch_dir.h"

namespace vidprune {
namespace {

namespace fs = std::filesystem;
using Names = std::set<std::string>;

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void write_file(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// The names in a folder.
Names listing(const fs::path& folder) {
  Names names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(utf8_path(entry.path().filename()));
  return names;
}

class OutputWriterTest : public ::testing::Test {
 protected:
  testing::ScratchDir scratch{"writer"};
  const fs::path& dir = scratch.path();
};

TEST_F(OutputWriterTest, TheTemporaryFileLiesBesideTheFinalOneWithItsExtension) {
  const std::string long_stem(240, 'x');
  const struct {
    std::string final_path;
    std::string folder;  // the temporary path's text up to its name
    std::string ext;
  } cases[] = {
      {"/out/clip_删单帧.mp4", "/out/", ".mp4"},
      {"/out/movie.final_删时间段.MKV", "/out/", ".MKV"},
      {"out/视频 片段.webm", "out/", ".webm"},
      {"/out/noext", "/out/", ""},
      {"/out/" + long_stem + ".mov", "/out/", ".mov"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.final_path);
    const std::string temp = temporary_output_path(c.final_path);
    ASSERT_TRUE(temp.starts_with(c.folder)) << temp;
    const std::string name = temp.substr(c.folder.size());
    EXPECT_EQ(name.find_first_of("/\\"), std::string::npos) << temp;
    EXPECT_TRUE(name.starts_with(".")) << name;  // hidden where a leading dot hides
    EXPECT_TRUE(name.ends_with(c.ext)) << name;
    EXPECT_EQ(ext_of(temp), ext_of(c.final_path));  // so ffmpeg picks the same muxer
    EXPECT_LE(name.size(), 100u) << name;          // a final name that fits leaves room for it
    EXPECT_NE(temp, temporary_output_path(c.final_path));
  }
}

TEST_F(OutputWriterTest, OnlyAWriterThatReturnsReplacesTheFinalFile) {
  enum class Writer { WritesAndReturns, WritesPartAndThrows, ThrowsAtOnce, ReturnsWithoutAFile };
  const struct {
    const char* name;
    std::optional<std::string> earlier;  // the file under the final name before
    Writer writer;
    std::optional<std::string> after;  // and after
    bool throws;
  } cases[] = {
      {"first output", std::nullopt, Writer::WritesAndReturns, "new", false},
      {"replaces an earlier output", "old complete", Writer::WritesAndReturns, "new", false},
      {"a stop or failure keeps the earlier output", "old complete", Writer::WritesPartAndThrows, "old complete", true},
      {"a failure before writing", "old complete", Writer::ThrowsAtOnce, "old complete", true},
      {"nothing before, nothing after", std::nullopt, Writer::WritesPartAndThrows, std::nullopt, true},
      {"a writer that made no file", "old complete", Writer::ReturnsWithoutAFile, "old complete", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path final_path = dir / native_path("clip_删单帧.mp4");
    if (c.earlier) write_file(final_path, *c.earlier);
    std::string used;
    bool threw = false;
    try {
      write_output(utf8_path(final_path), [&](const std::string& temp) {
        used = temp;
        if (c.writer == Writer::ThrowsAtOnce) throw std::runtime_error("failed");
        if (c.writer == Writer::ReturnsWithoutAFile) return;
        write_file(native_path(temp), c.writer == Writer::WritesAndReturns ? "new" : "ne");
        if (c.writer == Writer::WritesPartAndThrows) throw std::runtime_error("stopped");
      });
    } catch (const std::runtime_error&) {
      threw = true;
    }
    EXPECT_EQ(threw, c.throws);
    EXPECT_EQ(native_path(used).parent_path(), final_path.parent_path());
    EXPECT_EQ(listing(dir), c.after ? Names{"clip_删单帧.mp4"} : Names{});  // no temporary file left
    if (c.after) {
      EXPECT_EQ(read_file(final_path), *c.after);
    }
  }
}

// A crash leaves its part file beside the output; the next write of that
// output removes it, and only it.
TEST_F(OutputWriterTest, PartFilesLeftByAnEarlierRunGoBeforeTheWrite) {
  const std::string final_path = utf8_path(dir / native_path("clip_删单帧.mp4"));
  const std::string stale = temporary_output_path(final_path);
  write_file(native_path(stale), "half");
  const Names others = {"other_删单帧.mp4", utf8_path(native_path(temporary_output_path(
                                                utf8_path(dir / native_path("other_删单帧.mp4")))).filename()),
                        utf8_path(native_path(temporary_output_path(utf8_path(dir / "clip_删单帧.mkv"))).filename())};
  for (const std::string& name : others) write_file(dir / native_path(name), "keep");
  Names while_writing;
  write_output(final_path, [&](const std::string& temp) {
    while_writing = listing(dir);
    write_file(native_path(temp), "new");
  });
  EXPECT_FALSE(while_writing.contains(utf8_path(native_path(stale).filename())));
  Names expected = others;
  expected.insert("clip_删单帧.mp4");
  EXPECT_EQ(listing(dir), expected);
}

// Two runs on one output: the second leaves the first's part file alone, and
// both finish; the later rename wins.
TEST_F(OutputWriterTest, TwoRunsOnOneOutputBothFinish) {
  const std::string final_path = utf8_path(dir / native_path("clip_删单帧.mp4"));
  write_output(final_path, [&](const std::string& first) {
    write_file(native_path(first), "first");
    write_output(final_path, [&](const std::string& second) { write_file(native_path(second), "second"); });
    EXPECT_EQ(read_file(native_path(final_path)), "second");
  });
  EXPECT_EQ(read_file(native_path(final_path)), "first");
  EXPECT_EQ(listing(dir), Names{"clip_删单帧.mp4"});
}

// What runs that died left (a part file and its lock, a part file of a run
// before locks, scratch folders with and without their lock) goes when the
// next run meets it; what a live run holds stays.
TEST_F(OutputWriterTest, OnlyWhatDeadRunsLeftIsSwept) {
  const std::string final_path = utf8_path(dir / native_path("clip_删单帧.mp4"));
  const auto name_of = [](const std::string& path) { return utf8_path(native_path(path).filename()); };
  // A lock file no process holds is what a dead run's lock becomes.
  const std::string dead_part = temporary_output_path(final_path);
  write_file(native_path(dead_part), "half");
  write_file(native_path(lock_path_of(dead_part)), "");
  const std::string unlocked_part = temporary_output_path(final_path);
  write_file(native_path(unlocked_part), "half");
  const std::string live_part = temporary_output_path(final_path);
  const OwnerLock live_part_lock(lock_path_of(live_part));
  write_file(native_path(live_part), "being written");
  const fs::path dead_folder = dir / ".vidprune-smart-dead";
  fs::create_directories(dead_folder / "piece");
  write_file(native_path(lock_path_of(utf8_path(dead_folder))), "");
  fs::create_directories(dir / ".vidprune-smart-unlocked");
  const fs::path live_folder = dir / ".vidprune-smart-live";
  const OwnerLock live_folder_lock(lock_path_of(utf8_path(live_folder)));
  fs::create_directories(live_folder);

  write_output(final_path, [&](const std::string& temp) {
    const ScratchFolder work(utf8_path(dir), ".vidprune-smart-");
    write_file(native_path(temp), "new");
  });
  EXPECT_EQ(listing(dir), (Names{"clip_删单帧.mp4", name_of(live_part), name_of(lock_path_of(live_part)),
                                 ".vidprune-smart-live", ".vidprune-smart-live.lock"}));
}

TEST_F(OutputWriterTest, AFailedRenameSaysWhyAndLeavesNoTemporaryFile) {
  // A non-empty folder under the final name cannot be replaced by a file.
  const fs::path final_path = dir / native_path("clip_删单帧.mp4");
  fs::create_directories(final_path / "inside");
  std::string message;
  try {
    write_output(utf8_path(final_path), [](const std::string& temp) { write_file(native_path(temp), "new"); });
  } catch (const std::runtime_error& e) {
    message = e.what();
  }
  EXPECT_TRUE(message.starts_with("无法写入输出文件“" + utf8_path(final_path) + "”：")) << message;
  EXPECT_EQ(listing(dir), Names{"clip_删单帧.mp4"});
  EXPECT_TRUE(fs::is_directory(final_path / "inside"));
}

// The jobs with the real ffmpeg: a complete output, then a re-run that is
// stopped once ffmpeg is writing, and one that fails.
class JobOutputTest : public OutputWriterTest {
 protected:
  std::string out = utf8_path(dir / "out");
  CancelToken stop;
};

// Runs one job on the source, probed or with the facts given.
using Job = std::function<JobResult(const std::string& src, const SourceFacts* facts, const RunHooks&)>;

// The source's facts with an encoder ffmpeg does not have: its run fails.
SourceFacts failing_facts(const std::string& src) {
  SourceFacts facts = probe_source(src);
  facts.encoder.encoder = "no-such-encoder";
  return facts;
}

TEST_F(JobOutputTest, AStoppedOrFailedReRunLeavesTheEarlierOutputAsItWas) {
  const TimeRange ranges[] = {{1, 2}};
  const double frames[] = {1.0};
  const struct {
    const char* name;
    Job job;
    const char* output;
  } cases[] = {
      {"segment job",
       [&](const std::string& src, const SourceFacts* facts, const RunHooks& hooks) {
         return process_delete_ranges(src, ranges, false, out, hooks, facts);
       },
       "index25_noaudio_删时间段.mp4"},
      {"frame job",
       [&](const std::string& src, const SourceFacts* facts, const RunHooks& hooks) {
         return process_delete_frames(src, frames, false, out, hooks, false, facts);
       },
       "index25_noaudio_删单帧.mp4"},
  };
  const std::string src = testing::fixture("index25_noaudio.mp4");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(native_path(out));
    stop.reset();
    const fs::path final_path = native_path(out) / native_path(c.output);
    ASSERT_EQ(c.job(src, nullptr, {}).output_path, utf8_path(final_path));
    const std::string complete = read_file(final_path);
    ASSERT_FALSE(complete.empty());
    EXPECT_EQ(listing(native_path(out)), Names{c.output});

    // Stopped as the stop button does it, once ffmpeg reports progress: by
    // then its temporary file exists beside the earlier output.
    Names while_writing;
    const RunHooks stopping{.on_progress =
                                [&](double) {
                                  if (stop.cancelled()) return;
                                  while_writing = listing(native_path(out));
                                  stop.cancel();
                                },
                            .cancel_event = &stop};
    EXPECT_THROW(c.job(src, nullptr, stopping), std::runtime_error);
    // The earlier output, the temporary file and the lock its run holds.
    EXPECT_EQ(while_writing.size(), 3u) << ::testing::PrintToString(while_writing);
    EXPECT_EQ(listing(native_path(out)), Names{c.output});
    EXPECT_EQ(read_file(final_path), complete);

    stop.reset();
    const SourceFacts failing = failing_facts(src);
    EXPECT_THROW(c.job(src, &failing, {}), std::runtime_error);
    EXPECT_EQ(listing(native_path(out)), Names{c.output});
    EXPECT_EQ(read_file(final_path), complete);
  }
}

TEST_F(JobOutputTest, AFailedFirstRunLeavesNoFileUnderTheFinalName) {
  const TimeRange ranges[] = {{1, 2}};
  const std::string src = testing::fixture("index25_noaudio.mp4");
  const SourceFacts failing = failing_facts(src);
  EXPECT_THROW(process_delete_ranges(src, ranges, false, out, {}, &failing), std::runtime_error);
  EXPECT_EQ(listing(native_path(out)), Names{});  // the folder was made; nothing is in it
}

}  // namespace
}  // namespace vidprune
