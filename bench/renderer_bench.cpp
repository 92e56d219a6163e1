// Renderer benchmark: the CPU cost of submitting one frame through gxtkGraphics, and the
// OpenGL draw calls it takes.
//
// A frame is 1000 textured quads from one atlas surface, each under its own matrix and
// colour (as the framework draws rotated, tinted images), then 200 coloured rectangles.
// BM_SubmitFrame times BeginRender .. EndRender (transform, colour packing, batching and
// the driver's vertex processing in its draw calls) and keeps Mesa's rasterisation out of
// the timing by finishing the frame with the timer paused; BM_BatchingOnly drops every
// batch before it reaches OpenGL (the renderer's own work alone); BM_FrameWithRasterisation
// waits for Mesa to finish drawing each frame.
// Needs an X display (for example Xvfb :58 and DISPLAY=:58):
//
//   build/default/bin/renderer_bench

#include <GLFW/glfw3.h>  // hidden window and its OpenGL context
#include <benchmark/benchmark.h>

#include <cmath>    // cosf, sinf for the quads' rotations
#include <cstdio>   // fprintf when no display is available
#include <cstdlib>  // malloc for the atlas pixels

#include "host/game.h"      // glfwGraphicsSeq
#include "host/graphics.h"  // gxtkGraphics, gxtkSurface, renderer_draw_calls

namespace {

constexpr int kQuads = 1000;
constexpr int kRects = 200;

// The window, its device and the atlas, made once for every benchmark.
struct Scene {
  GLFWwindow* window = nullptr;
  gxtkGraphics* device = nullptr;
  gxtkSurface* atlas = nullptr;
};

Scene* OpenScene() {
  static Scene scene;
  if (scene.window != nullptr) return &scene;
  if (!glfwInit()) return nullptr;
  glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
  glfwWindowHint(GLFW_ALPHA_BITS, 0);
  glfwWindowHint(GLFW_DEPTH_BITS, 0);
  scene.window = glfwCreateWindow(640, 480, "Pellory bench", nullptr, nullptr);
  if (scene.window == nullptr) return nullptr;
  glfwMakeContextCurrent(scene.window);
  ++glfwGraphicsSeq;

  // The collector keeps both objects: nothing runs a collector step here.
  scene.device = new gxtkGraphics();
  constexpr int kAtlas = 256;
  auto* pixels = static_cast<unsigned char*>(malloc(kAtlas * kAtlas * 4));
  for (int i = 0; i < kAtlas * kAtlas * 4; ++i) pixels[i] = static_cast<unsigned char>(i * 7);
  scene.atlas = new gxtkSurface();
  scene.atlas->SetData(pixels, kAtlas, kAtlas, 4);
  scene.atlas->Bind();
  return &scene;
}

// One frame: 1000 rotated, scaled, tinted 32 x 32 images from the atlas, 200 rectangles.
// With `drop` set every batch is emptied just before it would go to OpenGL, which leaves
// the renderer's own work (transform, colour packing, batching) without the driver's.
void SubmitFrame(gxtkGraphics* g, gxtkSurface* atlas, int frame, bool drop = false) {
  g->BeginRender();
  g->SetMatrix(1, 0, 0, 1, 0, 0);
  g->SetColor(255, 255, 255);
  g->SetAlpha(1);
  g->Cls(0, 0, 0);
  for (int i = 0; i < kQuads; ++i) {
    if (drop && g->primCount == kBatchVertices) g->primCount = 0;
    const float a = 0.01f * static_cast<float>(i + frame);
    const float c = std::cos(a) * 0.75f, s = std::sin(a) * 0.75f;
    g->SetMatrix(c, s, -s, c, static_cast<float>(i % 40) * 16, static_cast<float>(i / 40) * 19);
    g->SetColor(static_cast<float>(i % 256), 200, static_cast<float>(255 - i % 256));
    g->SetAlpha(0.5f + static_cast<float>(i % 2) * 0.5f);
    g->DrawSurface2(atlas, -16, -16, (i % 8) * 32, (i / 8 % 8) * 32, 32, 32);
  }
  g->SetMatrix(1, 0, 0, 1, 0, 0);
  g->SetAlpha(1);
  if (drop) g->primCount = 0;
  for (int i = 0; i < kRects; ++i) {
    g->SetColor(static_cast<float>(i), 64, 128);
    g->DrawRect(static_cast<float>(i % 20) * 32, static_cast<float>(i / 20) * 48, 30, 40);
  }
  if (drop) g->primCount = 0;
  g->EndRender();
}

void BM_SubmitFrame(benchmark::State& state) {
  Scene* scene = OpenScene();
  if (scene == nullptr) {
    state.SkipWithError("no OpenGL window (is DISPLAY set?)");
    return;
  }
  int frame = 0;
  long long calls = 0;
  for (auto _ : state) {
    const long long before = renderer_draw_calls;
    SubmitFrame(scene->device, scene->atlas, frame++);
    calls = renderer_draw_calls - before;
    state.PauseTiming();
    glFinish();
    state.ResumeTiming();
  }
  state.counters["draw_calls"] = static_cast<double>(calls);
  state.counters["primitives"] = kQuads + kRects;
}
BENCHMARK(BM_SubmitFrame)->Unit(benchmark::kMicrosecond);

void BM_BatchingOnly(benchmark::State& state) {
  Scene* scene = OpenScene();
  if (scene == nullptr) {
    state.SkipWithError("no OpenGL window (is DISPLAY set?)");
    return;
  }
  int frame = 0;
  const long long before = renderer_draw_calls;
  for (auto _ : state) SubmitFrame(scene->device, scene->atlas, frame++, true);
  state.counters["draw_calls"] = static_cast<double>(renderer_draw_calls - before);
  state.counters["primitives"] = kQuads + kRects;
}
BENCHMARK(BM_BatchingOnly)->Unit(benchmark::kMicrosecond);

void BM_FrameWithRasterisation(benchmark::State& state) {
  Scene* scene = OpenScene();
  if (scene == nullptr) {
    state.SkipWithError("no OpenGL window (is DISPLAY set?)");
    return;
  }
  int frame = 0;
  for (auto _ : state) {
    SubmitFrame(scene->device, scene->atlas, frame++);
    glFinish();
  }
}
BENCHMARK(BM_FrameWithRasterisation)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
