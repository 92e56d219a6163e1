// qv_kesp_Load over arbitrary state-file text: never crashes, never reads or writes outside
// an array (the sanitizers watch the exactly sized table bodies), leaves every saved table
// at its size, and gives a name and an id that can be shown. Then the screens that step
// the loaded values run over them through the real control path: the options screen
// (left, right and confirm on every row, desktop and console), the name entry (up and
// down on every cell) and the F1 and F2 switches, so that no loaded value can make their
// arithmetic overflow (the undefined-behaviour checks stop the run).
//
// The first byte picks how the input becomes the text, so that the deep paths (checks,
// block zeroing, short and over-long strings) are reached in a short run:
//   bit 0 clear: the rest of the input alone, one unit per byte;
//   bit 0 set, bit 1 clear: "KESP_v2.0|" followed by the rest;
//   bits 0 and 1 set: a complete saved string with the rest spliced in at an offset taken
//   from the next two bytes, replacing as many units as the byte after that says;
//   bit 2 set: loaded and stepped as the console build.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "framework/app.h"
#include "framework/audio.h"
#include "framework/input.h"
#include "host/game.h"
#include "support/toolkit_update.h"  // run_toolkit_update
#include "toolkit/name_entry.h"
#include "toolkit/options.h"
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
  // The options screen's full-screen row asks for the desktop's size.
  QVDisplayMode* GetDesktopMode() override {
    auto* mode = new QVDisplayMode();
    mode->width = 1920;
    mode->height = 1080;
    return mode;
  }
};

FuzzHost* host = nullptr;
c_InputDevice* input = nullptr;
std::u16string complete;  // a valid saved string of a varied state

// Key codes (Windows virtual keys) of the controls driven below.
constexpr int kKeyUp = 38, kKeyDown = 40, kKeyLeft = 37, kKeyRight = 39, kKeyConfirm = 90,
              kKeyF1 = 112, kKeyF2 = 113;
constexpr int kOptionRows = 9;  // the console's list; the desktop's has 8
constexpr int kNameCells = 13;

// A key pressed for one update and released for the next.
void tap(int key, void (*screen)()) {
  input->p_KeyEvent(1, key);
  run_toolkit_update(input, screen);
  input->p_KeyEvent(2, key);
  run_toolkit_update(input, screen);
}

void options_screen() {
  qv_kesp_Options();
}
void name_entry() {
  qv_kesp_EnterName();
}
void no_screen() {}

// Every row of the options screen stepped both ways and confirmed, then every name cell
// stepped both ways, then the two function-key switches, over the values just loaded.
void run_screens() {
  for (int row = 0; row < kOptionRows; ++row) {
    KESP_OptCred = 1;
    KESP_MenuPos[47] = KESP_MenuPos[48] = 360 - 116 * row;  // the row on screen
    KESP_MenuPos[49] = row;
    for (int key : {kKeyLeft, kKeyRight, kKeyRight, kKeyConfirm}) tap(key, options_screen);
  }
  for (int cell = 0; cell < kNameCells; ++cell) {
    KESP_OptCred = 3;
    KESP_MenuPos[47] = cell;
    for (int key : {kKeyUp, kKeyDown}) tap(key, name_entry);
  }
  KESP_OptCred = 0;
  for (int key : {kKeyF1, kKeyF2}) tap(key, no_screen);
}

void init_once() {
  if (host != nullptr) return;
  // The program's start-up order: empty rings, the globals, then the first roots queued.
  gc_init1();
  host = new FuzzHost();
  qv_framework_Init();
  qv_app_EnumDisplayModes();
  qv_kesp_InitState();
  // The frame pipeline sets the music volume every update: a real device on OpenAL's
  // null backend.
  setenv("ALSOFT_DRIVERS", "null", 0);
  qv_audio_SetAudioDevice(new gxtkAudio());
  input = (new c_InputDevice())->m_new();
  qv_input_SetInputDevice(input);
  KESP_Scale = 1;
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

  isOuya = (mode & 4) ? 1 : 0;  // bit 2: the console build, with its overscan row
  qv_kesp_Load();
  // The name and the id are shown from whatever was read.
  if (qv_kesp_MyName().Length() != 13 || qv_kesp_MyUserID().Length() != 17) std::abort();

  if (KESP_Set.Length() != 256 || KESP_Username.Length() != 16 || KESP_Score.Length() != 10000) {
    std::abort();
  }
  run_screens();
  static int runs = 0;
  if (++runs % 64 == 0) {
    gc_collect_all();
    gc_flush_free(INT32_MAX);
  }
  return 0;
}
