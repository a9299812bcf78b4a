/*
 * Turns a run's position into the share done, and that share into elapsed and remaining time;
 * values out of range are clamped, not refused.
 */
#include "desktop_app/app/run_time_text.h"

#include <algorithm>
#include <cmath>

namespace vidprune {
namespace {

// Below this share of the run the pace says too little for an estimate.
constexpr double MIN_FRACTION_FOR_ESTIMATE = 0.02;

std::string two_digits(long long v) { return (v < 10 ? "0" : "") + std::to_string(v); }

}  // namespace

std::string clock_text(double seconds) {
  const long long s = std::isfinite(seconds) && seconds > 0 ? std::llround(seconds) : 0;
  if (s < 3600) return std::to_string(s / 60) + ":" + two_digits(s % 60);
  return std::to_string(s / 3600) + ":" + two_digits(s / 60 % 60) + ":" + two_digits(s % 60);
}

double run_fraction(const RunPosition& at) {
  const int videos = std::max(1, at.videos);
  const int jobs = std::max(1, at.jobs);
  const double job = std::isfinite(at.job_fraction) ? std::clamp(at.job_fraction, 0.0, 1.0) : 0.0;
  // At video 1 of 2, with 1 of 4 jobs ended and the next half done, this is 1.5 / 4 = 0.375 and
  // the run's share 1.375 / 2 = 0.6875.
  const double video = (std::clamp(at.jobs_done, 0, jobs) + (at.jobs_done < jobs ? job : 0.0)) / jobs;
  return std::clamp((std::clamp(at.video, 0, videos) + video) / videos, 0.0, 1.0);
}

std::string run_time_text(double run_seconds, double fraction) {
  std::string text = "已用 " + clock_text(run_seconds);
  // At 60 s and a share of 0.25, 60 * 0.75 / 0.25 = 180 s remain, shown as 3:00.
  if (fraction >= MIN_FRACTION_FOR_ESTIMATE && fraction < 1.0)
    text += "，约剩 " + clock_text(run_seconds * (1.0 - fraction) / fraction);
  return text;
}

}  // namespace vidprune
