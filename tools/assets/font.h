// Glyph outlines from a TrueType file (read with stb_truetype), turned into polygons that the
// canvas fills through their distance function.
#pragma once

#include <stb_truetype.h>  // TrueType parsing and glyph outlines (libstb)

#include <string>
#include <vector>

#include "canvas.h"

namespace assets {

// One glyph's outline in pixels, y pointing down, with its ink box.
struct GlyphShape {
  std::vector<std::vector<Vec2>> contours;
  Box box{0, 0, 0, 0};
  bool empty() const { return contours.empty(); }
  float sdf(Vec2 p) const { return sd_contours(p, contours); }
};

// A run of glyphs; the distance is that of the nearest glyph, so touching glyphs merge.
struct TextShape {
  std::vector<GlyphShape> glyphs;
  Box box{1e9f, 1e9f, -1e9f, -1e9f};
  float sdf(Vec2 p) const;
};

class Font {
 public:
  bool load(const std::string& path);

  // Font units per pixel for a cap height (the height of "H") of px pixels.
  float scale_for_cap_height(float px) const;
  // Ink box of a code point in font units (x0, y0, x1, y1, y up); false when it has no ink.
  bool ink_box(int codepoint, int& x0, int& y0, int& x1, int& y1) const;
  int advance(int codepoint) const;  // font units

  // Outline of a code point: font units scaled by (sx, sy), the baseline origin placed at o,
  // and curves split into short lines.
  GlyphShape glyph(int codepoint, float sx, float sy, Vec2 o) const;
  // A line of text with its baseline starting at o; spacing is added between glyphs in
  // pixels. Returns the shape; width receives the advance in pixels.
  TextShape text(const std::string& s, float sx, float sy, Vec2 o, float spacing = 0,
                 float* width = nullptr) const;
  // Width in pixels of a line of text laid out like text().
  float text_width(const std::string& s, float sx, float spacing = 0) const;

 private:
  std::vector<unsigned char> data_;
  stbtt_fontinfo info_{};
};

}  // namespace assets
