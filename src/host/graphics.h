// gxtkGraphics: the host's render device, a 2D batch renderer over the OpenGL 1.1
// fixed-function pipeline with client vertex arrays.
//
// Every drawing call transforms and colours its vertices on the CPU and appends them to
// one interleaved batch of at most 1024 vertices; the batch goes to OpenGL in a single
// draw call (one per polygon for fans) when the next primitive cannot join it (another
// kind, another texture, no room), when blending or scissor change, on ReadPixels, and
// at EndRender. Colours are premultiplied and blending is ONE, ONE_MINUS_SRC_ALPHA
// (ONE, ONE in additive mode). A frame that begins as the last one did draws that common
// beginning, when it filled enough pixels, as one copy kept from an earlier frame (the
// frame-prefix cache below); the pixels are the same.
//
// The device draws into the window whose OpenGL context is current (the host makes its
// window's context current when it creates it). Coordinates are window coordinates,
// origin top-left, y down; the viewport and scissor are scaled to the framebuffer,
// which is larger than the window on high-density displays.
//
// Main thread only, except LoadSurface__UNSAFE__, which makes no OpenGL call.
#pragma once

#include <cstdint>  // uint16_t indices, uint32_t packed colours
#include <vector>   // the frame-prefix cache's records

#include "host/surface.h"     // gxtkSurface
#include "runtime/runtime.h"  // Object, String, Array

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------

constexpr int kBatchVertices = 1024;  // vertices one batch holds
constexpr int kBatchQuads = 256;      // quads the index table covers (one draw call)

// ---------------------------------------------------------------------------
// Types
// ---------------------------------------------------------------------------

// One interleaved vertex as OpenGL reads it: position, texture coordinate, colour with
// bytes R, G, B, A in memory order (premultiplied). 20 bytes, the arrays' stride.
struct gxtkVertex {
  float x, y;
  float u, v;
  uint32_t color;
};
static_assert(sizeof(gxtkVertex) == 20, "the vertex arrays are read with a 20-byte stride");

// One drawing operation of a frame held back by the frame-prefix cache: a clear, or a
// batch as Flush would draw it.
struct gxtkHeldOp {
  bool clear = false;
  float clearColor[3] = {0, 0, 0};
  int primType = 0;
  gxtkSurface* surface = nullptr;  // not marked: its change or release draws it first
  std::vector<gxtkVertex> vertices;
};

class gxtkGraphics : public Object {
 public:
  int width = 0;  // window size in pixels, read at construction and at every BeginRender
  int height = 0;
  uint32_t color = 0;         // (A << 24) | (B << 16) | (G << 8) | R, colour times alpha
  float r = 0, g = 0, b = 0;  // current colour, 0..255
  float alpha = 0;            // current alpha, 0..1
  float ix = 1, iy = 0, jx = 0, jy = 1, tx = 0, ty = 0;  // affine matrix: x axis, y axis, origin
  bool tformed = false;                                  // the matrix differs from identity
  gxtkVertex vertices[kBatchVertices];
  uint16_t quadIndices[kBatchQuads * 6];  // quad q: 4q, 4q+1, 4q+2, 4q, 4q+2, 4q+3
  int primType = 0;   // 1 points, 2 lines, 3 triangles, 4 quads, n > 4 polygons of n vertices
  int primCount = 0;  // vertices in the batch, 0..1024
  // Texture of the batch, or null. Stored through the write barrier but never marked:
  // the device does not keep a surface alive beyond the frame that draws it, so while the
  // batch is empty it may name a surface collected since.
  gxtkSurface* primSurf = nullptr;
  int fbWidth = 0;  // framebuffer size in pixels at the last BeginRender (viewport, scissor)
  int fbHeight = 0;
  bool additive = false;   // the blend mode set last is additive (ONE, ONE)
  bool scissored = false;  // the scissor test is on (SetScissor with a box smaller than the window)

  // The frame-prefix cache. A frame's prefix is its operations from the first (a clear,
  // or an opaque quad over the whole window) up to the first change to additive blending,
  // a scissor box, a surface's texture, or a read-back. While this frame's operations
  // repeat the last frame's one for one, they are held back instead of drawn; at the
  // first that differs (or at the prefix's end) the held ones are drawn, the longest part
  // that repeats what the cache texture holds as one copy of that texture. A prefix drawn
  // in full that filled enough pixels is copied into the cache texture. Same pixels
  // either way: the copy is exact.
  bool cacheEnabled = true;
  bool recording = false;              // this frame's operations still belong to its prefix
  bool holding = false;                // operations are being held back
  std::vector<uint64_t> frameOps;      // signatures of this frame's prefix so far
  std::vector<uint64_t> lastFrameOps;  // the same of the last frame
  std::vector<gxtkHeldOp> held;        // the held operations, in order
  std::vector<float> heldArea;         // window pixels each held operation covers
  std::vector<uint64_t> cachedOps;     // the prefix the cache texture holds; empty: none
  float cachedArea = 0;                // window pixels its operations filled
  unsigned int cacheTexture = 0;       // valid while cacheSeq == glfwGraphicsSeq
  int cacheSeq = -1;
  int cacheTexWidth = 0;  // size of the cache texture (the framebuffer's, or a power of two)
  int cacheTexHeight = 0;
  int cacheFbWidth = 0;  // framebuffer size it was copied from
  int cacheFbHeight = 0;
  int cacheWidth = 0;  // window size then (the projection's units)
  int cacheHeight = 0;
  int refusedFbWidth = -1;  // framebuffer size whose cache texture the driver refused
  int refusedFbHeight = -1;

  gxtkGraphics();
  ~gxtkGraphics() override;

  // The cached window size.
  virtual int Width();
  virtual int Height();
  // Starts a frame: viewport, projection, client arrays, blending, empty batch. Returns 1.
  virtual int BeginRender();
  // Ends a frame: draws what the batch holds.
  virtual void EndRender();
  // Nothing to do on the desktop.
  virtual void DiscardGraphics();
  // A surface from an image file with its texture made, or null.
  virtual gxtkSurface* LoadSurface(String path);
  // An empty RGBA surface of w x h pixels with an uninitialised texture.
  virtual gxtkSurface* CreateSurface(int w, int h);
  // Fills a surface's kept pixels from an image file; no OpenGL call. False when absent.
  virtual bool LoadSurface__UNSAFE__(gxtkSurface* surface, String path);

  // Discards undrawn vertices and clears the colour buffer to (r, g, b), 0..255.
  virtual int Cls(float r, float g, float b);
  // Sets alpha (0..1) and repacks the vertex colour.
  virtual int SetAlpha(float alpha);
  // Sets the colour (0..255 each) and repacks the vertex colour.
  virtual int SetColor(float r, float g, float b);
  // 1 additive (ONE, ONE), anything else premultiplied alpha. Flushes first.
  virtual int SetBlend(int blend);
  // Clip rectangle in window coordinates (top-left origin); the whole window turns
  // clipping off. Flushes first.
  virtual int SetScissor(int x, int y, int w, int h);
  // Sets the matrix applied to every vertex from now on.
  virtual int SetMatrix(float ix, float iy, float jx, float jy, float tx, float ty);

  // One point, at the centre of its pixel.
  virtual int DrawPoint(float x, float y);
  // A filled axis-aligned rectangle (before the matrix).
  virtual int DrawRect(float x, float y, float w, float h);
  // A line between pixel centres.
  virtual int DrawLine(float x1, float y1, float x2, float y2);
  // A filled ellipse inside the rectangle.
  virtual int DrawOval(float x, float y, float w, float h);
  // A filled convex polygon from (x, y) pairs; 1 to 1024 vertices.
  virtual int DrawPoly(Array<float> verts);
  // A textured convex polygon from (x, y, u, v) quadruples, u, v in surface pixels
  // offset by (srcx, srcy); 1 to 1024 vertices.
  virtual int DrawPoly2(Array<float> verts, gxtkSurface* surface, int srcx, int srcy);
  // The whole surface with its top-left corner at (x, y).
  virtual int DrawSurface(gxtkSurface* surface, float x, float y);
  // The surface's rectangle (srcx, srcy, srcw, srch) with its top-left corner at (x, y).
  virtual int DrawSurface2(gxtkSurface* surface, float x, float y, int srcx, int srcy, int srcw,
                           int srch);

  // Reads a w x h window rectangle at (x, y) into 0xAARRGGBB ints: the top row at
  // pixels[offset], each next row `pitch` ints further. Flushes first.
  virtual int ReadPixels(Array<int> pixels, int x, int y, int w, int h, int offset, int pitch);
  // Writes 0xAARRGGBB ints (rows `pitch` apart from pixels[offset]) into a rectangle of
  // an RGBA surface; other surfaces are left unchanged.
  virtual int WritePixels2(gxtkSurface* surface, Array<int> pixels, int x, int y, int w, int h,
                           int offset, int pitch);

  // Room for n vertices of a primitive kind and texture: appended to the batch when it
  // can join, else the batch is drawn and a new one started. Returns the first slot.
  gxtkVertex* Begin(int type, int count, gxtkSurface* surface);
  // Draws the batch (when it holds vertices) and empties it; ends the frame's prefix.
  void Flush();
  // Empties the batch at a break between batches: held back when it repeats the last
  // frame's prefix, else drawn.
  void BreakBatch();
  // Draws the batch as it stands (no holding back) and empties it.
  void DrawBatch();
  // Ends the frame's prefix: draws what is held back.
  void EndPrefix();
  // True when the operation with signature `sig` (a clear when `clear`) is held back.
  bool Hold(uint64_t sig, bool clear, float cr, float cg, float cb);
  // Draws the held operations, from the cache texture where it holds them.
  void DrawHeld();
  // Copies the framebuffer into the cache texture; false when the driver refused it.
  bool CopyToCache();
  // Empties the cache and keeps the framebuffer's size from having one.
  void RefuseCache();
  // The cache texture as one unblended quad over the window.
  void DrawCache();
  // Forgets the cache texture (deleting it when its context still exists).
  void DropCache();
  // Draws the batch's quads, in runs with blending off where they replace what lies below.
  void DrawQuads();
  // Clears the window instead of drawing the batch when it is one untextured opaque quad
  // of one colour that covers the whole window; false when it is not.
  bool ClearInstead();
  // True when the batch is a quad that replaces every pixel of the window with one colour.
  bool ClearsWindow() const;
  // True when quad q of the batch replaces every pixel it covers: opaque colour and, with
  // a texture, opaque texels wherever it samples.
  bool QuadReplaces(int q) const;
};

// ---------------------------------------------------------------------------
// Module globals
// ---------------------------------------------------------------------------

// OpenGL draw calls (glDrawArrays, glDrawElements) every device has made since the
// process started; read by tests and benchmarks to see how drawing was batched.
extern long long renderer_draw_calls;
// Frames that drew part of their picture from the frame-prefix cache.
extern long long renderer_cache_hits;
