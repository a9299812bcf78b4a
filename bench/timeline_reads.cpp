// The timeline's two whole-video reads, as the desktop program makes them,
// timed against the bare ffmpeg reads by bench/timeline-vs-ffmpeg:
//   timeline_reads overview VIDEO   the keyframe thumbnails of the overview
//   timeline_reads peaks VIDEO      the first sound track's peaks
// Each probes the video first, as loading it does; the time and the CPU
// time printed are the read's alone (the load has made that probe before the
// timeline starts): wall time, and the CPU time of the ffmpeg it ran.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "edit_engine/jobs/source_facts.h"
#include "timeline_media/sound_peaks.h"
#include "timeline_media/thumbnail_reader.h"
#include "timeline_media/thumbnail_store.h"

int main(int argc, char** argv) {
  using namespace vidprune;
  if (argc != 3) {
    std::fprintf(stderr, "usage: timeline_reads overview|peaks VIDEO\n");
    return 2;
  }
  const std::string path = argv[2];
  const SourceFacts facts = probe_source(path);
  const auto cpu_of_children = [] {
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
  };
  const double cpu_before = cpu_of_children();
  const auto start = std::chrono::steady_clock::now();
  if (std::strcmp(argv[1], "overview") == 0) {
    ThumbnailStore store(facts.frames.count());
    read_keyframe_thumbnails(path, thumbnail_size({facts.width, facts.height}, 45), facts.frames, nullptr,
                             [&](std::int64_t frame, Image im) {
                               store.add_overview(frame, std::move(im));
                               return true;
                             });
    std::printf("%zu thumbnails, %zu bytes", store.overview_count(), store.bytes());
  } else {
    const auto peaks = read_sound_peaks(path, 0, facts.duration);
    if (!peaks) return 1;
    std::printf("%zu buckets of %.3f s, %zu bytes", peaks->low.size(), peaks->bucket_seconds, 2 * peaks->low.size());
  }
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf(" in %.3f s, cpu %.3f s\n", s, cpu_of_children() - cpu_before);
  return 0;
}
