// Texture surfaces on an OpenGL without non-power-of-two textures: this program turns
// the extension off in Mesa before its first context, so a 100 x 60 image must fall
// back to a 128 x 64 texture and still draw exactly its own pixels.

#include <GLFW/glfw3.h>  // texture size queries
#include <gtest/gtest.h>

#include <cstdlib>  // setenv, malloc

#include "host/graphics.h"  // gxtkGraphics, gxtkSurface
#include "support/gl_window.h"

namespace {

// Mesa reads the override when it makes its first context, which happens only after
// static initialisation, inside the first test.
const bool kNoNonPowerOfTwo =
    setenv("MESA_EXTENSION_OVERRIDE", "-GL_ARB_texture_non_power_of_two", 1) == 0;

class PowerOfTwoSurfaceTest : public GlWindowTest {};

TEST_F(PowerOfTwoSurfaceTest, RefusedSizeGetsPowerOfTwoTextureWithScaledCoordinates) {
  ASSERT_TRUE(kNoNonPowerOfTwo);
  // The driver really refuses 100 x 60 here.
  GLuint probe = 0;
  glGenTextures(1, &probe);
  glBindTexture(GL_TEXTURE_2D, probe);
  while (glGetError() != GL_NO_ERROR) {
  }
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 100, 60, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  ASSERT_NE(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  glDeleteTextures(1, &probe);

  // Green image with a red last column.
  constexpr int kW = 100, kH = 60;
  auto* pixels = static_cast<unsigned char*>(malloc(kW * kH * 4));
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      unsigned char* p = pixels + (y * kW + x) * 4;
      p[0] = x == kW - 1 ? 255 : 0;
      p[1] = x == kW - 1 ? 0 : 255;
      p[2] = 0;
      p[3] = 255;
    }
  }
  auto* s = new gxtkSurface();
  s->SetData(pixels, kW, kH, 4);
  s->Bind();
  EXPECT_FLOAT_EQ(s->uscale, 1.0f / 128);
  EXPECT_FLOAT_EQ(s->vscale, 1.0f / 64);
  GLint tw = 0, th = 0;
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &tw);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &th);
  EXPECT_EQ(tw, 128);
  EXPECT_EQ(th, 64);

  // A pixel written later lands in the same corner of the larger texture.
  const uint32_t blue = 0xff0000ffu;
  s->SetSubData(0, 0, 1, 1, &blue, 1);

  gxtkGraphics* g = new gxtkGraphics();
  g->BeginRender();
  g->SetMatrix(1, 0, 0, 1, 0, 0);
  g->SetColor(255, 255, 255);
  g->SetAlpha(1);
  g->Cls(0, 0, 0);
  g->DrawSurface(s, 10, 10);
  EXPECT_FLOAT_EQ(g->vertices[2].u, 100.0f / 128);
  EXPECT_FLOAT_EQ(g->vertices[2].v, 60.0f / 64);
  g->DrawSurface2(s, 200, 10, 96, 0, 4, 60);
  g->EndRender();

  EXPECT_EQ(PixelAt(10, 10), 0x0000ffu);
  EXPECT_EQ(PixelAt(11, 10), 0x00ff00u);
  EXPECT_EQ(PixelAt(10 + 98, 40), 0x00ff00u);
  EXPECT_EQ(PixelAt(10 + 99, 40), 0xff0000u);   // the image's last column
  EXPECT_EQ(PixelAt(10 + 100, 40), 0x000000u);  // the texture's padding is never drawn
  EXPECT_EQ(PixelAt(50, 10 + 59), 0x00ff00u);
  EXPECT_EQ(PixelAt(50, 10 + 60), 0x000000u);
  EXPECT_EQ(PixelAt(202, 20), 0x00ff00u);
  EXPECT_EQ(PixelAt(203, 20), 0xff0000u);
  EXPECT_EQ(PixelAt(204, 20), 0x000000u);
}

}  // namespace
