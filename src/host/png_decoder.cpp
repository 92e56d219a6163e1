// The host's PNG decoder: stb_image's implementation, PNG alone, private to this file.

#include "host/png_decoder.h"

#include <cstdlib>  // malloc, realloc, free: decoded blocks are released with std::free
#include <cstring>  // memcpy, memcmp

namespace {

// stb_image copies zero bytes to a null pointer when a PNG's first data chunk is empty,
// but memcpy's pointers must not be null even for zero bytes (the compiler may rely on
// it). Every memcpy of the library goes through this guard.
inline void* copy_bytes(void* to, const void* from, size_t count) {
  return count == 0 ? to : std::memcpy(to, from, count);
}

}  // namespace

// Only the PNG reader is compiled; every stbi_ function is static to this file, so the
// shared libstb's fuller decoder (also linked, for stb_vorbis) is never the one called.
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#define STBI_MALLOC(size) std::malloc(size)
#define STBI_REALLOC(block, size) std::realloc(block, size)
#define STBI_FREE(block) std::free(block)
// The library's own code is not written to this project's warning flags.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#define memcpy copy_bytes
#include <stb_image.h>  // Debian's libstb-dev
#undef memcpy
#pragma GCC diagnostic pop

namespace {

constexpr unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr long kChunkHeader = 8;  // length and type
constexpr long kChunkCrc = 4;

// A big-endian 32-bit chunk length.
unsigned long read_length(const unsigned char* bytes) {
  return (static_cast<unsigned long>(bytes[0]) << 24) | (bytes[1] << 16) | (bytes[2] << 8) |
         bytes[3];
}

// True when every chunk from the file's current position up to "IEND" lies within the
// file. The decoder sizes its buffer for the image data by the lengths the chunks declare,
// before it reads them: a damaged length would have it allocate gigabytes for a file of a
// few bytes. Leaves the file where it found it.
bool chunks_fit(FILE* file) {
  const long start = std::ftell(file);
  if (start < 0 || std::fseek(file, 0, SEEK_END) != 0) return false;
  const long end = std::ftell(file);
  bool fits = false;
  unsigned char head[kChunkHeader];
  if (std::fseek(file, start, SEEK_SET) == 0 &&
      std::fread(head, 1, sizeof kPngSignature, file) == sizeof kPngSignature &&
      std::memcmp(head, kPngSignature, sizeof kPngSignature) == 0) {
    long at = start + static_cast<long>(sizeof kPngSignature);
    while (std::fread(head, 1, kChunkHeader, file) == kChunkHeader) {
      const unsigned long length = read_length(head);
      const long left = end - at - kChunkHeader - kChunkCrc;
      if (left < 0 || length > static_cast<unsigned long>(left)) break;
      at += kChunkHeader + static_cast<long>(length) + kChunkCrc;
      if (std::memcmp(head + 4, "IEND", 4) == 0) {
        fits = true;
        break;
      }
      if (std::fseek(file, at, SEEK_SET) != 0) break;
    }
  }
  return std::fseek(file, start, SEEK_SET) == 0 && fits;
}

}  // namespace

// Channels as the file has them (desired channels 0).
unsigned char* DecodePngFile(FILE* file, int* width, int* height, int* channels) {
  if (!chunks_fit(file)) return nullptr;
  return stbi_load_from_file(file, width, height, channels, 0);
}

// stbi_info reads the header only.
bool PngImageSize(const unsigned char* data, int size, int* width, int* height, int* channels) {
  return stbi_info_from_memory(data, size, width, height, channels) != 0;
}
