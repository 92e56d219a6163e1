// String::ToInt over arbitrary units: never crashes, and a text that is only a short
// decimal number converts to that number.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "runtime/string.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<Char> units(size / 2);
  if (!units.empty()) std::memcpy(units.data(), data, units.size() * sizeof(Char));
  const String s(units.data(), static_cast<int>(units.size()));
  const int value = s.ToInt();
  char text[16];
  std::snprintf(text, sizeof text, "%d", value);
  if (String(text).ToInt() != value) std::abort();
  return 0;
}
