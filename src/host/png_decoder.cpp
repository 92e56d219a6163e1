// The host's PNG decoder: stb_image's implementation, PNG alone, private to this file.

#include "host/png_decoder.h"

#include <cstdlib>  // malloc, realloc, free: decoded blocks are released with std::free
#include <cstring>  // memcpy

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

// Channels as the file has them (desired channels 0).
unsigned char* DecodePngFile(FILE* file, int* width, int* height, int* channels) {
  return stbi_load_from_file(file, width, height, channels, 0);
}

// stbi_info reads the header only.
bool PngImageSize(const unsigned char* data, int size, int* width, int* height, int* channels) {
  return stbi_info_from_memory(data, size, width, height, channels) != 0;
}
