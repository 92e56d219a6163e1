// Texture surfaces on Mesa: premultiplication on adoption, lazy textures per context
// generation, the power-of-two fallback, rectangle writes, Discard and the collector's
// release.

#include "host/surface.h"

#include <GLFW/glfw3.h>  // texture queries
#include <gtest/gtest.h>

#include <cstdlib>  // malloc for adopted pixels
#include <cstring>  // memcmp, memcpy
#include <vector>

#include "host/game.h"      // glfwGraphicsSeq
#include "host/graphics.h"  // drawing surfaces to see what they hold
#include "support/gl_window.h"

namespace {

class SurfaceTest : public GlWindowTest {
 protected:
  // Draws the whole surface at (0, 0) in a fresh frame over black and returns the
  // top-left pixel as 0xRRGGBB.
  uint32_t DrawAndReadCorner(gxtkSurface* s) {
    gxtkGraphics* g = new gxtkGraphics();
    g->BeginRender();
    g->SetMatrix(1, 0, 0, 1, 0, 0);
    g->SetColor(255, 255, 255);
    g->SetAlpha(1);
    g->Cls(0, 0, 0);
    g->DrawSurface(s, 0, 0);
    g->EndRender();
    return PixelAt(0, 0);
  }
};

// A malloc'd copy of bytes, as the image loader hands them over.
unsigned char* Block(const std::vector<unsigned char>& bytes) {
  auto* p = static_cast<unsigned char*>(malloc(bytes.size()));
  memcpy(p, bytes.data(), bytes.size());
  return p;
}

// The bound texture's level 0 as RGBA bytes (w x h of the texture, rows top first).
std::vector<unsigned char> TextureBytes(gxtkSurface* s, int w, int h) {
  std::vector<unsigned char> out(static_cast<size_t>(w) * h * 4);
  s->Bind();
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
  return out;
}

TEST_F(SurfaceTest, AdoptionPremultipliesAndChoosesTheFormat) {
  struct Case {
    const char* name;
    int depth;
    std::vector<unsigned char> in, out;
    int format;
  };
  const Case cases[] = {
      {"RGBA",
       4,
       {200, 100, 50, 128, 255, 255, 255, 0, 1, 2, 3, 255},
       {100, 50, 25, 128, 0, 0, 0, 0, 1, 2, 3, 255},
       GL_RGBA},
      {"RGB stays as loaded", 3, {200, 100, 50, 1, 2, 3}, {200, 100, 50, 1, 2, 3}, GL_RGB},
      {"LA", 2, {200, 128, 255, 0}, {100, 128, 0, 0}, GL_LUMINANCE_ALPHA},
      {"L stays as loaded", 1, {200, 7}, {200, 7}, GL_LUMINANCE},
      {"five channels keep the format and the bytes",
       5,
       {200, 100, 50, 128, 9},
       {200, 100, 50, 128, 9},
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* s = new gxtkSurface();
    const int pixels = static_cast<int>(c.in.size()) / c.depth;
    s->SetData(Block(c.in), pixels, 1, c.depth);
    EXPECT_EQ(s->Width(), pixels);
    EXPECT_EQ(s->Height(), 1);
    EXPECT_EQ(s->depth, c.depth);
    EXPECT_EQ(s->format, c.format);
    EXPECT_EQ(s->seq, -1);  // no OpenGL call yet
    EXPECT_TRUE(s->Loaded());
    EXPECT_EQ(0, memcmp(s->data, c.out.data(), c.out.size()));
  }
}

TEST_F(SurfaceTest, TextureIsMadeAtFirstBindOncePerGeneration) {
  auto* s = new gxtkSurface();
  s->SetData(Block({255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255}), 3, 1, 4);

  // Before any window the surface stays without texture.
  const int saved = glfwGraphicsSeq;
  glfwGraphicsSeq = 0;
  s->Bind();
  glfwGraphicsSeq = saved;
  EXPECT_EQ(s->seq, -1);
  EXPECT_EQ(s->texture, 0u);

  s->Bind();
  EXPECT_EQ(s->seq, glfwGraphicsSeq);
  ASSERT_TRUE(glIsTexture(s->texture));
  EXPECT_FLOAT_EQ(s->uscale, 1.0f / 3);  // Mesa takes the exact size
  EXPECT_FLOAT_EQ(s->vscale, 1.0f);
  GLint filter = 0, wrap = 0;
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &filter);
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrap);
  EXPECT_EQ(filter, GL_NEAREST);
  EXPECT_EQ(wrap, GL_CLAMP_TO_EDGE);
  const std::vector<unsigned char> want = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255};
  EXPECT_EQ(TextureBytes(s, 3, 1), want);

  const unsigned int name = s->texture;
  glBindTexture(GL_TEXTURE_2D, 0);
  s->Bind();
  EXPECT_EQ(s->texture, name);  // bound again, not rebuilt
  GLint bound = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  EXPECT_EQ(static_cast<unsigned int>(bound), name);
}

TEST_F(SurfaceTest, RefusedSizeFallsBackToPowerOfTwo) {
  // Mesa takes any size up to its limit; one texel more is refused, and so is the
  // power-of-two size above it, which the surface keeps without complaint.
  GLint max = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max);
  ASSERT_GT(max, 0);
  auto* s = new gxtkSurface();
  s->SetData(nullptr, max + 1, 1, 4);
  s->Bind();
  EXPECT_EQ(s->seq, glfwGraphicsSeq);
  EXPECT_FLOAT_EQ(s->uscale, 1.0f / static_cast<float>(2 * max));
  EXPECT_FLOAT_EQ(s->vscale, 1.0f);
  while (glGetError() != GL_NO_ERROR) {
  }
}

TEST_F(SurfaceTest, NewWindowRebuildsTexturesFromKeptPixelsOnlyWhenDrawn) {
  auto* drawn = new gxtkSurface();
  drawn->SetData(Block({40, 80, 120, 255}), 1, 1, 4);
  auto* idle = new gxtkSurface();
  idle->SetData(Block({1, 2, 3, 255}), 1, 1, 4);
  EXPECT_EQ(DrawAndReadCorner(drawn), 0x285078u);
  idle->Bind();
  const int first = glfwGraphicsSeq;

  RecreateWindow();  // the full-screen toggle path: new context, new generation
  ASSERT_EQ(glfwGraphicsSeq, first + 1);
  EXPECT_EQ(drawn->seq, first);  // the old texture went with its context
  EXPECT_EQ(DrawAndReadCorner(drawn), 0x285078u);
  EXPECT_EQ(drawn->seq, glfwGraphicsSeq);
  EXPECT_TRUE(glIsTexture(drawn->texture));
  EXPECT_EQ(idle->seq, first);  // never drawn again: no texture made
}

TEST_F(SurfaceTest, SetSubDataPremultipliesAndUploadsRows) {
  gxtkGraphics* g = new gxtkGraphics();
  gxtkSurface* s = g->CreateSurface(4, 3);
  EXPECT_EQ(s->depth, 4);
  EXPECT_EQ(s->format, GL_RGBA);
  EXPECT_EQ(s->seq, glfwGraphicsSeq);  // texture made at once, contents undefined
  ASSERT_EQ(s->data, nullptr);

  // Whole surface first (one upload), then a 2 x 2 rectangle inside it (row by row).
  std::vector<uint32_t> all(12, 0xff102030u);
  s->SetSubData(0, 0, 4, 3, all.data(), 4);
  ASSERT_NE(s->data, nullptr);                                     // allocated on the first write
  const uint32_t rect[] = {0x80ff0000u, 0xff00ff00u, 0xdeadbeefu,  // pitch 3
                           0x00ffffffu, 0x400000ffu, 0xdeadbeefu};
  s->SetSubData(1, 1, 2, 2, rect, 3);

  std::vector<unsigned char> want(4 * 3 * 4);
  for (int k = 0; k < 12; ++k) memcpy(&want[k * 4], "\x10\x20\x30\xff", 4);
  memcpy(&want[(1 * 4 + 1) * 4], "\x80\x00\x00\x80", 4);  // red 255 at alpha 128
  memcpy(&want[(1 * 4 + 2) * 4], "\x00\xff\x00\xff", 4);
  memcpy(&want[(2 * 4 + 1) * 4], "\x00\x00\x00\x00", 4);
  memcpy(&want[(2 * 4 + 2) * 4], "\x00\x00\x40\x40", 4);
  EXPECT_EQ(0, memcmp(s->data, want.data(), want.size()));
  EXPECT_EQ(TextureBytes(s, 4, 3), want);

  // A surface that is not RGBA is left alone.
  auto* rgb = new gxtkSurface();
  rgb->SetData(Block({1, 2, 3}), 1, 1, 3);
  rgb->SetSubData(0, 0, 1, 1, all.data(), 1);
  EXPECT_EQ(0, memcmp(rgb->data, "\x01\x02\x03", 3));
}

TEST_F(SurfaceTest, SetSubDataInAnOldGenerationWaitsForTheRebuild) {
  gxtkGraphics* g = new gxtkGraphics();
  gxtkSurface* s = g->CreateSurface(2, 1);
  const uint32_t red[] = {0xffff0000u, 0xffff0000u};
  s->SetSubData(0, 0, 2, 1, red, 2);
  RecreateWindow();
  const uint32_t blue = 0xff0000ffu;
  s->SetSubData(1, 0, 1, 1, &blue, 1);  // kept pixels only
  EXPECT_NE(s->seq, glfwGraphicsSeq);
  const std::vector<unsigned char> want = {255, 0, 0, 255, 0, 0, 255, 255};
  EXPECT_EQ(TextureBytes(s, 2, 1), want);
}

TEST_F(SurfaceTest, DiscardReleasesTextureOfTheCurrentGenerationOnly) {
  auto* s = new gxtkSurface();
  s->SetData(Block({1, 2, 3, 255}), 1, 1, 4);
  s->Bind();
  const unsigned int name = s->texture;
  EXPECT_EQ(s->Discard(), 0);
  EXPECT_FALSE(glIsTexture(name));
  EXPECT_EQ(s->seq, -1);
  EXPECT_EQ(s->data, nullptr);
  // A later Bind makes a texture of the old size again (contents undefined).
  s->Bind();
  EXPECT_EQ(s->seq, glfwGraphicsSeq);
  EXPECT_EQ(s->Width(), 1);

  // After a new window the old texture name may belong to another surface of the new
  // context: Discard must leave that one alone.
  auto* old = new gxtkSurface();
  old->SetData(Block({1, 2, 3, 255}), 1, 1, 4);
  RecreateWindow();
  old->Bind();  // this time in the new context, then made stale again
  const int oldSeq = old->seq;
  RecreateWindow();
  auto* fresh = new gxtkSurface();
  fresh->SetData(Block({4, 5, 6, 255}), 1, 1, 4);
  fresh->Bind();
  ASSERT_EQ(fresh->texture, old->texture);  // names restart in every context
  old->Discard();
  EXPECT_EQ(old->data, nullptr);
  EXPECT_EQ(old->seq, oldSeq);
  EXPECT_TRUE(glIsTexture(fresh->texture));
}

TEST_F(SurfaceTest, CollectorReleasesTextureOfAnUnreachableSurface) {
  auto* s = new gxtkSurface();
  s->SetData(Block({1, 2, 3, 255}), 1, 1, 4);
  s->Bind();
  const unsigned int name = s->texture;
  ASSERT_TRUE(glIsTexture(name));
  gc_collect_all();        // nothing refers to the surface: swept
  gc_flush_free(1 << 30);  // and destroyed
  EXPECT_FALSE(glIsTexture(name));
}

}  // namespace
