// The system's sound device through SDL2's queue: written samples are queued,
// and the clock is what has left the queue less the device's own buffer.
// Our programs have their own main; SDL must not rename it.
#define SDL_MAIN_HANDLED
#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <thread>

#include "playback/audio_output.h"

namespace vidprune {
namespace {

// SDL's audio subsystem, started once for the program and never ended
// (ending it while another thread plays would pull the device away).
bool sdl_audio_ready() {
  static const bool ready = [] {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // Ctrl-C and the stop signals stay ours
    return SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
  }();
  return ready;
}

class SdlOutput : public AudioOutput {
 public:
  SdlOutput(SDL_AudioDeviceID device, int buffer_frames) : device_(device), buffer_frames_(buffer_frames) {}
  ~SdlOutput() override { SDL_CloseAudioDevice(device_); }

  void write(std::span<const std::int16_t> samples) override {
    if (stopped_) return;
    SDL_QueueAudio(device_, samples.data(), static_cast<Uint32>(samples.size_bytes()));
    queued_ += samples.size_bytes();
    while (!stopped_ && SDL_GetQueuedAudioSize(device_) > AHEAD * BYTES_PER_SECOND)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }

  void start() override {
    started_ = true;
    SDL_PauseAudioDevice(device_, 0);
  }

  // Called from the player's thread only.
  double played() const override {
    if (!started_) return 0.0;
    const Uint32 waiting = SDL_GetQueuedAudioSize(device_);
    const double left = static_cast<double>(queued_ - waiting) / BYTES_PER_SECOND;
    // What left the queue sits in the device's buffer a while before it is heard.
    const double in_buffer = static_cast<double>(buffer_frames_) / RATE;
    const double heard = left > in_buffer ? left - in_buffer : 0.0;
    if (!finished_ || waiting > 0) return heard;
    // All the sound has left the queue and none follows: from here the
    // clock runs on the steady clock.
    if (!drained_at_) drained_at_ = std::chrono::steady_clock::now();
    const double since = std::chrono::duration<double>(std::chrono::steady_clock::now() - *drained_at_).count();
    return std::max(heard, left - in_buffer + since);
  }

  void finish() override { finished_ = true; }

  void stop() override {
    stopped_ = true;
    SDL_PauseAudioDevice(device_, 1);
  }

 private:
  static constexpr double BYTES_PER_SECOND = double(RATE) * CHANNELS * 2;
  SDL_AudioDeviceID device_;
  int buffer_frames_;
  std::atomic<std::uint64_t> queued_{0};
  std::atomic<bool> started_{false}, stopped_{false}, finished_{false};
  mutable std::optional<std::chrono::steady_clock::time_point> drained_at_;
};

}  // namespace

std::unique_ptr<AudioOutput> open_audio_output() {
  static std::mutex opening;  // SDL's device calls are not made from two threads at once here
  std::lock_guard lock(opening);
  if (!sdl_audio_ready()) return std::make_unique<SilentOutput>();
  SDL_AudioSpec want{};
  want.freq = AudioOutput::RATE;
  want.format = AUDIO_S16SYS;
  want.channels = AudioOutput::CHANNELS;
  want.samples = 1024;
  SDL_AudioSpec got{};
  const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &got, 0);
  if (device == 0) return std::make_unique<SilentOutput>();
  return std::make_unique<SdlOutput>(device, got.samples);
}

}  // namespace vidprune
