// JPEG from memory to RGB with TurboJPEG.
#include <turbojpeg.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "preview/image/image.h"

namespace vidprune {

Image decode_jpeg(std::string_view bytes) {
  const std::unique_ptr<void, int (*)(tjhandle)> handle(tjInitDecompress(), tjDestroy);
  if (!handle) throw std::runtime_error(std::string("无法初始化 JPEG 解码器：") + tjGetErrorStr2(nullptr));
  auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto size = static_cast<unsigned long>(bytes.size());
  int width = 0, height = 0, subsampling = 0, colorspace = 0;
  // A header cut short is only a warning to the library, with a size of 0.
  if (tjDecompressHeader3(handle.get(), data, size, &width, &height, &subsampling, &colorspace) != 0 ||
      width < 1 || height < 1)
    throw std::runtime_error(tjGetErrorStr2(handle.get()));
  Image im{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 3)};
  // A failure here (a cut-off or damaged stream) still leaves the rows that
  // were decoded in the buffer; the preview shows what there is.
  tjDecompress2(handle.get(), data, size, im.rgb.data(), width, 0, height, TJPF_RGB, 0);
  return im;
}

}  // namespace vidprune
