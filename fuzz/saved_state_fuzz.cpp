// qv_kesp_Load over arbitrary state-file text: never crashes, never reads or writes outside
// an array (the sanitizers watch the exactly sized table bodies), leaves every saved table
// at its size, and gives a name and an id that can be shown.
//
// The first byte picks how the input becomes the text, so that the deep paths (checks,
// block zeroing, short and over-long strings) are reached in a short run:
//   bit 0 clear: the rest of the input alone, one unit per byte;
//   bit 0 set, bit 1 clear: "KESP_v2.0|" followed by the rest;
//   bits 0 and 1 set: a complete saved string with the rest spliced in at an offset taken
//   from the next two bytes, replacing as many units as the byte after that says.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "framework/app.h"
#include "host/game.h"
#include "toolkit/saved_state.h"
#include "toolkit/settings.h"
#include "toolkit/state.h"

namespace {

// A host with no window whose state file is the current input.
class FuzzHost : public QVGame {
 public:
  String text;
  String LoadState() override { return text; }
  int SaveState(String) override { return 0; }
};

FuzzHost* host = nullptr;
std::u16string complete;  // a valid saved string of a varied state

void init_once() {
  if (host != nullptr) return;
  // The program's start-up order: empty rings, the globals, then the first roots queued.
  gc_init1();
  host = new FuzzHost();
  qv_framework_Init();
  qv_kesp_InitState();
  KESP_GameNum = 516;
  for (int i = 0; i < 256; ++i) KESP_Set[i] = i * 7 - 100;
  for (int i = 0; i < 16; ++i) KESP_Username[i] = i + 33;
  KESP_UserIDA = 20250307;
  KESP_UserIDB = 90504123;
  for (int j = 0; j < 10000; ++j) KESP_Score[j] = j * 31 - 5000;
  const String s = qv_kesp_SaveString();
  complete.assign(s.Data(), s.Data() + s.Length());
  gc_mark();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  init_once();
  std::u16string text;
  const uint8_t mode = size > 0 ? data[0] : 0;
  size_t at = size > 0 ? 1 : 0;
  if ((mode & 3) == 3 && size >= 4) {
    const size_t offset = (data[1] | (data[2] << 8)) * 4 % (complete.size() + 1);
    const size_t replace = data[3];
    at = 4;
    text = complete;
    text.replace(offset, replace, std::u16string(data + at, data + size));
  } else {
    if (mode & 1) text = u"KESP_v2.0|";
    text.append(data + at, data + size);
  }
  host->text = String(text.data(), static_cast<int>(text.size()));

  qv_kesp_Load();
  // The name and the id are shown from whatever was read.
  if (qv_kesp_MyName().Length() != 13 || qv_kesp_MyUserID().Length() != 17) std::abort();

  if (KESP_Set.Length() != 256 || KESP_Username.Length() != 16 || KESP_Score.Length() != 10000) {
    std::abort();
  }
  static int runs = 0;
  if (++runs % 64 == 0) {
    gc_collect_all();
    gc_flush_free(INT32_MAX);
  }
  return 0;
}
