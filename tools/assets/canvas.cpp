/*
 * Colour helpers, signed distance shapes, canvas compositing, PNG export and deterministic noise
 * for the asset generator. Rgba values are straight colour, while canvas pixels hold premultiplied
 * floats. So draw, draw_transformed and tint multiply source channels by the tint's colour and
 * alpha before compositing source-over, and to_rgba8 divides by alpha again when exporting. The
 * distance functions return pixel distances that are negative inside; polygon and contour shapes
 * share one edge walker, so several contours combine into one even-odd fill. make_sheet places
 * frames with put, and the noise functions are pure hashes of lattice coordinates and seed.
 */
#include "canvas.h"

#include <stb_image_write.h>  // PNG encoder (libstb)

namespace assets {

// ---------------------------------------------------------------------------------------------
// Colours
// ---------------------------------------------------------------------------------------------

Rgba hex(uint32_t rgb, float alpha) {
  // Takes 0xRRGGBB, one byte per channel; for example 0xFF8000 gives r 1, g about 0.502 and b 0.
  return {((rgb >> 16) & 255) / 255.0f, ((rgb >> 8) & 255) / 255.0f, (rgb & 255) / 255.0f, alpha};
}

// t is not clamped: 0 gives a, 1 gives b, and values outside 0..1 extrapolate.
Rgba mix(Rgba a, Rgba b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
          a.a + (b.a - a.a) * t};
}

Rgba shade(Rgba c, float f) {
  if (f <= 1) return {c.r * f, c.g * f, c.b * f, c.a};
  // Above 1 the colour moves towards white by f - 1, capped at 1. So 1.5 goes halfway to white and
  // 2 or more gives pure white; alpha is kept.
  const float t = std::min(1.0f, f - 1);
  return {c.r + (1 - c.r) * t, c.g + (1 - c.g) * t, c.b + (1 - c.b) * t, c.a};
}

Rgba with_alpha(Rgba c, float a) {
  return {c.r, c.g, c.b, a};
}

Rgba hsv(float h, float s, float v, float a) {
  // Wraps the hue into 0..360, so -30 becomes 330.
  h = std::fmod(h, 360.0f);
  if (h < 0) h += 360;
  // c is the chroma, x the middle component for this sector, and m the amount that lifts all three
  // channels to the value. For h = 90, s = 1, v = 1 this gives c = 1, x = 0.5 and m = 0, and the
  // 60..120 sector yields (0.5, 1, 0).
  const float c = v * s, x = c * (1 - std::fabs(std::fmod(h / 60.0f, 2.0f) - 1)), m = v - c;
  float r = 0, g = 0, b = 0;
  if (h < 60)
    r = c, g = x;
  else if (h < 120)
    r = x, g = c;
  else if (h < 180)
    g = c, b = x;
  else if (h < 240)
    g = x, b = c;
  else if (h < 300)
    r = x, b = c;
  else
    r = c, b = x;
  return {r + m, g + m, b + m, a};
}

// ---------------------------------------------------------------------------------------------
// Distance functions
// ---------------------------------------------------------------------------------------------

float sd_round_box(Vec2 p, Vec2 c, Vec2 h, float r) {
  // q is how far the point lies past the box after the box is shrunk by r on each axis. The
  // positive parts give the outside distance and the larger negative part gives the inside depth.
  // Subtracting r rounds the corners. With h = (10, 5), r = 0 and the point at offset (13, 9), q
  // is (3, 4) and the distance is 5.
  const float qx = std::fabs(p.x - c.x) - h.x + r, qy = std::fabs(p.y - c.y) - h.y + r;
  const float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
  return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - r;
}

float sd_ellipse(Vec2 p, Vec2 c, Vec2 r) {
  const Vec2 q{(p.x - c.x) / r.x, (p.y - c.y) / r.y};
  const float k = length(q);
  // At the centre k is near zero and the direction is undefined, so the depth of the smaller
  // radius is returned instead.
  if (k < 1e-6f) return -std::min(r.x, r.y);
  // Scale the normalised distance by the radius along the direction of the point, which keeps
  // the edge one pixel wide at every angle.
  const Vec2 dir{q.x / k * r.x, q.y / k * r.y};
  // For radii (10, 5) and a point 20 pixels right of the centre, q = (2, 0), k = 2 and dir = (10,
  // 0), giving a distance of 10, which is exact on the axis.
  return (k - 1) * length(dir);
}

float sd_capsule(Vec2 p, Vec2 a, Vec2 b, float r) {
  const Vec2 pa = p - a, ba = b - a;
  const float dd = dot(ba, ba);
  // t is the point's projection onto the segment, clamped to its ends. When a equals b, t is 0 and
  // the shape becomes a circle around a.
  const float t = dd > 0 ? clamp01(dot(pa, ba) / dd) : 0;
  return length(pa - ba * t) - r;
}

// Squared distance to the polygon's edges and the even-odd inside flag.
static void polygon_accumulate(Vec2 p, const std::vector<Vec2>& v, float& d2, bool& inside) {
  const size_t n = v.size();
  // j trails i, so the first pass pairs the last vertex with the first and closes the polygon.
  for (size_t i = 0, j = n - 1; i < n; j = i++) {
    const Vec2 e = v[j] - v[i], w = p - v[i];
    const float ee = dot(e, e);
    const float t = ee > 0 ? clamp01(dot(w, e) / ee) : 0;
    const Vec2 b = w - e * t;
    d2 = std::min(d2, dot(b, b));
    // The edge must straddle the horizontal line through p and cross it to the right of p.
    // Straddling guarantees the two y values differ, so the division never divides by zero.
    if ((v[i].y > p.y) != (v[j].y > p.y) &&
        p.x < (v[j].x - v[i].x) * (p.y - v[i].y) / (v[j].y - v[i].y) + v[i].x)
      inside = !inside;
  }
}

float sd_polygon(Vec2 p, const std::vector<Vec2>& poly) {
  // The large start value is replaced by the first edge. With no vertices the point reads as far
  // outside.
  float d2 = 1e30f;
  bool inside = false;
  polygon_accumulate(p, poly, d2, inside);
  const float d = std::sqrt(d2);
  return inside ? -d : d;
}

float sd_contours(Vec2 p, const std::vector<std::vector<Vec2>>& contours) {
  float d2 = 1e30f;
  bool inside = false;
  // All contours share one distance and one inside flag, so a hole contour nested in an outer
  // contour flips the point back to outside.
  for (const auto& c : contours) polygon_accumulate(p, c, d2, inside);
  const float d = std::sqrt(d2);
  return inside ? -d : d;
}

std::vector<Vec2> star_points(Vec2 c, int n, float ro, float ri, float a0) {
  std::vector<Vec2> pts;
  // Makes 2n vertices, alternating outer and inner radius and spaced 180 / n degrees apart. They
  // start straight up, at negative y in pixel space, rotated by a0; for n = 5 that is 10 points,
  // 36 degrees apart.
  for (int i = 0; i < 2 * n; ++i) {
    const float r = (i % 2 == 0) ? ro : ri;
    const Vec2 d = rotate({0, -r}, a0 + 180.0f * i / n);
    pts.push_back(c + d);
  }
  return pts;
}

std::vector<Vec2> gear_points(Vec2 c, int teeth, float r_root, float r_tip, float a0) {
  std::vector<Vec2> pts;
  const float step = 360.0f / teeth;
  // Four vertices per tooth. For 10 teeth the step is 36 degrees: the flat tip spans 0.34 × 36 ≈
  // 12.2 degrees, and the root segment between teeth spans 0.40 × 36 = 14.4 degrees.
  for (int i = 0; i < teeth; ++i) {
    const float a = a0 + i * step;
    // Each tooth: root, rise, flat top, fall; the flanks lean slightly for a softer shape.
    pts.push_back(c + rotate({0, -r_root}, a - step * 0.30f));
    pts.push_back(c + rotate({0, -r_tip}, a - step * 0.17f));
    pts.push_back(c + rotate({0, -r_tip}, a + step * 0.17f));
    pts.push_back(c + rotate({0, -r_root}, a + step * 0.30f));
  }
  return pts;
}

// ---------------------------------------------------------------------------------------------
// Canvas operations
// ---------------------------------------------------------------------------------------------

void Canvas::draw(const Canvas& src, int dx, int dy, Rgba t) {
  // Each pixel is clipped against both canvases. Source colours are already premultiplied, so they
  // are scaled by the tint colour times the tint alpha, matching the alpha scaling.
  for (int y = 0; y < src.h_; ++y) {
    const int ty = y + dy;
    if (ty < 0 || ty >= h_) continue;
    for (int x = 0; x < src.w_; ++x) {
      const int tx = x + dx;
      if (tx < 0 || tx >= w_) continue;
      const float* s = src.at(x, y);
      const float a = s[3] * t.a;
      // Fully transparent results leave the destination untouched.
      if (a <= 0) continue;
      float* d = at(tx, ty);
      const float k = 1 - a;
      d[0] = s[0] * t.r * t.a + d[0] * k;
      d[1] = s[1] * t.g * t.a + d[1] * k;
      d[2] = s[2] * t.b * t.a + d[2] * k;
      d[3] = a + d[3] * k;
    }
  }
}

void Canvas::draw_transformed(const Canvas& src, float cx, float cy, float sx, float sy,
                              float degrees, Rgba t) {
  const float hw = src.w_ * 0.5f, hh = src.h_ * 0.5f;
  // Bounding box of the transformed source.
  float bx0 = 1e9f, by0 = 1e9f, bx1 = -1e9f, by1 = -1e9f;
  // Scales and rotates the four corners of the source, centred on the origin, to bound the
  // destination area. The box is padded by one to two pixels to cover truncation and bilinear
  // spill, then clamped to the canvas.
  for (int i = 0; i < 4; ++i) {
    Vec2 corner{(i & 1) ? hw : -hw, (i & 2) ? hh : -hh};
    corner = rotate({corner.x * sx, corner.y * sy}, degrees);
    bx0 = std::min(bx0, cx + corner.x), bx1 = std::max(bx1, cx + corner.x);
    by0 = std::min(by0, cy + corner.y), by1 = std::max(by1, cy + corner.y);
  }
  const int x0 = std::max(0, int(bx0) - 1), x1 = std::min(w_, int(bx1) + 2);
  const int y0 = std::max(0, int(by0) - 1), y1 = std::min(h_, int(by1) + 2);
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      // An inverse mapping: each destination pixel centre is rotated back, divided by the scale
      // and shifted to source coordinates. The -0.5 makes u land on a whole number exactly at a
      // source pixel centre.
      Vec2 q = rotate({x + 0.5f - cx, y + 0.5f - cy}, -degrees);
      const float u = q.x / sx + hw - 0.5f, v = q.y / sy + hh - 0.5f;
      const int iu = int(std::floor(u)), iv = int(std::floor(v));
      const float fu = u - iu, fv = v - iv;
      float acc[4] = {0, 0, 0, 0};
      for (int k = 0; k < 4; ++k) {
        // Bit 0 of k selects the right neighbour and bit 1 the lower one. Samples outside the
        // source add nothing, so the edges fade as if bordered by transparency.
        const int su = iu + (k & 1), sv = iv + (k >> 1);
        if (su < 0 || sv < 0 || su >= src.w_ || sv >= src.h_) continue;
        const float wgt = ((k & 1) ? fu : 1 - fu) * ((k >> 1) ? fv : 1 - fv);
        const float* s = src.at(su, sv);
        for (int c = 0; c < 4; ++c) acc[c] += s[c] * wgt;
      }
      const float a = acc[3] * t.a;
      if (a <= 0) continue;
      float* d = at(x, y);
      const float kk = 1 - a;
      d[0] = acc[0] * t.r * t.a + d[0] * kk;
      d[1] = acc[1] * t.g * t.a + d[1] * kk;
      d[2] = acc[2] * t.b * t.a + d[2] * kk;
      d[3] = a + d[3] * kk;
    }
}

// Replaces all four channels without blending and clips to this canvas.
void Canvas::put(const Canvas& src, int dx, int dy) {
  for (int y = 0; y < src.h_; ++y)
    for (int x = 0; x < src.w_; ++x) {
      const int tx = x + dx, ty = y + dy;
      if (tx < 0 || ty < 0 || tx >= w_ || ty >= h_) continue;
      std::copy(src.at(x, y), src.at(x, y) + 4, at(tx, ty));
    }
}

void Canvas::blur(int radius) {
  if (radius <= 0) return;
  std::vector<float> line;
  auto pass = [&](bool horizontal) {
    // Each pass treats every row (horizontal) or every column as a line. The line is copied first
    // because results are written back in place while the window sum still needs the original
    // values.
    const int n = horizontal ? w_ : h_, lines = horizontal ? h_ : w_;
    line.assign(size_t(n) * 4, 0);
    for (int l = 0; l < lines; ++l) {
      auto px = [&](int i) { return horizontal ? at(i, l) : at(l, i); };
      for (int i = 0; i < n; ++i) std::copy(px(i), px(i) + 4, &line[size_t(i) * 4]);
      float sum[4] = {0, 0, 0, 0};
      // Running sum over a window of 2r+1 pixels, treating outside pixels as transparent.
      for (int i = -radius; i <= radius; ++i)
        if (i >= 0 && i < n)
          for (int c = 0; c < 4; ++c) sum[c] += line[size_t(i) * 4 + c];
      // The sum is always divided by the full window, even at the ends; for radius 1 that is a
      // third of three pixels.
      const float inv = 1.0f / (2 * radius + 1);
      for (int i = 0; i < n; ++i) {
        float* d = px(i);
        for (int c = 0; c < 4; ++c) d[c] = sum[c] * inv;
        // After pixel i is written, the pixel entering at i + r + 1 is added and the one at i - r
        // is dropped, so the sum now covers the window of i + 1.
        const int add = i + radius + 1, sub = i - radius;
        for (int c = 0; c < 4; ++c) {
          if (add < n) sum[c] += line[size_t(add) * 4 + c];
          if (sub >= 0) sum[c] -= line[size_t(sub) * 4 + c];
        }
      }
    }
  };
  for (int k = 0; k < 3; ++k) {
    pass(true);
    pass(false);
  }
}

void Canvas::tint(Rgba t) {
  for (size_t i = 0; i < px_.size(); i += 4) {
    // Because pixels are premultiplied, colour channels are scaled by colour times alpha so they
    // stay consistent with the scaled alpha.
    px_[i] *= t.r * t.a;
    px_[i + 1] *= t.g * t.a;
    px_[i + 2] *= t.b * t.a;
    px_[i + 3] *= t.a;
  }
}

Canvas Canvas::silhouette(Rgba c) const {
  Canvas out(w_, h_);
  for (size_t i = 0; i < px_.size(); i += 4) {
    // Source colour is ignored: each output pixel is c premultiplied by the source alpha times
    // c.a.
    const float a = px_[i + 3] * c.a;
    out.px_[i] = c.r * a;
    out.px_[i + 1] = c.g * a;
    out.px_[i + 2] = c.b * a;
    out.px_[i + 3] = a;
  }
  return out;
}

std::vector<uint8_t> Canvas::to_rgba8() const {
  std::vector<uint8_t> out(size_t(w_) * h_ * 4);
  for (size_t i = 0; i < px_.size(); i += 4) {
    // Un-premultiplies by the clamped alpha. For example, premultiplied (0.25, 0, 0, 0.5) gives
    // red 0.25 / 0.5 = 0.5, stored as 128, with alpha 128. The division is skipped when alpha
    // rounds to 0.
    const float a = clamp01(px_[i + 3]);
    const uint8_t a8 = uint8_t(std::lround(a * 255));
    out[i + 3] = a8;
    if (a8 == 0) continue;  // fully transparent pixels are stored as black
    for (int c = 0; c < 3; ++c) out[i + c] = uint8_t(std::lround(clamp01(px_[i + c] / a) * 255));
  }
  return out;
}

bool write_png(const std::string& path, const Canvas& c) {
  const std::vector<uint8_t> rgba = c.to_rgba8();
  // The row stride is width × 4 bytes; stbi_write_png returns 0 on failure.
  return stbi_write_png(path.c_str(), c.width(), c.height(), 4, rgba.data(), c.width() * 4) != 0;
}

Canvas make_sheet(const std::vector<Canvas>& frames, int fw, int fh, int columns, int rows) {
  Canvas sheet(fw * columns, fh * rows);
  // Frames beyond columns × rows are dropped, and cells without a frame stay transparent.
  for (size_t i = 0; i < frames.size() && int(i) < columns * rows; ++i)
    sheet.put(frames[i], int(i % columns) * fw, int(i / columns) * fh);
  return sheet;
}

// ---------------------------------------------------------------------------------------------
// Noise
// ---------------------------------------------------------------------------------------------

uint32_t hash32(uint32_t x) {
  // Shifts and multiplies so that every input bit affects the output, giving unrelated values for
  // neighbouring inputs.
  x ^= x >> 16;
  x *= 0x7feb352du;
  x ^= x >> 15;
  x *= 0x846ca68bu;
  x ^= x >> 16;
  return x;
}

float hash01(int x, int y, uint32_t seed) {
  // The top 24 bits of the hash, divided by 2^24, give a value in [0, 1) that a float represents
  // exactly.
  return (hash32(uint32_t(x) * 73856093u ^ uint32_t(y) * 19349663u ^ hash32(seed)) >> 8) *
         (1.0f / 16777216.0f);
}

float value_noise(float x, float y, uint32_t seed) {
  const int ix = int(std::floor(x)), iy = int(std::floor(y));
  float fx = x - ix, fy = y - iy;
  // Smoothstep weights have zero slope at lattice points, so the blend shows no creases along cell
  // edges.
  fx = fx * fx * (3 - 2 * fx);
  fy = fy * fy * (3 - 2 * fy);
  const float a = hash01(ix, iy, seed), b = hash01(ix + 1, iy, seed);
  const float c = hash01(ix, iy + 1, seed), d = hash01(ix + 1, iy + 1, seed);
  // A bilinear blend of the four corner hashes: first along x on both rows, then between the rows
  // along y.
  return (a + (b - a) * fx) + ((c + (d - c) * fx) - (a + (b - a) * fx)) * fy;
}

float fbm(float x, float y, uint32_t seed, int octaves) {
  float sum = 0, amp = 0.5f, norm = 0;
  for (int i = 0; i < octaves; ++i) {
    // Each octave halves the amplitude, scales the coordinates by 2.03 and shifts the seed by 101
    // per octave so its lattice differs from the others.
    sum += value_noise(x, y, seed + i * 101) * amp;
    norm += amp;
    amp *= 0.5f;
    x *= 2.03f;
    y *= 2.03f;
  }
  // Dividing by the total amplitude keeps the result in the 0..1 range of value_noise; four
  // octaves sum to 0.9375.
  return sum / norm;
}

}  // namespace assets
