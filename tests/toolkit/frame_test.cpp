// The frame pipeline without a window: qv_kesp_UpdateWorld (rate counters, hot keys, clear
// colour, pointer sampling, the virtual stick, controls and volumes), qv_kesp_Buffer (the
// commit rule and the frame-rate line) and qv_kesp_RenderWorld against a render device that
// records what reaches it (virtual screen size, clear, overscan matrix, replay by kind).
#include "toolkit/frame.h"

#include <gtest/gtest.h>

#include <cstdlib>  // setenv: the audio device opens OpenAL's null backend
#include <string>
#include <vector>

#include "framework/app.h"
#include "framework/audio.h"
#include "framework/graphics.h"
#include "framework/input.h"
#include "support/gc_support.h"
#include "support/scripted_host.h"
#include "toolkit/draw.h"
#include "toolkit/state.h"

namespace {

// A host with a settable clock that records window changes.
class FrameHost : public ScriptedHost {
 public:
  // The clock Millisecs reports; each test sets it directly to step through the one-second rate
  // windows.
  int now = 0;
  // Each SetDeviceWindow call as {width, height, flags}, in call order, so the fullscreen toggle
  // can be checked as a sequence.
  std::vector<std::vector<int>> windows;
  int Millisecs() override { return now; }
  void SetDeviceWindow(int w, int h, int flags) override {
    windows.push_back({w, h, flags});
    // Adopting the requested size means the next qv_app_ValidateDeviceWindow sees the window it
    // just asked for.
    width = w;
    height = h;
  }
};

// A render device that records the calls that reach it.
class RecordingDevice : public gxtkGraphics {
 public:
  RecordingDevice() {}
  struct Call {
    std::string what;
    std::vector<float> args;
  };
  // Every recorded call in order; Of filters it by name so a test can index the n-th colour, rect
  // or matrix.
  std::vector<Call> calls;

  // The calls named `what`, in order.
  std::vector<std::vector<float>> Of(const std::string& what) const {
    std::vector<std::vector<float>> out;
    for (const Call& c : calls) {
      if (c.what == what) out.push_back(c.args);
    }
    return out;
  }

  int SetColor(float r, float g, float b) override { return Add("colour", {r, g, b}); }
  int SetAlpha(float a) override { return Add("alpha", {a}); }
  int SetBlend(int blend) override { return Add("blend", {static_cast<float>(blend)}); }
  // Scissor changes are not recorded, so no expectation can depend on them.
  int SetScissor(int, int, int, int) override { return 0; }
  int SetMatrix(float ix, float iy, float jx, float jy, float tx, float ty) override {
    return Add("matrix", {ix, iy, jx, jy, tx, ty});
  }
  int DrawRect(float x, float y, float w, float h) override { return Add("rect", {x, y, w, h}); }
  int DrawOval(float x, float y, float w, float h) override { return Add("oval", {x, y, w, h}); }
  int DrawLine(float x1, float y1, float x2, float y2) override {
    return Add("line", {x1, y1, x2, y2});
  }
  int DrawPoly(Array<float> v) override {
    return Add("poly", std::vector<float>(v.begin(), v.end()));
  }
  int DrawSurface(gxtkSurface*, float x, float y) override { return Add("surface", {x, y}); }
  // Recorded as "frame" with the source x and y, so image tests can read which frame of a strip
  // was cut.
  int DrawSurface2(gxtkSurface*, float x, float y, int srcx, int srcy, int, int) override {
    return Add("frame", {x, y, static_cast<float>(srcx), static_cast<float>(srcy)});
  }

 private:
  int Add(const char* what, std::vector<float> args) {
    calls.push_back({what, std::move(args)});
    return 0;
  }
};

// An audio device that records the music volume it is given.
class RecordingAudio : public gxtkAudio {
 public:
  RecordingAudio() {}
  // -1 marks that no volume has been set yet.
  float music_volume = -1;
  int SetMusicVolume(float volume) override {
    music_volume = volume;
    return 0;
  }
};

class FrameTest : public GcTest {
 protected:
  void SetUp() override {
    GcTest::SetUp();
    // The last argument 0 leaves any ALSOFT_DRIVERS already in the environment as it is.
    setenv("ALSOFT_DRIVERS", "null", 0);
    qv_framework_Init();
    qv_kesp_InitState();
    input = (new c_InputDevice())->m_new();
    qv_input_SetInputDevice(input);
    audio = new RecordingAudio();
    qv_audio_SetAudioDevice(audio);
    device = new RecordingDevice();
    qv_graphics_SetGraphicsDevice(device);
    // The default draw style, so tests that append records without SetCol see the colour replayed
    // as 255, 255, 255.
    qv_kesp_ResetDraw();
    // 0.8 is the scale a 640 x 480 device gives against the 800-wide virtual screen, so device
    // pixel 400 maps to virtual 500.
    KESP_Scale = 0.8f;
  }

  // One update of the game around the toolkit's start of update.
  void Update() {
    // UpdateWorld runs between BeginUpdate and EndUpdate, so key hits it sees last exactly one
    // update.
    input->p_BeginUpdate();
    qv_kesp_UpdateWorld();
    input->p_EndUpdate();
  }

  // One render event at the host's device size, as the framework's delegate runs it.
  void Render() {
    qv_app_ValidateDeviceWindow(true);
    // Drops anything the window validation drew.
    device->calls.clear();
    qv_graphics_BeginRender();
    // Drops BeginRender's own calls, so device->calls holds only what RenderWorld and EndRender
    // send.
    device->calls.clear();
    qv_kesp_RenderWorld();
    qv_graphics_EndRender();
  }

  // Event 1 is a key going down and event 2 a key coming up.
  void Press(int key) { input->p_KeyEvent(1, key); }
  void Release(int key) { input->p_KeyEvent(2, key); }

  // Appends `count` 1 x 1 rectangles.
  static void Rects(int count) {
    // Each rectangle's x is its index, so a committed record's x field identifies which record it
    // was.
    for (int i = 0; i < count; ++i) qv_kesp_Rect(static_cast<float>(i), 0, 1, 1);
  }

  FrameHost host;
  c_InputDevice* input = nullptr;
  RecordingAudio* audio = nullptr;
  RecordingDevice* device = nullptr;
};

// ---------------------------------------------------------------------------
// Start of update
// ---------------------------------------------------------------------------

TEST_F(FrameTest, RateCountersPublishEverySecondEitherWay) {
  host.now = 100;
  for (int i = 0; i < 3; ++i) Update();
  // Data[8] counts updates within the current second; Data[1] is still unpublished.
  EXPECT_EQ(KESP_Data[8], 3);
  EXPECT_EQ(KESP_Data[1], 0);
  host.now = 1100;
  Update();
  // At 1100 the second since 100 has passed: the four updates are published to Data[1], the
  // counter restarts and Data[6] stamps the new window start.
  EXPECT_EQ(KESP_Data[1], 4);
  EXPECT_EQ(KESP_Data[8], 0);
  EXPECT_EQ(KESP_Data[6], 1100);
  host.now = 50;  // the clock went back a second
  Update();
  // A clock that runs backwards also starts a new window, publishing the single update counted
  // since 1100.
  EXPECT_EQ(KESP_Data[1], 1);
  EXPECT_EQ(KESP_Data[6], 50);
  // Data[48] has reached 5 after five updates, with no reset at either publication.
  EXPECT_EQ(KESP_Data[48], 5);
}

TEST_F(FrameTest, HotKeysToggleAndFlip) {
  // The desktop size the fullscreen toggle asks for: 1920 x 1080 with flag 1.
  qv_app__desktopMode = (new c_DisplayMode())->m_new(1920, 1080);
  Press(112);
  Press(113);
  Update();
  EXPECT_EQ(KESP_DebugMode, 1);
  EXPECT_EQ(KESP_Set[22], 1);
  EXPECT_EQ(KESP_ScreenshotMode, 1);
  EXPECT_EQ(KESP_Set[23], 1);
  // The keys are still down but not newly hit, so neither toggle flips back.
  Update();  // held, not hit again
  EXPECT_EQ(KESP_DebugMode, 1);
  Release(112);
  // Releasing and pressing again is a fresh hit, which toggles debug mode off and clears Set[22]
  // with it.
  Press(112);
  Update();
  EXPECT_EQ(KESP_DebugMode, 0);
  EXPECT_EQ(KESP_Set[22], 0);

  Press(122);
  Update();
  Release(122);
  Press(122);
  Update();
  // The first hit of 122 goes fullscreen at the desktop size; the second returns to a 640 x 480
  // window with flags 6.
  EXPECT_EQ(host.windows, (std::vector<std::vector<int>>{{1920, 1080, 1}, {640, 480, 6}}));
  EXPECT_EQ(KESP_Fullscreen, 0);
}

TEST_F(FrameTest, F4EndsTheProgramWithExitCodeZero) {
  // Thread-safe death tests re-run the test in a child process, so the exit cannot end the test
  // run.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  Press(115);
  EXPECT_EXIT(Update(), testing::ExitedWithCode(0), "");
}

TEST_F(FrameTest, OutsideTheGameThePauseIsLiftedAndMenuSlot40Set) {
  KESP_GameMode = 10;
  KESP_Paused = 1;
  Update();
  // In game mode 10 the pause survives the update.
  EXPECT_EQ(KESP_Paused, 1);
  EXPECT_EQ(KESP_MenuPos[40], 0);
  KESP_GameMode = 0;
  Update();
  EXPECT_EQ(KESP_Paused, 0);
  EXPECT_EQ(KESP_MenuPos[40], 1);
}

TEST_F(FrameTest, ClearColourEasesASixteenthTowardsItsTarget) {
  const float now[] = {0, 160, 255};
  const float target[] = {160, 0, 255};
  for (int i = 0; i < 3; ++i) {
    // Slots 11 to 13 hold the clear colour and 15 to 17 its target.
    KESP_DrawStyle[11 + i] = now[i];
    KESP_DrawStyle[15 + i] = target[i];
  }
  Update();
  // Each channel moves a sixteenth of its gap: 0 + (160 - 0) / 16 = 10, 160 + (0 - 160) / 16 =
  // 150, and 255 is already at its target.
  EXPECT_FLOAT_EQ(KESP_DrawStyle[11], 10);
  EXPECT_FLOAT_EQ(KESP_DrawStyle[12], 150);
  EXPECT_FLOAT_EQ(KESP_DrawStyle[13], 255);
}

TEST_F(FrameTest, PointerIsSampledInVirtualPixels) {
  // Mouse event 4 is the left button going down; device (400, 300) divided by the scale 0.8 gives
  // virtual (500, 375).
  input->p_MouseEvent(4, 0, 400, 300);
  Update();
  EXPECT_EQ(std::vector<float>(KESP_Touch.Data() + 100, KESP_Touch.Data() + 103),
            (std::vector<float>{1, 500, 375}));
  EXPECT_EQ(mdAll, 1);
  EXPECT_EQ(mx, 500);
  EXPECT_EQ(my, 375);

  EXPECT_EQ(std::vector<float>(KESP_Touch.Data(), KESP_Touch.Data() + 3),
            (std::vector<float>{1, 500, 375}))
      << "the left button is finger 0";

  // The lowest finger that is down replaces the mouse.
  input->p_MouseEvent(5, 0, 400, 300);
  // Touch event 7 puts a finger down; each finger owns 10 floats from index finger x 10, starting
  // with a down flag, then x and y.
  input->p_TouchEvent(7, 3, 8, 8);
  input->p_TouchEvent(7, 2, 80, 161);
  Update();
  // Finger 2 is the lowest down: (80, 161) / 0.8 = (100, 201.25), and the pointer slots at 100
  // take that position.
  EXPECT_EQ(std::vector<float>(KESP_Touch.Data() + 20, KESP_Touch.Data() + 23),
            (std::vector<float>{1, 100, 201.25f}));
  // Finger 3 is down as well but does not drive the pointer.
  EXPECT_EQ(KESP_Touch[30], 1);
  EXPECT_EQ(KESP_Touch[101], 100);
  EXPECT_EQ(my, 201) << "truncated";

  // Released fingers keep their last position.
  input->p_TouchEvent(8, 2, 0, 0);
  // Touch event 8 lifts a finger; the (0, 0) it carries is not stored.
  input->p_TouchEvent(8, 3, 0, 0);
  Update();
  EXPECT_EQ(std::vector<float>(KESP_Touch.Data() + 20, KESP_Touch.Data() + 23),
            (std::vector<float>{0, 100, 201.25f}));
  EXPECT_EQ(mdAll, 0);

  // Console mode hides every finger far off screen but counts the pointer as down.
  isOuya = 1;
  input->p_TouchEvent(7, 1, 80, 80);
  Update();
  // Finger 1 is down but held at -100, -100; the pointer slots copy that position with their down
  // flag set.
  EXPECT_EQ(std::vector<float>(KESP_Touch.Data() + 10, KESP_Touch.Data() + 13),
            (std::vector<float>{0, -100, -100}));
  EXPECT_EQ(std::vector<float>(KESP_Touch.Data() + 100, KESP_Touch.Data() + 103),
            (std::vector<float>{1, -100, -100}));

  // Before any sized render there is no scale: device pixels are taken as they are.
  isOuya = 0;
  // A scale of 0 means no sized render has happened yet; the sample then skips the division.
  KESP_Scale = 0;
  input->p_TouchEvent(8, 1, 0, 0);
  // Mouse event 6 moves the pointer without pressing.
  input->p_MouseEvent(6, 0, 10, 20);
  Update();
  EXPECT_EQ(mx, 10);
  EXPECT_EQ(my, 20);
}

TEST_F(FrameTest, DragDrivesTheVirtualStick) {
  Update();                           // no pointer yet: no drag
  // Device 80 / 0.8 = virtual 100 on both axes; the press puts the stick centre there with no
  // deflection.
  input->p_MouseEvent(4, 0, 80, 80);  // virtual (100, 100)
  Update();
  EXPECT_EQ(mPadcx, 100);
  EXPECT_EQ(mPadcy, 100);
  EXPECT_EQ(mPadx, 0);

  // A drag 100 to the right: full deflection while the centre follows by 8 per update.
  input->p_MouseEvent(6, 0, 160, 80);
  // Each update the centre steps 8 towards the pointer at virtual 200 while the gap is large: 100,
  // 92, 84, 76 and 68 give full deflection; at 140 the gap is 60 and 60 / 64 = 0.9375, and the
  // centre stays.
  const int centres[] = {108, 116, 124, 132, 140, 140};
  const float deflections[] = {1, 1, 1, 1, 1, 0.9375f};
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    Update();
    EXPECT_EQ(mPadcx, centres[i]);
    EXPECT_EQ(mPadx, deflections[i]);
    EXPECT_EQ(mPady, 0);
    // msx is the pointer movement in one update: 100 on the first update after the move, 0 once it
    // holds still.
    EXPECT_EQ(msx, i == 0 ? 100 : 0);
  }
  EXPECT_EQ(mwx, 200);

  // A set latch that the release is expected to clear.
  mdis[0] = 1;
  input->p_MouseEvent(5, 0, 160, 80);
  // Mouse event 5 releases the button: the pointer positions and the stick centre are parked at
  // -100.
  Update();
  EXPECT_EQ(mwx, -100);
  EXPECT_EQ(mwy, -100);
  EXPECT_EQ(mPadcx, -100);
  EXPECT_EQ(mdis[0], 0);
  EXPECT_EQ(mPadx, 0.9375f) << "the stick keeps its value";

  // Without mouse control the drag moves no stick.
  KESP_AllowMouseControl = 0;
  input->p_MouseEvent(4, 0, 80, 80);
  Update();
  input->p_MouseEvent(6, 0, 0, 0);
  Update();
  EXPECT_EQ(mPadx, 0.9375f);
  // The drag still moves the pointer: virtual 0 minus 100 gives msx -100.
  EXPECT_EQ(msx, -100);
}

TEST_F(FrameTest, ControlsAndVolumesAreUpdated) {
  Press(37);  // Left
  KESP_Set[0] = 12;
  Update();
  // Holding key 37 puts -0.4 into Control[21].
  EXPECT_FLOAT_EQ(KESP_Control[21], -0.4f);
  // Set[0] is clamped into 0..10 before the music volume is taken from it.
  EXPECT_EQ(KESP_Set[0], 10);
  EXPECT_FLOAT_EQ(audio->music_volume, 0.999f);
  KESP_Set[0] = -1;
  Update();
  EXPECT_EQ(KESP_Set[0], 0);
  EXPECT_EQ(audio->music_volume, 0);
}

// ---------------------------------------------------------------------------
// Commit
// ---------------------------------------------------------------------------

TEST_F(FrameTest, OnlyAListOf16OrMoreRecordsIsCommitted) {
  // Exactly 16 records meets the commit threshold.
  Rects(16);
  qv_kesp_Buffer();
  EXPECT_EQ(Bufferup, 16);
  EXPECT_EQ(Sprtup, 0);
  // Records are 20 floats wide and field 11 holds x, so the last committed rectangle reads 15.
  EXPECT_EQ(KESP_Buffer[15 * 20 + 11], 15);

  qv_kesp_ResetDraw();
  // The colour 1, 2, 3 goes into the records that follow, not into the committed buffer.
  qv_kesp_SetCol(1, 2, 3);
  Rects(15);
  qv_kesp_Buffer();
  EXPECT_EQ(Bufferup, 16) << "a thin update keeps the last picture";
  // An uncommitted list is not cleared: the next update keeps appending to these 15.
  EXPECT_EQ(Sprtup, 15);
  // Field 1 of the first committed record still holds the old list's colour.
  EXPECT_EQ(KESP_Buffer[1], 255);

  Rects(1);
  qv_kesp_Buffer();
  EXPECT_EQ(Bufferup, 16);
  // 15 plus 1 makes 16, so the list built over two updates commits with the colour set before it.
  EXPECT_EQ(KESP_Buffer[1], 1);
}

TEST_F(FrameTest, DebugModeAddsTheFrameRateLine) {
  KESP_DebugMode = 1;
  qv_kesp_Buffer();
  EXPECT_EQ(Sprtup, 0) << "no font, no line";
  // The half scale is set in DrawStyle[4] even when no line is added.
  EXPECT_EQ(KESP_DrawStyle[4], 0.5f);

  KESP_Font = 99;
  // The font slot needs a frame count before the line is built.
  KESP_ImgD[99] = 128;
  // 60.9 appears as "60" in the line: the rate is truncated, not rounded.
  KESP_Data[1] = 60.9f;
  KESP_Data[2] = 59;
  KESP_Data[3] = 1234;
  qv_kesp_Buffer();
  const std::string line = "Update60-Render59(1234sprites)";  // the visible characters
  ASSERT_EQ(Bufferup, static_cast<int>(line.size()));
  // Field 13 holds the glyph index, the character code minus 32.
  for (int n = 0; n < Bufferup; ++n) EXPECT_EQ(KESP_Buffer[n * 20 + 13], line[n] - 32) << n;
  // Field 11 of the first glyph is its x: the line starts at 16, plus 12.
  EXPECT_EQ(KESP_Buffer[11], 16 + 12) << "left-aligned at x 16, half scale";
  // The row is placed from the bottom of the 600-high virtual screen.
  EXPECT_EQ(KESP_Buffer[12], 600 - 32 + 11) << "row top at jscrh - 32";
  EXPECT_EQ(KESP_Buffer[4], 0.5f);
}

// ---------------------------------------------------------------------------
// Render
// ---------------------------------------------------------------------------

TEST_F(FrameTest, VirtualScreenFollowsTheDevice) {
  struct Case {
    int width, height;
    float scale;
    int virtual_width, virtual_height, orientation_next;
  };
  // The scale is the device dimension that maps to 800 divided by 800, and the other virtual side
  // is the device side divided by it, truncated: 768 / 1.7075 = 449.8 gives 449. A portrait 900 x
  // 1600 uses its height: scale 2, virtual 450 x 800.
  const Case cases[] = {
      {640, 480, 0.8f, 800, 600, 0},     {1600, 900, 2, 800, 450, 0},
      {900, 1600, 2, 450, 800, 1},       {1024, 768, 1.28f, 800, 600, 0},
      {1366, 768, 1.7075f, 800, 449, 0}, {800, 800, 1, 800, 800, 0},
      {0, 480, 1, 800, 800, 0},          {0, 0, 1, 800, 800, 0},  // minimised: kept
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    host.width = c.width;
    host.height = c.height;
    Render();
    EXPECT_FLOAT_EQ(KESP_Scale, c.scale);
    EXPECT_EQ(jscrw, c.virtual_width);
    EXPECT_EQ(jscrh, c.virtual_height);
    // The real size follows the device even when the virtual screen is kept.
    EXPECT_EQ(RealW, c.width);
    EXPECT_EQ(WRealH, c.height);
    // The orientation is read from the size on the render after it, so it is checked after a
    // second render.
    Render();
    EXPECT_EQ(KESP_Orientation, c.orientation_next);
  }
}

TEST_F(FrameTest, ClearCoversTheDeviceInDevicePixels) {
  const float style[] = {10, 20, 30, 0.5f};
  // Slot 14 is the clear's alpha, next to the colour in 11 to 13.
  for (int i = 0; i < 4; ++i) KESP_DrawStyle[11 + i] = style[i];
  Render();
  ASSERT_GE(device->calls.size(), 3u);
  EXPECT_EQ(device->Of("colour")[0], (std::vector<float>{10, 20, 30}));
  EXPECT_EQ(device->Of("alpha")[0], (std::vector<float>{0.5f}));
  // The clear rectangle reaches 128 device pixels beyond each edge of the 640 x 480 device: 640 +
  // 256 = 896 and 480 + 256 = 736.
  EXPECT_EQ(device->Of("rect")[0], (std::vector<float>{-128, -128, 896, 736}));
  EXPECT_EQ(device->Of("matrix")[0], (std::vector<float>{1, 0, 0, 1, 0, 0}))
      << "the clear is drawn under the identity";

  // While paused the clear is opaque black whatever the style holds.
  KESP_Paused = 1;
  Render();
  EXPECT_EQ(device->Of("colour")[0], (std::vector<float>{0, 0, 0}));
  EXPECT_EQ(device->Of("alpha")[0], (std::vector<float>{1}));
}

TEST_F(FrameTest, OverscanShrinksAndCentresThePicture) {
  // A committed buffer is needed, since the overscan matrix is only observed when records are
  // replayed.
  Rects(16);
  qv_kesp_Buffer();
  struct Case {
    int overscan;
    float scale, tx, ty;
  };
  // Overscan 5 removes 10 of 101 parts from the scale, and the picture is offset by 50 and 37.5
  // times the new scale to keep it centred.
  const float shrunk = (1 - 10.0f / 101) * 0.8f;
  const Case cases[] = {{0, 0.8f, 0, 0}, {5, shrunk, 50 * shrunk, 37.5f * shrunk}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.overscan);
    KESP_Set[21] = c.overscan;
    Render();
    const std::vector<std::vector<float>> matrices = device->Of("matrix");
    ASSERT_FALSE(matrices.empty());
    const std::vector<float>& m = matrices.back();
    EXPECT_FLOAT_EQ(m[0], c.scale);
    EXPECT_EQ(m[1], 0);
    EXPECT_EQ(m[2], 0);
    EXPECT_FLOAT_EQ(m[3], c.scale);
    EXPECT_NEAR(m[4], c.tx, 1e-4);
    EXPECT_NEAR(m[5], c.ty, 1e-4);
  }
}

TEST_F(FrameTest, RecordsAreReplayedByKindInTheirColour) {
  qv_kesp_SetCol(10, 20, 30, 0.25f);
  qv_kesp_Rect(1, 2, 3, 4);
  // ResetDraw restores the style but keeps the rectangle already recorded, so the triangle and
  // line are white.
  qv_kesp_ResetDraw();
  qv_kesp_Triangle(1, 2, 3, 4, 5, 6);
  qv_kesp_Line(7, 8, 9, 10);
  // Kinds no writer appends, written as the replay reads them.
  auto raw = [](float kind, float a, float b, float c, float d) {
    // Writes straight after the last record, copying the current style into fields 0 to 8.
    float* r = KESP_Draw.Data() + Sprtup * 20;
    for (int i = 0; i < 9; ++i) r[i] = KESP_DrawStyle[i];
    r[9] = kind;
    r[11] = a, r[12] = b, r[13] = c, r[14] = d;
    ++Sprtup;
  };
  raw(3, 11, 12, 13, 14);
  raw(102, 3, 0, 0, 0);
  raw(102, 1, 0, 0, 0);
  raw(7, 0, 0, 0, 0);
  qv_kesp_SetSkew(0.5f, 0.25f);
  // Fills the list up to the 16 needed for a commit; 8 records are already there.
  Rects(16 - Sprtup);
  qv_kesp_Buffer();
  Render();

  EXPECT_EQ(device->Of("rect")[1], (std::vector<float>{1, 2, 3, 4}));
  EXPECT_EQ(device->Of("colour")[1], (std::vector<float>{10, 20, 30}));
  EXPECT_EQ(device->Of("alpha")[1], (std::vector<float>{0.25f}));
  EXPECT_EQ(device->Of("colour")[2], (std::vector<float>{255, 255, 255}));
  EXPECT_EQ(device->Of("poly"), (std::vector<std::vector<float>>{{1, 2, 3, 4, 5, 6}}));
  EXPECT_EQ(device->Of("line"), (std::vector<std::vector<float>>{{7, 8, 9, 10}}));
  EXPECT_EQ(device->Of("oval"), (std::vector<std::vector<float>>{{11, 12, 13, 14}}));
  // Alpha blending for the replay, then additive for 3 and back for anything else.
  EXPECT_EQ(device->Of("blend"), (std::vector<std::vector<float>>{{0}, {0}, {1}, {0}}));
  // The skew record's matrix reaches the device with the next drawing.
  EXPECT_EQ(device->Of("matrix").back(), (std::vector<float>{0.8f, 0.25f, 0.5f, 0.8f, 0, 0}));
  // One clear, the 10-20-30 rectangle and the 8 filling rectangles.
  EXPECT_EQ(device->Of("rect").size(), 1u + 1 + (16 - 8)) << "the clear and every rectangle";
}

TEST_F(FrameTest, ImageRecordsNeverReachPastTheSlotsFrames) {
  auto* surface = new gxtkSurface();
  surface->width = 64;
  surface->height = 16;
  // A 64 x 16 surface cut into 4 frames with a centred handle: each frame is 16 wide, so frame n
  // starts at source x 16n.
  gc_assign(KESP_Img[5], (new c_Image())->m_new()->p_Init(surface, 4, c_Image::MidHandle));
  KESP_ImgD[5] = 4;
  // The frame count says more frames than the picture has; the state file can carry any
  // frame number.
  KESP_ImgD[6] = 9;
  // Frame 6 wraps to 6 - 4 = 2, drawn from source x 32.
  qv_kesp_DrawImg(5, 100, 100, 6);   // frame 2
  // Frame -1 wraps to the last frame, 3, at source x 48.
  qv_kesp_DrawImg(5, 100, 100, -1);  // frame 3
  qv_kesp_DrawImg(6, 100, 100, 3);   // no image in the slot
  // raw points at the record the next call appends, so it can be edited afterwards.
  float* raw = KESP_Draw.Data() + Sprtup * 20;
  qv_kesp_DrawImg(5, 100, 100, 0);
  raw[13] = 11;  // past the picture's frames
  raw = KESP_Draw.Data() + Sprtup * 20;
  qv_kesp_DrawImg(5, 100, 100, 0);
  raw[10] = 500;  // past the slot table
  Rects(16 - Sprtup);
  qv_kesp_Buffer();
  Render();
  const std::vector<std::vector<float>> frames = device->Of("frame");
  // Three of the five records reach the device.
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_EQ(frames[0][2], 32);
  EXPECT_EQ(frames[1][2], 48);
  EXPECT_EQ(frames[2][2], 48);
}

TEST_F(FrameTest, RenderReplaysAtMost4999RecordsAndEasesTheCamera) {
  // 5001 records exceed the replay limit.
  Rects(5001);
  EXPECT_EQ(Sprtup, 5001);
  qv_kesp_Buffer();
  EXPECT_EQ(Bufferup, 5001);
  KESP_ImgD[5] = 0;
  KESP_ImgD[120] = 0;
  aimx = 80;
  aimy = -16;
  Render();
  // The render trims the committed count to 4999, and Data[3] reports the same count.
  EXPECT_EQ(Bufferup, 4999);
  EXPECT_EQ(KESP_Data[3], 4999);
  EXPECT_EQ(device->Of("rect").size(), 1u + 4999);
  // Slot 5 had a frame count of 0 and is raised to 1 by the render.
  EXPECT_EQ(KESP_ImgD[5], 1);
  EXPECT_EQ(KESP_ImgD[120], 0) << "only slots 0..99 are raised";
  EXPECT_EQ(KESP_ScrollX, -10);
  // The camera moves an eighth of its aim per render: 80 / 8 = 10 and -16 / 8 = -2, with ScrollX
  // the negative of scrx.
  EXPECT_EQ(scrx, 10);
  EXPECT_EQ(scry, -2);
  EXPECT_EQ(KESP_Data[49], 1);
  EXPECT_EQ(KESP_Data[9], 1);
}

}  // namespace
