// gxtkSurface: one image in video memory together with the CPU copy of its pixels.
//
// Kept pixels are rows top first, back to back, 8 bits per channel, `depth` channels per
// pixel (L, L A, R G B or R G B A) with colour premultiplied by alpha. The texture is
// made lazily at the first Bind in each OpenGL context generation (glfwGraphicsSeq) and
// rebuilt from the kept pixels after every new window; a texture of an older generation
// went away with its context and is never touched again. A surface whose pixels are
// exactly an image file's keeps them only until they are in a texture, and reads the
// file again when it needs them (a rebuild, a write).
//
// Main thread only, except SetData, which makes no OpenGL call and so may fill a
// surface on a loader thread.
#pragma once

#include <cstdint>  // uint32_t pixels of SetSubData
#include <string>   // the file the pixels can be read again from
#include <vector>   // the opaque-tile map

#include "runtime/runtime.h"  // Object, the collector

// A new texture, bound as GL_TEXTURE_2D, sampled nearest and clamped to its edges, with
// undefined texels: w x h where textures may have any size, else the powers of two that
// hold it; its size goes to *textureWidth and *textureHeight. *defined is false when the
// driver refused both sizes (too large, or out of memory): the name is made and bound
// all the same, but the texture has no level 0 and gives no defined colour when drawn.
// Main thread, with a current context.
unsigned int MakeTexture(int internalFormat, int format, int w, int h, int* textureWidth,
                         int* textureHeight, bool* defined);
// Takes the OpenGL errors left pending by earlier calls, so that the next query sees only
// what follows. Main thread.
void ClearGlErrors();

class gxtkSurface : public Object {
 public:
  unsigned char* data = nullptr;  // kept pixels (malloc'd, owned); null when none
  int width = 0;                  // image size in pixels
  int height = 0;
  int depth = 0;             // channels per pixel, 1..4
  int format = 0;            // GL pixel format chosen by depth; 0 before any
  int seq = -1;              // context generation of `texture`; -1 when none
  unsigned int texture = 0;  // GL texture name, valid while seq == glfwGraphicsSeq
  float uscale = 0;          // 1 / texture width, set when the texture is made
  float vscale = 0;          // 1 / texture height
  // The image file the pixels were read from, while they are still exactly that file's
  // (UTF-8 path as the host's image loader takes it); empty otherwise. Such a surface
  // lets its kept pixels go once they are in a texture and reads the file again when a
  // new context needs the texture rebuilt or a write needs the pixels.
  std::string file;
  // One byte per kOpaqueTile x kOpaqueTile block of pixels (rows of blocks top first, the
  // last ones cut by the image's edges): 1 when every pixel of the block is known to be
  // fully opaque. Empty when nothing is known (no pixels yet, or after Discard).
  std::vector<unsigned char> opaque_tiles;
  static constexpr int kOpaqueTile = 8;
  // A new value from one counter at every change of the texture (made, written,
  // released): two drawings of a surface with one stamp sampled the same texels.
  uint64_t stamp = 0;
  // Called before any surface's texture changes or goes away, so that the render device
  // can first draw what it holds back (see gxtkGraphics). Null when no device listens.
  static void (*before_change)();

  gxtkSurface() {}
  ~gxtkSurface() override;

  // Releases the texture (when it belongs to the current context) and the kept pixels.
  virtual int Discard();
  // Image size in pixels.
  virtual int Width();
  virtual int Height();
  // Always true: a surface is usable as soon as it exists.
  virtual bool Loaded();
  // Makes the texture on the main thread after a loader thread filled the pixels.
  virtual void OnUnsafeLoadComplete();

  // Adopts a malloc'd pixel block (rows top first, `depth` channels, not premultiplied)
  // and premultiplies it in place. No OpenGL call.
  void SetData(unsigned char* pixels, int width, int height, int depth);
  // Writes a w x h rectangle of 0xAARRGGBB pixels (`pitch` pixels per source row) at
  // (x, y) of an RGBA surface, premultiplied; other surfaces are left unchanged.
  void SetSubData(int x, int y, int w, int h, const uint32_t* source, int pitch);
  // Binds the texture as GL_TEXTURE_2D, making it first in a new context generation.
  void Bind();
  // True when every pixel of the rectangle x0..x1, y0..y1 (exclusive ends, clipped to the
  // image) is known to be fully opaque: drawn with alpha 1 it replaces what lies below.
  bool Opaque(int x0, int y0, int x1, int y1) const;
};
