// The two bitmap fonts: the game font "bandwidth" (128 frames of 64 x 64: characters 32..126
// and the control icons) and the framework's built-in font "lumo_font" (96 frames in a strip).
//
// The text layout centres every frame on its pen position and moves the pen by the
// character's advance after drawing it. Placing each glyph's ink inside the span
// [pen - 22, pen - 22 + advance] therefore keeps the gaps between letters even, and puts a
// left-aligned line's first ink at its start and a centred line's ink around its centre.
#include "images.h"

namespace assets {

int glyph_advance(int code) {
  switch (code) {
    case 32:
      return 24;
    case 33:
    case 39:
    case 44:
    case 46:
    case 58:
    case 59:
    case 96:
    case 108:
    case 124:
      return 9;
    case 34:
      return 17;
    case 40:
    case 41:
    case 91:
    case 93:
      return 15;
    case 42:
      return 23;
    case 105:
      return 11;
    case 106:
    case 123:
    case 125:
      return 18;
    default:
      return (code >= 127 && code <= 143) ? 0 : 22;
  }
}

namespace {

constexpr float kBaseline = 44;    // cell y of the baseline
constexpr float kCapHeight = 26;   // height of capitals in pixels
constexpr float kOutline = 1.6f;   // dark rim round every glyph
constexpr float kEmbolden = 0.6f;  // fill grows by this much so strokes survive small scales
constexpr Vec2 kIconCentre{35, 31};

const Rgba kWhite = hex(0xffffff);
const Rgba kGrey = hex(0x8a8494);
const Rgba kGreyDark = hex(0x5a5464);

void draw_glyph(Canvas& cell, const Font& font, int code) {
  int x0, y0, x1, y1;
  if (!font.ink_box(code, x0, y0, x1, y1)) return;
  const float sy = font.scale_for_cap_height(kCapHeight);
  const float adv = float(glyph_advance(code));
  const float room = adv - 2 * kOutline - 0.6f - 2 * kEmbolden;
  const float sx = std::min(sy * 0.92f, room / float(x1 - x0));
  const float centre = 10 + adv * 0.5f;
  const Vec2 origin{centre - (x0 + x1) * 0.5f * sx, kBaseline};
  const GlyphShape g = font.glyph(code, sx, sy, origin);
  cell.fill_outlined(
      g.box, [&](Vec2 p) { return g.sdf(p) - kEmbolden; }, kWhite, ink(), kOutline);
}

// A small label (one or two letters) centred on c, in the game font's face.
void draw_label(Canvas& cell, const Font& font, const std::string& s, Vec2 c, float cap, Rgba col) {
  const float sy = font.scale_for_cap_height(cap), sx = sy * 0.95f;
  const float w = font.text_width(s, sx);
  const TextShape t = font.text(s, sx, sy, {c.x - w * 0.5f, c.y + cap * 0.5f});
  cell.fill(
      t.box, [&](Vec2 p) { return t.sdf(p) - 0.3f; }, col);
}

// Face buttons in a diamond; lit: 0 bottom (J), 1 right (K), 2 left (L), 3 top (I), -1 none.
void draw_face_buttons(Canvas& cell, int lit) {
  const Vec2 pos[4] = {{0, 13}, {13, 0}, {-13, 0}, {0, -13}};
  for (int i = 0; i < 4; ++i) {
    const Vec2 c = kIconCentre + pos[i];
    const bool on = i == lit;
    const float r = on ? 9.5f : 7.0f;
    cell.fill_outlined(
        {c.x - 12, c.y - 12, c.x + 12, c.y + 12}, [&](Vec2 p) { return sd_circle(p, c, r); },
        [&](Vec2 p) {
          return on ? mix(kWhite, hex(0xd8d4e0), clamp01((p.y - c.y + r) / (2 * r))) : kGrey;
        },
        ink(), 2.0f);
  }
}

// Shoulder buttons; lit: 0 left (U), 1 right (O), -1 none.
void draw_bumpers(Canvas& cell, const Font& font, int lit) {
  for (int i = 0; i < 2; ++i) {
    const Vec2 c{kIconCentre.x + (i == 0 ? -13.0f : 13.0f), kIconCentre.y};
    const bool on = i == lit;
    cell.fill_outlined(
        {c.x - 15, c.y - 14, c.x + 15, c.y + 14},
        [&](Vec2 p) {
          // Tilted towards the outside, like the top edge of a pad.
          const float slope = (i == 0 ? -1.0f : 1.0f) * (p.x - c.x) * 0.25f;
          return sd_round_box({p.x, p.y + slope}, c, {11.5f, 9.5f}, 6);
        },
        on ? kWhite : kGrey, ink(), 2.0f);
    draw_label(cell, font, i == 0 ? "L" : "R", c, 11, on ? ink() : kGreyDark);
  }
}

// A trigger: left (Q) or right (E).
void draw_trigger(Canvas& cell, const Font& font, bool right) {
  const Vec2 c = kIconCentre;
  cell.fill_outlined(
      {c.x - 18, c.y - 22, c.x + 18, c.y + 22},
      [&](Vec2 p) {
        const float k = (p.y - c.y + 18) / 36;  // narrower towards the bottom
        const float half = 15 - 4 * clamp01(k);
        const float off = (right ? -1.0f : 1.0f) * 3 * clamp01(k);
        return sd_round_box({p.x - off, p.y}, c, {half, 18}, 8);
      },
      [&](Vec2 p) { return mix(kWhite, hex(0xc8c4d0), clamp01((p.y - c.y + 18) / 36)); }, ink(),
      2.0f);
  draw_label(cell, font, right ? "RT" : "LT", {c.x, c.y - 2}, 10, ink());
}

// Direction pad; lit: 0 up (W), 1 down (S), 2 left (A), 3 right (D), -1 none.
void draw_dpad(Canvas& cell, int lit) {
  const Vec2 c = kIconCentre;
  auto cross = [&](Vec2 p) {
    return std::min(sd_round_box(p, c, {7, 20}, 3), sd_round_box(p, c, {20, 7}, 3));
  };
  cell.fill_outlined({c.x - 22, c.y - 22, c.x + 22, c.y + 22}, cross, kGrey, ink(), 2.0f);
  const Vec2 dirs[4] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}};
  if (lit >= 0) {
    const Vec2 d = dirs[lit];
    const Vec2 arm = c + d * 13;
    cell.fill(
        {c.x - 22, c.y - 22, c.x + 22, c.y + 22},
        [&](Vec2 p) {
          const Vec2 h = d.x != 0 ? Vec2{6.5f, 5.5f} : Vec2{5.5f, 6.5f};
          return std::max(cross(p), sd_round_box(p, arm, h, 2));
        },
        kWhite);
  }
  // Arrow marks on the four arms.
  for (int i = 0; i < 4; ++i) {
    const Vec2 d = dirs[i], tip = c + d * 17, base = c + d * 11;
    const Vec2 side{-d.y * 4, d.x * 4};
    const std::vector<Vec2> tri = {tip, base + side, base - side};
    cell.fill(
        {c.x - 22, c.y - 22, c.x + 22, c.y + 22}, [&](Vec2 p) { return sd_polygon(p, tri); },
        i == lit ? ink() : kGreyDark);
  }
  cell.fill(
      {c.x - 6, c.y - 6, c.x + 6, c.y + 6}, [&](Vec2 p) { return sd_circle(p, c, 3.5f); },
      kGreyDark);
}

// A keyboard key with its letter.
void draw_key(Canvas& cell, const Font& font, char letter) {
  const Vec2 c = kIconCentre;
  cell.fill_outlined(
      {c.x - 22, c.y - 22, c.x + 22, c.y + 22},
      [&](Vec2 p) {
        return sd_round_box(p, c, {20.5f, 20.5f}, 7);
      },
      hex(0xa8a2b4), ink(), 2.0f);
  const Vec2 top{c.x, c.y - 3};
  cell.fill(
      {c.x - 20, c.y - 22, c.x + 20, c.y + 16},
      [&](Vec2 p) {
        return sd_round_box(p, top, {16.5f, 15.5f}, 6);
      },
      [&](Vec2 p) { return mix(kWhite, hex(0xe4e0ea), clamp01((p.y - top.y + 15) / 30)); });
  draw_label(cell, font, std::string(1, letter), top, 17, ink());
}

}  // namespace

Canvas make_game_font(const Fonts& f) {
  std::vector<Canvas> frames(128, Canvas(kGlyph, kGlyph));
  for (int code = 33; code <= 126; ++code) draw_glyph(frames[code - 32], f.bold, code);

  // Pad icons 96..108 for J K L I U O Q E F W S A D, blink frames 109 and 110, and the
  // keyboard keys 112..124 for the same letters.
  draw_face_buttons(frames[96], 0);
  draw_face_buttons(frames[97], 1);
  draw_face_buttons(frames[98], 2);
  draw_face_buttons(frames[99], 3);
  draw_bumpers(frames[100], f.bold, 0);
  draw_bumpers(frames[101], f.bold, 1);
  draw_trigger(frames[102], f.bold, false);
  draw_trigger(frames[103], f.bold, true);
  draw_dpad(frames[104], -1);
  draw_dpad(frames[105], 0);
  draw_dpad(frames[106], 1);
  draw_dpad(frames[107], 2);
  draw_dpad(frames[108], 3);
  draw_face_buttons(frames[109], -1);
  draw_bumpers(frames[110], f.bold, -1);
  const char* letters = "JKLIUOQEFWSAD";
  for (int i = 0; i < 13; ++i) draw_key(frames[112 + i], f.bold, letters[i]);
  return make_sheet(frames, kGlyph, kGlyph, 16, 8);
}

Canvas make_builtin_font(const Fonts& f) {
  // 96 frames of 10 x 16 pixels (characters 32..127): an 8-pixel glyph cell with a one-pixel
  // transparent column at each side, which the loader trims off.
  constexpr int kW = 10, kH = 16;
  Canvas strip(kW * 96, kH);
  int x0, y0, x1, y1;
  f.mono.ink_box('H', x0, y0, x1, y1);
  const float sx = 8.0f / float(f.mono.advance('H'));
  const float sy = sx;
  for (int code = 33; code <= 126; ++code) {
    const float left = float((code - 32) * kW + 1);
    const GlyphShape g = f.mono.glyph(code, sx, sy, {left, 12});
    if (g.empty()) continue;
    // Keep the ink inside the cell so the border columns stay clear.
    strip.fill(
        {left, 0, left + 8, float(kH)},
        [&](Vec2 p) {
          return std::max(g.sdf(p) - 0.15f, std::max(left + 0.05f - p.x, p.x - (left + 7.95f)));
        },
        hex(0xffffff));
  }
  return strip;
}

}  // namespace assets
