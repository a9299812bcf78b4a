/*
 * Has ffmpeg decode one track to raw 16-bit samples and condenses them into a low and a high value
 * per bucket of time. read_sound_peaks feeds chunks from the pipe to a PeakGatherer, which carries
 * a half-filled bucket from one add to the next; finish closes the last bucket and hands the
 * result over. SoundPeaks::over later looks that result up by time, using the bucket length stored
 * with it.
 */
#include "timeline_media/sound_peaks.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "media_tools/ffmpeg/tool_path.h"
#include "media_tools/process/process.h"

namespace vidprune {

std::optional<std::pair<int, int>> SoundPeaks::over(double t0, double t1) const {
  if (low.empty() || !(t1 > t0)) return std::nullopt;
  // Rounded outwards so a partly covered bucket counts: with 0.005 s buckets, 0.012 to 0.021 gives
  // a = 2 and b = 5, so buckets 2 to 4. The clamp comes before the cast because a negative double
  // has no defined unsigned value.
  const double first = std::floor(t0 / bucket_seconds);
  const double last = std::ceil(t1 / bucket_seconds);
  const auto n = static_cast<double>(low.size());
  const auto a = static_cast<std::size_t>(std::clamp(first, 0.0, n));
  const auto b = static_cast<std::size_t>(std::clamp(last, 0.0, n));
  if (a >= b) return std::nullopt;
  const auto lo = *std::min_element(low.begin() + a, low.begin() + b);
  const auto hi = *std::max_element(high.begin() + a, high.begin() + b);
  return std::pair<int, int>{lo, hi};
}

// The minimum of 0.005 s holds up to 4194304 * 0.005 = 20971.52 s; a video twice that long gets
// buckets of 0.01 s.
double peak_bucket_seconds(double duration) {
  return std::max(0.005, duration / static_cast<double>(SoundPeaks::MAX_BUCKETS));
}

PeakGatherer::PeakGatherer(double bucket_seconds) : samples_per_bucket_(bucket_seconds * SoundPeaks::RATE) {
  peaks_.bucket_seconds = bucket_seconds;
}

void PeakGatherer::add(std::span<const std::int16_t> samples) {
  while (!samples.empty() && peaks_.low.size() < SoundPeaks::MAX_BUCKETS) {
    if (!open_) {
      open_ = true;
      low_ = 32767;
      high_ = -32768;
      const auto next = static_cast<std::size_t>(peaks_.low.size() + 1);
      // Computed from the bucket's number rather than added to the previous end, so rounding
      // doesn't pile up: at 20.5 samples a bucket the ends are 21, 41 and 62.
      bucket_end_ = static_cast<std::uint64_t>(std::ceil(static_cast<double>(next) * samples_per_bucket_));
    }
    // The samples of this bucket in one run, which the compiler turns into vector code.
    const auto run = static_cast<std::size_t>(std::min<std::uint64_t>(samples.size(), bucket_end_ - samples_));
    const auto [lo, hi] = std::minmax_element(samples.begin(), samples.begin() + run);
    low_ = std::min<int>(low_, *lo);
    high_ = std::max<int>(high_, *hi);
    samples_ += run;
    samples = samples.subspan(run);
    if (samples_ == bucket_end_) close_bucket();
  }
}

void PeakGatherer::close_bucket() {
  if (!open_) return;
  // The shift keeps the upper byte, so -32768 becomes -128 and 32767 becomes 127, which fits
  // int8_t.
  peaks_.low.push_back(static_cast<std::int8_t>(low_ >> 8));
  peaks_.high.push_back(static_cast<std::int8_t>(high_ >> 8));
  open_ = false;
}

SoundPeaks PeakGatherer::finish() {
  // The last bucket is usually cut short by the end of the sound; it is kept with the samples it
  // has.
  close_bucket();
  for (std::size_t i = 0; i < peaks_.low.size(); ++i)
    peaks_.loudest = std::max({peaks_.loudest, -int{peaks_.low[i]}, int{peaks_.high[i]}});
  return std::move(peaks_);
}

std::vector<std::string> sound_peaks_command(const std::string& path, int track) {
  // -copyts with -start_at_zero puts the samples on the file's timeline, and
  // aresample pads the silence before the track's first sample from there.
  return {"ffmpeg",
          "-hide_banner",
          "-nostdin",
          "-nostats",
          "-loglevel",
          "error",
          "-copyts",
          "-start_at_zero",
          "-i",
          tool_file_arg(path),
          "-map",
          "0:a:" + std::to_string(track),
          "-vn",
          "-sn",
          "-dn",
          "-af",
          "aresample=" + std::to_string(SoundPeaks::RATE) +
              ":async=1:min_hard_comp=0.01:first_pts=0:filter_size=1:phase_shift=0",
          "-ac",
          "1",
          "-f",
          "s16le",
          "-"};
}

std::optional<SoundPeaks> read_sound_peaks(const std::string& path, int track, double duration,
                                           const CancelToken* cancel) {
  if (cancel && cancel->cancelled()) return std::nullopt;
  const std::shared_ptr<Process> process =
      _popen_hidden(sound_peaks_command(path, track), {.out = StreamChoice::Pipe, .err = StreamChoice::Null});
  const StoppableChild child(cancel, process);
  PeakGatherer gatherer(peak_bucket_seconds(duration));
  constexpr std::size_t CHUNK = 1 << 16;
  std::vector<std::int16_t> samples(CHUNK / 2);
  bool any = false;
  for (;;) {
    const std::string bytes = process->read_bytes(StdStream::Out, CHUNK);
    const std::size_t n = bytes.size() / 2;
    std::memcpy(samples.data(), bytes.data(), n * 2);  // s16le, and every platform we build for is little-endian
    gatherer.add({samples.data(), n});
    any = any || n > 0;
    // Once MAX_BUCKETS is reached add ignores the samples, but the loop reads on so that ffmpeg
    // can finish writing and exit with its own status.
    if (bytes.size() < CHUNK) break;
  }
  const int status = process->wait();
  if (child.stopped() || !any || status != 0) return std::nullopt;
  return gatherer.finish();
}

}  // namespace vidprune
