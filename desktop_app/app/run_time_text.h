#pragma once
// The time part of the progress label while a run works: how long it has
// run, and how long the running job will take at the pace it has kept.
#include <string>

namespace vidprune {

// "已用 1:05" and, once the job has made some headway, "，约剩 0:40".
// `run_seconds`: since the run began; `job_seconds`: since the job began;
// `fraction`: the job's share done (0 to 1).
std::string run_time_text(double run_seconds, double job_seconds, double fraction);

// m:ss below an hour, h:mm:ss from one on; whole seconds, rounded.
std::string clock_text(double seconds);

}  // namespace vidprune
