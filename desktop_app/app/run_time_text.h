#pragma once
// The time part of the progress label while a run works: how long it has
// run, and how long the whole run will take still at the pace it has kept.
#include <string>

namespace vidprune {

// Where a run stands: video `video` of `videos` (from 0), of whose `jobs`
// jobs `jobs_done` have ended and the running one is `job_fraction` done.
struct RunPosition {
  int video = 0;
  int videos = 1;
  int jobs_done = 0;
  int jobs = 1;
  double job_fraction = 0.0;
};

// The run's share done (0 to 1), each video an equal share and each of its
// jobs an equal share of that.
double run_fraction(const RunPosition& at);

// "已用 1:05" and, once the run has made some headway, "，约剩 0:40".
// `run_seconds`: since the run began; `fraction`: the run's share done.
std::string run_time_text(double run_seconds, double fraction);

// m:ss below an hour, h:mm:ss from one on; whole seconds, rounded.
std::string clock_text(double seconds);

}  // namespace vidprune
