// Images: strip and grid frame layouts, flags, handles, and where frames are drawn.
#include <gtest/gtest.h>

#include <vector>

#include "framework/app.h"
#include "framework/graphics.h"
#include "support/gc_support.h"

namespace {

// Only the width and height are set, with no pixels, which is enough for frame layout and draw
// placement.
gxtkSurface* surface_of(int width, int height) {
  auto* s = new gxtkSurface();
  s->width = width;
  s->height = height;
  return s;
}

// Collects the source x and y of each frame, in frame order.
std::vector<std::pair<int, int>> frame_positions(c_Image* image) {
  std::vector<std::pair<int, int>> out;
  for (c_Frame* f : image->m_frames) out.emplace_back(f->m_x, f->m_y);
  return out;
}

class ImageTest : public GcTest {};

TEST_F(ImageTest, StripWithHorizontalBorders) {
  // 960 / 96 gives 10 pixels per frame. XPadding takes 1 pixel from each side, so each frame is 8
  // wide, frame 0 starts at x 1, and frame 10 starts at 10·10 + 1 = 101.
  c_Image* font = (new c_Image())->m_new()->p_Init(surface_of(960, 16), 96, c_Image::XPadding);
  EXPECT_EQ(font->m_width, 8);
  EXPECT_EQ(font->m_height, 16);
  EXPECT_EQ(font->m_frames.Length(), 96);
  EXPECT_EQ(font->m_frames[0]->m_x, 1);
  EXPECT_EQ(font->m_frames[10]->m_x, 101);
  // The frames do not cover the whole surface, so FullFrame is not set.
  EXPECT_EQ(font->m_flags & c_Image::FullFrame, 0);
}

TEST_F(ImageTest, GridFramesRunInRows) {
  c_Image* grid = (new c_Image())->m_new();
  // Cells are 36 x 32 on a 100 x 64 surface, so only two fit across (3·36 = 108 > 100). The four
  // frames fill left to right, then the next row.
  grid->p_Init2(surface_of(100, 64), 0, 0, 36, 32, 4, 0, nullptr, 0, 0, 100, 64);
  EXPECT_EQ(frame_positions(grid),
            (std::vector<std::pair<int, int>>{{0, 0}, {36, 0}, {0, 32}, {36, 32}}));
}

TEST_F(ImageTest, HandlesAndWholeSurfaceFlag) {
  struct Case {
    int flags;
    float tx, ty;
    bool full_frame;
  };
  // MidHandle puts the handle at half the frame size: 36 gives 18. With XPadding the frame is 34
  // wide, so x gives 17. FullFrame is set only for one unpadded frame the size of the surface.
  const Case cases[] = {
      {0, 0, 0, true},
      {c_Image::MidHandle, 18, 18, true},
      {c_Image::MidHandle | c_Image::XPadding, 17, 18, false},
      {c_Image::XPadding, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    c_Image* image = (new c_Image())->m_new()->p_Init(surface_of(36, 36), 1, c.flags);
    EXPECT_EQ(image->tx, c.tx);
    EXPECT_EQ(image->ty, c.ty);
    EXPECT_EQ(image->m_flags & c_Image::MidHandle, 0) << "the mid-handle bit is cleared";
    EXPECT_EQ((image->m_flags & c_Image::FullFrame) != 0, c.full_frame);
  }
}

// A render device that records the surface draws and the matrices it is sent.
class DrawRecorder : public gxtkGraphics {
 public:
  DrawRecorder() {}
  struct Draw {
    float x, y;
    int srcx, srcy, srcw, srch;
    bool whole;
  };
  std::vector<Draw> draws;
  std::vector<std::vector<float>> matrices;
  // Every matrix sent is kept, so a test can check the last transform in effect at a draw.
  int SetMatrix(float ix, float iy, float jx, float jy, float tx, float ty) override {
    matrices.push_back({ix, iy, jx, jy, tx, ty});
    return 0;
  }
  int SetScissor(int, int, int, int) override { return 0; }
  int SetColor(float, float, float) override { return 0; }
  int SetAlpha(float) override { return 0; }
  int SetBlend(int) override { return 0; }
  // A whole-surface draw, marked `whole`, with no source rectangle.
  int DrawSurface(gxtkSurface*, float x, float y) override {
    draws.push_back({x, y, 0, 0, 0, 0, true});
    return 0;
  }
  // A draw of part of a surface, with its source rectangle recorded.
  int DrawSurface2(gxtkSurface*, float x, float y, int sx, int sy, int sw, int sh) override {
    draws.push_back({x, y, sx, sy, sw, sh, false});
    return 0;
  }
};

class ImageDrawTest : public GcTest {
 protected:
  // This is the same setup as the graphics-context tests, but without setting device sizes.
  void SetUp() override {
    GcTest::SetUp();
    qv_graphics_context = (new c_GraphicsContext())->m_new();
    gc_root(qv_graphics_context);
    device = new DrawRecorder();
    qv_graphics_device = device;
    gc_root(qv_graphics_device);
    gc_root(qv_graphics_renderDevice);
    qv_graphics_BeginRender();
  }
  void TearDown() override {
    qv_graphics_EndRender();
    qv_graphics_device = nullptr;
    GcTest::TearDown();
  }
  DrawRecorder* device = nullptr;
};

TEST_F(ImageDrawTest, DrawImagePlacesTheHandle) {
  // Two 36 x 36 frames sit side by side with handles at (18, 18). Frame 1 drawn at (100, 50) lands
  // at (82, 32), taken from source x 36, as a part-surface draw.
  c_Image* strip = (new c_Image())->m_new()->p_Init(surface_of(72, 36), 2, c_Image::MidHandle);
  qv_graphics_DrawImage(strip, 100, 50, 1);
  ASSERT_EQ(device->draws.size(), 1u);
  const DrawRecorder::Draw& d = device->draws[0];
  EXPECT_EQ(d.x, 82);
  EXPECT_EQ(d.y, 32);
  EXPECT_EQ(d.srcx, 36);
  EXPECT_EQ(d.srcw, 36);
  EXPECT_FALSE(d.whole);
}

TEST_F(ImageDrawTest, DrawImage2WithoutRotationOrScaleMatchesDrawImage) {
  c_Image* image = (new c_Image())->m_new()->p_Init(surface_of(36, 36), 1, c_Image::MidHandle);
  // The single frame covers the whole surface, so the whole-surface call is used. Its placement
  // comes from the matrix, not from the draw coordinates.
  qv_graphics_DrawImage2(image, 100, 50, 0, 1, 1, 0);
  ASSERT_EQ(device->draws.size(), 1u);
  EXPECT_TRUE(device->draws[0].whole);
  ASSERT_FALSE(device->matrices.empty());
  // The frame is drawn at (0, 0) under a matrix that moves it to (100 - 18, 50 - 18).
  EXPECT_EQ(device->matrices.back(), (std::vector<float>{1, -0.0f, 0, 1, 82, 32}));
  const Array<float> m = qv_graphics_GetMatrix();
  EXPECT_EQ(std::vector<float>(m.begin(), m.end()), (std::vector<float>{1, 0, 0, 1, 0, 0}))
      << "the context matrix is restored";
  // Once the context matrix is put back, it is marked dirty so the next draw sends it again.
  EXPECT_TRUE(qv_graphics_context->m_matDirty);
}

}  // namespace
