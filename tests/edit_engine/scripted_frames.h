#pragma once
// Test helper: the measures of a short video described one character per
// frame, made by measuring small synthetic grey pictures with the real
// FrameMeasurer at 25 frames per second.
//   '.'  the next picture of a slowly panning, noisy scene
//   '='  the picture before again, with encoding-like noise of ±1
//   'F'  a flash: the scene's picture in negative
//   'K'  black (video black, 16, with noise)
//   'C'  a cut: from here on, a different scene
//   'O'  out of place: the scene's picture as it is 14 frames later
//   'M'  the picture before again, but with one pixel changed by a moving
//        mouse pointer: too little for any block, plain in that pixel
#include <cmath>
#include <cstdint>
#include <string_view>
#include <vector>

#include "edit_engine/detect/frame_measures.h"

namespace vidprune::testing {

inline constexpr double SCRIPT_FPS = 25.0;

inline std::vector<FrameMeasure> scripted_measures(std::string_view script) {
  constexpr int w = 96, h = 54;
  std::uint32_t seed = 12345;
  const auto noise = [&](int amplitude) {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<int>((seed >> 16) % (2 * amplitude + 1)) - amplitude;
  };
  const auto clamp = [](int v) { return static_cast<std::uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); };

  FrameMeasurer measurer(w, h);
  std::vector<FrameMeasure> out;
  std::vector<std::uint8_t> last(w * h);
  int scene = 0;
  for (std::size_t i = 0; i < script.size(); ++i) {
    const char c = script[i];
    if (c == 'C') ++scene;
    std::vector<std::uint8_t> pic(w * h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const double shift = 0.5 * static_cast<double>(i + (c == 'O' ? 14 : 0));
        const double scene_value =
            128 + 70 * std::sin((x + shift) * 0.3 + scene * 2.1) * std::cos(y * 0.25 + scene * 1.3);
        const std::size_t at = static_cast<std::size_t>(y) * w + x;
        switch (c) {
          case '=': pic[at] = clamp(last[at] + noise(1)); break;
          case 'M': pic[at] = clamp(last[at] + (x == 40 && y == 20 ? 90 : 0)); break;
          case 'F': pic[at] = clamp(255 - static_cast<int>(scene_value) + noise(2)); break;
          case 'K': pic[at] = clamp(16 + noise(2)); break;
          default: pic[at] = clamp(static_cast<int>(scene_value) + noise(2));
        }
      }
    if (c != '=' && c != 'M') last = pic;  // a repeat stays a repeat of the original, not of its noise
    out.push_back(measurer.measure(static_cast<double>(i) / SCRIPT_FPS, pic));
  }
  return out;
}

inline double script_end(std::string_view script) { return static_cast<double>(script.size()) / SCRIPT_FPS; }

}  // namespace vidprune::testing
