// Fuzz target: LoadImageData's whole path (open by path, PNG decode, close) over arbitrary
// file contents. Any input must give pixels of the reported size or null. The decoder is
// the host's own translation unit, so the fuzz build instruments it: coverage grows as
// the fuzzer finds its way through the PNG reader. The data folder's pictures make good
// seeds:
//
//   build/fuzz/bin/fuzz_image_decode -max_total_time=60 corpus/ build/default/bin/data/common

#include <sys/mman.h>  // memfd_create: the input as a file with a path
#include <unistd.h>    // write, ftruncate, lseek

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "host/game.h"
#include "host/png_decoder.h"  // PngImageSize: the declared size, before decoding

// Inputs declaring more pixels than this are skipped: a few bytes of run-length data can
// legitimately describe gigabytes of pixels, which would only measure the machine.
constexpr long long kMaxPixels = 1 << 22;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  int w = 0, h = 0, n = 0;
  if (PngImageSize(data, static_cast<int>(size), &w, &h, &n) &&
      static_cast<long long>(w) * h > kMaxPixels) {
    return 0;
  }

  static QVGlfwGame* game = new QVGlfwGame();
  static const int fd = memfd_create("image", 0);
  static const std::string path = "/proc/self/fd/" + std::to_string(fd);

  if (ftruncate(fd, 0) != 0 || lseek(fd, 0, SEEK_SET) != 0) return 0;
  if (size > 0 && write(fd, data, size) != static_cast<ssize_t>(size)) return 0;

  int width = 0, height = 0, depth = 0;
  unsigned char* pixels = game->LoadImageData(String(path.c_str()), &width, &height, &depth);
  if (pixels) {
    if (width <= 0 || height <= 0 || depth < 1 || depth > 4) std::abort();
    // Touch the last byte: the block must hold width x height x depth bytes.
    volatile unsigned char last = pixels[static_cast<size_t>(width) * height * depth - 1];
    (void)last;
    std::free(pixels);
  }
  gc_ext_new_bytes = 0;
  return 0;
}
