// An image drawn rotated and scaled through the graphics context, read back from a real
// OpenGL window.
#include <gtest/gtest.h>

#include <cstdlib>

#include "framework/app.h"
#include "framework/graphics.h"
#include "support/gl_window.h"
#include "support/scripted_host.h"

namespace {

constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlack = 0x000000;

// A 20 x 10 surface with its texture made: the left half red, the right half green, fully opaque.
gxtkSurface* two_colour_surface() {
  auto* pixels = static_cast<unsigned char*>(std::malloc(20 * 10 * 4));
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 20; ++x) {
      unsigned char* p = pixels + (y * 20 + x) * 4;
      p[0] = x < 10 ? 255 : 0;
      p[1] = x < 10 ? 0 : 255;
      p[2] = 0;
      p[3] = 255;
    }
  }
  auto* surface = new gxtkSurface();
  surface->SetData(pixels, 20, 10, 4);
  surface->Bind();  // as the device's loader does: the texture exists before drawing
  return surface;
}

class ImageRenderTest : public GlWindowTest {
 protected:
  void SetUp() override {
    GlWindowTest::SetUp();
    qv_framework_Init();
    qv_app_ValidateDeviceWindow(false);
    qv_graphics_SetGraphicsDevice(new gxtkGraphics());
  }
  ScriptedHost host;  // 640 x 480, like the window
};

TEST_F(ImageRenderTest, DrawImage2RotatesAndScalesAboutTheHandle) {
  c_Image* image = (new c_Image())->m_new()->p_Init(two_colour_surface(), 1, c_Image::MidHandle);
  qv_graphics_device->BeginRender();
  qv_graphics_BeginRender();
  qv_graphics_device->Cls(0, 0, 0);
  // A positive angle turns counter-clockwise on screen: the image's right (green) half
  // ends up above the handle, its left (red) half below; scale 2 makes it 20 x 40.
  qv_graphics_DrawImage2(image, 200, 200, 90, 2, 2, 0);
  qv_graphics_EndRender();
  qv_graphics_device->EndRender();

  struct Probe {
    int x, y;
    uint32_t colour;
  };
  const Probe probes[] = {
      {200, 190, kGreen}, {195, 182, kGreen}, {200, 210, kRed},   {205, 218, kRed},
      {185, 200, kBlack}, {215, 200, kBlack}, {200, 176, kBlack}, {200, 224, kBlack},
  };
  for (const Probe& p : probes) {
    SCOPED_TRACE(testing::Message() << "(" << p.x << ", " << p.y << ")");
    EXPECT_EQ(PixelAt(p.x, p.y), p.colour);
  }
  const Array<float> m = qv_graphics_GetMatrix();
  EXPECT_EQ(m[4], 0.0f) << "the context matrix is restored after the draw";
}

}  // namespace
