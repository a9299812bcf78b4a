// The system's sound device through SDL2's queue: written samples are queued,
// and the clock is what has left the queue less the device's own buffer,
// carried on between the device's takes by the steady clock.
// Our programs have their own main; SDL must not rename it.
#define SDL_MAIN_HANDLED
#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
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
    taken_at_ = std::chrono::steady_clock::now();
    started_ = true;
    SDL_PauseAudioDevice(device_, 0);
  }

  // Called from the player's thread only.
  double played() const override {
    if (!started_) return 0.0;
    const Uint32 waiting = SDL_GetQueuedAudioSize(device_);
    const double taken = static_cast<double>(queued_ - waiting) / BYTES_PER_SECOND;
    const auto now = std::chrono::steady_clock::now();
    if (taken != taken_) {
      taken_ = taken;
      taken_at_ = now;
    }
    // What the device took sits in its buffer a while before it is heard.
    // It takes a buffer at a time: in between, the clock moves on by the
    // steady clock, up to one buffer, instead of standing still. Once all
    // the sound has been taken and none follows, it runs on without bound.
    const double in_buffer = static_cast<double>(buffer_frames_) / RATE;
    double since = std::chrono::duration<double>(now - taken_at_).count();
    if (!finished_ || waiting > 0) since = std::min(since, in_buffer);
    heard_ = std::max(heard_, taken - in_buffer + since);  // never back, where a take was short
    return heard_;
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
  // The clock's own state, kept by played().
  mutable double taken_ = 0.0;  // seconds of sound the device has taken
  mutable std::chrono::steady_clock::time_point taken_at_;
  mutable double heard_ = 0.0;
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
