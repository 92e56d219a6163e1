// gxtkSurface: kept pixels, premultiplication on adoption, lazy textures per context
// generation with a power-of-two fallback, rectangle writes and releases.

#include "host/surface.h"

#include <GLFW/glfw3.h>  // OpenGL 1.1 declarations (GL/gl.h) as GLFW includes them

#include <cstddef>  // ptrdiff_t, size_t offsets into the kept pixels
#include <cstdlib>  // free, malloc

#include "host/game.h"  // glfwGraphicsSeq, QVGame::_game->LoadImageData

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------

// Bound on the stale errors drained before a texture definition: without a current
// context some drivers report an error on every query.
constexpr int kMaxStaleErrors = 32;

// ---------------------------------------------------------------------------
// Module globals
// ---------------------------------------------------------------------------

void (*gxtkSurface::before_change)() = nullptr;

// The last stamp handed out.
static uint64_t last_stamp = 0;

// ---------------------------------------------------------------------------
// Internal helpers
// ---------------------------------------------------------------------------

// Lets the listening device act before the texture of `s` changes, then stamps it anew.
static void NoteChange(gxtkSurface* s) {
  if (gxtkSurface::before_change != nullptr) gxtkSurface::before_change();
  s->stamp = ++last_stamp;
}

// The smallest power of two not below n; 1 for n < 2.
static int PowerOfTwoAtLeast(int n) {
  int p = 1;
  while (p < n && p < (1 << 30)) p <<= 1;
  return p;
}

// GL pixel format of a channel count; 0 for a count outside 1..4.
static int FormatOfDepth(int depth) {
  switch (depth) {
    case 1:
      return GL_LUMINANCE;
    case 2:
      return GL_LUMINANCE_ALPHA;
    case 3:
      return GL_RGB;
    case 4:
      return GL_RGBA;
    default:
      return 0;
  }
}

// Multiplies the colour channels of `count` pixels by their alpha (c * a / 255,
// truncated). Depth 2 is L A, depth 4 R G B A; other depths carry no alpha.
static void Premultiply(unsigned char* p, int count, int depth) {
  if (depth == 2) {
    for (int i = 0; i < count; ++i, p += 2) {
      p[0] = static_cast<unsigned char>(p[0] * p[1] / 255);
    }
  } else if (depth == 4) {
    for (int i = 0; i < count; ++i, p += 4) {
      const int a = p[3];
      p[0] = static_cast<unsigned char>(p[0] * a / 255);
      p[1] = static_cast<unsigned char>(p[1] * a / 255);
      p[2] = static_cast<unsigned char>(p[2] * a / 255);
    }
  }
}

// Recomputes the opaque-tile flags of the blocks that meet the pixel rectangle x0..x1,
// y0..y1 (exclusive ends) from the kept pixels; allocates the map on first use.
static void MapOpaqueTiles(gxtkSurface* s, int x0, int y0, int x1, int y1) {
  constexpr int t = gxtkSurface::kOpaqueTile;
  const int columns = (s->width + t - 1) / t;
  const int rows = (s->height + t - 1) / t;
  if (s->data == nullptr || columns <= 0 || rows <= 0) return;
  if (s->opaque_tiles.size() != static_cast<size_t>(columns) * rows) {
    s->opaque_tiles.assign(static_cast<size_t>(columns) * rows, 0);
    x0 = y0 = 0;
    x1 = s->width;
    y1 = s->height;
  }
  for (int ty = y0 / t; ty < rows && ty * t < y1; ++ty) {
    for (int tx = x0 / t; tx < columns && tx * t < x1; ++tx) {
      bool opaque = true;
      if (s->depth == 2 || s->depth == 4) {
        const int alpha = s->depth - 1;
        for (int y = ty * t; opaque && y < (ty + 1) * t && y < s->height; ++y) {
          const unsigned char* p =
              s->data + (static_cast<ptrdiff_t>(y) * s->width + tx * t) * s->depth + alpha;
          for (int x = tx * t; x < (tx + 1) * t && x < s->width; ++x, p += s->depth) {
            if (*p != 255) {
              opaque = false;
              break;
            }
          }
        }
      } else if (s->depth != 1 && s->depth != 3) {
        opaque = false;  // no format: nothing is drawn from it as known
      }
      s->opaque_tiles[static_cast<size_t>(ty) * columns + tx] = opaque ? 1 : 0;
    }
  }
}

// Releases the texture if it belongs to the current context, and the kept pixels; the
// pixels are then no longer the file's.
static void ReleaseSurface(gxtkSurface* s) {
  NoteChange(s);
  if (s->seq == glfwGraphicsSeq) {
    glDeleteTextures(1, &s->texture);
    s->seq = -1;
  }
  free(s->data);
  s->data = nullptr;
  s->file.clear();
  s->opaque_tiles.clear();
}

// Brings back the kept pixels of a surface that let them go, from its file, premultiplied
// as at adoption. A file that no longer gives an image of the same size and depth leaves
// the surface without pixels (its texture then stays undefined, as after Discard).
static void RestorePixels(gxtkSurface* s) {
  if (s->data != nullptr || s->file.empty()) return;
  const String path = String::FromUtf8(s->file).value_or(String());
  s->file.clear();
  s->opaque_tiles.clear();
  int w = 0, h = 0, d = 0;
  unsigned char* pixels = QVGame::_game->LoadImageData(path, &w, &h, &d);
  if (pixels == nullptr) return;
  if (w != s->width || h != s->height || d != s->depth) {
    free(pixels);
    return;
  }
  Premultiply(pixels, w * h, d);
  s->data = pixels;
  s->file = path.ToUtf8();
  MapOpaqueTiles(s, 0, 0, w, h);
}

// ---------------------------------------------------------------------------
// Public functions
// ---------------------------------------------------------------------------

void ClearGlErrors() {
  for (int i = 0; i < kMaxStaleErrors && glGetError() != GL_NO_ERROR; ++i) {
  }
}

unsigned int MakeTexture(int internalFormat, int format, int w, int h, int* textureWidth,
                         int* textureHeight, bool* defined) {
  unsigned int name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

  // Drain errors left by earlier calls so that the tests below see only these calls.
  ClearGlErrors();
  int tw = w;
  int th = h;
  glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, tw, th, 0, format, GL_UNSIGNED_BYTE, nullptr);
  bool ok = glGetError() == GL_NO_ERROR;
  if (!ok) {
    tw = PowerOfTwoAtLeast(w);
    th = PowerOfTwoAtLeast(h);
    glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, tw, th, 0, format, GL_UNSIGNED_BYTE, nullptr);
    ok = glGetError() == GL_NO_ERROR;
  }
  *textureWidth = tw;
  *textureHeight = th;
  *defined = ok;
  return name;
}

// Destroyed by the collector: the same releases as Discard.
gxtkSurface::~gxtkSurface() {
  ReleaseSurface(this);
}

// Releases the texture and the kept pixels now; a later Bind makes an undefined texture.
int gxtkSurface::Discard() {
  ReleaseSurface(this);
  return 0;
}

// Image width in pixels.
int gxtkSurface::Width() {
  return width;
}

// Image height in pixels.
int gxtkSurface::Height() {
  return height;
}

// Always true.
bool gxtkSurface::Loaded() {
  return true;
}

// Makes the texture once the pixels are in.
void gxtkSurface::OnUnsafeLoadComplete() {
  Bind();
}

// Adopts the block as kept pixels and premultiplies them.
void gxtkSurface::SetData(unsigned char* pixels, int w, int h, int d) {
  // The surface owns its block: a replaced one would otherwise never be freed.
  if (data != nullptr && data != pixels) free(data);
  data = pixels;
  file.clear();
  width = w;
  height = h;
  depth = d;
  if (const int f = FormatOfDepth(d)) format = f;
  opaque_tiles.clear();
  if (data != nullptr) {
    Premultiply(data, w * h, d);
    MapOpaqueTiles(this, 0, 0, w, h);
  }
}

// Writes a premultiplied rectangle into the kept pixels and, in the current context,
// into the texture.
void gxtkSurface::SetSubData(int x, int y, int w, int h, const uint32_t* source, int pitch) {
  if (format != GL_RGBA) return;
  // The device draws what it holds back first, while the kept pixels, the opaque-tile map
  // and the texture still agree: a held quad is drawn unblended only where the texels it
  // samples on the GPU are opaque. Without a texture of this context nothing holds it.
  const bool current = seq == glfwGraphicsSeq;
  if (current) NoteChange(this);
  // The rest of the surface keeps the file's pixels; from now on they are its own.
  RestorePixels(this);
  file.clear();
  if (data == nullptr) {
    // First write since creation or Discard: the rest of the block stays undefined
    // until written, as does the texture's.
    const size_t bytes = static_cast<size_t>(width) * height * 4;
    data = static_cast<unsigned char*>(malloc(bytes));
    if (data == nullptr && bytes > 0) qv_out_of_memory(static_cast<long long>(bytes));
    // The rest of the block is undefined: nothing is known to be opaque.
    opaque_tiles.clear();
  }
  for (int i = 0; i < h; ++i) {
    const uint32_t* src = source + static_cast<ptrdiff_t>(i) * pitch;
    unsigned char* dst = data + (static_cast<ptrdiff_t>(y + i) * width + x) * 4;
    for (int j = 0; j < w; ++j, dst += 4) {
      const uint32_t p = src[j];
      const uint32_t a = p >> 24;
      dst[0] = static_cast<unsigned char>(((p >> 16) & 0xff) * a / 255);
      dst[1] = static_cast<unsigned char>(((p >> 8) & 0xff) * a / 255);
      dst[2] = static_cast<unsigned char>((p & 0xff) * a / 255);
      dst[3] = static_cast<unsigned char>(a);
    }
  }
  if (!opaque_tiles.empty()) MapOpaqueTiles(this, x, y, x + w, y + h);
  if (!current) return;  // the next rebuild uploads the new pixels

  glBindTexture(GL_TEXTURE_2D, texture);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  const unsigned char* first = data + (static_cast<ptrdiff_t>(y) * width + x) * 4;
  if (w == width) {
    // Full-width rows lie back to back in the kept pixels: one upload.
    glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, first);
  } else {
    for (int i = 0; i < h; ++i) {
      glTexSubImage2D(GL_TEXTURE_2D, 0, x, y + i, w, 1, GL_RGBA, GL_UNSIGNED_BYTE,
                      first + static_cast<ptrdiff_t>(i) * width * 4);
    }
  }
}

// Binds the texture; in a new context generation makes it first and uploads the kept
// pixels. Does nothing before any window exists.
void gxtkSurface::Bind() {
  if (glfwGraphicsSeq == 0) return;
  if (seq == glfwGraphicsSeq) {
    glBindTexture(GL_TEXTURE_2D, texture);
    return;
  }
  // A texture of an older generation is not deleted: it went away with its context.
  NoteChange(this);
  RestorePixels(this);
  seq = glfwGraphicsSeq;
  // Where the exact size is refused (no non-power-of-two textures) the image occupies
  // the top-left corner of a power-of-two texture and the scales say where it ends.
  // A second refusal goes unreported: the surface keeps the power-of-two scales.
  int tw = 0;
  int th = 0;
  bool defined = false;
  texture = MakeTexture(format, format, width, height, &tw, &th, &defined);
  uscale = 1.0f / static_cast<float>(tw);
  vscale = 1.0f / static_cast<float>(th);

  if (data != nullptr) {
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, format, GL_UNSIGNED_BYTE, data);
  }
  // Pixels that the file gives again need not stay beside their texture.
  if (!file.empty()) {
    free(data);
    data = nullptr;
  }
}

// Reads the opaque-tile map: every block that meets the rectangle must be opaque.
bool gxtkSurface::Opaque(int x0, int y0, int x1, int y1) const {
  constexpr int t = kOpaqueTile;
  const int columns = (width + t - 1) / t;
  const int rows = (height + t - 1) / t;
  if (opaque_tiles.size() != static_cast<size_t>(columns) * rows || opaque_tiles.empty()) {
    return false;
  }
  if (x0 < 0) x0 = 0;
  if (y0 < 0) y0 = 0;
  if (x1 > width) x1 = width;
  if (y1 > height) y1 = height;
  if (x0 >= x1 || y0 >= y1) return false;
  for (int ty = y0 / t; ty <= (y1 - 1) / t; ++ty) {
    for (int tx = x0 / t; tx <= (x1 - 1) / t; ++tx) {
      if (opaque_tiles[static_cast<size_t>(ty) * columns + tx] == 0) return false;
    }
  }
  return true;
}
