#pragma once
// The waveform of one sound track: the lowest and highest sample of each
// short bucket of time, read once per video by one ffmpeg that decodes the
// track alone, mixed to one channel at a low rate, onto a pipe. Bucket 0
// starts where the file's timeline starts (the track is padded with silence
// up to its own start), so the peaks lie under the frames they sound with.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "media_tools/process/cancel_token.h"

namespace vidprune {

struct SoundPeaks {
  // Buckets of 1/200 s, longer when a video is so long that MAX_BUCKETS would
  // not hold it: memory stays within 2 * MAX_BUCKETS bytes at any length.
  static constexpr std::size_t MAX_BUCKETS = std::size_t{1} << 22;
  static constexpr int RATE = 4000;  // samples a second read from ffmpeg

  double bucket_seconds = 0.005;
  // Per bucket, in 1/128 of full scale (-128 to 127).
  std::vector<std::int8_t> low, high;
  int loudest = 0;  // the largest magnitude of any bucket, 0 to 128

  // The lowest and highest over the buckets that [t0, t1) touches; none when
  // it touches none.
  std::optional<std::pair<int, int>> over(double t0, double t1) const;
};

// The bucket length for a video of that duration.
double peak_bucket_seconds(double duration);

// Turns 16-bit samples at SoundPeaks::RATE into peaks, as they come.
class PeakGatherer {
 public:
  explicit PeakGatherer(double bucket_seconds);
  void add(std::span<const std::int16_t> samples);
  SoundPeaks finish();

 private:
  void close_bucket();  // the bucket being filled, when one is
  SoundPeaks peaks_;
  double samples_per_bucket_;
  std::uint64_t samples_ = 0;  // seen so far
  // The bucket being filled is number peaks_.low.size(), while open_; it
  // ends before sample number bucket_end_.
  int low_ = 0, high_ = 0;
  std::uint64_t bucket_end_ = 0;
  bool open_ = false;
};

// The ffmpeg command that decodes the `track`-th sound track (0 the first)
// as mono 16-bit samples at SoundPeaks::RATE onto standard output. The
// resampler picks samples without a low-pass filter: cheaper, and sounds
// above 4 kHz (cymbals, hiss) keep their height in the waveform instead of
// being filtered out of it.
std::vector<std::string> sound_peaks_command(const std::string& path, int track);

// Reads the track's peaks; none when ffmpeg gives no sound for it (no such
// track, an unreadable file) or a stop of the token ended the read. Throws
// SpawnError when ffmpeg cannot be started.
std::optional<SoundPeaks> read_sound_peaks(const std::string& path, int track, double duration,
                                           const CancelToken* cancel = nullptr);

}  // namespace vidprune
