#pragma once
// Where playback's sound goes, and the clock the picture follows: the time
// of the sound that has been played. One implementation sends it to the
// system's sound device (SDL2); the silent one only keeps time, for builds
// and machines without a device, and for tests.
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>

namespace vidprune {

class AudioOutput {
 public:
  static constexpr int RATE = 48000;
  static constexpr int CHANNELS = 2;
  // Sound queued ahead of the clock at most; write() waits beyond it.
  static constexpr double AHEAD = 0.25;

  virtual ~AudioOutput() = default;
  // Queues interleaved 16-bit samples (CHANNELS a frame, at RATE); waits
  // while more than AHEAD seconds are queued and not played, unless stopped.
  virtual void write(std::span<const std::int16_t> samples) = 0;
  // Starts the clock (and the sound): nothing plays before.
  virtual void start() = 0;
  // Seconds of sound heard since start(); 0 before.
  virtual double played() const = 0;
  // Ends a write() that waits, and every later one at once.
  virtual void stop() = 0;
  // No more sound comes (its track ended, or it could not be read): once
  // what was written has been heard, the clock runs on by itself, so that
  // the picture plays on past the sound's end. A clock that runs by itself
  // anyway needs nothing.
  virtual void finish() {}
};

// A clock without sound: played() is the time since start().
class SilentOutput : public AudioOutput {
 public:
  void write(std::span<const std::int16_t> samples) override;
  void start() override;
  double played() const override;
  void stop() override;

 private:
  using Clock = std::chrono::steady_clock;
  mutable std::mutex mutex_;
  std::optional<Clock::time_point> started_;
  double written_ = 0.0;  // seconds
  bool stopped_ = false;
};

// The system's sound device, or a SilentOutput when there is none (or the
// build has no sound library).
std::unique_ptr<AudioOutput> open_audio_output();

}  // namespace vidprune
