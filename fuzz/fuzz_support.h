// Shared pieces of the file-reader fuzz targets: the largest-allocation tracker, the
// in-memory file, and seed files written into an empty corpus directory.
#pragma once

#include <dirent.h>
#include <sanitizer/allocator_interface.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace fuzz_support {

// Largest single allocation while `tracking` is set (the readers run on this thread only).
inline bool tracking = false;
inline size_t largest = 0;

inline void on_malloc(const volatile void*, size_t size) {
  if (tracking && size > largest) largest = size;
}
inline void on_free(const volatile void*) {}

// Starts recording the largest allocation from now on.
inline void track_allocations() {
  __sanitizer_install_malloc_and_free_hooks(on_malloc, on_free);
}

// The input as an open file; an empty input is an empty temporary file (fmemopen refuses
// a zero-length buffer).
inline FILE* open_bytes(const uint8_t* data, size_t size) {
  FILE* f = fmemopen(const_cast<uint8_t*>(data), size, "rb");
  return f != nullptr ? f : tmpfile();
}

inline bool directory_empty(const char* path) {
  DIR* dir = opendir(path);
  if (dir == nullptr) return false;
  int entries = 0;
  while (dirent* e = readdir(dir)) entries += strcmp(e->d_name, ".") && strcmp(e->d_name, "..");
  closedir(dir);
  return entries == 0;
}

// Writes the seeds as seed0.<extension>, seed1.<extension>, ... into every corpus
// directory named on the command line that is still empty, so short runs start from
// valid files.
inline void write_seeds(int argc, char** argv, const std::vector<std::vector<uint8_t>>& seeds,
                        const char* extension) {
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (arg[0] == '-' || !directory_empty(arg)) continue;
    int n = 0;
    for (const auto& seed : seeds) {
      const std::string file = std::string(arg) + "/seed" + std::to_string(n++) + "." + extension;
      if (FILE* f = fopen(file.c_str(), "wb")) {
        fwrite(seed.data(), 1, seed.size(), f);
        fclose(f);
      }
    }
  }
}

}  // namespace fuzz_support
