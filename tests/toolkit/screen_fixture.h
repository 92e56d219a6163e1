// Test support for the toolkit's screens: a windowless host with a scripted clock and
// state file, the real input device and control path, an audio device that records the
// effects and music calls that reach it, and readers of the draw list.
//
// Update() runs one update as the game shell does: the input device's update start,
// the draw list emptied and the pen reset, qv_kesp_UpdateWorld, the screen, and the
// input device's update end. The draw list is left for the test to read.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>  // setenv: the audio device opens OpenAL's null backend
#include <functional>
#include <string>
#include <vector>

#include "framework/app.h"
#include "framework/audio.h"
#include "framework/input.h"
#include "support/audio_support.h"
#include "support/gc_support.h"
#include "support/scripted_host.h"
#include "support/toolkit_update.h"
#include "toolkit/controls.h"
#include "toolkit/draw.h"
#include "toolkit/frame.h"
#include "toolkit/state.h"

// The audio device, recording the sound slot of every effect played and the music calls.
class ScreenAudio : public gxtkAudio {
 public:
  ScreenAudio() {}
  std::vector<int> effects;  // sound slots, in order
  int stops = 0, pauses = 0, resumes = 0;

  int PlaySample(gxtkSample* sample, int /*channel*/, int /*flags*/) override {
    for (int slot = 0; slot < KESP_SFX.Length(); ++slot) {
      if (KESP_SFX[slot] != nullptr && KESP_SFX[slot]->m_sample == sample) effects.push_back(slot);
    }
    return 0;
  }
  int StopMusic() override {
    ++stops;
    return 0;
  }
  int PauseMusic() override {
    ++pauses;
    return 0;
  }
  int ResumeMusic() override {
    ++resumes;
    return 0;
  }

  // How many times a slot was played.
  int Played(int slot) const {
    int n = 0;
    for (int s : effects) n += s == slot ? 1 : 0;
    return n;
  }
};

// One record of the draw list.
struct DrawnRecord {
  int kind;
  int slot, frame;   // image records
  float x, y;        // image position or the first point / corner
  float a, b, c, d;  // operands 13..16
  float alpha, red, green, blue, scaleX, scaleY, rotation;
};

class ScreenTest : public GcTest {
 protected:
  static constexpr int kKeyDown = 1, kKeyUp = 2;
  static constexpr int kMouseDown = 4, kMouseUp = 5, kMouseMove = 6;
  static constexpr int kFont = 99;

  void SetUp() override {
    GcTest::SetUp();
    setenv("ALSOFT_DRIVERS", "null", 0);
    host.scripted_state = true;
    host.has_desktop = true;
    host.desktop_width = 1920;
    host.desktop_height = 1080;
    qv_framework_Init();
    qv_app_EnumDisplayModes();  // the desktop mode, as the framework reads it at start
    qv_kesp_InitState();
    input = (new c_InputDevice())->m_new();
    qv_input_SetInputDevice(input);
    audio = new ScreenAudio();
    qv_audio_SetAudioDevice(audio);
    // One virtual pixel per device pixel, so pointer positions are virtual positions.
    KESP_Scale = 1;
    // The toolkit's shared sounds, as the loading screen leaves them.
    for (int slot : {96, 98, 99}) {
      gc_assign(KESP_SFX[slot], (new c_Sound())->m_new(new gxtkSample()));
    }
    // Frame layouts of the strips the screens draw, and a font.
    SetStrip(81, 68, 49);
    SetStrip(90, 128, 16);
    SetStrip(91, 256, 4);
    SetStrip(kFont, 64, 128);
    KESP_Font = kFont;
    KESP_Set[1] = 7;
  }

  // The device's OpenAL context and device are closed with the test.
  void TearDown() override {
    ALCcontext* context = audio->context;
    ALCdevice* device = audio->device;
    GcTest::TearDown();
    close_audio_device(context, device);
  }

  static void SetStrip(int slot, int size, int frames) {
    KESP_ImgW[slot] = static_cast<float>(size);
    KESP_ImgH[slot] = static_cast<float>(size);
    KESP_ImgD[slot] = frames;
  }

  // One update of the game around `screen`.
  void Update(const std::function<void()>& screen) {
    run_toolkit_update(input, screen);
    host.millis += 16;
  }
  void Updates(int count, const std::function<void()>& screen) {
    for (int i = 0; i < count; ++i) Update(screen);
  }

  void Press(int key) { input->p_KeyEvent(kKeyDown, key); }
  void Release(int key) { input->p_KeyEvent(kKeyUp, key); }
  void MouseDown(float x, float y) { input->p_MouseEvent(kMouseDown, 0, x, y); }
  void MouseMove(float x, float y) { input->p_MouseEvent(kMouseMove, 0, x, y); }
  void MouseUp() { input->p_MouseEvent(kMouseUp, 0, input->p_MouseX(), input->p_MouseY()); }

  // The records of this update's draw list.
  static std::vector<DrawnRecord> Records() {
    std::vector<DrawnRecord> out;
    for (int n = 0; n < Sprtup; ++n) {
      const float* r = KESP_Draw.Data() + n * kDrawRecordFloats;
      out.push_back({static_cast<int>(r[9]), static_cast<int>(r[10]), static_cast<int>(r[13]),
                     r[11], r[12], r[13], r[14], r[15], r[16], r[0], r[1], r[2], r[3], r[4], r[5],
                     r[6]});
    }
    return out;
  }
  static std::vector<DrawnRecord> RecordsOf(int kind) {
    std::vector<DrawnRecord> out;
    for (const DrawnRecord& r : Records()) {
      if (r.kind == kind) out.push_back(r);
    }
    return out;
  }
  // The characters of the glyphs drawn in the font, in order (spaces are never drawn).
  static std::string DrawnText() {
    std::string out;
    for (const DrawnRecord& r : Records()) {
      if (r.kind == kDrawKindImage && r.slot == kFont) out += static_cast<char>(r.frame + 32);
    }
    return out;
  }
  // The font glyphs drawn at a given y.
  static std::string TextAtY(float y) {
    std::string out;
    for (const DrawnRecord& r : Records()) {
      if (r.kind == kDrawKindImage && r.slot == kFont && r.y == y) {
        out += static_cast<char>(r.frame + 32);
      }
    }
    return out;
  }

  ScriptedHost host;
  c_InputDevice* input = nullptr;
  ScreenAudio* audio = nullptr;
};
