// String::Load over arbitrary file bytes: never crashes, and never gives more units than
// the file has bytes.
#include <cstdio>
#include <cstdlib>

#include "fuzz_support.h"  // open_bytes
#include "runtime/string.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FILE* f = fuzz_support::open_bytes(data, size);
  if (f == nullptr) return 0;
  const String s = String::Load(f);
  std::fclose(f);
  if (static_cast<size_t>(s.Length()) > size) std::abort();
  return 0;
}
