/*
 * Loads a TrueType file into memory with stb_truetype and turns code points into polygon outlines
 * in pixel space, which the canvas fills through their distance functions. `glyph` flattens each
 * quadratic curve into 8 segments and each cubic into 10. It also flips y to point down and
 * records the ink box. `text` places glyphs along a baseline by advance, kerning and extra
 * spacing, and `TextShape::sdf` takes the minimum over the glyphs. `load` must succeed before any
 * other method is called, because `info_` is parsed from the bytes held in `data_`.
 */
#include "font.h"

#include <cstdio>

namespace assets {

float TextShape::sdf(Vec2 p) const {
  float best = 1e30f;
  for (const GlyphShape& g : glyphs) {
    // A glyph whose box is farther away than the best distance so far cannot be nearer.
    const float dx = std::max({g.box.x0 - p.x, 0.0f, p.x - g.box.x1});
    const float dy = std::max({g.box.y0 - p.y, 0.0f, p.y - g.box.y1});
    // Once p lies inside some glyph (best ≤ 0), no glyph is skipped. Otherwise, with best 3 and a
    // box 4 away, 16 ≥ 9 and the glyph is passed over.
    if (dx * dx + dy * dy >= best * best && best > 0) continue;
    best = std::min(best, g.sdf(p));
  }
  // With no glyphs this stays 1e30, so the shape is outside everywhere.
  return best;
}

bool Font::load(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  std::fseek(f, 0, SEEK_END);
  const long n = std::ftell(f);
  std::fseek(f, 0, SEEK_SET);
  data_.resize(size_t(n));
  const bool ok = std::fread(data_.data(), 1, data_.size(), f) == data_.size();
  std::fclose(f);
  // Offset of font index 0, so in a collection only the first font is read; the result is false
  // when the read is short or parsing fails.
  return ok && stbtt_InitFont(&info_, data_.data(), stbtt_GetFontOffsetForIndex(data_.data(), 0));
}

float Font::scale_for_cap_height(float px) const {
  int x0, y0, x1, y1;
  ink_box('H', x0, y0, x1, y1);
  // The H ink height in font units divides px, giving pixels per font unit: a 1500-unit H with px
  // 26 gives about 0.0173.
  return px / float(y1 - y0);
}

bool Font::ink_box(int cp, int& x0, int& y0, int& x1, int& y1) const {
  return stbtt_GetCodepointBox(&info_, cp, &x0, &y0, &x1, &y1) != 0;
}

int Font::advance(int cp) const {
  int adv = 0, lsb = 0;
  stbtt_GetCodepointHMetrics(&info_, cp, &adv, &lsb);
  return adv;
}

GlyphShape Font::glyph(int cp, float sx, float sy, Vec2 o) const {
  GlyphShape g;
  stbtt_vertex* v = nullptr;
  const int n = stbtt_GetCodepointShape(&info_, cp, &v);
  // Font y points up, so it is negated about the baseline origin o.
  auto map = [&](float x, float y) { return Vec2{o.x + x * sx, o.y - y * sy}; };
  Vec2 last{};
  for (int i = 0; i < n; ++i) {
    const stbtt_vertex& e = v[i];
    // Each move starts a new contour, and lines and curves append to the latest one.
    if (e.type == STBTT_vmove) {
      g.contours.emplace_back();
      last = map(e.x, e.y);
      g.contours.back().push_back(last);
    } else if (e.type == STBTT_vline) {
      last = map(e.x, e.y);
      g.contours.back().push_back(last);
    } else if (e.type == STBTT_vcurve) {
      const Vec2 c = map(e.cx, e.cy), to = map(e.x, e.y);
      // Samples t = 1/8 .. 1 only, because the start point is already in the contour; at t = 0.5
      // the point is 0.25 last + 0.5 c + 0.25 to.
      for (int k = 1; k <= 8; ++k) {
        const float t = k / 8.0f, u = 1 - t;
        g.contours.back().push_back(last * (u * u) + c * (2 * u * t) + to * (t * t));
      }
      last = to;
    } else if (e.type == STBTT_vcubic) {
      const Vec2 c1 = map(e.cx, e.cy), c2 = map(e.cx1, e.cy1), to = map(e.x, e.y);
      for (int k = 1; k <= 10; ++k) {
        const float t = k / 10.0f, u = 1 - t;
        g.contours.back().push_back(last * (u * u * u) + c1 * (3 * u * u * t) +
                                    c2 * (3 * u * t * t) + to * (t * t * t));
      }
      last = to;
    }
  }
  stbtt_FreeShape(&info_, v);
  // Drop the closing point that repeats the first one.
  for (auto& c : g.contours)
    if (c.size() > 1 && length(c.front() - c.back()) < 1e-4f) c.pop_back();
  // The box starts inverted so the first point sets it, and a glyph with no contours keeps this
  // inverted box.
  g.box = {1e9f, 1e9f, -1e9f, -1e9f};
  for (const auto& c : g.contours)
    for (const Vec2& p : c) {
      g.box.x0 = std::min(g.box.x0, p.x), g.box.y0 = std::min(g.box.y0, p.y);
      g.box.x1 = std::max(g.box.x1, p.x), g.box.y1 = std::max(g.box.y1, p.y);
    }
  return g;
}

TextShape Font::text(const std::string& s, float sx, float sy, Vec2 o, float spacing,
                     float* width) const {
  TextShape t;
  float x = o.x;
  for (size_t i = 0; i < s.size(); ++i) {
    // Each byte is taken as its own code point, so a multi-byte UTF-8 character becomes several
    // Latin-1 glyphs.
    const int cp = (unsigned char)s[i];
    GlyphShape g = glyph(cp, sx, sy, {x, o.y});
    // Inkless glyphs such as space add nothing to the shape or box but still move the pen.
    if (!g.empty()) {
      t.box.x0 = std::min(t.box.x0, g.box.x0), t.box.y0 = std::min(t.box.y0, g.box.y0);
      t.box.x1 = std::max(t.box.x1, g.box.x1), t.box.y1 = std::max(t.box.y1, g.box.y1);
      t.glyphs.push_back(std::move(g));
    }
    x += advance(cp) * sx;
    // Kerning with the next byte and the extra spacing are added only between glyphs, never after
    // the last one.
    if (i + 1 < s.size())
      x += stbtt_GetCodepointKernAdvance(&info_, cp, (unsigned char)s[i + 1]) * sx + spacing;
  }
  // The width is the pen travel including the last advance, not the ink extent.
  if (width) *width = x - o.x;
  return t;
}

float Font::text_width(const std::string& s, float sx, float spacing) const {
  float w = 0;
  text(s, sx, sx, {0, 0}, spacing, &w);
  return w;
}

}  // namespace assets
