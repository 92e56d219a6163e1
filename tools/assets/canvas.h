// Small software rasteriser for the asset generator.
//
// Shapes are described by signed distance functions in pixel units (negative inside), so
// every edge is antialiased the same way: coverage = clamp(0.5 - distance, 0, 1). Pixels are
// kept as premultiplied floats while drawing and written out as 8-bit straight alpha, which is
// what the game's image loader expects in a PNG.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace assets {

// ---------------------------------------------------------------------------------------------
// Vectors and colours
// ---------------------------------------------------------------------------------------------

struct Vec2 {
  float x = 0, y = 0;
};
inline Vec2 operator+(Vec2 a, Vec2 b) {
  return {a.x + b.x, a.y + b.y};
}
inline Vec2 operator-(Vec2 a, Vec2 b) {
  return {a.x - b.x, a.y - b.y};
}
inline Vec2 operator*(Vec2 a, float s) {
  return {a.x * s, a.y * s};
}
inline float dot(Vec2 a, Vec2 b) {
  return a.x * b.x + a.y * b.y;
}
inline float length(Vec2 a) {
  return std::sqrt(dot(a, a));
}
inline Vec2 rotate(Vec2 p, float degrees) {
  const float r = degrees * 3.14159265f / 180.0f;
  const float c = std::cos(r), s = std::sin(r);
  return {p.x * c - p.y * s, p.x * s + p.y * c};
}

// Straight (not premultiplied) colour, every channel 0..1.
struct Rgba {
  float r = 0, g = 0, b = 0, a = 1;
};
Rgba hex(uint32_t rgb, float alpha = 1.0f);
Rgba mix(Rgba a, Rgba b, float t);
Rgba shade(Rgba c, float factor);  // factor < 1 darkens, > 1 lightens towards white
Rgba with_alpha(Rgba c, float a);
Rgba hsv(float hue_degrees, float saturation, float value, float alpha = 1.0f);

inline float clamp01(float v) {
  return v < 0 ? 0 : (v > 1 ? 1 : v);
}
inline float smoothstep(float e0, float e1, float x) {
  const float t = clamp01((x - e0) / (e1 - e0));
  return t * t * (3 - 2 * t);
}

// ---------------------------------------------------------------------------------------------
// Signed distance primitives (pixel units, negative inside)
// ---------------------------------------------------------------------------------------------

using Sdf = std::function<float(Vec2)>;

inline float sd_circle(Vec2 p, Vec2 c, float r) {
  return length(p - c) - r;
}
// Rectangle centred on c with half sizes h and corner radius r.
float sd_round_box(Vec2 p, Vec2 c, Vec2 h, float r);
// Ellipse centred on c with radii r (an approximation that is exact on the axes, which is all
// the antialiasing needs).
float sd_ellipse(Vec2 p, Vec2 c, Vec2 r);
// Capsule around the segment a-b with radius r.
float sd_capsule(Vec2 p, Vec2 a, Vec2 b, float r);
// Closed polygon, even-odd fill.
float sd_polygon(Vec2 p, const std::vector<Vec2>& poly);
// Several closed contours (glyph outlines), even-odd fill.
float sd_contours(Vec2 p, const std::vector<std::vector<Vec2>>& contours);

// Regular star or polygon: n points, outer radius ro, inner radius ri, first point at angle
// a0 degrees (0 = up).
std::vector<Vec2> star_points(Vec2 c, int n, float ro, float ri, float a0 = 0);
// Gear outline with n teeth.
std::vector<Vec2> gear_points(Vec2 c, int teeth, float r_root, float r_tip, float a0 = 0);

// ---------------------------------------------------------------------------------------------
// Canvas
// ---------------------------------------------------------------------------------------------

struct Box {
  float x0, y0, x1, y1;
};

class Canvas {
 public:
  Canvas() = default;
  Canvas(int w, int h) : w_(w), h_(h), px_(size_t(w) * h * 4, 0.0f) {}

  int width() const { return w_; }
  int height() const { return h_; }

  // Premultiplied pixel access.
  float* at(int x, int y) { return &px_[(size_t(y) * w_ + x) * 4]; }
  const float* at(int x, int y) const { return &px_[(size_t(y) * w_ + x) * 4]; }

  // Composites colour c over pixel (x, y) with the given coverage (source-over).
  void blend(int x, int y, Rgba c, float coverage) {
    if (x < 0 || y < 0 || x >= w_ || y >= h_) return;
    const float a = c.a * coverage;
    if (a <= 0) return;
    float* d = at(x, y);
    const float k = 1 - a;
    d[0] = c.r * a + d[0] * k;
    d[1] = c.g * a + d[1] * k;
    d[2] = c.b * a + d[2] * k;
    d[3] = a + d[3] * k;
  }

  // Fills every pixel of box whose centre is inside the shape; paint gives the colour at a
  // pixel centre.
  template <class S, class P>
  void fill(Box box, S&& sdf, P&& paint) {
    int x0 = std::max(0, int(std::floor(box.x0)) - 1),
        y0 = std::max(0, int(std::floor(box.y0)) - 1);
    int x1 = std::min(w_, int(std::ceil(box.x1)) + 1),
        y1 = std::min(h_, int(std::ceil(box.y1)) + 1);
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        const Vec2 p{x + 0.5f, y + 0.5f};
        const float cov = clamp01(0.5f - sdf(p));
        if (cov > 0) blend(x, y, paint(p), cov);
      }
  }
  template <class S>
  void fill(Box box, S&& sdf, Rgba c) {
    fill(box, sdf, [c](Vec2) { return c; });
  }
  // Fills the shape and draws an outline of width ow around it in one pass, so the seam
  // between fill and outline never shows the background.
  template <class S, class P>
  void fill_outlined(Box box, S&& sdf, P&& paint, Rgba outline, float ow) {
    box = {box.x0 - ow, box.y0 - ow, box.x1 + ow, box.y1 + ow};
    int x0 = std::max(0, int(std::floor(box.x0)) - 1),
        y0 = std::max(0, int(std::floor(box.y0)) - 1);
    int x1 = std::min(w_, int(std::ceil(box.x1)) + 1),
        y1 = std::min(h_, int(std::ceil(box.y1)) + 1);
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        const Vec2 p{x + 0.5f, y + 0.5f};
        const float d = sdf(p);
        const float outer = clamp01(0.5f - (d - ow));
        if (outer <= 0) continue;
        const float inner = clamp01(0.5f - d);
        blend(x, y, inner > 0 ? mix(outline, paint(p), inner) : outline, outer);
      }
  }
  template <class S>
  void fill_outlined(Box box, S&& sdf, Rgba c, Rgba outline, float ow) {
    fill_outlined(
        box, sdf, [c](Vec2) { return c; }, outline, ow);
  }

  // Draws src over this canvas with its top-left corner at (dx, dy) (whole pixels), every
  // source pixel scaled by tint (colour and alpha).
  void draw(const Canvas& src, int dx, int dy, Rgba tint = {1, 1, 1, 1});
  // Draws src scaled and rotated about its centre, placed with that centre at (cx, cy);
  // bilinear sampling. Used to compose previews and the title art.
  void draw_transformed(const Canvas& src, float cx, float cy, float scale_x, float scale_y,
                        float degrees, Rgba tint = {1, 1, 1, 1});
  // Copies src into this canvas at (dx, dy), replacing the pixels.
  void put(const Canvas& src, int dx, int dy);

  // Separable box blur applied three times (close to a Gaussian of the given radius).
  void blur(int radius);
  // Multiplies every pixel by tint (premultiplied colour and alpha).
  void tint(Rgba t);
  // A copy of the alpha channel, painted in one colour.
  Canvas silhouette(Rgba c) const;

  // 8-bit straight-alpha RGBA rows, top row first.
  std::vector<uint8_t> to_rgba8() const;

 private:
  int w_ = 0, h_ = 0;
  std::vector<float> px_;
};

// A canvas seen through a scale and an offset: drawing code written for one frame size draws
// the same picture larger (the title art reuses the board's pieces this way).
class View {
 public:
  View(Canvas& c, float scale = 1, Vec2 origin = {}) : c_(c), s_(scale), o_(origin) {}
  Canvas& canvas() { return c_; }
  float scale() const { return s_; }
  Vec2 origin() const { return o_; }

  template <class S, class P>
  void fill(Box b, S&& sdf, P&& paint) {
    c_.fill(
        map(b), [&](Vec2 p) { return sdf(unmap(p)) * s_; },
        [&](Vec2 p) { return paint(unmap(p)); });
  }
  template <class S>
  void fill(Box b, S&& sdf, Rgba c) {
    fill(b, sdf, [c](Vec2) { return c; });
  }
  template <class S, class P>
  void fill_outlined(Box b, S&& sdf, P&& paint, Rgba outline, float ow) {
    c_.fill_outlined(
        map(b), [&](Vec2 p) { return sdf(unmap(p)) * s_; }, [&](Vec2 p) { return paint(unmap(p)); },
        outline, ow * s_);
  }
  template <class S>
  void fill_outlined(Box b, S&& sdf, Rgba c, Rgba outline, float ow) {
    fill_outlined(
        b, sdf, [c](Vec2) { return c; }, outline, ow);
  }

 private:
  Box map(Box b) const {
    return {o_.x + b.x0 * s_, o_.y + b.y0 * s_, o_.x + b.x1 * s_, o_.y + b.y1 * s_};
  }
  Vec2 unmap(Vec2 p) const { return {(p.x - o_.x) / s_, (p.y - o_.y) / s_}; }
  Canvas& c_;
  float s_;
  Vec2 o_;
};

// Writes the canvas as a PNG; returns false on failure.
bool write_png(const std::string& path, const Canvas& c);

// Lays frames out as the game's grid loader reads them: frame i at column i % columns and row
// i / columns, each fw x fh pixels.
Canvas make_sheet(const std::vector<Canvas>& frames, int fw, int fh, int columns, int rows);

// ---------------------------------------------------------------------------------------------
// Deterministic noise
// ---------------------------------------------------------------------------------------------

uint32_t hash32(uint32_t x);
// Hash of integer lattice coordinates and a seed mapped to 0..1.
float hash01(int x, int y, uint32_t seed);
// Smooth value noise in 0..1 with unit lattice spacing.
float value_noise(float x, float y, uint32_t seed);
// Sum of octaves of value noise, roughly 0..1.
float fbm(float x, float y, uint32_t seed, int octaves = 4);

// Small linear congruential generator for placing details; the same seed gives the same
// sequence on every build.
class Rng {
 public:
  explicit Rng(uint32_t seed) : s_(seed * 2654435761u + 1) {}
  uint32_t next() {
    s_ = s_ * 1664525u + 1013904223u;
    return hash32(s_);
  }
  float uniform() { return (next() >> 8) * (1.0f / 16777216.0f); }
  float range(float a, float b) { return a + (b - a) * uniform(); }

 private:
  uint32_t s_;
};

}  // namespace assets
