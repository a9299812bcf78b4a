#pragma once
// Test helper: a JPEG made in memory.
#include <string>

namespace vidprune::testing {

// A w x h JPEG whose top half is red (220, 20, 20) and bottom half blue
// (20, 20, 220).
std::string make_jpeg(int w, int h);

}  // namespace vidprune::testing
