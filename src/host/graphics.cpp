// gxtkGraphics: batching of CPU-transformed vertices into OpenGL 1.1 client arrays,
// drawing calls with their exact vertices, render state, and screen read-back.

#include "host/graphics.h"

#include <GLFW/glfw3.h>  // window and framebuffer size; OpenGL 1.1 declarations (GL/gl.h)

#include <algorithm>  // min, max of texture coordinates; equal, find of signatures
#include <cmath>      // cosf, sinf, sqrtf, fabsf for ovals; floor, ceil of texel edges
#include <cstring>    // memcpy of read-back rows and of held batches
#include <vector>     // read-back buffer, the devices that listen to surface changes

#include "host/game.h"  // QVGame::_game->LoadImageData

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------

// A full turn in single precision, as the oval's angles are computed.
constexpr float kTwoPi = 6.2831855f;

// Segments of an oval whose on-screen radii add up to less than 12 pixels.
constexpr int kMinOvalSegments = 12;

// Screen pixels a run of opaque quads must cover to be drawn by a call of its own with
// blending off; smaller runs stay with their blended neighbours (same pixels either way).
constexpr float kMinUnblendedRunArea = 4096;

// Windows' worth of pixels a frame prefix must fill to be copied into the cache texture:
// below that, drawing the prefix costs little more than drawing the copy.
constexpr float kMinCachedWindows = 2;

// ---------------------------------------------------------------------------
// Module globals
// ---------------------------------------------------------------------------

long long renderer_draw_calls = 0;
long long renderer_cache_hits = 0;

// The devices alive: each draws what it holds back before a surface changes.
static std::vector<gxtkGraphics*>& Devices() {
  static std::vector<gxtkGraphics*> devices;
  return devices;
}

// ---------------------------------------------------------------------------
// Internal helpers
// ---------------------------------------------------------------------------

// Premultiplied colour packed as bytes R, G, B, A in memory order. r, g, b are expected
// in 0..255 and alpha in 0..1; nothing is clamped.
static uint32_t PackColor(float r, float g, float b, float alpha) {
  const uint32_t pr = static_cast<uint32_t>(static_cast<int>(r * alpha)) & 0xff;
  const uint32_t pg = static_cast<uint32_t>(static_cast<int>(g * alpha)) & 0xff;
  const uint32_t pb = static_cast<uint32_t>(static_cast<int>(b * alpha)) & 0xff;
  const uint32_t pa = static_cast<uint32_t>(static_cast<int>(alpha * 255.0f)) & 0xff;
  return (pa << 24) | (pb << 16) | (pg << 8) | pr;
}

// The window the device draws into: the one whose context is current; null before the
// host has created one.
static GLFWwindow* CurrentWindow() {
  return glfwGetCurrentContext();
}

// Writes one vertex's position, through the device's matrix when one is set, and its
// colour; u and v keep whatever they held (untextured primitives never read them).
static inline void PutVertex(const gxtkGraphics* g, gxtkVertex* v, float x, float y) {
  if (g->tformed) {
    v->x = g->ix * x + g->jx * y + g->tx;
    v->y = g->iy * x + g->jy * y + g->ty;
  } else {
    v->x = x;
    v->y = y;
  }
  v->color = g->color;
}

// The same with texture coordinates.
static inline void PutVertex(const gxtkGraphics* g, gxtkVertex* v, float x, float y, float u,
                             float tv) {
  PutVertex(g, v, x, y);
  v->u = u;
  v->v = tv;
}

// A 64-bit hash of `n` bytes continuing from `h`: FNV-1a's step over eight bytes at a
// time, with a rotation so that high bits reach the low ones.
static uint64_t Hash(uint64_t h, const void* data, size_t n) {
  const unsigned char* p = static_cast<const unsigned char*>(data);
  auto step = [&h](uint64_t word) {
    h ^= word;
    h *= 0x100000001b3ull;
    h ^= h >> 29;
  };
  for (; n >= 8; n -= 8, p += 8) {
    uint64_t word;
    std::memcpy(&word, p, 8);
    step(word);
  }
  uint64_t tail = n;  // the length of the tail keeps "ab" apart from "ab\0"
  for (size_t i = 0; i < n; ++i) tail = (tail << 8) | p[i];
  step(tail);
  return h;
}

constexpr uint64_t kHashStart = 0xcbf29ce484222325ull;

// Before a surface changes: every device draws what it holds back.
static void DrawHeldBeforeSurfaceChange() {
  for (gxtkGraphics* device : Devices()) device->EndPrefix();
}

// Maps a window coordinate to the framebuffer (equal unless on a high-density display).
static int ToFramebuffer(int value, int windowSize, int framebufferSize) {
  if (windowSize <= 0 || framebufferSize == windowSize) return value;
  return static_cast<int>(static_cast<long long>(value) * framebufferSize / windowSize);
}

// ---------------------------------------------------------------------------
// Public functions
// ---------------------------------------------------------------------------

// An empty batch, the quad index table, and the window size when a window exists.
gxtkGraphics::gxtkGraphics() {
  if (GLFWwindow* window = CurrentWindow()) glfwGetWindowSize(window, &width, &height);
  for (int q = 0; q < kBatchQuads; ++q) {
    const uint16_t base = static_cast<uint16_t>(q * 4);
    uint16_t* idx = &quadIndices[q * 6];
    idx[0] = base;
    idx[1] = static_cast<uint16_t>(base + 1);
    idx[2] = static_cast<uint16_t>(base + 2);
    idx[3] = base;
    idx[4] = static_cast<uint16_t>(base + 2);
    idx[5] = static_cast<uint16_t>(base + 3);
  }
  Devices().push_back(this);
  gxtkSurface::before_change = DrawHeldBeforeSurfaceChange;
}

gxtkGraphics::~gxtkGraphics() {
  DropCache();
  std::vector<gxtkGraphics*>& devices = Devices();
  devices.erase(std::find(devices.begin(), devices.end(), this));
}

// Cached window width.
int gxtkGraphics::Width() {
  return width;
}

// Cached window height.
int gxtkGraphics::Height() {
  return height;
}

// Sets up the fixed-function state of a frame over the current window.
int gxtkGraphics::BeginRender() {
  EndPrefix();  // a frame left without EndRender still draws everything it was given
  width = height = 0;
  fbWidth = fbHeight = 0;
  if (GLFWwindow* window = CurrentWindow()) {
    glfwGetWindowSize(window, &width, &height);
    glfwGetFramebufferSize(window, &fbWidth, &fbHeight);
  }

  // The projection stays in window units; only the viewport covers the framebuffer.
  glViewport(0, 0, fbWidth, fbHeight);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, width, height, 0, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();

  glEnableClientState(GL_VERTEX_ARRAY);
  glVertexPointer(2, GL_FLOAT, sizeof(gxtkVertex), &vertices[0].x);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  glTexCoordPointer(2, GL_FLOAT, sizeof(gxtkVertex), &vertices[0].u);
  glEnableClientState(GL_COLOR_ARRAY);
  glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(gxtkVertex), &vertices[0].color);

  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  additive = false;
  glDisable(GL_TEXTURE_2D);
  primCount = 0;

  // A new window took the cache texture with its old context.
  if (cacheSeq != glfwGraphicsSeq) {
    cacheTexture = 0;
    cacheSeq = -1;
    cachedOps.clear();
  }
  frameOps.clear();
  recording = cacheEnabled;
  holding = cacheEnabled && !lastFrameOps.empty();
  return 1;
}

// Draws the rest of the batch and what is held back; this frame's prefix is the one the
// next frame is compared with.
void gxtkGraphics::EndRender() {
  BreakBatch();
  EndPrefix();
  lastFrameOps.swap(frameOps);
  frameOps.clear();
}

// Nothing: textures follow the context generation instead.
void gxtkGraphics::DiscardGraphics() {}

// A surface from an image file, its texture made at once; null when there are no pixels.
gxtkSurface* gxtkGraphics::LoadSurface(String path) {
  gxtkSurface* surface = new gxtkSurface();
  if (!LoadSurface__UNSAFE__(surface, path)) return nullptr;
  surface->Bind();
  return surface;
}

// An empty RGBA surface with a texture of its size (contents undefined).
gxtkSurface* gxtkGraphics::CreateSurface(int w, int h) {
  gxtkSurface* surface = new gxtkSurface();
  surface->SetData(nullptr, w, h, 4);
  surface->Bind();
  return surface;
}

// The host's image pixels adopted by the surface; safe away from the context's thread.
bool gxtkGraphics::LoadSurface__UNSAFE__(gxtkSurface* surface, String path) {
  int w = 0, h = 0, depth = 0;
  unsigned char* pixels = QVGame::_game->LoadImageData(path, &w, &h, &depth);
  if (pixels == nullptr) return false;
  surface->SetData(pixels, w, h, depth);
  surface->file = path.ToUtf8();
  return true;
}

// Clears to an opaque colour; vertices not yet drawn are dropped, not drawn.
int gxtkGraphics::Cls(float cr, float cg, float cb) {
  primCount = 0;
  const float rgb[3] = {cr, cg, cb};
  if (Hold(Hash(Hash(kHashStart, "clear", 5), rgb, sizeof rgb), true, cr, cg, cb)) return 0;
  glClearColor(cr / 255.0f, cg / 255.0f, cb / 255.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  return 0;
}

// Stores alpha; vertices take the new colour from the next call on.
int gxtkGraphics::SetAlpha(float a) {
  alpha = a;
  color = PackColor(r, g, b, alpha);
  return 0;
}

// Stores the colour; vertices take it from the next call on.
int gxtkGraphics::SetColor(float cr, float cg, float cb) {
  r = cr;
  g = cg;
  b = cb;
  color = PackColor(r, g, b, alpha);
  return 0;
}

// Switches between additive and premultiplied-alpha blending.
int gxtkGraphics::SetBlend(int blend) {
  BreakBatch();
  if (blend == 1) EndPrefix();
  additive = blend == 1;
  if (additive) {
    glBlendFunc(GL_ONE, GL_ONE);
  } else {
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  }
  return 0;
}

// Clips to a window rectangle, turning the top-left origin into OpenGL's bottom-left.
int gxtkGraphics::SetScissor(int x, int y, int w, int h) {
  BreakBatch();
  scissored = !(x == 0 && y == 0 && w == Width() && h == Height());
  if (scissored) EndPrefix();
  if (!scissored) {
    glDisable(GL_SCISSOR_TEST);
    return 0;
  }
  glEnable(GL_SCISSOR_TEST);
  // Convert the box's edges rather than its size so that adjacent boxes stay adjacent
  // when the framebuffer is scaled.
  const int bottom = Height() - y - h;
  const int left = ToFramebuffer(x, width, fbWidth);
  const int right = ToFramebuffer(x + w, width, fbWidth);
  const int low = ToFramebuffer(bottom, height, fbHeight);
  const int high = ToFramebuffer(bottom + h, height, fbHeight);
  glScissor(left, low, right - left, high - low);
  return 0;
}

// Stores the matrix; it applies to vertices appended from now on.
int gxtkGraphics::SetMatrix(float mix, float miy, float mjx, float mjy, float mtx, float mty) {
  ix = mix;
  iy = miy;
  jx = mjx;
  jy = mjy;
  tx = mtx;
  ty = mty;
  tformed = ix != 1 || iy != 0 || jx != 0 || jy != 1 || tx != 0 || ty != 0;
  return 0;
}

// A point at the centre of the pixel at (x, y).
int gxtkGraphics::DrawPoint(float x, float y) {
  gxtkVertex* v = Begin(1, 1, nullptr);
  PutVertex(this, v, x, y);
  v->x += 0.5f;
  v->y += 0.5f;
  return 0;
}

// Rectangle corners clockwise from the top-left, with no half-pixel offset.
int gxtkGraphics::DrawRect(float x, float y, float w, float h) {
  gxtkVertex* v = Begin(4, 4, nullptr);
  PutVertex(this, v + 0, x, y);
  PutVertex(this, v + 1, x + w, y);
  PutVertex(this, v + 2, x + w, y + h);
  PutVertex(this, v + 3, x, y + h);
  return 0;
}

// A line between the centres of two pixels.
int gxtkGraphics::DrawLine(float x1, float y1, float x2, float y2) {
  gxtkVertex* v = Begin(2, 2, nullptr);
  PutVertex(this, v + 0, x1, y1);
  PutVertex(this, v + 1, x2, y2);
  v[0].x += 0.5f;
  v[0].y += 0.5f;
  v[1].x += 0.5f;
  v[1].y += 0.5f;
  return 0;
}

// An ellipse as a fan without centre vertex; the segment count follows the on-screen
// radii: 12 for small ovals, else their sum rounded down to a multiple of 4, at most 1024.
int gxtkGraphics::DrawOval(float x, float y, float w, float h) {
  const float rx = w * 0.5f;
  const float ry = h * 0.5f;
  float radii;
  if (tformed) {
    const float xx = ix * ix + iy * iy;
    const float yy = jx * jx + jy * jy;
    radii = std::fabs(rx) * std::sqrt(xx) + std::fabs(ry) * std::sqrt(yy);
  } else {
    radii = std::fabs(rx) + std::fabs(ry);
  }
  int segs;
  if (!(radii < static_cast<float>(kBatchVertices))) {
    segs = kBatchVertices;  // also NaN, which no integer conversion may see
  } else {
    const int n = static_cast<int>(radii);
    segs = n <= 11 ? kMinOvalSegments : (n & ~3);
  }

  gxtkVertex* v = Begin(segs, segs, nullptr);
  const float cx = x + rx;
  const float cy = y + ry;
  for (int i = 0; i < segs; ++i) {
    const float a = static_cast<float>(i) * kTwoPi / static_cast<float>(segs);
    PutVertex(this, v + i, cx + rx * std::cos(a), cy - ry * std::sin(a));
  }
  return 0;
}

// A convex polygon: points, a line, a triangle and a quad batch as those kinds do.
int gxtkGraphics::DrawPoly(Array<float> verts) {
  const int n = verts.Length() / 2;
  if (n < 1 || n > kBatchVertices) return 0;
  gxtkVertex* v = Begin(n, n, nullptr);
  const float* p = verts.Data();
  for (int i = 0; i < n; ++i, p += 2) PutVertex(this, v + i, p[0], p[1]);
  return 0;
}

// A textured convex polygon; texture coordinates are surface pixels scaled into the texture.
int gxtkGraphics::DrawPoly2(Array<float> verts, gxtkSurface* surface, int srcx, int srcy) {
  const int n = verts.Length() / 4;
  if (n < 1 || n > kBatchVertices) return 0;
  gxtkVertex* v = Begin(n, n, surface);
  const float* p = verts.Data();
  const float sx = static_cast<float>(srcx);
  const float sy = static_cast<float>(srcy);
  for (int i = 0; i < n; ++i, p += 4) {
    PutVertex(this, v + i, p[0], p[1], (p[2] + sx) * surface->uscale,
              (p[3] + sy) * surface->vscale);
  }
  return 0;
}

// The whole surface as one textured quad.
int gxtkGraphics::DrawSurface(gxtkSurface* surface, float x, float y) {
  const float w = static_cast<float>(surface->Width());
  const float h = static_cast<float>(surface->Height());
  const float u = w * surface->uscale;
  const float tv = h * surface->vscale;
  gxtkVertex* v = Begin(4, 4, surface);
  PutVertex(this, v + 0, x, y, 0, 0);
  PutVertex(this, v + 1, x + w, y, u, 0);
  PutVertex(this, v + 2, x + w, y + h, u, tv);
  PutVertex(this, v + 3, x, y + h, 0, tv);
  return 0;
}

// A sub-rectangle of the surface as one textured quad.
int gxtkGraphics::DrawSurface2(gxtkSurface* surface, float x, float y, int srcx, int srcy, int srcw,
                               int srch) {
  const float w = static_cast<float>(srcw);
  const float h = static_cast<float>(srch);
  const float u0 = static_cast<float>(srcx) * surface->uscale;
  const float v0 = static_cast<float>(srcy) * surface->vscale;
  const float u1 = static_cast<float>(srcx + srcw) * surface->uscale;
  const float v1 = static_cast<float>(srcy + srch) * surface->vscale;
  gxtkVertex* v = Begin(4, 4, surface);
  PutVertex(this, v + 0, x, y, u0, v0);
  PutVertex(this, v + 1, x + w, y, u1, v0);
  PutVertex(this, v + 2, x + w, y + h, u1, v1);
  PutVertex(this, v + 3, x, y + h, u0, v1);
  return 0;
}

// Reads the window rectangle as BGRA bytes, which on a little-endian machine are the
// ints 0xAARRGGBB, and stores its rows top first.
int gxtkGraphics::ReadPixels(Array<int> pixels, int x, int y, int w, int h, int offset, int pitch) {
  Flush();
  if (w <= 0 || h <= 0) return 0;  // nothing to read
  std::vector<uint32_t> buffer(static_cast<size_t>(w) * h);
  glReadPixels(x, height - y - h, w, h, GL_BGRA, GL_UNSIGNED_BYTE, buffer.data());
  // OpenGL's rows run bottom up: the last row read is the top of the rectangle.
  for (int i = 0; i < h; ++i) {
    memcpy(&pixels[offset + i * pitch], &buffer[static_cast<size_t>(h - 1 - i) * w],
           static_cast<size_t>(w) * 4);
  }
  return 0;
}

// Writes ARGB ints into an RGBA surface through its kept pixels.
int gxtkGraphics::WritePixels2(gxtkSurface* surface, Array<int> pixels, int x, int y, int w, int h,
                               int offset, int pitch) {
  if (surface->format == GL_RGBA) {
    surface->SetSubData(x, y, w, h, reinterpret_cast<const uint32_t*>(&pixels[offset]), pitch);
  }
  return 0;
}

// Reserves n vertices of a kind and texture in the batch.
gxtkVertex* gxtkGraphics::Begin(int type, int count, gxtkSurface* surface) {
  if (type == primType && surface == primSurf && primCount + count <= kBatchVertices) {
    gxtkVertex* v = &vertices[primCount];
    primCount += count;
    return v;
  }
  BreakBatch();
  primType = type;
  gc_assign(primSurf, surface);
  primCount = count;
  return vertices;
}

// Draws what is held back, then the batch.
void gxtkGraphics::Flush() {
  EndPrefix();
  DrawBatch();
}

// Holds the batch back when it repeats the last frame, else draws it.
void gxtkGraphics::BreakBatch() {
  if (primCount == 0) return;
  uint64_t sig = Hash(kHashStart, &primType, sizeof primType);
  sig = Hash(sig, &primCount, sizeof primCount);
  if (primSurf != nullptr) {
    sig = Hash(sig, &primSurf, sizeof primSurf);
    sig = Hash(sig, &primSurf->stamp, sizeof primSurf->stamp);
    sig = Hash(sig, vertices, sizeof(gxtkVertex) * static_cast<size_t>(primCount));
  } else {
    // Untextured vertices never read u and v, which keep whatever they held.
    for (int i = 0; i < primCount; ++i) {
      sig = Hash(sig, &vertices[i].x, sizeof(float) * 2);
      sig = Hash(sig, &vertices[i].color, sizeof(uint32_t));
    }
  }
  if (Hold(sig, false, 0, 0, 0)) {
    primCount = 0;
    return;
  }
  DrawBatch();
}

// Records the operation in the frame's prefix and holds it back while the prefix repeats
// the last frame's. A prefix starts with an operation that covers the whole window and
// ends at the first that the cache cannot stand for.
bool gxtkGraphics::Hold(uint64_t sig, bool clear, float cr, float cg, float cb) {
  if (!recording) return false;
  if (additive || scissored ||
      (!clear && primSurf != nullptr && primSurf->seq != glfwGraphicsSeq)) {
    EndPrefix();  // a texture yet to be made: making it would end the prefix anyway
    return false;
  }
  if (frameOps.empty() && !clear && !ClearsWindow()) {
    recording = false;
    return false;
  }
  frameOps.push_back(sig);
  if (!holding) return false;
  const size_t i = frameOps.size() - 1;
  if (i >= lastFrameOps.size() || lastFrameOps[i] != sig) {
    DrawHeld();
    return false;
  }
  gxtkHeldOp op;
  op.clear = clear;
  op.clearColor[0] = cr;
  op.clearColor[1] = cg;
  op.clearColor[2] = cb;
  float area = 0;
  if (!clear) {
    op.primType = primType;
    op.surface = primSurf;
    op.vertices.assign(vertices, vertices + primCount);
    // Window pixels covered by quads and triangles (points, lines and polygons count 0).
    const int corners = primType == 4 ? 4 : primType == 3 ? 3 : 0;
    for (int first = 0; corners > 0 && first + corners <= primCount; first += corners) {
      const gxtkVertex* v = &vertices[first];
      const float cross = (v[1].x - v[0].x) * (v[corners - 1].y - v[0].y) -
                          (v[1].y - v[0].y) * (v[corners - 1].x - v[0].x);
      area += std::fabs(cross) * (corners == 4 ? 1.0f : 0.5f);
    }
    // Pixels beyond the window's edges are never filled.
    area = std::min(area, static_cast<float>(width) * static_cast<float>(height));
  }
  held.push_back(std::move(op));
  heldArea.push_back(area);
  return true;
}

// Ends recording for this frame and draws what is held back.
void gxtkGraphics::EndPrefix() {
  recording = false;
  if (holding) DrawHeld();
}

// The held operations in order: those the cache texture holds as one copy of it, the
// rest one by one (through the batch, which is put back afterwards). A prefix drawn
// here that filled enough pixels is then copied.
void gxtkGraphics::DrawHeld() {
  holding = false;
  const size_t n = held.size();
  const int savedType = primType;
  const int savedCount = primCount;
  gxtkSurface* const savedSurf = primSurf;
  const std::vector<gxtkVertex> saved(vertices, vertices + savedCount);
  size_t start = 0;
  // The copy stands for the operations only over the same framebuffer and under the same
  // projection (which follows the window size).
  if (!cachedOps.empty() && cacheSeq == glfwGraphicsSeq && cacheFbWidth == fbWidth &&
      cacheFbHeight == fbHeight && cacheWidth == width && cacheHeight == height &&
      cachedOps.size() <= n && std::equal(cachedOps.begin(), cachedOps.end(), frameOps.begin())) {
    DrawCache();
    start = cachedOps.size();
    ++renderer_cache_hits;
  }
  float area = start > 0 ? cachedArea : 0;
  for (size_t i = start; i < n; ++i) {
    const gxtkHeldOp& op = held[i];
    area += heldArea[i];
    if (op.clear) {
      glClearColor(op.clearColor[0] / 255.0f, op.clearColor[1] / 255.0f, op.clearColor[2] / 255.0f,
                   1.0f);
      glClear(GL_COLOR_BUFFER_BIT);
      continue;
    }
    primType = op.primType;
    primCount = static_cast<int>(op.vertices.size());
    gc_assign(primSurf, op.surface);
    std::memcpy(vertices, op.vertices.data(), sizeof(gxtkVertex) * op.vertices.size());
    DrawBatch();
  }
  primType = savedType;
  primCount = savedCount;
  // The batch's own surface put back without the write barrier: while the batch is empty
  // it may be a surface drawn in an earlier frame and collected since (nothing marks it),
  // which the barrier must not read.
  primSurf = savedSurf;
  if (savedCount > 0) std::memcpy(vertices, saved.data(), sizeof(gxtkVertex) * saved.size());
  if (n > start && fbWidth > 0 && fbHeight > 0 &&
      area >= kMinCachedWindows * static_cast<float>(width) * static_cast<float>(height) &&
      CopyToCache()) {
    cachedOps.assign(frameOps.begin(), frameOps.begin() + static_cast<std::ptrdiff_t>(n));
    cachedArea = area;
  }
  held.clear();
  heldArea.clear();
}

// The framebuffer as it stands into the cache texture (made first when there is none of
// the framebuffer's size in this context: that size, or powers of two where textures
// must have them). False, with the cache emptied, when the driver refuses the texture or
// its pixels (a size beyond its limit, no memory left): frames of that framebuffer size
// are then drawn in full, and no texture is tried for it again.
bool gxtkGraphics::CopyToCache() {
  if (fbWidth == refusedFbWidth && fbHeight == refusedFbHeight) return false;
  if (cacheTexture == 0 || cacheSeq != glfwGraphicsSeq || cacheFbWidth != fbWidth ||
      cacheFbHeight != fbHeight) {
    DropCache();
    bool defined = false;
    cacheTexture =
        MakeTexture(GL_RGBA, GL_BGRA, fbWidth, fbHeight, &cacheTexWidth, &cacheTexHeight, &defined);
    cacheSeq = glfwGraphicsSeq;
    if (!defined) {
      RefuseCache();
      return false;
    }
  } else {
    glBindTexture(GL_TEXTURE_2D, cacheTexture);
    ClearGlErrors();
  }
  // Through memory rather than glCopyTexSubImage2D: a copy inside OpenGL may take the
  // driver's blit shaders (on llvmpipe about 2 MiB that stay); rows stay bottom up.
  std::vector<uint32_t> pixels(static_cast<size_t>(fbWidth) * fbHeight);
  glReadPixels(0, 0, fbWidth, fbHeight, GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, fbWidth, fbHeight, GL_BGRA, GL_UNSIGNED_BYTE,
                  pixels.data());
  if (glGetError() != GL_NO_ERROR) {
    RefuseCache();
    return false;
  }
  cacheFbWidth = fbWidth;
  cacheFbHeight = fbHeight;
  cacheWidth = width;
  cacheHeight = height;
  return true;
}

// No cache texture for the framebuffer's size: the one made, if any, goes.
void gxtkGraphics::RefuseCache() {
  DropCache();
  refusedFbWidth = fbWidth;
  refusedFbHeight = fbHeight;
}

// Each framebuffer pixel takes its own texel back: the quad covers the viewport, the
// texture coordinate of pixel i's centre is (i + 0.5) / texture size, sampled nearest,
// with blending off and a white colour.
void gxtkGraphics::DrawCache() {
  const float u = static_cast<float>(fbWidth) / static_cast<float>(cacheTexWidth);
  const float v = static_cast<float>(fbHeight) / static_cast<float>(cacheTexHeight);
  const float w = static_cast<float>(width);
  const float h = static_cast<float>(height);
  // Through the batch's own arrays (the caller keeps the batch): the framebuffer's rows
  // run bottom up.
  const gxtkVertex quad[4] = {{0, 0, 0, v, 0xffffffffu},
                              {w, 0, u, v, 0xffffffffu},
                              {w, h, u, 0, 0xffffffffu},
                              {0, h, 0, 0, 0xffffffffu}};
  std::memcpy(vertices, quad, sizeof quad);
  glDisable(GL_BLEND);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, cacheTexture);
  glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, quadIndices);
  ++renderer_draw_calls;
  glDisable(GL_TEXTURE_2D);
  glEnable(GL_BLEND);
}

// Forgets the cache; its texture is deleted only in the context that made it.
void gxtkGraphics::DropCache() {
  if (cacheTexture != 0 && cacheSeq == glfwGraphicsSeq && glfwGetCurrentContext() != nullptr) {
    glDeleteTextures(1, &cacheTexture);
  }
  cacheTexture = 0;
  cacheSeq = -1;
  cacheFbWidth = cacheFbHeight = 0;
  cacheWidth = cacheHeight = 0;
  cachedOps.clear();
}

// One draw call for the batch (one per polygon for fans), textured when it has a surface.
void gxtkGraphics::DrawBatch() {
  if (primCount == 0) return;
  if (primSurf != nullptr) {
    glEnable(GL_TEXTURE_2D);
    primSurf->Bind();
  }
  switch (primType) {
    case 1:
      glDrawArrays(GL_POINTS, 0, primCount);
      ++renderer_draw_calls;
      break;
    case 2:
      glDrawArrays(GL_LINES, 0, primCount);
      ++renderer_draw_calls;
      break;
    case 3:
      glDrawArrays(GL_TRIANGLES, 0, primCount);
      ++renderer_draw_calls;
      break;
    case 4:
      if (!ClearInstead()) DrawQuads();
      break;
    default:
      for (int first = 0; first < primCount; first += primType) {
        glDrawArrays(GL_TRIANGLE_FAN, first, primType);
        ++renderer_draw_calls;
      }
      break;
  }
  if (primSurf != nullptr) glDisable(GL_TEXTURE_2D);
  primCount = 0;
}

// With premultiplied blending a fragment of alpha exactly 1 gives src + dst * 0 = src:
// the same pixel as with blending off, without reading the destination. The batch's
// quads keep their order; each run of quads of one kind is one call.
void gxtkGraphics::DrawQuads() {
  const int quads = primCount / 4;
  bool replaces[kBatchQuads];
  if (additive) {
    for (int q = 0; q < quads; ++q) replaces[q] = false;
  } else {
    // Opaque quads, then runs of them too small to be worth a call of their own undone.
    for (int q = 0; q < quads; ++q) replaces[q] = QuadReplaces(q);
    for (int first = 0; first < quads;) {
      int end = first + 1;
      while (end < quads && replaces[end] == replaces[first]) ++end;
      if (replaces[first]) {
        float area = 0;
        for (int q = first; q < end; ++q) {
          const gxtkVertex* v = &vertices[q * 4];
          area += std::fabs((v[1].x - v[0].x) * (v[3].y - v[0].y) -
                            (v[1].y - v[0].y) * (v[3].x - v[0].x));
        }
        if (area < kMinUnblendedRunArea) {
          for (int q = first; q < end; ++q) replaces[q] = false;
        }
      }
      first = end;
    }
  }
  for (int first = 0; first < quads;) {
    int end = first + 1;
    while (end < quads && replaces[end] == replaces[first]) ++end;
    if (replaces[first]) glDisable(GL_BLEND);
    glDrawElements(GL_TRIANGLES, (end - first) * 6, GL_UNSIGNED_SHORT, &quadIndices[first * 6]);
    ++renderer_draw_calls;
    if (replaces[first]) glEnable(GL_BLEND);
    first = end;
  }
}

// The texels a quad may sample: its texture-coordinate box, where nearest sampling can
// round a fragment on the box's first column or row to the texel before it. Fragments
// never lie on the far edges; on an axis-aligned edge the rasteriser's position snapping
// (1/256 pixel) keeps pixel centres at least 1/256 pixel away. For an axis-aligned quad
// laid out as an image (u along its top edge, v along its left edge) that samples at
// least a quarter texel per pixel, that is more than 1/1024 texel, far above the float
// rounding of the coordinates, and the far edges are exclusive. Any other quad (rotated,
// or magnified more) widens the box by a texel there too. Beyond the
// texture's own edges the clamp repeats edge texels (inside the box); between the image
// and a larger power-of-two texture the texels are undefined (never opaque).
bool gxtkGraphics::QuadReplaces(int q) const {
  const gxtkVertex* v = &vertices[q * 4];
  for (int i = 0; i < 4; ++i) {
    if ((v[i].color >> 24) != 255) return false;
  }
  const gxtkSurface* s = primSurf;
  if (s == nullptr) return true;
  if (!(s->uscale > 0) || !(s->vscale > 0)) return false;
  const float tw = std::round(1.0f / s->uscale);
  const float th = std::round(1.0f / s->vscale);
  float u0 = v[0].u, u1 = v[0].u, v0 = v[0].v, v1 = v[0].v;
  for (int i = 1; i < 4; ++i) {
    u0 = std::min(u0, v[i].u);
    u1 = std::max(u1, v[i].u);
    v0 = std::min(v0, v[i].v);
    v1 = std::max(v1, v[i].v);
  }
  // Texels per pixel along the image's two axes, for an axis-aligned quad laid out as an
  // image.
  const bool image_like = v[0].v == v[1].v && v[2].v == v[3].v && v[0].u == v[3].u &&
                          v[1].u == v[2].u && v[0].y == v[1].y && v[0].x == v[3].x &&
                          v[2].y == v[3].y && v[2].x == v[1].x;
  float per_pixel = 0;
  if (image_like) {
    const float top = std::hypot(v[1].x - v[0].x, v[1].y - v[0].y);
    const float left = std::hypot(v[3].x - v[0].x, v[3].y - v[0].y);
    if (top > 0 && left > 0) {
      per_pixel =
          std::min(std::fabs(v[1].u - v[0].u) * tw / top, std::fabs(v[3].v - v[0].v) * th / left);
    }
  }
  const float far = per_pixel >= 0.25f ? 0 : 1;
  const float x0 = std::floor(u0 * tw - 0.001f), x1 = std::ceil(u1 * tw - 0.001f) + far;
  const float y0 = std::floor(v0 * th - 0.001f), y1 = std::ceil(v1 * th - 0.001f) + far;
  if (!(x1 - x0 < 65536) || !(y1 - y0 < 65536)) return false;  // also NaN
  if ((x1 > static_cast<float>(s->width) && tw > static_cast<float>(s->width)) ||
      (y1 > static_cast<float>(s->height) && th > static_cast<float>(s->height))) {
    return false;
  }
  return s->Opaque(static_cast<int>(std::max(x0, 0.0f)), static_cast<int>(std::max(y0, 0.0f)),
                   static_cast<int>(std::min(x1, static_cast<float>(s->width))),
                   static_cast<int>(std::min(y1, static_cast<float>(s->height))));
}

// The batch is one untextured quad of one opaque colour whose edges lie on or outside the
// window's, drawn without scissor in premultiplied blending: it replaces every pixel.
bool gxtkGraphics::ClearsWindow() const {
  if (primType != 4 || primCount != 4 || primSurf != nullptr || additive || scissored) {
    return false;
  }
  const gxtkVertex* v = vertices;
  const uint32_t c = v[0].color;
  if ((c >> 24) != 255 || v[1].color != c || v[2].color != c || v[3].color != c) return false;
  const bool aligned = v[0].y == v[1].y && v[1].x == v[2].x && v[2].y == v[3].y && v[3].x == v[0].x;
  if (!aligned) return false;
  const float left = std::min(v[0].x, v[1].x), right = std::max(v[0].x, v[1].x);
  const float top = std::min(v[0].y, v[3].y), bottom = std::max(v[0].y, v[3].y);
  return left <= 0 && top <= 0 && right >= static_cast<float>(width) &&
         bottom >= static_cast<float>(height);
}

// A quad of alpha 1 replaces every pixel it covers with its colour, exactly as a clear to
// that colour does (the colour bytes convert to and from the clear's floats unchanged);
// the clear fills the window without rasterising. Only without scissor and only for a
// quad whose edges lie on or outside the window's.
bool gxtkGraphics::ClearInstead() {
  if (!ClearsWindow()) return false;
  const uint32_t c = vertices[0].color;
  glClearColor(static_cast<float>(c & 0xff) / 255.0f, static_cast<float>((c >> 8) & 0xff) / 255.0f,
               static_cast<float>((c >> 16) & 0xff) / 255.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  return true;
}
