#include "playback/player.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <exception>
#include <vector>

#include "media_tools/ffmpeg/tool_path.h"
#include "media_tools/process/cancel_token.h"
#include "media_tools/process/process.h"
#include "media_tools/text/text.h"
#include "preview/stretch_decoder.h"

namespace vidprune {

struct Player::Run {
  CancelToken stop;
  std::unique_ptr<AudioOutput> output;
};

namespace {

// Feeds the sound to the output until it ends or the run stops.
void feed_sound(const PlayRequest& request, const CancelToken& stop, AudioOutput& output) {
  try {
    const auto process =
        _popen_hidden(playback_sound_command(request.path, *request.sound, request.frames.start(request.from)),
                      {.out = StreamChoice::Pipe, .err = StreamChoice::Null});
    const StoppableChild child(&stop, process);
    constexpr std::size_t CHUNK = 8192;
    std::vector<std::int16_t> samples(CHUNK / 2);
    for (;;) {
      const std::string bytes = process->read_bytes(StdStream::Out, CHUNK);
      const std::size_t n = bytes.size() / 2;
      std::memcpy(samples.data(), bytes.data(), n * 2);
      if (n > 0) output.write({samples.data(), n});
      if (bytes.size() < CHUNK || stop.cancelled()) break;
    }
    process->kill();
    process->wait();
  } catch (const std::exception&) {
    // No sound: the picture plays on the output's clock all the same.
  }
}

// Waits until the clock reaches `due` seconds or the run stops.
void wait_for(const AudioOutput& output, double due, const CancelToken& stop) {
  while (!stop.cancelled()) {
    const double ahead = due - output.played();
    if (ahead <= 0) return;
    std::this_thread::sleep_for(std::chrono::duration<double>(std::min(ahead, 0.005)));
  }
}

}  // namespace

std::vector<std::string> playback_sound_command(const std::string& path, int track, double from) {
  return {"ffmpeg",
          "-hide_banner",
          "-nostdin",
          "-nostats",
          "-loglevel",
          "error",
          "-ss",
          format_fixed(std::max(0.0, from), 3),
          "-i",
          tool_file_arg(path),
          "-map",
          "0:a:" + std::to_string(track),
          "-vn",
          "-sn",
          "-dn",
          "-ac",
          std::to_string(AudioOutput::CHANNELS),
          "-ar",
          std::to_string(AudioOutput::RATE),
          "-f",
          "s16le",
          "-"};
}

Player::Player(OutputMaker make_output) : make_output_(std::move(make_output)) {}

Player::~Player() {
  stop();
  if (thread_.joinable()) thread_.join();
}

void Player::stop() {
  if (!run_) return;
  // Killed at once: a decode that only feeds our pipes leaves nothing behind,
  // and one blocked on a full pipe would take its grace period to end.
  run_->stop.kill();
  if (run_->output) run_->output->stop();
}

void Player::play(PlayRequest request, Shown shown, Ended ended) {
  stop();
  if (thread_.joinable()) thread_.join();
  auto run = std::make_shared<Run>();
  run->output = request.sound ? make_output_() : std::make_unique<SilentOutput>();
  run_ = run;
  thread_ = std::thread([run, request = std::move(request), shown = std::move(shown), ended = std::move(ended)] {
    AudioOutput& output = *run->output;
    std::thread sound;
    if (request.sound) sound = std::thread([&] {
      feed_sound(request, run->stop, output);
      output.finish();
    });
    std::optional<std::int64_t> last;
    const double origin = request.frames.start(request.from);
    const double frame_length = 1.0 / std::max(1.0, request.frames.fps());
    // The last picture stays its frame's length before playing ends.
    const auto linger = [&] {
      if (last) wait_for(output, request.frames.start(*last + 1) - origin, run->stop);
    };
    try {
      std::optional<StoppableChild> child;
      const StretchRequest stretch{request.path, std::max(0.0, request.frames.picture_instant(request.from)),
                                   request.frames.start(request.end) - request.frames.picture_instant(request.from),
                                   request.size};
      decode_stretch(
          stretch, [&](const std::shared_ptr<Process>& p) { child.emplace(&run->stop, p); },
          [&](DecodedPicture decoded) {
            const std::int64_t frame = request.frames.nearest(tick_seconds(decoded.pts, decoded.time_base));
            if (frame < request.from) return true;
            if (run->stop.cancelled()) return false;
            if (frame >= request.end) {
              linger();
              run->stop.kill();  // the decode goes on past the end: ended at once
              return false;
            }
            output.start();  // the sound starts with the first picture
            const double due = request.frames.start(frame) - origin;
            // A picture late by more than two frames is skipped to catch up.
            if (output.played() - due > 2 * frame_length && frame + 1 < request.end) return true;
            wait_for(output, due, run->stop);
            if (run->stop.cancelled()) return false;
            shown(frame, std::move(decoded.picture));
            last = frame;
            return true;
          });
    } catch (const std::exception&) {
    }
    if (!run->stop.cancelled()) linger();  // the video itself ended
    run->stop.kill();
    output.stop();
    if (sound.joinable()) sound.join();
    ended(last);
  });
}

}  // namespace vidprune
