#pragma once
// Plays frames [from, end) of a video: one ffmpeg decodes the picture at the
// preview's size onto a pipe (each frame's time in its log), another decodes
// the sound from the first frame's start into the audio output, and each
// picture is handed on when the sound's clock reaches its frame's start. It
// stops after the last frame or when asked, and tells which frame it showed
// last, so that the window can stay on it.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "edit_engine/rules/frame_timeline.h"
#include "playback/audio_output.h"
#include "preview/image/image.h"

namespace vidprune {

struct PlayRequest {
  std::string path;
  FrameTimeline frames;
  std::int64_t from = 0;
  std::int64_t end = 0;      // after the last frame played
  Size size;                 // of every picture
  std::optional<int> sound;  // the sound track played; none: silent
};

class Player {
 public:
  // Each called on the player's thread: they must only hand the news on.
  using Shown = std::function<void(std::int64_t frame, Image picture)>;
  // The frame shown last (none when none was), once playing has ended.
  using Ended = std::function<void(std::optional<std::int64_t> last)>;
  using OutputMaker = std::function<std::unique_ptr<AudioOutput>()>;

  explicit Player(OutputMaker make_output = open_audio_output);
  // Stops and waits for the end, which takes as long as ending two ffmpegs.
  ~Player();
  Player(const Player&) = delete;
  Player& operator=(const Player&) = delete;

  // Stops what plays, then plays this. Throws std::system_error when no
  // thread can be started.
  void play(PlayRequest request, Shown shown, Ended ended);
  // Asks playing to end; `ended` follows from the player's thread.
  void stop();

 private:
  struct Run;
  OutputMaker make_output_;
  std::shared_ptr<Run> run_;
  std::thread thread_;
};

// The ffmpeg command of the sound: the track from `from` seconds on, as
// interleaved 16-bit samples at the output's rate and channels.
std::vector<std::string> playback_sound_command(const std::string& path, int track, double from);

}  // namespace vidprune
