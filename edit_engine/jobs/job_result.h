#pragma once
#include <cstdint>
#include <string>

namespace vidprune {

// What a deletion job made: the output file, how much it deleted (merged
// ranges, or distinct frames), the source's probed frame rate and the way
// it was made.
struct JobResult {
  std::string output_path;
  std::int64_t count = 0;
  double fps = 0.0;
  bool smart = false;  // made by smart rendering rather than a full re-encode
};

}  // namespace vidprune
