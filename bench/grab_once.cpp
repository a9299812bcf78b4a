// One preview grab as the desktop program makes it: the frame at T seconds,
// at most 480 pixels wide, shrunk to fit 480 x 270. bench/grab-vs-ffmpeg
// times this program against the bare ffmpeg command with hyperfine.
#include <charconv>
#include <cstdio>
#include <exception>
#include <string_view>

#include "preview/frame_grab.h"
#include "preview/image/image.h"

int main(int argc, char** argv) {
  double t = 0.0;
  const std::string_view t_text = argc == 3 ? argv[2] : "";
  if (argc != 3 || std::from_chars(t_text.data(), t_text.data() + t_text.size(), t).ec != std::errc()) {
    std::fputs("usage: grab_once VIDEO SECONDS\n", stderr);
    return 2;
  }
  try {
    const vidprune::Image im = vidprune::shrink_to_fit(vidprune::grab_frame_png(argv[1], t, 480), 480, 270);
    return im.width > 0 ? 0 : 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
}
