// The batch renderer drawing into a hidden window on Mesa and read back: vertices and
// colours as they join the batch, pixel coverage, blending, scissor, ovals, batching
// (counted OpenGL draw calls), textured quads, screen read-back and image loading.

#include "host/graphics.h"

#include <GLFW/glfw3.h>  // OpenGL state queries
#include <gtest/gtest.h>
#include <stb_image_write.h>  // writes the PNG that LoadSurface reads
#include <unistd.h>           // getpid for the temporary folder's name

#include <algorithm>   // min of random sizes
#include <cmath>       // cosf, sinf for rotations
#include <cstdlib>     // malloc for surface pixels
#include <cstring>     // memcpy of packed colours
#include <filesystem>  // temporary image file
#include <functional>  // drawing steps in case tables
#include <numeric>     // accumulate of weights
#include <random>      // random frames of the cache comparison
#include <string>
#include <vector>

#include "host/game.h"  // QVGlfwGame: the host's image loader
#include "support/gl_window.h"
#include "texture_limits.h"  // TextureLimits: a driver that refuses large textures

namespace {

constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kWhite = 0xffffff;

// A device inside a frame over the test window: white, opaque, identity matrix, and a
// black screen, as the framework leaves it before the game draws.
class GraphicsTest : public GlWindowTest {
 protected:
  gxtkGraphics* g = nullptr;

  void SetUp() override {
    GlWindowTest::SetUp();
    if (HasFatalFailure()) return;
    g = new gxtkGraphics();
    g->BeginRender();
    g->SetMatrix(1, 0, 0, 1, 0, 0);
    g->SetColor(255, 255, 255);
    g->SetAlpha(1);
    g->Cls(0, 0, 0);
  }

  // Draw calls the renderer makes while `step` runs.
  static long long CallsDuring(const std::function<void()>& step) {
    const long long before = renderer_draw_calls;
    step();
    return renderer_draw_calls - before;
  }

  // Window pixels in the rectangle whose colour is `rgb`.
  int CountPixels(int x, int y, int w, int h, uint32_t rgb) const {
    int n = 0;
    for (uint32_t p : ReadRgb(x, y, w, h)) n += p == rgb;
    return n;
  }

  // Fails for each pixel of the rectangle whose colour differs from what `expected`
  // gives for it (reports the first few).
  void ExpectPixels(int x, int y, int w, int h,
                    const std::function<uint32_t(int, int)>& expected) const {
    const std::vector<uint32_t> got = ReadRgb(x, y, w, h);
    int faults = 0;
    for (int row = 0; row < h; ++row) {
      for (int col = 0; col < w; ++col) {
        const uint32_t want = expected(x + col, y + row);
        const uint32_t have = got[static_cast<size_t>(row) * w + col];
        if (want != have && ++faults <= 5) {
          ADD_FAILURE() << "pixel (" << x + col << ", " << y + row << ") is " << std::hex << have
                        << ", expected " << want;
        }
      }
    }
    EXPECT_EQ(faults, 0);
  }
};

// An RGBA surface whose texel (i, j) is rgba(i, j) as 0xRRGGBBAA, not premultiplied.
gxtkSurface* MakeRgbaSurface(int w, int h, const std::function<uint32_t(int, int)>& rgba) {
  auto* pixels = static_cast<unsigned char*>(malloc(static_cast<size_t>(w) * h * 4));
  for (int j = 0; j < h; ++j) {
    for (int i = 0; i < w; ++i) {
      const uint32_t c = rgba(i, j);
      unsigned char* p = pixels + (static_cast<size_t>(j) * w + i) * 4;
      p[0] = c >> 24;
      p[1] = (c >> 16) & 0xff;
      p[2] = (c >> 8) & 0xff;
      p[3] = c & 0xff;
    }
  }
  auto* s = new gxtkSurface();
  s->SetData(pixels, w, h, 4);
  return s;
}

Array<float> Floats(std::initializer_list<float> values) {
  return MakeArray(values);
}

// ---------------------------------------------------------------------------
// Construction and colour
// ---------------------------------------------------------------------------

TEST_F(GraphicsTest, ConstructionReadsWindowSizeAndFillsQuadTable) {
  EXPECT_EQ(g->Width(), kWidth);
  EXPECT_EQ(g->Height(), kHeight);
  EXPECT_EQ(g->primCount, 0);
  const uint16_t first[6] = {0, 1, 2, 0, 2, 3};
  const uint16_t last[6] = {1020, 1021, 1022, 1020, 1022, 1023};
  for (int k = 0; k < 6; ++k) {
    EXPECT_EQ(g->quadIndices[k], first[k]);
    EXPECT_EQ(g->quadIndices[255 * 6 + k], last[k]);
  }

  // Without a window (no current context) the size is 0 until a frame begins.
  glfwMakeContextCurrent(nullptr);
  gxtkGraphics* early = new gxtkGraphics();
  glfwMakeContextCurrent(window);
  EXPECT_EQ(early->Width(), 0);
  EXPECT_EQ(early->Height(), 0);
  EXPECT_EQ(early->BeginRender(), 1);
  EXPECT_EQ(early->Width(), kWidth);
  EXPECT_EQ(early->Height(), kHeight);
}

TEST_F(GraphicsTest, PacksColourPremultipliedInMemoryOrderRgba) {
  struct Case {
    float r, g, b, alpha;
    unsigned char bytes[4];  // R, G, B, A as they lie in memory
  };
  const Case cases[] = {
      {255, 255, 255, 1, {255, 255, 255, 255}}, {200, 100, 50, 0.5f, {100, 50, 25, 127}},
      {10, 20, 30, 1, {10, 20, 30, 255}},       {255, 128, 0, 0, {0, 0, 0, 0}},
      {255, 255, 255, 0.25f, {63, 63, 63, 63}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.r << "," << c.g << "," << c.b << " alpha " << c.alpha);
    g->SetAlpha(c.alpha);
    g->SetColor(c.r, c.g, c.b);
    unsigned char bytes[4];
    memcpy(bytes, &g->color, 4);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(bytes[k], c.bytes[k]) << "byte " << k;
    EXPECT_EQ(g->color,
              (uint32_t(c.bytes[3]) << 24) | (c.bytes[2] << 16) | (c.bytes[1] << 8) | c.bytes[0]);
  }
}

// ---------------------------------------------------------------------------
// Vertices
// ---------------------------------------------------------------------------

TEST_F(GraphicsTest, DrawingCallsAppendExactVertices) {
  // 64 x 32 is a texture size every OpenGL accepts, so the scales are exact.
  gxtkSurface* s = g->CreateSurface(64, 32);
  ASSERT_EQ(s->uscale, 1.0f / 64);
  ASSERT_EQ(s->vscale, 1.0f / 32);

  struct V {
    float x, y, u = 0, v = 0;  // u, v only checked for textured primitives
  };
  struct Case {
    const char* name;
    std::function<void()> draw;
    int type;
    bool textured;
    std::vector<V> vertices;
  };
  const float c30 = std::cos(0.5235988f), s30 = std::sin(0.5235988f);
  const Case cases[] = {
      {"point", [&] { g->DrawPoint(10, 10); }, 1, false, {{10.5f, 10.5f}}},
      {"line", [&] { g->DrawLine(1, 2, 3, 4); }, 2, false, {{1.5f, 2.5f}, {3.5f, 4.5f}}},
      {"rect",
       [&] { g->DrawRect(10, 10, 1, 1); },
       4,
       false,
       {{10, 10}, {11, 10}, {11, 11}, {10, 11}}},
      {"rect scaled and moved",
       [&] {
         g->SetMatrix(2, 0, 0, 2, 5, 7);
         g->DrawRect(1, 1, 2, 3);
       },
       4,
       false,
       {{7, 9}, {11, 9}, {11, 15}, {7, 15}}},
      {"point turned a quarter",  // x axis (0, 1), y axis (-1, 0)
       [&] {
         g->SetMatrix(0, 1, -1, 0, 100, 0);
         g->DrawPoint(10, 20);
       },
       1,
       false,
       {{80.5f, 10.5f}}},
      {"line turned 30 degrees",
       [&] {
         g->SetMatrix(c30, s30, -s30, c30, 0, 0);
         g->DrawLine(10, 0, 0, 10);
       },
       2,
       false,
       {{c30 * 10 + 0.5f, s30 * 10 + 0.5f}, {-s30 * 10 + 0.5f, c30 * 10 + 0.5f}}},
      {"poly of one point has no half-pixel offset",
       [&] {
         g->DrawPoly(Floats({3, 4}));
       },
       1,
       false,
       {{3, 4}}},
      {"poly of 8 floats is a quad",
       [&] {
         g->DrawPoly(Floats({0, 0, 4, 0, 4, 4, 0, 4}));
       },
       4,
       false,
       {{0, 0}, {4, 0}, {4, 4}, {0, 4}}},
      {"poly of 11 floats is a pentagon, odd float ignored",
       [&] {
         g->DrawPoly(Floats({0, 0, 2, 0, 3, 2, 1, 3, -1, 2, 99}));
       },
       5,
       false,
       {{0, 0}, {2, 0}, {3, 2}, {1, 3}, {-1, 2}}},
      {"whole surface",
       [&] { g->DrawSurface(s, 5, 6); },
       4,
       true,
       {{5, 6, 0, 0}, {69, 6, 1, 0}, {69, 38, 1, 1}, {5, 38, 0, 1}}},
      {"surface rectangle",
       [&] { g->DrawSurface2(s, 0, 0, 16, 8, 32, 16); },
       4,
       true,
       {{0, 0, 0.25f, 0.25f},
        {32, 0, 0.75f, 0.25f},
        {32, 16, 0.75f, 0.75f},
        {0, 16, 0.25f, 0.75f}}},
      {"textured triangle",
       [&] {
         g->DrawPoly2(Floats({0, 0, 0, 0, 10, 0, 16, 0, 10, 10, 16, 8}), s, 16, 8);
       },
       3,
       true,
       {{0, 0, 0.25f, 0.25f}, {10, 0, 0.5f, 0.25f}, {10, 10, 0.5f, 0.5f}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g->Cls(0, 0, 0);  // empty batch
    g->SetMatrix(1, 0, 0, 1, 0, 0);
    c.draw();
    ASSERT_EQ(g->primType, c.type);
    ASSERT_EQ(g->primCount, static_cast<int>(c.vertices.size()));
    EXPECT_EQ(g->primSurf, c.textured ? s : nullptr);
    for (size_t k = 0; k < c.vertices.size(); ++k) {
      SCOPED_TRACE(testing::Message() << "vertex " << k);
      EXPECT_FLOAT_EQ(g->vertices[k].x, c.vertices[k].x);
      EXPECT_FLOAT_EQ(g->vertices[k].y, c.vertices[k].y);
      EXPECT_EQ(g->vertices[k].color, g->color);
      if (c.textured) {
        EXPECT_FLOAT_EQ(g->vertices[k].u, c.vertices[k].u);
        EXPECT_FLOAT_EQ(g->vertices[k].v, c.vertices[k].v);
      }
    }
  }
}

TEST_F(GraphicsTest, MatrixAndColourApplyToVerticesAsTheyJoin) {
  g->SetColor(255, 0, 0);
  g->DrawRect(0, 0, 1, 1);
  const uint32_t red = g->color;
  g->SetMatrix(1, 0, 0, 1, 50, 0);
  g->SetColor(0, 0, 255);
  g->DrawRect(0, 0, 1, 1);
  ASSERT_EQ(g->primCount, 8);  // neither change drew the batch
  EXPECT_EQ(g->vertices[0].color, red);
  EXPECT_EQ(g->vertices[0].x, 0);
  EXPECT_EQ(g->vertices[4].color, g->color);
  EXPECT_EQ(g->vertices[4].x, 50);
}

// ---------------------------------------------------------------------------
// Pixels
// ---------------------------------------------------------------------------

TEST_F(GraphicsTest, PrimitivesCoverExactPixels) {
  g->DrawRect(10, 10, 1, 1);
  g->DrawRect(100, 50, 20, 10);
  g->DrawRect(130.0f, 50.0f, 2.5f, 1.0f);  // centre 132.5 lies on the right edge: out
  g->DrawPoint(30, 30);
  g->DrawLine(40, 70, 50, 70);  // ends at the centre of pixel 50: not lit
  g->DrawLine(60, 70, 60, 75);
  g->EndRender();
  ExpectPixels(0, 0, 200, 100, [](int x, int y) {
    const bool lit = (x == 10 && y == 10) || (x >= 100 && x < 120 && y >= 50 && y < 60) ||
                     (x >= 130 && x < 132 && y == 50) || (x == 30 && y == 30) ||
                     (y == 70 && x >= 40 && x < 50) || (x == 60 && y >= 70 && y < 75);
    return lit ? kWhite : kBlack;
  });
}

TEST_F(GraphicsTest, BlendsPremultipliedOrAdditive) {
  struct Case {
    const char* name;
    float back[3];
    int blend;
    float rgb[3];
    float alpha;
    uint32_t expected;
  };
  const Case cases[] = {
      {"opaque over", {0, 0, 255}, 0, {0, 255, 0}, 1, 0x00ff00},
      // src (127, 0, 0, 127) + dst * (1 - 127/255)
      {"half red over blue", {0, 0, 255}, 0, {255, 0, 0}, 0.5f, 0x7f0080},
      {"transparent leaves the screen", {10, 20, 30}, 0, {255, 255, 255}, 0, 0x0a141e},
      {"additive red on blue", {0, 0, 255}, 1, {255, 0, 0}, 1, 0xff00ff},
      {"additive half green", {0, 0, 255}, 1, {0, 255, 0}, 0.5f, 0x007fff},
      {"additive saturates", {128, 128, 128}, 1, {255, 255, 255}, 1, 0xffffff},
      {"other modes blend premultiplied", {0, 0, 255}, 7, {255, 0, 0}, 0.5f, 0x7f0080},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g->SetBlend(0);
    g->Cls(c.back[0], c.back[1], c.back[2]);
    g->SetBlend(c.blend);
    g->SetColor(c.rgb[0], c.rgb[1], c.rgb[2]);
    g->SetAlpha(c.alpha);
    g->DrawRect(20, 20, 10, 10);
    g->EndRender();
    const uint32_t got = PixelAt(25, 25);
    for (int shift : {16, 8, 0}) {
      const int have = (got >> shift) & 0xff, want = (c.expected >> shift) & 0xff;
      EXPECT_NEAR(have, want, 1) << "channel at bit " << shift << " of " << std::hex << got;
    }
  }
}

TEST_F(GraphicsTest, ScissorTurnsTopLeftBoxIntoGlBoxAndClips) {
  GLint box[4];
  g->SetScissor(0, 0, 100, 100);
  EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
  glGetIntegerv(GL_SCISSOR_BOX, box);
  EXPECT_EQ(std::vector<GLint>(box, box + 4), (std::vector<GLint>{0, 380, 100, 100}));

  g->SetScissor(0, 0, kWidth, kHeight);
  EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));

  // A rectangle drawn before the scissor changes is drawn unclipped.
  g->DrawRect(300, 300, 4, 4);
  EXPECT_EQ(CallsDuring([&] { g->SetScissor(20, 30, 40, 50); }), 1);
  g->DrawRect(0, 0, kWidth, kHeight);
  g->SetScissor(0, 0, kWidth, kHeight);
  g->EndRender();
  ExpectPixels(0, 0, 320, 320, [](int x, int y) {
    const bool lit =
        (x >= 20 && x < 60 && y >= 30 && y < 80) || (x >= 300 && x < 304 && y >= 300 && y < 304);
    return lit ? kWhite : kBlack;
  });

  // On a high-density display the box is scaled to the framebuffer's pixels.
  g->fbWidth = 2 * kWidth;
  g->fbHeight = 2 * kHeight;
  g->SetScissor(20, 30, 40, 50);
  glGetIntegerv(GL_SCISSOR_BOX, box);
  EXPECT_EQ(std::vector<GLint>(box, box + 4), (std::vector<GLint>{40, 800, 80, 100}));
  g->SetScissor(0, 0, kWidth, kHeight);
}

// ---------------------------------------------------------------------------
// Ovals
// ---------------------------------------------------------------------------

TEST_F(GraphicsTest, OvalSegmentsFollowOnScreenRadii) {
  const float c30 = std::cos(0.5235988f), s30 = std::sin(0.5235988f);
  struct Case {
    const char* name;
    float w, h;
    float m[6];
    int segments;
  };
  const Case cases[] = {
      {"4 x 4", 4, 4, {1, 0, 0, 1, 0, 0}, 12},
      {"12 x 11 (n = 11)", 12, 11, {1, 0, 0, 1, 0, 0}, 12},
      {"13 x 13 (n = 13)", 13, 13, {1, 0, 0, 1, 0, 0}, 12},
      {"30 x 30", 30, 30, {1, 0, 0, 1, 0, 0}, 28},
      {"-30 x -30", -30, -30, {1, 0, 0, 1, 0, 0}, 28},
      {"30 x 30 rotated", 30, 30, {c30, s30, -s30, c30, 40, 40}, 28},
      {"30 x 30 scaled 2", 30, 30, {2, 0, 0, 2, 0, 0}, 60},
      {"30 x 30 stretched in x", 30, 30, {3, 0, 0, 1, 0, 0}, 60},
      {"2040 x 8 (n = 1024)", 2040, 8, {1, 0, 0, 1, 0, 0}, 1024},
      {"2038 x 8 (n = 1023)", 2038, 8, {1, 0, 0, 1, 0, 0}, 1020},
      {"3000 x 3000", 3000, 3000, {1, 0, 0, 1, 0, 0}, 1024},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g->Cls(0, 0, 0);
    g->SetMatrix(c.m[0], c.m[1], c.m[2], c.m[3], c.m[4], c.m[5]);
    g->DrawOval(100, 200, c.w, c.h);
    EXPECT_EQ(g->primType, c.segments);
    EXPECT_EQ(g->primCount, c.segments);
    EXPECT_EQ(g->primSurf, nullptr);
  }

  // The fan starts at the rightmost point and runs counter-clockwise on screen (up first).
  g->Cls(0, 0, 0);
  g->SetMatrix(1, 0, 0, 1, 0, 0);
  g->DrawOval(100, 200, 30, 26);
  ASSERT_EQ(g->primType, 28);
  EXPECT_FLOAT_EQ(g->vertices[0].x, 130);
  EXPECT_FLOAT_EQ(g->vertices[0].y, 213);
  EXPECT_NEAR(g->vertices[7].x, 115, 1e-4);
  EXPECT_NEAR(g->vertices[7].y, 200, 1e-4);
  EXPECT_NEAR(g->vertices[14].x, 100, 1e-4);
  EXPECT_NEAR(g->vertices[21].y, 226, 1e-4);
}

TEST_F(GraphicsTest, OvalFillsItsEllipse) {
  g->DrawOval(200, 100, 40, 20);
  g->EndRender();
  EXPECT_EQ(PixelAt(220, 110), kWhite);  // centre
  EXPECT_EQ(PixelAt(201, 110), kWhite);  // near the left and right ends
  EXPECT_EQ(PixelAt(238, 110), kWhite);
  EXPECT_EQ(PixelAt(220, 101), kWhite);  // near the top and bottom
  EXPECT_EQ(PixelAt(220, 118), kWhite);
  for (auto [x, y] : {std::pair{201, 101}, {238, 101}, {201, 118}, {238, 118}}) {
    EXPECT_EQ(PixelAt(x, y), kBlack) << "corner " << x << "," << y;
  }
  EXPECT_EQ(CountPixels(190, 90, 60, 40, kWhite), CountPixels(200, 100, 40, 20, kWhite));
  // A filled ellipse of radii 20 and 10 covers about pi * 200 pixels.
  EXPECT_NEAR(CountPixels(200, 100, 40, 20, kWhite), 628, 20);
}

// ---------------------------------------------------------------------------
// Batching
// ---------------------------------------------------------------------------

TEST_F(GraphicsTest, ThreeHundredRectanglesTakeOneFullCallAndOneOfTheRest) {
  // 1 x 1 rectangles on a 3-pixel grid, 20 to a row.
  auto rect = [&](int i) { g->DrawRect(3.0f * (i % 20), 3.0f * (i / 20), 1, 1); };
  EXPECT_EQ(CallsDuring([&] {
              for (int i = 0; i < 256; ++i) rect(i);
            }),
            0);
  EXPECT_EQ(g->primCount, 1024);
  EXPECT_EQ(CallsDuring([&] { rect(256); }), 1);  // 256 quads drawn, the 257th starts anew
  EXPECT_EQ(g->primCount, 4);
  EXPECT_EQ(CallsDuring([&] {
              for (int i = 257; i < 300; ++i) rect(i);
            }),
            0);
  EXPECT_EQ(g->primCount, 44 * 4);
  EXPECT_EQ(CallsDuring([&] { g->EndRender(); }), 1);
  EXPECT_EQ(g->primCount, 0);
  EXPECT_EQ(CountPixels(0, 0, 60, 45, kWhite), 300);
  EXPECT_EQ(PixelAt(3 * 19, 3 * 14), kWhite);  // the last one
}

TEST_F(GraphicsTest, BatchBreaksOnlyOnKindTextureOrRoom) {
  gxtkSurface* one = MakeRgbaSurface(8, 8, [](int, int) { return 0xffffffffu; });
  gxtkSurface* two = MakeRgbaSurface(8, 8, [](int, int) { return 0xffffffffu; });
  const Array<float> pentagon = Floats({0, 0, 2, 0, 3, 2, 1, 3, -1, 2});
  const Array<float> hexagon = Floats({0, 0, 2, 0, 3, 2, 1, 3, -1, 2, -1, 1});
  struct Case {
    const char* name;
    std::function<void()> draw;
    long long callsBeforeEnd;
    long long callsInAll;
  };
  const Case cases[] = {
      {"rectangle then line",
       [&] {
         g->DrawRect(0, 0, 4, 4);
         g->DrawLine(0, 0, 4, 4);
       },
       1, 2},
      {"line then line",
       [&] {
         g->DrawLine(0, 0, 4, 4);
         g->DrawLine(4, 4, 8, 0);
       },
       0, 1},
      {"point then point",
       [&] {
         g->DrawPoint(1, 1);
         g->DrawPoint(2, 2);
       },
       0, 1},
      {"two images of one surface",
       [&] {
         g->DrawSurface(one, 0, 0);
         g->DrawSurface2(one, 10, 0, 0, 0, 4, 4);
       },
       0, 1},
      {"images of two surfaces",
       [&] {
         g->DrawSurface(one, 0, 0);
         g->DrawSurface(two, 10, 0);
       },
       1, 2},
      {"image then rectangle",
       [&] {
         g->DrawSurface(one, 0, 0);
         g->DrawRect(0, 0, 4, 4);
       },
       1, 2},
      {"rectangle and 8-float polygon share the quad table",
       [&] {
         g->DrawRect(0, 0, 4, 4);
         g->DrawPoly(Floats({0, 0, 4, 0, 4, 4, 0, 4}));
       },
       0, 1},
      {"two pentagons: one batch, one fan each",
       [&] {
         g->DrawPoly(pentagon);
         g->DrawPoly(pentagon);
       },
       0, 2},
      {"pentagon then hexagon",
       [&] {
         g->DrawPoly(pentagon);
         g->DrawPoly(hexagon);
       },
       1, 2},
      {"two ovals of 28 segments",
       [&] {
         g->DrawOval(0, 0, 30, 30);
         g->DrawOval(40, 0, 30, 30);
       },
       0, 2},
      {"two full-size ovals do not fit one batch",
       [&] {
         g->DrawOval(0, 0, 3000, 3000);
         g->DrawOval(0, 0, 3000, 3000);
       },
       1, 2},
      {"colour, alpha and matrix changes keep the batch",
       [&] {
         g->DrawRect(0, 0, 4, 4);
         g->SetColor(255, 0, 0);
         g->SetAlpha(0.5f);
         g->SetMatrix(2, 0, 0, 2, 1, 1);
         g->DrawRect(0, 0, 4, 4);
         g->SetMatrix(1, 0, 0, 1, 0, 0);
         g->SetColor(255, 255, 255);
         g->SetAlpha(1);
       },
       0, 1},
      {"blend change draws what is pending",
       [&] {
         g->DrawRect(0, 0, 4, 4);
         g->SetBlend(1);
         g->DrawRect(0, 0, 4, 4);
         g->SetBlend(0);
       },
       2, 2},
      {"scissor change draws what is pending",
       [&] {
         g->DrawRect(0, 0, 4, 4);
         g->SetScissor(0, 0, 10, 10);
         g->SetScissor(0, 0, kWidth, kHeight);
       },
       1, 1},
      {"Cls drops what is pending",
       [&] {
         g->DrawRect(0, 0, 4, 4);
         g->Cls(0, 0, 0);
       },
       0, 0},
      {"empty and oversized polygons draw nothing",
       [&] {
         g->DrawPoly(Array<float>());
         g->DrawPoly(Floats({7}));
         g->DrawPoly(Array<float>(2 * 1025));
         g->DrawPoly2(Floats({1, 2, 3}), one, 0, 0);
       },
       0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g->Cls(0, 0, 0);
    EXPECT_EQ(CallsDuring(c.draw), c.callsBeforeEnd);
    EXPECT_EQ(c.callsBeforeEnd + CallsDuring([&] { g->EndRender(); }), c.callsInAll);
  }
}

TEST_F(GraphicsTest, ClsDropsUndrawnVerticesAndClears) {
  g->DrawRect(0, 0, 50, 50);
  g->Cls(0, 0, 255);
  g->EndRender();
  EXPECT_EQ(PixelAt(10, 10), 0x0000ffu);
  EXPECT_EQ(PixelAt(600, 400), 0x0000ffu);
}

// ---------------------------------------------------------------------------
// Textures
// ---------------------------------------------------------------------------

TEST_F(GraphicsTest, TexturedQuadsSampleTheRightTexels) {
  // Texel (i, j) of a 4 x 4 image: red 60i + 15, green 60j + 15, blue 200, opaque; the
  // texel (3, 3) is half-transparent pure red.
  auto texel = [](int i, int j) -> uint32_t {
    if (i == 3 && j == 3) return 0xff000080u;
    return (uint32_t(60 * i + 15) << 24) | (uint32_t(60 * j + 15) << 16) | (200u << 8) | 0xffu;
  };
  gxtkSurface* s = MakeRgbaSurface(4, 4, texel);
  s->Bind();
  auto rgb = [&](int i, int j) {
    if (i == 3 && j == 3) return 0x800000u;  // premultiplied red over black
    return texel(i, j) >> 8;
  };

  // Whole surface, each texel 8 x 8 pixels at (40, 40).
  g->SetMatrix(8, 0, 0, 8, 40, 40);
  g->DrawSurface(s, 0, 0);
  // Texels (1, 2) and (2, 2) only, at (200, 40).
  g->SetMatrix(8, 0, 0, 8, 200, 40);
  g->DrawSurface2(s, 0, 0, 1, 2, 2, 1);
  // Tinted by the vertex colour: texel (3, 0) times opaque red keeps only its red.
  g->SetMatrix(1, 0, 0, 1, 0, 0);
  g->SetColor(255, 0, 0);
  g->DrawSurface2(s, 300, 40, 3, 0, 1, 1);
  g->SetColor(255, 255, 255);
  // A textured triangle over texel (2, 1), drawn with its pixel coordinates.
  g->SetMatrix(8, 0, 0, 8, 400, 40);
  g->DrawPoly2(Floats({0, 0, 2, 1, 1, 0, 3, 1, 0, 1, 2, 2}), s, 0, 0);
  // Untextured again: texturing is off for this batch.
  g->SetMatrix(1, 0, 0, 1, 0, 0);
  g->DrawRect(500, 40, 4, 4);
  g->EndRender();

  for (int j = 0; j < 4; ++j) {
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(PixelAt(40 + 8 * i + 4, 40 + 8 * j + 4), rgb(i, j)) << "texel " << i << "," << j;
    }
  }
  EXPECT_EQ(PixelAt(204, 44), rgb(1, 2));
  EXPECT_EQ(PixelAt(212, 44), rgb(2, 2));
  EXPECT_EQ(PixelAt(220, 44), kBlack);
  EXPECT_EQ(PixelAt(300, 40), (texel(3, 0) >> 24) << 16);  // red channel only
  EXPECT_EQ(PixelAt(401, 41), rgb(2, 1));
  EXPECT_EQ(PixelAt(501, 41), kWhite);
}

// Quads that replace what lies below (opaque colour, opaque texels wherever they sample)
// are drawn in runs with blending off; the pixels are those blending gives. A 16 x 16
// image: columns 0-7 opaque, 8-15 half transparent.
TEST_F(GraphicsTest, OpaqueQuadRunsAreDrawnUnblendedWithTheSamePixels) {
  auto texel = [](int i, int j) -> uint32_t {
    const uint32_t rgb = (uint32_t(15 * i) << 24) | (uint32_t(15 * j) << 16) | (90u << 8);
    return rgb | (i < 8 ? 0xffu : 0x80u);
  };
  gxtkSurface* s = MakeRgbaSurface(16, 16, texel);
  s->Bind();
  auto draw = [&](bool opaque_part, bool transparent_part, bool small_opaque) {
    g->BeginRender();
    g->SetColor(255, 255, 255);
    g->SetAlpha(1);
    g->Cls(40, 80, 120);
    g->SetMatrix(8, 0, 0, 8, 0, 0);
    if (opaque_part) g->DrawSurface2(s, 0, 0, 0, 0, 7, 16);  // 56 x 128 pixels
    if (transparent_part) g->DrawSurface2(s, 10, 0, 8, 0, 8, 16);
    g->SetMatrix(1, 0, 0, 1, 0, 0);
    if (small_opaque) g->DrawSurface2(s, 300, 0, 0, 0, 4, 4);  // too small for its own call
    return CallsDuring([&] { g->EndRender(); });
  };

  EXPECT_EQ(draw(true, true, true), 2) << "an opaque run, then the rest blended";
  const std::vector<uint32_t> mixed = ReadRgb(0, 0, 320, 128);
  for (int j = 0; j < 16; ++j) {
    for (int i = 0; i < 7; ++i) {
      EXPECT_EQ(PixelAt(8 * i + 4, 8 * j + 4), texel(i, j) >> 8) << "texel " << i << "," << j;
    }
  }
  // The blended quads give what they give when drawn alone.
  EXPECT_EQ(draw(false, true, true), 1);
  const std::vector<uint32_t> alone = ReadRgb(0, 0, 320, 128);
  for (int y = 0; y < 128; ++y) {
    for (int x = 80; x < 320; ++x) {
      ASSERT_EQ(mixed[y * 320 + x], alone[y * 320 + x]) << x << "," << y;
    }
  }

  // Seen through less than one alpha, added, or sampling a transparent texel, the same
  // quad blends like the others: one call.
  g->BeginRender();
  g->SetColor(255, 255, 255);
  g->SetAlpha(0.5f);
  g->SetMatrix(8, 0, 0, 8, 0, 0);
  g->DrawSurface2(s, 0, 0, 0, 0, 7, 16);
  g->SetAlpha(1);
  g->DrawSurface2(s, 10, 0, 8, 0, 8, 16);
  EXPECT_EQ(CallsDuring([&] { g->EndRender(); }), 1);
  g->BeginRender();
  g->SetBlend(1);
  g->SetColor(255, 255, 255);
  g->SetAlpha(1);
  g->SetMatrix(8, 0, 0, 8, 0, 0);
  g->DrawSurface2(s, 0, 0, 0, 0, 7, 16);
  g->DrawSurface2(s, 10, 0, 8, 0, 8, 16);
  EXPECT_EQ(CallsDuring([&] { g->EndRender(); }), 1);
  g->SetBlend(0);
  // Columns 0-7 magnified eight times: nearest sampling may reach column 8 on the edge.
  g->BeginRender();
  g->SetMatrix(8, 0, 0, 8, 0, 0);
  g->DrawSurface2(s, 0, 0, 0, 0, 8, 16);
  g->DrawSurface2(s, 10, 0, 8, 0, 8, 16);
  EXPECT_EQ(CallsDuring([&] { g->EndRender(); }), 1);

  // A written transparent pixel makes its part of the image blend from then on.
  Array<int> clear(1);
  clear[0] = 0;
  g->WritePixels2(s, clear, 3, 3, 1, 1, 0, 1);
  EXPECT_FALSE(s->Opaque(0, 0, 7, 16));
  EXPECT_TRUE(s->Opaque(0, 8, 7, 16));
  EXPECT_EQ(draw(true, true, false), 1);
}

// One opaque rectangle over the whole window is a clear: no draw call, the same pixels.
TEST_F(GraphicsTest, OpaqueWholeWindowRectangleClearsWithoutDrawing) {
  struct Case {
    const char* name;
    float alpha;
    float x, y, w, h;
    bool scissor;
    long long calls;
  };
  const Case cases[] = {
      {"beyond every edge", 1, -128, -128, 640 + 256, 480 + 256, false, 0},
      {"exactly the window", 1, 0, 0, 640, 480, false, 0},
      {"one pixel short", 1, 0, 0, 639, 480, false, 1},
      {"not opaque", 0.5f, -128, -128, 640 + 256, 480 + 256, false, 1},
      {"scissored", 1, -128, -128, 640 + 256, 480 + 256, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g->BeginRender();
    g->SetScissor(0, 0, 640, 480);
    g->Cls(10, 20, 30);
    if (c.scissor) g->SetScissor(0, 0, 320, 480);
    g->SetColor(200.7f, 100, 50);
    g->SetAlpha(c.alpha);
    g->DrawRect(c.x, c.y, c.w, c.h);
    EXPECT_EQ(CallsDuring([&] { g->EndRender(); }), c.calls);
    if (c.alpha == 1 && !c.scissor) {
      EXPECT_EQ(PixelAt(0, 0), 0xc86432u);  // 200, 100, 50
    }
  }
  g->SetScissor(0, 0, 640, 480);
}

// ---------------------------------------------------------------------------
// Frame-prefix cache
// ---------------------------------------------------------------------------

// A frame as the game draws one: a clear, a large translucent textured layer, a large
// translucent rectangle, then small marks that `change` can alter. Returns its calls.
class FrameCacheTest : public GraphicsTest {
 protected:
  gxtkSurface* layer = nullptr;

  void SetUp() override {
    GraphicsTest::SetUp();
    if (HasFatalFailure()) return;
    g->EndRender();
    layer = MakeRgbaSurface(32, 24, [](int i, int j) -> uint32_t {
      return (uint32_t(8 * i) << 24) | (uint32_t(10 * j) << 16) | (uint32_t(7 * (i + j)) << 8) |
             ((i + j) % 3 == 0 ? 0x00u : 0x9fu);
    });
    layer->Bind();
  }

  struct Frame {
    float clearRed = 10;
    float markX = 300;
    std::function<void()> middle;  // runs after the layers, before the marks
    // The window's size as the frame sees it, over the test window's framebuffer (a
    // window smaller than its framebuffer, as on a high-density display).
    int windowWidth = kWidth;
    int windowHeight = kHeight;
  };

  long long Draw(const Frame& f) {
    const long long before = renderer_draw_calls;
    g->BeginRender();
    if (f.windowWidth != kWidth || f.windowHeight != kHeight) {
      // What BeginRender sets up for such a window: its size, and a projection in its units.
      g->width = f.windowWidth;
      g->height = f.windowHeight;
      glMatrixMode(GL_PROJECTION);
      glLoadIdentity();
      glOrtho(0, f.windowWidth, f.windowHeight, 0, -1, 1);
      glMatrixMode(GL_MODELVIEW);
    }
    g->SetMatrix(1, 0, 0, 1, 0, 0);
    g->SetColor(255, 255, 255);
    g->SetAlpha(1);
    g->Cls(f.clearRed, 20, 30);
    g->SetMatrix(20, 0, 0, 20, 0, 0);
    g->DrawSurface(layer, 0, 0);  // 640 x 480
    g->SetMatrix(1, 0, 0, 1, 0, 0);
    g->SetColor(0, 90, 200);
    g->SetAlpha(0.4f);
    g->DrawRect(0, 0, 640, 480);
    if (f.middle) f.middle();
    g->SetColor(250, 250, 0);
    g->SetAlpha(1);
    g->DrawOval(f.markX, 200, 30, 20);
    g->DrawLine(0, 470, 639, 470);
    g->EndRender();
    return renderer_draw_calls - before;
  }

  // The frame's picture without the cache (the device forgets its last frame).
  std::vector<uint32_t> Reference(const Frame& f) {
    g->cacheEnabled = false;
    Draw(f);
    g->cacheEnabled = true;
    g->lastFrameOps.clear();
    return ReadRgb(0, 0, 640, 480);
  }

  void ExpectPicture(const std::vector<uint32_t>& want, const char* what) {
    const std::vector<uint32_t> have = ReadRgb(0, 0, 640, 480);
    int faults = 0;
    for (size_t i = 0; i < want.size() && faults < 5; ++i) {
      if (want[i] != have[i]) {
        ++faults;
        ADD_FAILURE() << what << ": pixel (" << i % 640 << ", " << i / 640 << ") is " << std::hex
                      << have[i] << ", expected " << want[i];
      }
    }
  }
};

TEST_F(FrameCacheTest, RepeatedFramesComeFromOneCopyWithTheSamePixels) {
  const Frame still;
  const std::vector<uint32_t> want = Reference(still);
  const long long uncached = Draw(still);  // the first frame: nothing to compare with
  ExpectPicture(want, "first frame");
  const long long hits = renderer_cache_hits;
  EXPECT_EQ(Draw(still), uncached) << "second frame: drawn in full, then copied";
  ExpectPicture(want, "second frame");
  EXPECT_EQ(renderer_cache_hits, hits);
  for (int frame = 3; frame <= 5; ++frame) {
    EXPECT_EQ(Draw(still), 1) << "frame " << frame << ": one copy";
    ExpectPicture(want, "repeated frame");
  }
  EXPECT_EQ(renderer_cache_hits, hits + 3);

  // A change after the layers: the copy stands for them, the rest is drawn.
  Frame moved;
  moved.markX = 100;
  const std::vector<uint32_t> wantMoved = Reference(moved);
  Draw(still);
  Draw(still);
  Draw(moved);
  ExpectPicture(wantMoved, "the mark moved");
  Draw(moved);
  ExpectPicture(wantMoved, "the mark moved, again");

  // A change in the first operation: nothing comes from the copy.
  Frame other;
  other.clearRed = 200;
  const std::vector<uint32_t> wantOther = Reference(other);
  Draw(still);
  Draw(still);
  const long long before = renderer_cache_hits;
  Draw(other);
  EXPECT_EQ(renderer_cache_hits, before);
  ExpectPicture(wantOther, "another clear colour");
}

TEST_F(FrameCacheTest, AFrameThatDoesNotStartByCoveringTheWindowIsNeverCopied) {
  // Without a clear the picture depends on what the window held: no frame is held back.
  auto frame = [&] {
    return CallsDuring([&] {
      g->BeginRender();
      g->SetMatrix(20, 0, 0, 20, 0, 0);
      g->SetColor(255, 255, 255);
      g->SetAlpha(1);
      g->DrawSurface(layer, 0, 0);
      g->SetMatrix(1, 0, 0, 1, 0, 0);
      g->SetAlpha(0.5f);
      g->DrawRect(5, 5, 600, 400);
      g->DrawRect(0, 0, 640, 480);
      g->EndRender();
    });
  };
  const long long hits = renderer_cache_hits;
  for (int i = 0; i < 4; ++i) EXPECT_EQ(frame(), 2) << "frame " << i;
  EXPECT_EQ(renderer_cache_hits, hits);
}

TEST_F(FrameCacheTest, ChangedSurfacesAndReadsInsideAHeldFrameSeeTheirPixels) {
  const Frame still;
  for (int i = 0; i < 3; ++i) Draw(still);

  // A texel written between frames: the layer is drawn anew.
  const uint32_t old = PixelAt(30, 10);  // texel (1, 0) magnified 20 times
  Array<int> red(1);
  red[0] = static_cast<int>(0xffff0000u);
  g->WritePixels2(layer, red, 1, 0, 1, 1, 0, 1);
  const std::vector<uint32_t> want = Reference(still);
  EXPECT_NE(want[10 * 640 + 30], old) << "the write shows";
  Draw(still);
  Draw(still);
  ExpectPicture(want, "after a write");
  Draw(still);
  ExpectPicture(want, "after a write, from the copy");

  // Inside a frame whose operations are held back: a read-back, additive blending and a
  // released surface each draw what is held first.
  Frame reading;
  Array<int> read(1);
  reading.middle = [&] { g->ReadPixels(read, 30, 10, 1, 1, 0, 1); };
  Frame adding;
  adding.middle = [&] {
    g->SetBlend(1);
    g->SetColor(40, 0, 0);
    g->DrawRect(100, 100, 50, 50);
    g->SetBlend(0);
  };
  for (Frame* f : {&reading, &adding}) {
    const std::vector<uint32_t> expected = Reference(*f);
    for (int i = 0; i < 3; ++i) {
      read[0] = 0;
      Draw(*f);
    }
    ExpectPicture(expected, f == &reading ? "read-back" : "additive");
    if (f == &reading) {
      EXPECT_EQ(static_cast<uint32_t>(read[0]) & 0xffffff, expected[10 * 640 + 30])
          << "the read-back saw the layers";
    }
  }
  // The surface released is itself one that is held back (in a small frame, which is
  // never copied: the held square must be drawn before its texture goes).
  gxtkSurface* doomed = MakeRgbaSurface(4, 4, [](int, int) { return 0x00ff00ffu; });
  doomed->Bind();
  auto small = [&](bool release) {
    g->BeginRender();
    g->SetMatrix(1, 0, 0, 1, 0, 0);
    g->SetColor(255, 255, 255);
    g->SetAlpha(1);
    g->Cls(10, 20, 30);
    g->DrawSurface(doomed, 500, 20);
    g->DrawRect(0, 0, 1, 1);  // a batch break: the green square is held back
    if (release) doomed->Discard();
    g->DrawRect(2, 0, 1, 1);
    g->EndRender();
  };
  small(false);
  small(false);
  const long long hits = renderer_cache_hits;
  small(true);
  EXPECT_EQ(renderer_cache_hits, hits) << "nothing was copied";
  EXPECT_EQ(PixelAt(501, 21), 0x00ff00u) << "the square drawn before its surface went";
}

// A driver that refuses the cache texture (beyond its size limit, or out of memory) or
// its pixels: frames of that size are drawn in full with their own pixels, no error is
// left pending, and no texture is tried again for that size.
TEST_F(FrameCacheTest, ARefusedCacheTextureLeavesFramesDrawnInFull) {
  struct Case {
    const char* name;
    int textureLimit;  // 512: neither 640 x 480 nor 1024 x 512 is taken
    int uploadLimit;
  };
  const Case cases[] = {
      {"texture refused at both sizes", 512, 0},
      {"pixels refused", 0, 512},
  };
  const Frame still;
  const std::vector<uint32_t> want = Reference(still);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g = new gxtkGraphics();
    TextureLimits limits(c.textureLimit, c.uploadLimit);
    const long long full = Draw(still);
    Draw(still);  // drawn in full; the copy is tried here
    const int definitions = test_texture_definitions;
    const long long hits = renderer_cache_hits;
    for (int frame = 3; frame <= 5; ++frame) {
      SCOPED_TRACE(testing::Message() << "frame " << frame);
      EXPECT_EQ(Draw(still), full) << "drawn in full";
      ExpectPicture(want, c.name);
      EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
    EXPECT_EQ(renderer_cache_hits, hits);
    EXPECT_EQ(test_texture_definitions, definitions) << "no texture tried again";
  }
}

// The batch's surface of the last frame is not kept alive by the device; once collected,
// a prefix that ends before the frame's first batch (here a read-back after the clear)
// must not hand it to the collector's barrier (the sanitizer build sees such a read).
TEST_F(FrameCacheTest, ASurfaceCollectedSinceTheLastFrameIsNotTouched) {
  auto frame = [&](gxtkSurface* s) {
    g->BeginRender();
    g->SetMatrix(1, 0, 0, 1, 0, 0);
    g->SetColor(255, 255, 255);
    g->SetAlpha(1);
    g->Cls(10, 20, 30);
    if (s != nullptr) {
      g->DrawSurface(s, 100, 100);
    } else {
      Array<int> read(1);
      g->ReadPixels(read, 100, 100, 1, 1, 0, 1);
      EXPECT_EQ(static_cast<uint32_t>(read[0]) & 0xffffff, 0x0a141eu);
    }
    g->EndRender();
  };
  gxtkSurface* gone = MakeRgbaSurface(4, 4, [](int, int) { return 0x00ff00ffu; });
  gone->Bind();
  const unsigned int name = gone->texture;
  frame(gone);
  frame(gone);
  ASSERT_EQ(g->primSurf, gone);
  // The device is kept as a root would keep it; nothing else refers to the surface, which
  // the barrier queued in this cycle when the batch took it: it goes in the next one.
  for (int cycle = 0; cycle < 2; ++cycle) {
    gc_mark_q(g);
    gc_collect_all();
  }
  gc_flush_free(1 << 30);
  ASSERT_FALSE(glIsTexture(name)) << "the surface was destroyed";
  frame(nullptr);
  EXPECT_EQ(PixelAt(101, 101), 0x0a141eu);
}

// A surface written inside a frame, after a quad sampling it was held back: the quad is
// drawn with the texels it was given (transparent here: the clear colour stays), not
// unblended as the written, opaque pixels would allow; the next frame shows the write.
TEST_F(FrameCacheTest, AWriteInsideAHeldFrameDrawsTheHeldQuadAsItWasGiven) {
  gxtkSurface* glass = MakeRgbaSurface(16, 16, [](int, int) { return 0xffffff00u; });
  glass->Bind();
  Array<int> opaque(16 * 16);
  for (int& p : opaque) p = static_cast<int>(0xffffffffu);
  auto frame = [&](bool write) {
    g->BeginRender();
    g->SetMatrix(1, 0, 0, 1, 0, 0);
    g->SetColor(255, 255, 255);
    g->SetAlpha(1);
    g->Cls(10, 20, 30);
    g->SetMatrix(20, 0, 0, 20, 0, 0);
    g->DrawSurface(glass, 0, 0);  // 320 x 320 pixels
    g->SetMatrix(1, 0, 0, 1, 0, 0);
    g->DrawRect(400, 0, 1, 1);  // a batch break: the quad is held back
    if (write) g->WritePixels2(glass, opaque, 0, 0, 16, 16, 0, 16);
    g->DrawRect(402, 0, 1, 1);
    g->EndRender();
  };
  frame(false);
  frame(false);
  frame(true);
  EXPECT_EQ(CountPixels(0, 0, 320, 320, 0x0a141e), 320 * 320) << "drawn as given: transparent";
  frame(false);
  EXPECT_EQ(CountPixels(0, 0, 320, 320, kWhite), 320 * 320) << "the written texels";
}

// The projection follows the window size, which can change while the framebuffer keeps
// its size: the same operations then give another picture, not the copy's.
TEST_F(FrameCacheTest, AWindowSizeChangeOverTheSameFramebufferIsNotServedFromTheCopy) {
  const Frame whole;
  Frame half;  // the window a quarter of its framebuffer: everything twice as large
  half.windowWidth = kWidth / 2;
  half.windowHeight = kHeight / 2;
  const std::vector<uint32_t> wantWhole = Reference(whole);
  const std::vector<uint32_t> wantHalf = Reference(half);
  ASSERT_NE(wantWhole, wantHalf);
  for (int i = 0; i < 3; ++i) Draw(whole);
  ExpectPicture(wantWhole, "from the copy");
  for (int i = 0; i < 3; ++i) {
    Draw(half);
    ExpectPicture(wantHalf, "half-size window");
  }
  Draw(whole);
  ExpectPicture(wantWhole, "whole window again");
}

// ---------------------------------------------------------------------------
// Frame-prefix cache against drawing every operation
// ---------------------------------------------------------------------------

// Random frames drawn twice over the same window: by a device with the cache and by one
// without, each with its own copies of the same surfaces. Every frame's picture and
// every read-back must come out the same. Each frame mostly repeats the last one, changed
// at one random place, so that prefixes are held back, copied, drawn from the copy and
// broken off at every kind of operation; surfaces are written between and inside frames.
class CacheAgainstFullDrawingTest : public GlWindowTest {
 protected:
  enum Kind {
    kCls,
    kCover,  // an opaque rectangle over the whole window
    kColor,
    kAlpha,
    kBlend,
    kScissor,
    kMatrix,
    kRect,
    kPoint,
    kLine,
    kOval,
    kPoly,
    kPoly2,
    kSurface,
    kSurface2,
    kRead,
    kWrite,
    kKinds
  };
  struct Op {
    Kind kind;
    float f[8];
    int surface;
  };
  using Script = std::vector<Op>;
  static constexpr int kSurfaces = 4;

  std::mt19937 random{20261213};

  int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); }
  float Coord(int lo, int hi) { return static_cast<float>(Int(lo, hi)); }

  // Surfaces: a translucent layer, an opaque tile set, one half opaque, and one made
  // empty and written whole.
  static std::vector<gxtkSurface*> MakeSurfaces(gxtkGraphics* g) {
    std::vector<gxtkSurface*> s;
    s.push_back(MakeRgbaSurface(32, 24, [](int i, int j) -> uint32_t {
      return (uint32_t(8 * i) << 24) | (uint32_t(10 * j) << 16) | (uint32_t(7 * (i + j)) << 8) |
             ((i + j) % 3 == 0 ? 0x00u : 0x9fu);
    }));
    s.push_back(MakeRgbaSurface(16, 16, [](int i, int j) -> uint32_t {
      return (uint32_t(16 * i) << 24) | (uint32_t(16 * j) << 16) | (0x50u << 8) | 0xffu;
    }));
    s.push_back(MakeRgbaSurface(24, 16, [](int i, int j) -> uint32_t {
      return (uint32_t(10 * j) << 24) | (0xc0u << 16) | (uint32_t(10 * i) << 8) |
             (i < 8 ? 0xffu : 0x80u);
    }));
    s.push_back(g->CreateSurface(16, 16));
    Array<int> pixels(16 * 16);
    for (int k = 0; k < 16 * 16; ++k) pixels[k] = static_cast<int>(0xff000000u | (k * 0x010305));
    g->WritePixels2(s[3], pixels, 0, 0, 16, 16, 0, 16);
    for (gxtkSurface* surface : s) surface->Bind();
    return s;
  }

  Op RandomOp(Kind kind) {
    Op op{};
    op.kind = kind;
    op.surface = Int(0, kSurfaces - 1);
    for (float& v : op.f) v = Coord(-40, 680);
    switch (op.kind) {
      case kCls:
      case kColor:
        for (int k = 0; k < 3; ++k) op.f[k] = Coord(0, 255);
        break;
      case kAlpha: {
        const float alphas[] = {1, 1, 1, 0.5f, 0.25f, 0.8f, 0};
        op.f[0] = alphas[Int(0, 6)];
        break;
      }
      case kBlend:
        op.f[0] = static_cast<float>(Int(0, 3) == 0 ? 1 : Int(0, 1) * 7);
        break;
      case kScissor:
        if (Int(0, 1) == 0) {
          op.f[0] = op.f[1] = 0, op.f[2] = kWidth, op.f[3] = kHeight;  // no clipping
        } else {
          op.f[0] = Coord(0, 600), op.f[1] = Coord(0, 440);
          op.f[2] = Coord(1, 400), op.f[3] = Coord(1, 300);
        }
        break;
      case kMatrix: {
        const int which = Int(0, 4);
        const float angle = Coord(0, 359) * 0.0174532924f;
        const float scale = which == 2 ? 20.0f : static_cast<float>(Int(1, 4));
        const float c = which == 3 ? std::cos(angle) * scale : scale;
        const float s = which == 3 ? std::sin(angle) * scale : 0;
        if (which == 0) {
          op.f[0] = 1, op.f[1] = 0, op.f[2] = 0, op.f[3] = 1, op.f[4] = 0, op.f[5] = 0;
        } else {
          op.f[0] = c, op.f[1] = s, op.f[2] = -s, op.f[3] = c;
          op.f[4] = which == 2 ? 0 : Coord(-50, 600);
          op.f[5] = which == 2 ? 0 : Coord(-50, 440);
        }
        break;
      }
      case kRect:
      case kOval:
        op.f[2] = Coord(-20, 300), op.f[3] = Coord(-20, 300);
        if (op.kind == kRect && Int(0, 4) == 0) {
          op.f[0] = op.f[1] = 0, op.f[2] = kWidth, op.f[3] = kHeight;
        }
        break;
      case kPoly:
      case kPoly2:
        op.f[2] = Coord(3, 8);    // corners
        op.f[3] = Coord(2, 150);  // radius
        break;
      case kSurface2:
        op.f[2] = Coord(0, 15), op.f[3] = Coord(0, 15);  // source corner
        op.f[4] = Coord(1, 16), op.f[5] = Coord(1, 16);  // and size, clipped to the surface
        break;
      case kRead:
        op.f[0] = Coord(0, 630), op.f[1] = Coord(0, 470);
        op.f[2] = Coord(1, 10), op.f[3] = Coord(1, 10);
        break;
      case kWrite:
        op.f[0] = Coord(0, 15), op.f[1] = Coord(0, 15);
        op.f[2] = Coord(1, 16), op.f[3] = Coord(1, 16);
        op.f[4] = Coord(0, 1 << 20);  // pixel seed
        break;
      default:
        break;
    }
    return op;
  }
  // Mostly drawing, less often an operation that ends a prefix (a read-back, a write, a
  // scissor box or additive blending among the blend and scissor changes).
  Op RandomOp() {
    static constexpr int kWeights[kKinds] = {1, 1, 3, 3, 2, 2, 3, 4, 2, 2, 2, 2, 2, 3, 3, 1, 1};
    int pick = Int(0, std::accumulate(kWeights, kWeights + kKinds, 0) - 1);
    int kind = 0;
    while (pick >= kWeights[kind]) pick -= kWeights[kind++];
    return RandomOp(static_cast<Kind>(kind));
  }

  // A frame's operations as a game's: mostly a cover first (a clear, or an opaque
  // rectangle), then mostly layers over the whole window, then anything.
  Script NewFrame() {
    Script s;
    const int start = Int(0, 9);
    const float r = Coord(0, 255), g = Coord(0, 255), b = Coord(0, 255);
    if (start < 5) s.push_back(Op{kCls, {r, g, b}, 0});
    if (start >= 5 && start < 8) s.push_back(Op{kCover, {r, g, b}, 0});
    for (int layers = Int(0, 4) == 0 ? Int(0, 1) : Int(2, 3); layers > 0; --layers) {
      if (Int(0, 2) == 0) {
        s.push_back(Op{kMatrix, {1, 0, 0, 1, 0, 0}, 0});
        s.push_back(RandomOp(kAlpha));
        s.push_back(Op{kRect, {0, 0, kWidth, kHeight}, 0});
      } else {
        s.push_back(Op{kMatrix, {20, 0, 0, 20, 0, 0}, 0});
        s.push_back(Op{kSurface, {0, 0}, Int(0, kSurfaces - 1)});
      }
    }
    for (int k = Int(2, 14); k > 0; --k) s.push_back(RandomOp());
    return s;
  }

  // The last frame again, mostly changed at one place.
  Script NextFrame(Script s) {
    switch (Int(0, 19)) {
      case 0:
        return NewFrame();
      case 1:
      case 2:
      case 3:
      case 4:
      case 5:
      case 6:
      case 7:
      case 8:
        break;  // the same frame
      default: {
        // Mostly in the last third, as where a game's frames change.
        const int size = static_cast<int>(s.size());
        const size_t at =
            static_cast<size_t>(Int(0, 3) == 0 ? Int(0, size) : Int(size * 2 / 3, size));
        switch (Int(0, 3)) {
          case 0:
            if (at < s.size()) s[at] = RandomOp();
            break;
          case 1:
            s.insert(s.begin() + static_cast<std::ptrdiff_t>(at), RandomOp());
            break;
          case 2:
            if (at < s.size()) s.erase(s.begin() + static_cast<std::ptrdiff_t>(at));
            break;
          default:
            s.resize(at);
            for (int k = Int(1, 4); k > 0; --k) s.push_back(RandomOp());
            break;
        }
      }
    }
    if (s.size() > 40) s.resize(40);
    return s;
  }

  // Runs one operation on the device over its own surfaces; read-backs go to `reads`.
  static void Play(gxtkGraphics* g, const std::vector<gxtkSurface*>& surfaces, const Op& op,
                   std::vector<int>* reads) {
    const float* f = op.f;
    gxtkSurface* s = surfaces[static_cast<size_t>(op.surface)];
    switch (op.kind) {
      case kCls:
        g->Cls(f[0], f[1], f[2]);
        break;
      case kCover:
        g->SetMatrix(1, 0, 0, 1, 0, 0);
        g->SetColor(f[0], f[1], f[2]);
        g->SetAlpha(1);
        g->DrawRect(-8, -8, kWidth + 16, kHeight + 16);
        break;
      case kColor:
        g->SetColor(f[0], f[1], f[2]);
        break;
      case kAlpha:
        g->SetAlpha(f[0]);
        break;
      case kBlend:
        g->SetBlend(static_cast<int>(f[0]));
        break;
      case kScissor:
        g->SetScissor(static_cast<int>(f[0]), static_cast<int>(f[1]), static_cast<int>(f[2]),
                      static_cast<int>(f[3]));
        break;
      case kMatrix:
        g->SetMatrix(f[0], f[1], f[2], f[3], f[4], f[5]);
        break;
      case kRect:
        g->DrawRect(f[0], f[1], f[2], f[3]);
        break;
      case kPoint:
        g->DrawPoint(f[0], f[1]);
        break;
      case kLine:
        g->DrawLine(f[0], f[1], f[2], f[3]);
        break;
      case kOval:
        g->DrawOval(f[0], f[1], f[2], f[3]);
        break;
      case kPoly:
      case kPoly2: {
        // A regular polygon around (f0, f1); textured, its corners sample the surface
        // around the surface's centre.
        const int corners = static_cast<int>(f[2]);
        const bool textured = op.kind == kPoly2;
        Array<float> v(corners * (textured ? 4 : 2));
        for (int k = 0; k < corners; ++k) {
          const float a = static_cast<float>(k) * kTwoPiForTests / static_cast<float>(corners);
          float* p = &v[k * (textured ? 4 : 2)];
          p[0] = f[0] + f[3] * std::cos(a);
          p[1] = f[1] + f[3] * std::sin(a);
          if (textured) {
            p[2] = static_cast<float>(s->Width()) * (0.5f + 0.5f * std::cos(a));
            p[3] = static_cast<float>(s->Height()) * (0.5f + 0.5f * std::sin(a));
          }
        }
        if (textured) {
          g->DrawPoly2(v, s, 0, 0);
        } else {
          g->DrawPoly(v);
        }
        break;
      }
      case kSurface:
        g->DrawSurface(s, f[0], f[1]);
        break;
      case kSurface2: {
        const int sx = std::min(static_cast<int>(f[2]), s->Width() - 1);
        const int sy = std::min(static_cast<int>(f[3]), s->Height() - 1);
        g->DrawSurface2(s, f[0], f[1], sx, sy, std::min(static_cast<int>(f[4]), s->Width() - sx),
                        std::min(static_cast<int>(f[5]), s->Height() - sy));
        break;
      }
      case kRead: {
        const int w = static_cast<int>(f[2]), h = static_cast<int>(f[3]);
        Array<int> pixels(w * h);
        g->ReadPixels(pixels, static_cast<int>(f[0]), static_cast<int>(f[1]), w, h, 0, w);
        reads->insert(reads->end(), pixels.begin(), pixels.end());
        break;
      }
      case kWrite: {
        const int x = std::min(static_cast<int>(f[0]), s->Width() - 1);
        const int y = std::min(static_cast<int>(f[1]), s->Height() - 1);
        const int w = std::min(static_cast<int>(f[2]), s->Width() - x);
        const int h = std::min(static_cast<int>(f[3]), s->Height() - y);
        Array<int> pixels(w * h);
        uint32_t seed = static_cast<uint32_t>(f[4]);
        for (int k = 0; k < w * h; ++k) {
          seed = seed * 1664525u + 1013904223u;
          const uint32_t alphas[] = {0x00, 0x80, 0xff, 0xff};
          pixels[k] = static_cast<int>((alphas[seed >> 30] << 24) | ((seed >> 6) & 0xffffff));
        }
        g->WritePixels2(s, pixels, x, y, w, h, 0, w);
        break;
      }
      default:
        break;
    }
  }

  static constexpr float kTwoPiForTests = 6.2831855f;
};

TEST_F(CacheAgainstFullDrawingTest, RandomFramesGiveTheSamePixelsWithAndWithoutTheCache) {
  constexpr int kSequences = 16;
  constexpr int kFrames = 25;
  const long long hits = renderer_cache_hits;
  int frames_compared = 0;
  for (int sequence = 0; sequence < kSequences; ++sequence) {
    // The sequence: each frame's operations and the writes before it.
    std::vector<Script> frames, writes;
    Script frame = NewFrame();
    for (int k = 0; k < kFrames; ++k) {
      Script before;
      if (Int(0, 7) == 0) before.push_back(RandomOp(kWrite));
      writes.push_back(before);
      frames.push_back(frame);
      frame = NextFrame(frame);
    }

    std::vector<std::vector<uint32_t>> pictures[2];
    std::vector<int> reads[2];
    for (int cached = 0; cached < 2; ++cached) {
      auto* g = new gxtkGraphics();
      g->cacheEnabled = cached == 1;
      const std::vector<gxtkSurface*> surfaces = MakeSurfaces(g);
      glDisable(GL_SCISSOR_TEST);  // the last run may have left a box
      glClearColor(0, 0, 0, 1);
      glClear(GL_COLOR_BUFFER_BIT);
      for (int k = 0; k < kFrames; ++k) {
        for (const Op& op : writes[static_cast<size_t>(k)]) Play(g, surfaces, op, nullptr);
        // As the framework starts every frame.
        g->BeginRender();
        g->SetMatrix(1, 0, 0, 1, 0, 0);
        g->SetColor(255, 255, 255);
        g->SetAlpha(1);
        g->SetBlend(0);
        g->SetScissor(0, 0, kWidth, kHeight);
        for (const Op& op : frames[static_cast<size_t>(k)]) Play(g, surfaces, op, &reads[cached]);
        g->EndRender();
        pictures[cached].push_back(ReadRgb(0, 0, kWidth, kHeight));
      }
    }
    for (int k = 0; k < kFrames; ++k) {
      SCOPED_TRACE(testing::Message() << "sequence " << sequence << ", frame " << k);
      const std::vector<uint32_t>& want = pictures[0][static_cast<size_t>(k)];
      const std::vector<uint32_t>& have = pictures[1][static_cast<size_t>(k)];
      size_t first = 0;
      while (first < want.size() && want[first] == have[first]) ++first;
      ASSERT_EQ(first, want.size())
          << "first differing pixel (" << first % kWidth << ", " << first / kWidth
          << "): " << std::hex << have[first] << " instead of " << want[first];
      ++frames_compared;
    }
    ASSERT_EQ(reads[0], reads[1]) << "sequence " << sequence << ": read-backs";
  }
  // The comparison means something only when many frames came partly from the copy.
  EXPECT_GE(renderer_cache_hits - hits, frames_compared / 8);
}

// ---------------------------------------------------------------------------
// Reading and writing pixels
// ---------------------------------------------------------------------------

TEST_F(GraphicsTest, ReadPixelsGivesArgbRowsTopFirst) {
  g->SetColor(255, 0, 0);
  g->DrawRect(10, 10, 1, 1);
  g->SetColor(0, 0, 255);
  g->DrawRect(11, 10, 1, 1);
  g->SetColor(0, 255, 0);
  g->DrawRect(10, 11, 2, 1);
  // Still in the batch: ReadPixels draws it first.
  Array<int> out(8);
  for (int& p : out) p = 7;
  EXPECT_EQ(CallsDuring([&] { g->ReadPixels(out, 10, 10, 2, 2, 1, 4); }), 1);
  const std::vector<uint32_t> expected = {7, 0xffff0000, 0xff0000ff, 7,
                                          7, 0xff00ff00, 0xff00ff00, 7};
  for (int k = 0; k < 8; ++k) EXPECT_EQ(static_cast<uint32_t>(out[k]), expected[k]) << k;
}

TEST_F(GraphicsTest, WritePixels2WritesRgbaSurfacesOnly) {
  gxtkSurface* s = g->CreateSurface(4, 2);
  ASSERT_EQ(s->data, nullptr);
  // Rows of three ints, the rectangle starting at index 1.
  Array<int> src(7);
  src[1] = static_cast<int>(0xffff0000u);  // opaque red
  src[2] = static_cast<int>(0x8000ff00u);  // half green
  src[4] = static_cast<int>(0xff0000ffu);  // opaque blue
  src[5] = static_cast<int>(0x00ffffffu);  // transparent white
  g->WritePixels2(s, src, 1, 0, 2, 2, 1, 3);
  ASSERT_NE(s->data, nullptr);
  const unsigned char row0[8] = {255, 0, 0, 255, 0, 128, 0, 128};
  const unsigned char row1[8] = {0, 0, 255, 255, 0, 0, 0, 0};
  EXPECT_EQ(0, memcmp(s->data + 4, row0, 8));
  EXPECT_EQ(0, memcmp(s->data + 16 + 4, row1, 8));

  g->Cls(0, 0, 0);
  g->DrawSurface2(s, 50, 50, 1, 0, 2, 2);
  g->EndRender();
  EXPECT_EQ(PixelAt(50, 50), 0xff0000u);
  EXPECT_EQ(PixelAt(51, 50), 0x008000u);
  EXPECT_EQ(PixelAt(50, 51), 0x0000ffu);
  EXPECT_EQ(PixelAt(51, 51), kBlack);

  // An RGB surface is left unchanged.
  auto* rgb = static_cast<unsigned char*>(malloc(4 * 2 * 3));
  memset(rgb, 9, 4 * 2 * 3);
  auto* t = new gxtkSurface();
  t->SetData(rgb, 4, 2, 3);
  g->WritePixels2(t, src, 0, 0, 2, 2, 1, 3);
  for (int k = 0; k < 4 * 2 * 3; ++k) ASSERT_EQ(t->data[k], 9) << k;
}

// ---------------------------------------------------------------------------
// Loading
// ---------------------------------------------------------------------------

// The host's image loader over a PNG written into a temporary folder.
class LoadSurfaceTest : public GraphicsTest {
 protected:
  std::filesystem::path dir;
  QVGlfwGame* host = nullptr;

  void SetUp() override {
    GraphicsTest::SetUp();
    if (HasFatalFailure()) return;
    dir =
        std::filesystem::temp_directory_path() / ("pellory_surface_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    host = new QVGlfwGame();
  }

  void TearDown() override {
    delete host;
    QVGame::_game = nullptr;
    QVGlfwGame::_glfwGame = nullptr;
    std::filesystem::remove_all(dir);
    GraphicsTest::TearDown();
  }

  String PathOf(const char* name) const { return String((dir / name).string().c_str()); }

  // The surface's texture level 0 as RGBA bytes.
  static std::vector<unsigned char> TextureBytes(gxtkSurface* s) {
    std::vector<unsigned char> out(static_cast<size_t>(s->Width()) * s->Height() * 4);
    s->Bind();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
    return out;
  }
};

TEST_F(LoadSurfaceTest, LoadsPremultipliedPixelsAndMakesTheTexture) {
  // 3 x 2 RGBA: a half-transparent pixel among opaque ones.
  const unsigned char png[3 * 2 * 4] = {200, 100, 50,  128, 255, 0,  0,  255, 0, 255, 0, 255,
                                        0,   0,   255, 255, 10,  20, 30, 255, 0, 0,   0, 0};
  ASSERT_TRUE(stbi_write_png((dir / "a.png").string().c_str(), 3, 2, 4, png, 3 * 4));

  gxtkSurface* s = g->LoadSurface(PathOf("a.png"));
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->Width(), 3);
  EXPECT_EQ(s->Height(), 2);
  EXPECT_EQ(s->depth, 4);
  EXPECT_EQ(s->format, GL_RGBA);
  EXPECT_EQ(s->seq, glfwGraphicsSeq);  // texture made at once
  EXPECT_TRUE(glIsTexture(s->texture));
  const unsigned char first[4] = {100, 50, 25, 128};
  EXPECT_EQ(0, memcmp(TextureBytes(s).data(), first, 4));
  EXPECT_EQ(s->data, nullptr);  // the file gives them again: not kept beside the texture

  g->SetMatrix(4, 0, 0, 4, 0, 0);
  g->DrawSurface(s, 10, 10);
  g->EndRender();
  EXPECT_EQ(PixelAt(41, 41), 0x643219u);  // (100, 50, 25) over black
  EXPECT_EQ(PixelAt(45, 41), 0xff0000u);
  EXPECT_EQ(PixelAt(41, 45), 0x0000ffu);
  EXPECT_EQ(PixelAt(53, 45), kBlack);
}

// A surface that let its pixels go reads its file again for a new window's texture and
// for a write (whose other pixels stay the file's); once written, or after Discard, its
// pixels are its own and are kept.
TEST_F(LoadSurfaceTest, PixelsLeftToTheFileComeBackForRebuildsAndWrites) {
  const unsigned char png[2 * 1 * 4] = {200, 100, 50, 128, 0, 0, 255, 255};
  ASSERT_TRUE(stbi_write_png((dir / "b.png").string().c_str(), 2, 1, 4, png, 2 * 4));
  const std::vector<unsigned char> file_pixels = {100, 50, 25, 128, 0, 0, 255, 255};

  gxtkSurface* s = g->LoadSurface(PathOf("b.png"));
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(s->data, nullptr);
  RecreateWindow();
  EXPECT_EQ(TextureBytes(s), file_pixels);  // rebuilt from the file
  EXPECT_EQ(s->data, nullptr);

  Array<int> green(1);
  green[0] = static_cast<int>(0xff00ff00u);
  g->WritePixels2(s, green, 0, 0, 1, 1, 0, 1);
  const std::vector<unsigned char> written = {0, 255, 0, 255, 0, 0, 255, 255};
  ASSERT_NE(s->data, nullptr);
  EXPECT_EQ(std::vector<unsigned char>(s->data, s->data + 8), written);
  EXPECT_EQ(TextureBytes(s), written);
  RecreateWindow();
  EXPECT_EQ(TextureBytes(s), written);  // from the kept pixels, not the file

  // After Discard the file is not read again: the texture is undefined, as for any surface.
  gxtkSurface* d = g->LoadSurface(PathOf("b.png"));
  ASSERT_NE(d, nullptr);
  d->Discard();
  RecreateWindow();
  d->Bind();
  EXPECT_EQ(d->data, nullptr);
  EXPECT_TRUE(d->file.empty());
}

TEST_F(LoadSurfaceTest, UnsafeLoadFillsPixelsWithoutTexture) {
  const unsigned char grey[2 * 2] = {1, 2, 3, 4};
  ASSERT_TRUE(stbi_write_png((dir / "g.png").string().c_str(), 2, 2, 1, grey, 2));
  auto* s = new gxtkSurface();
  ASSERT_TRUE(g->LoadSurface__UNSAFE__(s, PathOf("g.png")));
  EXPECT_EQ(s->depth, 1);
  EXPECT_EQ(s->format, GL_LUMINANCE);
  EXPECT_EQ(s->seq, -1);
  EXPECT_EQ(0, memcmp(s->data, grey, 4));
  s->OnUnsafeLoadComplete();
  EXPECT_EQ(s->seq, glfwGraphicsSeq);
}

TEST_F(LoadSurfaceTest, MissingOrUndecodableFileGivesNull) {
  EXPECT_EQ(g->LoadSurface(PathOf("absent.png")), nullptr);
  FILE* f = fopen((dir / "junk.png").string().c_str(), "wb");
  ASSERT_NE(f, nullptr);
  fputs("not an image", f);
  fclose(f);
  EXPECT_EQ(g->LoadSurface(PathOf("junk.png")), nullptr);
}

}  // namespace
