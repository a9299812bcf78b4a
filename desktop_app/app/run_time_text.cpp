#include "desktop_app/app/run_time_text.h"

#include <cmath>

namespace vidprune {
namespace {

// Below this share of the job the pace says too little for an estimate.
constexpr double MIN_FRACTION_FOR_ESTIMATE = 0.02;

std::string two_digits(long long v) { return (v < 10 ? "0" : "") + std::to_string(v); }

}  // namespace

std::string clock_text(double seconds) {
  const long long s = std::isfinite(seconds) && seconds > 0 ? std::llround(seconds) : 0;
  if (s < 3600) return std::to_string(s / 60) + ":" + two_digits(s % 60);
  return std::to_string(s / 3600) + ":" + two_digits(s / 60 % 60) + ":" + two_digits(s % 60);
}

std::string run_time_text(double run_seconds, double job_seconds, double fraction) {
  std::string text = "已用 " + clock_text(run_seconds);
  if (fraction >= MIN_FRACTION_FOR_ESTIMATE && fraction < 1.0)
    text += "，约剩 " + clock_text(job_seconds * (1.0 - fraction) / fraction);
  return text;
}

}  // namespace vidprune
