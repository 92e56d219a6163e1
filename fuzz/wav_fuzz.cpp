// LoadWAV over arbitrary file bytes: never crashes, returns a block that holds every
// sample it reports, and never allocates more than the file's own length, whatever sizes
// the file states.
//
// When the corpus directory given on the command line is empty, a few valid WAVs are
// written into it first, so short runs start from files that reach the chunk loop.
#include <dirent.h>
#include <sanitizer/allocator_interface.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/sound_readers.h"

namespace {

// Largest single allocation while `tracking` is set (the reader runs on this thread only).
bool tracking = false;
size_t largest = 0;

void on_malloc(const volatile void*, size_t size) {
  if (tracking && size > largest) largest = size;
}
void on_free(const volatile void*) {}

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

bool directory_empty(const char* path) {
  DIR* dir = opendir(path);
  if (dir == nullptr) return false;
  int entries = 0;
  while (dirent* e = readdir(dir)) entries += strcmp(e->d_name, ".") && strcmp(e->d_name, "..");
  closedir(dir);
  return entries == 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  __sanitizer_install_malloc_and_free_hooks(on_malloc, on_free);
  for (int i = 1; i < *argc; ++i) {
    const char* arg = (*argv)[i];
    if (arg[0] == '-' || !directory_empty(arg)) continue;
    const std::vector<uint8_t> seeds[] = {seed_wav(1, 8, 0, false), seed_wav(2, 16, 2, true),
                                          seed_wav(2, 8, 0, true)};
    int n = 0;
    for (const auto& seed : seeds) {
      const std::string file = std::string(arg) + "/seed" + std::to_string(n++) + ".wav";
      if (FILE* f = fopen(file.c_str(), "wb")) {
        fwrite(seed.data(), 1, seed.size(), f);
        fclose(f);
      }
    }
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FILE* f = fmemopen(const_cast<uint8_t*>(data), size, "rb");
  if (f == nullptr) {
    // fmemopen refuses a zero-length buffer; an empty file is a plain tmpfile.
    f = tmpfile();
    if (f == nullptr) return 0;
  }
  setvbuf(f, nullptr, _IONBF, 0);  // no stdio buffer: only the reader's own allocations count
  int length = 0, channels = 0, format = 0, rate = 0;
  largest = 0;
  tracking = true;
  unsigned char* block = LoadWAV(f, &length, &channels, &format, &rate);
  tracking = false;
  fclose(f);

  if (largest > size) {
    fprintf(stderr, "LoadWAV allocated %zu bytes for a file of %zu\n", largest, size);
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
