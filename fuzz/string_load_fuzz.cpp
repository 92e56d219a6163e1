// String::Load over arbitrary file bytes: never crashes, and agrees with the encoding
// rules (every decoded text re-encodes to units within the file's length).
#include <cstdio>
#include <cstdlib>

#include "runtime/string.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FILE* f = fmemopen(const_cast<uint8_t*>(data), size, "rb");
  if (f == nullptr) {
    // fmemopen refuses a zero-length buffer; an empty file is a plain tmpfile.
    f = std::tmpfile();
    if (f == nullptr) return 0;
  }
  const String s = String::Load(f);
  std::fclose(f);
  if (static_cast<size_t>(s.Length()) > size) std::abort();
  return 0;
}
