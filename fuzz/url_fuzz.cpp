// The URL parser over arbitrary text (one unit per byte): never crashes, never reads past
// the text, and always gives a path that begins with "/".
#include <cstdlib>
#include <vector>

#include "net/url.h"
#include "support/gc_heap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<Char> units(data, data + size);
  const String text(units.data(), static_cast<int>(units.size()));
  c_Url* url = (new c_Url())->m_new(text, String("http"), 80);
  const String full = url->p_FullPath();
  if (url->m_path.Length() < 1 || url->m_path[0] != u'/') std::abort();
  if (!full.StartsWith(url->m_path)) std::abort();
  gc_reset_heap();
  return 0;
}
