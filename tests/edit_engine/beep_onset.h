#pragma once
// Test helper: where the sound of a generated video first turns loud, read
// back through the real ffmpeg as 8 kHz mono samples.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "media_tools/process/process.h"

namespace vidprune::testing {

// The first instant at which the sound is loud; -1 when it never is.
inline double beep_onset(const std::string& path) {
  constexpr int rate = 8000;
  const CmdResult r = run_cmd({"ffmpeg", "-nostdin", "-v", "error", "-i", path, "-vn", "-ac", "1", "-ar",
                               std::to_string(rate), "-f", "s16le", "-"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  for (std::size_t i = 0; i + 1 < r.out.size(); i += 2) {
    const auto sample = static_cast<std::int16_t>(static_cast<unsigned char>(r.out[i]) |
                                                  (static_cast<unsigned char>(r.out[i + 1]) << 8));
    if (std::abs(sample) > 3000) return static_cast<double>(i / 2) / rate;
  }
  return -1;
}

}  // namespace vidprune::testing
