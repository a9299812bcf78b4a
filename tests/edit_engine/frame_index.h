#pragma once
// Test helper: reads back the index-coded fixture (index25.mp4 and the
// outputs made from it). Each 320x64 frame shows its source frame index as
// ten blocks of 32x64 pixels, bit k in block k, least significant first,
// white = 1.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "media_tools/process/process.h"

namespace vidprune::testing {

inline std::string fixture(const std::string& name) { return std::string(VIDPRUNE_FIXTURE_DIR) + "/" + name; }

// The source index shown by every frame of the video, in order (each frame
// once, however unevenly the frames are spaced).
inline std::vector<int> frame_indices(const std::string& video) {
  constexpr int width = 320, height = 64, blocks = 10, block = 32;
  const CmdResult r = run_cmd({"ffmpeg", "-nostdin", "-v", "error", "-i", video, "-fps_mode", "passthrough", "-f",
                               "rawvideo", "-pix_fmt", "gray", "-"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  const std::size_t frame_size = width * height;
  EXPECT_EQ(r.out.size() % frame_size, 0u);
  std::vector<int> indices;
  for (std::size_t at = 0; at + frame_size <= r.out.size(); at += frame_size) {
    int index = 0;
    for (int k = 0; k < blocks; ++k) {
      const auto centre = static_cast<unsigned char>(r.out[at + (height / 2) * width + k * block + block / 2]);
      if (centre > 127) index |= 1 << k;
    }
    indices.push_back(index);
  }
  return indices;
}

// first, first + 1, ..., last - 1.
inline std::vector<int> span_of(int first, int last) {
  std::vector<int> v;
  for (int i = first; i < last; ++i) v.push_back(i);
  return v;
}

inline std::vector<int> joined(std::initializer_list<std::vector<int>> parts) {
  std::vector<int> v;
  for (const auto& p : parts) v.insert(v.end(), p.begin(), p.end());
  return v;
}

}  // namespace vidprune::testing
