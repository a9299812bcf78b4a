// JPEG from memory to RGB with libjpeg(-turbo)'s own interface, which both
// Debian and the Windows build (Qt's copy of libjpeg-turbo) provide.
#include <cstdio>  // jpeglib.h needs FILE declared first
#include <csetjmp>
#include <jpeglib.h>

#include <stdexcept>
#include <string>

#include "preview/image/image.h"

namespace vidprune {
namespace {

// libjpeg reports a fatal error by calling error_exit, which must not
// return: it jumps back into decode_jpeg with the library's message kept.
struct ErrorManager {
  jpeg_error_mgr base;
  std::jmp_buf back;
  char message[JMSG_LENGTH_MAX];
};

// Warnings (a stream cut short) would go to stderr; what they mean shows in
// the picture.
void stay_silent(j_common_ptr) {}

void jump_back(j_common_ptr info) {
  auto* errors = reinterpret_cast<ErrorManager*>(info->err);
  info->err->format_message(info, errors->message);
  std::longjmp(errors->back, 1);
}

// libjpeg's steps from creation to the last row; false, with the message in
// `errors`, when one failed. Only references live here, so nothing a jump
// back skips needs destroying, and `im` keeps the rows already decoded.
bool decode_into(jpeg_decompress_struct& info, ErrorManager& errors, std::string_view bytes, Image& im) {
  if (setjmp(errors.back)) return false;
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()),
               static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&info, TRUE);
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  const int width = static_cast<int>(info.output_width);
  im.rgb.assign(static_cast<std::size_t>(width) * info.output_height * 3, 0);
  im.width = width;
  im.height = static_cast<int>(info.output_height);
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = im.rgb.data() + static_cast<std::size_t>(info.output_scanline) * width * 3;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  return true;
}

}  // namespace

Image decode_jpeg(std::string_view bytes) {
  jpeg_decompress_struct info{};
  ErrorManager errors{};
  info.err = jpeg_std_error(&errors.base);
  errors.base.error_exit = jump_back;
  errors.base.output_message = stay_silent;
  Image im;
  const bool decoded = decode_into(info, errors, bytes, im);
  jpeg_destroy_decompress(&info);
  // A failure in the pixel data (a cut-off or damaged stream) still leaves
  // the rows that were decoded; the preview shows what there is.
  if (!decoded && im.width == 0) throw std::runtime_error(errors.message);
  return im;
}

}  // namespace vidprune
