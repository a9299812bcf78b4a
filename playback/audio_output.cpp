/*
 * Counts the length of the samples and drops them, timing playback by the steady clock; one mutex
 * guards the state that the writing and playing threads share.
 */
#include "playback/audio_output.h"

#include <thread>

namespace vidprune {

void SilentOutput::write(std::span<const std::int16_t> samples) {
  std::unique_lock lock(mutex_);
  // 9600 samples, 4800 a channel, add 0.1 s.
  written_ += static_cast<double>(samples.size()) / (RATE * CHANNELS);
  // Paced as a device would be, so that the sound's decode keeps step.
  while (!stopped_ &&
         written_ - (started_ ? std::chrono::duration<double>(Clock::now() - *started_).count() : 0.0) > AHEAD) {
    // Unlocked while asleep, so that start() or stop() can get in and end the wait.
    lock.unlock();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    lock.lock();
  }
}

void SilentOutput::start() {
  std::lock_guard lock(mutex_);
  // The player calls this again with later pictures; the clock must keep its first instant.
  if (!started_) started_ = Clock::now();
}

double SilentOutput::played() const {
  std::lock_guard lock(mutex_);
  return started_ ? std::chrono::duration<double>(Clock::now() - *started_).count() : 0.0;
}

void SilentOutput::stop() {
  std::lock_guard lock(mutex_);
  stopped_ = true;
}

}  // namespace vidprune
