// LoadOGG over arbitrary file bytes, through stb_vorbis: never crashes, returns a block
// that holds every sample it reports, and keeps every single allocation within a bound
// set by the file's length.
//
// stb_vorbis's implementation is compiled into this target from Debian's header (it takes
// the place of libstb's copy), so the fuzzer sees coverage inside the decoder. When the
// corpus directory given on the command line is empty, Ogg Vorbis files encoded here with
// libvorbisenc are written into it first: random bytes alone rarely get past the headers.
#include <sanitizer/allocator_interface.h>
#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_support.h"         // allocation tracker, in-memory file, seed files
#include "host/sound_fixtures.h"  // sine, encode_ogg: the seed files
#include "host/sound_readers.h"

#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Weverything"
#include <stb_vorbis.h>
#pragma clang diagnostic pop


extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz_support::track_allocations();
  fuzz_support::write_seeds(*argc, *argv,
                            {encode_ogg(sine(2000, 1, 440, 8000), 1, 8000),
                             encode_ogg(sine(3000, 2, 440, 22050), 2, 22050)},
                            "ogg");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FILE* f = fuzz_support::open_bytes(data, size);
  if (f == nullptr) return 0;
  int length = 0, channels = 0, format = 0, rate = 0;
  fuzz_support::largest = 0;
  fuzz_support::tracking = true;
  unsigned char* block = LoadOGG(f, &length, &channels, &format, &rate);
  fuzz_support::tracking = false;
  fclose(f);

  // The decoder's arena may reach 128 bytes per byte of the file (1 MiB at least); the
  // sample block grows by doubling, so it stays under twice the samples decoded plus one
  // frame of room (4096 samples for each of at most 16 channels, before any decoding).
  const size_t arena_limit = size * 128 > (1u << 20) ? size * 128 : (1u << 20);
  int64_t bytes = 0;
  if (block != nullptr) {
    bytes = static_cast<int64_t>(length) * channels * format;
    if (length < 0 || channels < 1 || channels > 16 || format != 2) abort();
  }
  const size_t block_limit = 2 * (static_cast<size_t>(bytes) + 16 * 4096 * 2);
  if (fuzz_support::largest > arena_limit && fuzz_support::largest > block_limit) {
    fprintf(stderr, "LoadOGG allocated %zu bytes for a file of %zu\n", fuzz_support::largest, size);
    abort();
  }
  if (block != nullptr) {
    // The block really holds every byte reported.
    if (__sanitizer_get_allocated_size(block) < static_cast<size_t>(bytes)) abort();
    free(block);
  }
  return 0;
}
