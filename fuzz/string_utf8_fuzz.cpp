// String::FromUtf8 over arbitrary bytes: never crashes; what it accepts re-encodes to
// bytes that decode to the same units.
#include <cstdlib>
#include <string_view>

#include "runtime/string.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto decoded = String::FromUtf8(bytes);
  if (!decoded) return 0;
  const auto again = String::FromUtf8(decoded->ToUtf8());
  if (!again || !(*again == *decoded)) std::abort();
  return 0;
}
