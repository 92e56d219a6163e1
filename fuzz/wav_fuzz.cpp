// LoadWAV over arbitrary file bytes: never crashes, returns a block that holds every
// sample it reports, and never allocates more than the file's own length, whatever sizes
// the file states.
//
// When the corpus directory given on the command line is empty, a few valid WAVs are
// written into it first, so short runs start from files that reach the chunk loop.
#include <sanitizer/allocator_interface.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_support.h"  // allocation tracker, in-memory file, seed files
#include "host/sound_readers.h"

namespace {

void put(std::vector<uint8_t>& out, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back((v >> (8 * i)) & 0xff);
}

void put_tag(std::vector<uint8_t>& out, const char* tag) {
  out.insert(out.end(), tag, tag + 4);
}

// A PCM WAV with an optional chunk before "data" and extra format bytes.
std::vector<uint8_t> seed_wav(int channels, int bits, int extra, bool list) {
  std::vector<uint8_t> out;
  put_tag(out, "RIFF");
  put(out, 0, 4);
  put_tag(out, "WAVE");
  put_tag(out, "fmt ");
  put(out, 16 + extra, 4);
  put(out, 1, 2);
  put(out, channels, 2);
  put(out, 22050, 4);
  put(out, 22050 * channels * bits / 8, 4);
  put(out, channels * bits / 8, 2);
  put(out, bits, 2);
  put(out, 0, extra);
  if (list) {
    put_tag(out, "LIST");
    put(out, 5, 4);
    put(out, 0x4f464e49, 4);
    put(out, 0, 1);
  }
  put_tag(out, "data");
  put(out, 32, 4);
  for (int i = 0; i < 32; ++i) out.push_back(static_cast<uint8_t>(i * 8));
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz_support::track_allocations();
  fuzz_support::write_seeds(
      *argc, *argv, {seed_wav(1, 8, 0, false), seed_wav(2, 16, 2, true), seed_wav(2, 8, 0, true)},
      "wav");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FILE* f = fuzz_support::open_bytes(data, size);
  if (f == nullptr) return 0;
  setvbuf(f, nullptr, _IONBF, 0);  // no stdio buffer: only the reader's own allocations count
  int length = 0, channels = 0, format = 0, rate = 0;
  fuzz_support::largest = 0;
  fuzz_support::tracking = true;
  unsigned char* block = LoadWAV(f, &length, &channels, &format, &rate);
  fuzz_support::tracking = false;
  fclose(f);

  if (fuzz_support::largest > size) {
    fprintf(stderr, "LoadWAV allocated %zu bytes for a file of %zu\n", fuzz_support::largest, size);
    abort();
  }
  if (block != nullptr) {
    const int64_t bytes = static_cast<int64_t>(length) * channels * format;
    if (length < 0 || channels < 1 || format < 1 || bytes > static_cast<int64_t>(size)) abort();
    // The block really holds every byte reported.
    if (__sanitizer_get_allocated_size(block) < static_cast<size_t>(bytes)) abort();
    free(block);
  }
  return 0;
}
