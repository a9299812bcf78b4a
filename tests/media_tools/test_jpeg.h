#pragma once
// Test helper: a JPEG made in memory with TurboJPEG.
#include <turbojpeg.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace vidprune::testing {

// A w x h JPEG whose top half is red (220, 20, 20) and bottom half blue
// (20, 20, 220).
inline std::string make_jpeg(int w, int h) {
  std::vector<unsigned char> rgb(static_cast<std::size_t>(w) * h * 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      unsigned char* p = &rgb[(static_cast<std::size_t>(y) * w + x) * 3];
      p[0] = y < h / 2 ? 220 : 20;
      p[1] = 20;
      p[2] = y < h / 2 ? 20 : 220;
    }
  tjhandle tj = tjInitCompress();
  unsigned char* buf = nullptr;
  unsigned long size = 0;
  const int rc = tjCompress2(tj, rgb.data(), w, 0, h, TJPF_RGB, &buf, &size, TJSAMP_420, 90, 0);
  std::string jpeg = rc == 0 ? std::string(reinterpret_cast<char*>(buf), size) : std::string();
  tjFree(buf);
  tjDestroy(tj);
  if (rc != 0) throw std::runtime_error("the test JPEG could not be made");
  return jpeg;
}

}  // namespace vidprune::testing
