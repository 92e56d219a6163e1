// A committed draw list rendered by qv_kesp_RenderWorld into a real hidden window through
// the framework and the OpenGL renderer, read back pixel by pixel, at 640 x 480 and at
// 1600 x 900.
#include <GLFW/glfw3.h>  // window size
#include <gtest/gtest.h>

#include <cstdint>  // uint32_t colours
#include <cstdlib>  // malloc for image pixels
#include <vector>

#include "framework/app.h"
#include "framework/graphics.h"
#include "support/gl_window.h"
#include "support/scripted_host.h"
#include "toolkit/draw.h"
#include "toolkit/frame.h"
#include "toolkit/state.h"

namespace {

// A host whose device is the test's window.
class WindowHost : public ScriptedHost {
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

constexpr uint32_t kClear = 0x000040;
constexpr uint32_t kRed = 0xFF0000;
constexpr uint32_t kGreen = 0x00FF00;

class FrameRenderTest : public GlWindowTest {
 protected:
  void SetUp() override {
    GlWindowTest::SetUp();
    host.window = window;
    qv_framework_Init();
    qv_kesp_InitState();
    qv_graphics_SetGraphicsDevice(new gxtkGraphics());
    qv_kesp_ResetDraw();
  }

  // Resizes the window and waits until the window system has applied it.
  void Resize(int w, int h) {
    glfwSetWindowSize(window, w, h);
    for (int i = 0; i < 200; ++i) {
      int cw = 0, ch = 0;
      glfwPollEvents();
      glfwGetWindowSize(window, &cw, &ch);
      if (cw == w && ch == h) {
        // Mesa sizes the window's buffers anew at a buffer swap.
        glfwSwapBuffers(window);
        return;
      }
      glfwWaitEventsTimeout(0.01);
    }
    FAIL() << "the window was not resized";
  }

  // One render event as the framework's delegate runs it, without the buffer swap.
  void Render() {
    qv_app_ValidateDeviceWindow(true);
    gxtkGraphics* device = qv_graphics_device;
    device->BeginRender();
    qv_graphics_BeginRender();
    qv_kesp_RenderWorld();
    qv_graphics_EndRender();
    device->EndRender();
  }

  // The colour of the window pixel (x, y), origin top-left.
  uint32_t Pixel(int x, int y) {
    int w = 0, h = 0;
    glfwGetFramebufferSize(window, &w, &h);
    unsigned char rgba[4] = {0, 0, 0, 0};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, h - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return (rgba[0] << 16) | (rgba[1] << 8) | rgba[2];
  }

  // An opaque 16 x 16 image of two frames: frame 0 green, frame 1 red.
  static c_Image* TwoFrameImage() {
    auto* pixels = static_cast<unsigned char*>(malloc(32 * 16 * 4));
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 32; ++x) {
        unsigned char* p = pixels + (y * 32 + x) * 4;
        p[0] = x < 16 ? 0 : 255;
        p[1] = x < 16 ? 255 : 0;
        p[2] = 0;
        p[3] = 255;
      }
    }
    auto* surface = new gxtkSurface();
    surface->SetData(pixels, 32, 16, 4);
    surface->Bind();
    return (new c_Image())->m_new()->p_Init(surface, 2, c_Image::MidHandle);
  }

  // The scene in virtual pixels: a red rectangle, the image's two frames, a record of a
  // slot that holds no image and one with a frame past the end, padded to a commit.
  static void DrawScene() {
    gc_assign(KESP_Img[3], TwoFrameImage());
    KESP_ImgD[3] = 2;
    KESP_ImgD[4] = 2;  // slot 4 holds no image (its file was missing)
    qv_kesp_SetCLSCol(0, 0, 64, 1);
    for (int i = 11; i <= 13; ++i) KESP_DrawStyle[i] = KESP_DrawStyle[i + 4];
    KESP_DrawStyle[14] = 1;

    qv_kesp_SetCol(255, 0, 0, 1);
    qv_kesp_Rect(100, 100, 200, 100);
    qv_kesp_ResetDraw();
    qv_kesp_SetSize(2);
    qv_kesp_DrawImg(3, 400, 300, 0);
    qv_kesp_DrawImg(3, 600, 300, -1);  // the last frame
    qv_kesp_DrawImg(4, 700, 300, 0);
    float* past = KESP_Draw.Data() + Sprtup * kDrawRecordFloats;
    qv_kesp_DrawImg(3, 700, 100, 0);
    past[13] = 7;  // as a state file might carry it: frame 7 of 2 is frame 1
    qv_kesp_ResetDraw();
    qv_kesp_SetCol(0, 0, 0, 0);  // invisible padding
    while (Sprtup < kMinCommitRecords) qv_kesp_Rect(0, 0, 1, 1);
    qv_kesp_Buffer();
  }

  WindowHost host;
};

TEST_F(FrameRenderTest, RendersTheVirtualScreenAtTwoWindowSizes) {
  DrawScene();
  ASSERT_EQ(Bufferup, kMinCommitRecords);

  struct Case {
    int width, height;
    float scale;
    int virtual_width, virtual_height;
  };
  const Case cases[] = {{640, 480, 0.8f, 800, 600}, {1600, 900, 2, 800, 450}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    Resize(c.width, c.height);
    Render();
    EXPECT_EQ(KESP_Scale, c.scale);
    EXPECT_EQ(jscrw, c.virtual_width);
    EXPECT_EQ(jscrh, c.virtual_height);

    // Virtual (x, y) lands on device (x * scale, y * scale).
    auto at = [&](float vx, float vy) {
      return Pixel(static_cast<int>(vx * c.scale), static_cast<int>(vy * c.scale));
    };
    EXPECT_EQ(at(50, 50), kClear);
    EXPECT_EQ(at(105, 105), kRed);
    EXPECT_EQ(at(295, 195), kRed);
    EXPECT_EQ(at(305, 150), kClear);
    // Frame 0 at scale 2 covers 32 x 32 virtual pixels round its centre.
    EXPECT_EQ(at(400, 300), kGreen);
    EXPECT_EQ(at(385, 286), kGreen);
    EXPECT_EQ(at(419, 300), kClear);
    EXPECT_EQ(at(600, 300), kRed) << "frame -1 is the last frame";
    EXPECT_EQ(at(700, 300), kClear) << "a slot without an image draws nothing";
    EXPECT_EQ(at(700, 100), kRed) << "frame 7 wraps to frame 1";
  }
}

TEST_F(FrameRenderTest, OverscanShrinksThePictureTowardsTheCentre) {
  Resize(640, 480);
  DrawScene();
  KESP_Set[21] = 10;
  Render();
  // s = (1 - 20/101) * 0.8 and an offset of (100, 75) virtual pixels.
  const float s = (1 - 20.0f / 101) * 0.8f;
  auto at = [&](float vx, float vy) {
    return Pixel(static_cast<int>((vx + 100) * s), static_cast<int>((vy + 75) * s));
  };
  EXPECT_EQ(at(110, 110), kRed);
  EXPECT_EQ(at(290, 190), kRed);
  EXPECT_EQ(at(400, 300), kGreen);
  EXPECT_EQ(at(95, 150), kClear);
}

}  // namespace
