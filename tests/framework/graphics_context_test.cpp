// The graphics context: matrix maths, the matrix stack, lazy sending, state forwarding.
#include <gtest/gtest.h>

#include <vector>

#include "framework/app.h"
#include "framework/graphics.h"
#include "support/gc_support.h"

namespace {

// A render device that records what reaches it instead of drawing.
class RecordingDevice : public gxtkGraphics {
 public:
  RecordingDevice() {}
  // Counts SetMatrix calls, so the tests can check that the context sends its matrix only when it
  // has changed.
  int matrices_sent = 0;
  // Holds the last scissor received and stays empty until the first call.
  std::vector<int> scissor;
  std::vector<float> color;
  int SetMatrix(float, float, float, float, float, float) override {
    ++matrices_sent;
    return 0;
  }
  int SetScissor(int x, int y, int w, int h) override {
    scissor = {x, y, w, h};
    return 0;
  }
  int SetColor(float r, float g, float b) override {
    color = {r, g, b};
    return 0;
  }
  int SetAlpha(float) override { return 0; }
  int SetBlend(int) override { return 0; }
  int DrawRect(float, float, float, float) override { return 0; }
};

class GraphicsContextTest : public GcTest {
 protected:
  void SetUp() override {
    GcTest::SetUp();
    // A fresh context and recording device are installed and rooted for every test, so the
    // collector keeps the globals and no state carries over between tests.
    qv_graphics_context = (new c_GraphicsContext())->m_new();
    gc_root(qv_graphics_context);
    device = new RecordingDevice();
    qv_graphics_device = device;
    gc_root(qv_graphics_device);
    gc_root(qv_graphics_renderDevice);
    // BeginRender takes the full-screen scissor from these device sizes.
    qv_app__devWidth = 640;
    qv_app__devHeight = 480;
    qv_graphics_BeginRender();
  }
  void TearDown() override {
    // The render is ended while the device is still installed, and only then is the device
    // cleared.
    qv_graphics_EndRender();
    qv_graphics_device = nullptr;
    GcTest::TearDown();
  }

  // Where the current matrix sends a point.
  static std::pair<float, float> apply(float x, float y) {
    const c_GraphicsContext* c = qv_graphics_context;
    // Applies the affine matrix: x' = ix·x + jx·y + tx and y' = iy·x + jy·y + ty.
    return {c->ix * x + c->jx * y + c->tx, c->iy * x + c->jy * y + c->ty};
  }

  RecordingDevice* device = nullptr;
};

TEST_F(GraphicsContextTest, TransformsCompose) {
  // Later calls work in local space: (1, 0) is first scaled to (2, 0) and then moved to (102, 0).
  qv_graphics_Translate(100, 0);
  qv_graphics_Scale(2, 2);
  EXPECT_EQ(apply(1, 0), std::make_pair(102.0f, 0.0f));

  qv_graphics_SetMatrix(1, 0, 0, 1, 0, 0);
  // Here a positive angle sends (1, 0) to about (0, -1), so y goes negative.
  qv_graphics_Rotate(90);
  const auto [x, y] = apply(1, 0);
  EXPECT_NEAR(x, 0.0f, 1e-6);
  EXPECT_EQ(y, -1.0f);
}

TEST_F(GraphicsContextTest, BeginRenderResetsTheFrameState) {
  const Array<float> m = qv_graphics_GetMatrix();
  EXPECT_EQ(std::vector<float>(m.begin(), m.end()), (std::vector<float>{1, 0, 0, 1, 0, 0}));
  // The scissor covers the whole 640 x 480 device, and the colour is white on a 0-255 scale.
  EXPECT_EQ(device->scissor, (std::vector<int>{0, 0, 640, 480}));
  EXPECT_EQ(device->color, (std::vector<float>{255, 255, 255}));
  EXPECT_EQ(qv_graphics_context->m_alpha, 1.0f);
  EXPECT_TRUE(qv_graphics_context->m_matDirty) << "the identity is sent with the first draw";
}

TEST_F(GraphicsContextTest, MatrixIsSentOnceAfterAChange) {
  qv_graphics_DrawRect(0, 0, 1, 1);
  qv_graphics_DrawRect(0, 0, 1, 1);
  EXPECT_EQ(device->matrices_sent, 1);
  // Translating and then undoing it leaves the identity, so m_tformed is false, but m_matDirty
  // stays set and the next draw sends the matrix a second time.
  qv_graphics_Translate(5, 0);
  qv_graphics_Translate(-5, 0);
  EXPECT_FALSE(qv_graphics_context->m_tformed);
  EXPECT_TRUE(qv_graphics_context->m_matDirty);
  qv_graphics_DrawRect(0, 0, 1, 1);
  EXPECT_EQ(device->matrices_sent, 2);
}

TEST_F(GraphicsContextTest, StackGrowsByDoublingAndRestoresInReverse) {
  for (int level = 0; level < 33; ++level) {
    qv_graphics_SetMatrix(1, 0, 0, 1, static_cast<float>(level), 0);
    qv_graphics_PushMatrix();
  }
  // 384 floats is 64 levels of six, so pushing past 32 levels doubled the room.
  EXPECT_EQ(qv_graphics_context->m_matrixStack.Length(), 384) << "64 levels after the 33rd push";
  for (int level = 32; level >= 0; --level) {
    qv_graphics_PopMatrix();
    // Each pop restores the translation pushed at that level, last level first.
    ASSERT_EQ(qv_graphics_context->tx, static_cast<float>(level));
  }
}

TEST_F(GraphicsContextTest, ScissorIsTruncatedForTheDevice) {
  qv_graphics_SetScissor(10.7f, 0, 100.9f, 50);
  // The device is sent truncated integers (10.7 becomes 10 and 100.9 becomes 100), while the
  // context keeps the float values.
  EXPECT_EQ(device->scissor, (std::vector<int>{10, 0, 100, 50}));
  EXPECT_EQ(qv_graphics_context->m_scissorX, 10.7f);
  EXPECT_EQ(qv_graphics_context->m_scissorWidth, 100.9f);
}

TEST_F(GraphicsContextTest, FontSelection) {
  c_Image* font = (new c_Image())->m_new();
  qv_graphics_SetFont(font, 65);
  EXPECT_EQ(qv_graphics_context->m_font, font);
  EXPECT_EQ(qv_graphics_context->m_firstChar, 65);
  // The built-in font: loading it needs a host; with a loaded one in place it is reused.
  qv_graphics_context->m_defaultFont = font;
  // A null font falls back to m_defaultFont, and the first character becomes 32 whatever was
  // passed.
  qv_graphics_SetFont(nullptr, 65);
  EXPECT_EQ(qv_graphics_context->m_firstChar, 32);
  EXPECT_EQ(qv_graphics_context->m_font, font);
}

}  // namespace
