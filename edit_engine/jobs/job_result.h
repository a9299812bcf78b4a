#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace vidprune {

// What a deletion job made: the output file, how much it deleted (merged
// ranges, or distinct frames), the source's probed frame rate and the way
// it was made.
struct JobResult {
  std::string output_path;
  std::int64_t count = 0;
  double fps = 0.0;
  bool smart = false;  // made by smart rendering rather than a full re-encode
  // What of the source the output could not keep (a subtitle track, …),
  // in the user's words; shown with the result.
  std::vector<std::string> notes;
  // Why smart rendering, when asked for, left the job to the full
  // re-encode, in the user's words; "" otherwise.
  std::string smart_declined = "";
};

}  // namespace vidprune
