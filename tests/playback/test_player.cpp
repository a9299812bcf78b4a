#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "edit_engine/jobs/source_facts.h"
#include "playback/player.h"
#include "tests/preview/index_picture.h"
#include "tests/tools/scratch_dir.h"

namespace vidprune {
namespace {

using testing::index_shown;

const std::string FIXTURES = VIDPRUNE_FIXTURE_DIR;

// What a play showed, and how it ended.
struct Watch {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::int64_t> frames;
  std::vector<int> indices;  // what each picture shows
  std::optional<std::optional<std::int64_t>> ended;

  Player::Shown shown() {
    return [this](std::int64_t frame, Image im) {
      std::lock_guard lock(mutex);
      frames.push_back(frame);
      indices.push_back(index_shown(im));
      changed.notify_all();
    };
  }
  Player::Ended on_end() {
    return [this](std::optional<std::int64_t> last) {
      std::lock_guard lock(mutex);
      ended = last;
      changed.notify_all();
    };
  }
  // Waits for the condition, with a generous deadline as a hang guard only.
  bool wait(const std::function<bool()>& done) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, std::chrono::seconds(60), done);
  }
};

std::unique_ptr<AudioOutput> silent() { return std::make_unique<SilentOutput>(); }

TEST(PlayerReal, PlaysEveryFrameOfTheStretchInOrderAndEndsOnItsLast) {
  const std::string path = FIXTURES + "/index25_gop50.mp4";
  const SourceFacts facts = probe_source(path);
  Player player(silent);
  Watch watch;
  player.play({path, facts.frames, 47, 58, {320, 64}, 0}, watch.shown(), watch.on_end());
  ASSERT_TRUE(watch.wait([&] { return watch.ended.has_value(); }));
  std::vector<std::int64_t> expected;
  for (std::int64_t i = 47; i < 58; ++i) expected.push_back(i);
  EXPECT_EQ(watch.frames, expected);
  EXPECT_EQ(watch.indices, std::vector<int>(expected.begin(), expected.end()));
  EXPECT_EQ(*watch.ended, std::optional<std::int64_t>(57));
}

TEST(PlayerReal, AStopEndsOnTheFrameShownLast) {
  const std::string path = FIXTURES + "/index25_gop50.mp4";
  const SourceFacts facts = probe_source(path);
  Player player(silent);
  Watch watch;
  player.play({path, facts.frames, 0, 300, {320, 64}, 0}, watch.shown(), watch.on_end());
  ASSERT_TRUE(watch.wait([&] { return watch.frames.size() >= 3; }));
  player.stop();
  ASSERT_TRUE(watch.wait([&] { return watch.ended.has_value(); }));
  ASSERT_TRUE(*watch.ended);
  EXPECT_EQ(**watch.ended, watch.frames.back());
  EXPECT_LT(watch.frames.back(), 299);
  // A new play after the stop starts afresh, here without sound.
  Watch again;
  player.play({path, facts.frames, 298, 300, {320, 64}, std::nullopt}, again.shown(), again.on_end());
  ASSERT_TRUE(again.wait([&] { return again.ended.has_value(); }));
  EXPECT_EQ(again.frames, (std::vector<std::int64_t>{298, 299}));
}

void set_env(const char* name, const std::string& value) {
#ifdef _WIN32
  _putenv_s(name, value.c_str());
#else
  setenv(name, value.c_str(), 1);
#endif
}

// The real sound path, without a sound device: SDL's "disk" driver takes the
// queued sound at a device's pace and writes it to a file. Frames 20 to 44
// are 0.8 s to 1.8 s of the video, the beep at 1.0 s among them.
TEST(PlayerThroughSdl, PlaysWithItsSoundAndEndsOnTheLastFrame) {
  const std::string path = FIXTURES + "/index25_gop50.mp4";
  const testing::ScratchDir scratch("disk-audio");
  const std::string heard = scratch.file("heard.raw");
  set_env("SDL_AUDIODRIVER", "disk");
  set_env("SDL_DISKAUDIOFILE", heard);
  const SourceFacts facts = probe_source(path);
  Watch watch;
  {
    Player player;  // the program's own output: SDL2
    player.play({path, facts.frames, 20, 45, {320, 64}, 0}, watch.shown(), watch.on_end());
    ASSERT_TRUE(watch.wait([&] { return watch.ended.has_value(); }));
  }  // the device closed, its file written
  std::vector<std::int64_t> expected;
  for (std::int64_t i = 20; i < 45; ++i) expected.push_back(i);
  EXPECT_EQ(watch.frames, expected);
  EXPECT_EQ(watch.indices, std::vector<int>(expected.begin(), expected.end()));
  EXPECT_EQ(*watch.ended, std::optional<std::int64_t>(44));

  // The last frame stayed until the clock had played its end: the whole
  // second went through the device, beep and all.
  std::ifstream in(scratch.path() / "heard.raw", std::ios::binary);
  ASSERT_TRUE(in) << "SDL's disk driver wrote no " << heard;
  const std::string bytes{std::istreambuf_iterator<char>(in), {}};
  std::vector<std::int16_t> samples(bytes.size() / 2);
  std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
  EXPECT_GE(samples.size(), std::size_t(AudioOutput::RATE * AudioOutput::CHANNELS));
  const auto loud = std::count_if(samples.begin(), samples.end(), [](std::int16_t s) { return std::abs(s) > 8000; });
  EXPECT_GT(loud, 500) << "no beep in what was played";

  // Up to the video's end, where its sound ends too: once all of it has been
  // heard the clock runs on, and the last frame ends playing.
  Watch to_end;
  Player player;
  player.play({path, facts.frames, 290, 300, {320, 64}, 0}, to_end.shown(), to_end.on_end());
  ASSERT_TRUE(to_end.wait([&] { return to_end.ended.has_value(); })) << "playing never ended";
  EXPECT_EQ(*to_end.ended, std::optional<std::int64_t>(299));
  EXPECT_EQ(to_end.frames.size(), 10u);
}

TEST(Player, SoundCommandReadsTheTrackFromTheStart) {
  const auto cmd = playback_sound_command("/v/a b.mp4", 1, 2.0004);
  const std::vector<std::string> expected{"ffmpeg", "-hide_banner", "-nostdin", "-nostats",   "-loglevel", "error",
                                          "-ss",    "2.000",        "-i",       "/v/a b.mp4", "-map",      "0:a:1",
                                          "-vn",    "-sn",          "-dn",      "-ac",        "2",         "-ar",
                                          "48000",  "-f",           "s16le",    "-"};
  EXPECT_EQ(cmd, expected);
}

TEST(Player, SilentClockStartsAtItsStartAndPacesWrites) {
  SilentOutput out;
  EXPECT_EQ(out.played(), 0.0);
  std::vector<std::int16_t> second(AudioOutput::RATE * AudioOutput::CHANNELS);
  std::thread writer([&] { out.write(second); });  // waits: a second is more than AHEAD
  out.stop();
  writer.join();  // the stop ends the wait
  out.start();
  EXPECT_GE(out.played(), 0.0);
}

}  // namespace
}  // namespace vidprune
