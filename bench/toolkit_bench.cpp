// Toolkit frame benchmark: the CPU cost of one frame of the toolkit's pipeline as the game
// runs it: qv_kesp_UpdateWorld, 4000 draw records appended (3000 rotated, scaled, tinted
// image frames and 1000 rectangles), qv_kesp_Buffer, then qv_kesp_RenderWorld replaying
// them through the framework into the OpenGL renderer of a hidden 640 x 480 window.
//
// BM_ToolkitFrame keeps Mesa's rasterisation out of the timing by finishing the frame with
// the timer paused; BM_ToolkitFrameWithRasterisation includes it; BM_AppendAndCommit is the
// update side alone (no graphics device touched). Needs an X display:
//
//   Xvfb :62 -screen 0 1920x1200x24 -nolisten tcp & DISPLAY=:62 build/default/bin/toolkit_bench

#include <GLFW/glfw3.h>  // hidden window and its OpenGL context
#include <benchmark/benchmark.h>

#include <cstdlib>  // malloc for the atlas pixels, setenv for OpenAL's null backend

#include "framework/app.h"       // qv_framework_Init, qv_app_ValidateDeviceWindow
#include "framework/audio.h"     // the audio device the volumes go to
#include "framework/graphics.h"  // the graphics device, c_Image
#include "framework/input.h"     // the input device the update samples
#include "host/game.h"           // QVGame, glfwGraphicsSeq
#include "toolkit/draw.h"        // the writers
#include "toolkit/frame.h"       // the pipeline
#include "toolkit/state.h"       // the toolkit's globals

namespace {

constexpr int kImages = 3000;
constexpr int kRects = 1000;
constexpr int kAtlasSlot = 5;

// The host: its device is the benchmark's window.
class WindowHost : public QVGame {
 public:
  GLFWwindow* window = nullptr;
  int GetDeviceWidth() override {
    int w = 0, h = 0;
    glfwGetWindowSize(window, &w, &h);
    return w;
  }
  int GetDeviceHeight() override {
    int w = 0, h = 0;
    glfwGetWindowSize(window, &w, &h);
    return h;
  }
};

// The window, the devices and a 16-frame atlas in image slot 5, made once. The collector
// keeps everything: nothing runs a collector step here.
WindowHost* OpenScene() {
  static WindowHost* host = nullptr;
  if (host != nullptr) return host;
  if (!glfwInit()) return nullptr;
  glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
  glfwWindowHint(GLFW_ALPHA_BITS, 0);
  glfwWindowHint(GLFW_DEPTH_BITS, 0);
  GLFWwindow* window = glfwCreateWindow(640, 480, "Pellory bench", nullptr, nullptr);
  if (window == nullptr) return nullptr;
  glfwMakeContextCurrent(window);
  ++glfwGraphicsSeq;

  host = new WindowHost();
  host->window = window;
  setenv("ALSOFT_DRIVERS", "null", 0);
  qv_framework_Init();
  qv_kesp_InitState();
  qv_graphics_SetGraphicsDevice(new gxtkGraphics());
  qv_audio_SetAudioDevice(new gxtkAudio());
  qv_input_SetInputDevice((new c_InputDevice())->m_new());

  constexpr int kAtlas = 128;  // 4 x 4 frames of 32 x 32
  auto* pixels = static_cast<unsigned char*>(malloc(kAtlas * kAtlas * 4));
  for (int i = 0; i < kAtlas * kAtlas * 4; ++i) pixels[i] = static_cast<unsigned char>(i * 7);
  auto* atlas = new gxtkSurface();
  atlas->SetData(pixels, kAtlas, kAtlas, 4);
  atlas->Bind();
  gc_assign(KESP_Img[kAtlasSlot], (new c_Image())
                                      ->m_new()
                                      ->p_Init2(atlas, 0, 0, 32, 32, 16, c_Image::MidHandle,
                                                nullptr, 0, 0, kAtlas, kAtlas));
  KESP_ImgD[kAtlasSlot] = 16;
  qv_kesp_SetCLSCol(0, 0, 32, 1);
  return host;
}

// One update's drawing: 3000 image frames, each with its own pen, and 1000 rectangles.
void AppendRecords(int frame) {
  Sprtup = 0;
  qv_kesp_ResetDraw();
  for (int i = 0; i < kImages; ++i) {
    qv_kesp_SetCol(static_cast<float>(i % 256), 200, static_cast<float>(255 - i % 256),
                   0.5f + static_cast<float>(i % 2) * 0.5f);
    qv_kesp_SetRot(static_cast<float>((i + frame) % 360));
    qv_kesp_SetSize(0.75f);
    qv_kesp_DrawImg(kAtlasSlot, static_cast<float>(i % 50) * 16, static_cast<float>(i / 50) * 10,
                    i);
  }
  qv_kesp_ResetDraw();
  for (int i = 0; i < kRects; ++i) {
    qv_kesp_SetCol(static_cast<float>(i % 256), 64, 128);
    qv_kesp_Rect(static_cast<float>(i % 40) * 20, static_cast<float>(i / 40) * 24, 18, 20);
  }
}

// One pass of the game's loop as far as the toolkit goes: update, then render.
void ToolkitFrame(int frame) {
  c_InputDevice* input = qv_input_device;
  qv_app_ValidateDeviceWindow(false);
  input->p_BeginUpdate();
  qv_kesp_UpdateWorld();
  AppendRecords(frame);
  qv_kesp_Buffer();
  input->p_EndUpdate();

  qv_app_ValidateDeviceWindow(true);
  gxtkGraphics* device = qv_graphics_device;
  device->BeginRender();
  qv_graphics_BeginRender();
  qv_kesp_RenderWorld();
  qv_graphics_EndRender();
  device->EndRender();
}

void BM_ToolkitFrame(benchmark::State& state) {
  if (OpenScene() == nullptr) {
    state.SkipWithError("no OpenGL window (is DISPLAY set?)");
    return;
  }
  int frame = 0;
  long long calls = 0;
  for (auto _ : state) {
    const long long before = renderer_draw_calls;
    ToolkitFrame(frame++);
    calls = renderer_draw_calls - before;
    state.PauseTiming();
    glFinish();
    state.ResumeTiming();
  }
  state.counters["records"] = static_cast<double>(KESP_Data[3]);
  state.counters["draw_calls"] = static_cast<double>(calls);
}
BENCHMARK(BM_ToolkitFrame)->Unit(benchmark::kMicrosecond);

void BM_ToolkitFrameWithRasterisation(benchmark::State& state) {
  if (OpenScene() == nullptr) {
    state.SkipWithError("no OpenGL window (is DISPLAY set?)");
    return;
  }
  int frame = 0;
  for (auto _ : state) {
    ToolkitFrame(frame++);
    glFinish();
  }
}
BENCHMARK(BM_ToolkitFrameWithRasterisation)->Unit(benchmark::kMicrosecond);

void BM_AppendAndCommit(benchmark::State& state) {
  if (OpenScene() == nullptr) {
    state.SkipWithError("no OpenGL window (is DISPLAY set?)");
    return;
  }
  int frame = 0;
  for (auto _ : state) {
    AppendRecords(frame++);
    qv_kesp_Buffer();
  }
  state.counters["records"] = static_cast<double>(Bufferup);
}
BENCHMARK(BM_AppendAndCommit)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
