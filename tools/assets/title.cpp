// Title pictures: the title art in three sliding layers, the game's logo and the logo of the
// loading screen, which falls into place as 32 x 32 tiles.
#include "images.h"

namespace assets {
namespace {

// A word in the game font's face with a thick outline, a warm gradient and a drop shadow.
void draw_wordmark(Canvas& c, const Font& font, const std::string& word, Vec2 centre, float cap,
                   Rgba top, Rgba bottom, float outline) {
  const float sy = font.scale_for_cap_height(cap), sx = sy * 0.92f;
  const float spacing = cap * 0.03f;
  const float w = font.text_width(word, sx, spacing);
  const TextShape t =
      font.text(word, sx, sy, {centre.x - w * 0.5f, centre.y + cap * 0.5f}, spacing);
  const Box box{t.box.x0 - outline * 2, t.box.y0 - outline * 2, t.box.x1 + outline * 2,
                t.box.y1 + outline * 3};
  // Shadow.
  Canvas shadow(c.width(), c.height());
  shadow.fill(
      box,
      [&](Vec2 p) {
        return t.sdf(p - Vec2{0, outline * 0.9f}) - outline;
      },
      hex(0x1a1020, 0.55f));
  shadow.blur(int(outline * 0.5f));
  c.draw(shadow, 0, 0);
  // Outline, then the face, then a gloss on its upper half.
  const float y0 = t.box.y0, y1 = centre.y + cap * 0.5f;
  c.fill_outlined(
      box, [&](Vec2 p) { return t.sdf(p); },
      [&](Vec2 p) { return mix(top, bottom, smoothstep(y0, y1, p.y)); }, ink(), outline);
  c.fill(
      box,
      [&](Vec2 p) { return std::max(t.sdf(p) + outline * 0.35f, p.y - (y0 + (y1 - y0) * 0.42f)); },
      hex(0xffffff, 0.35f));
}

void sky(Canvas& c, uint32_t seed) {
  const Rgba top = hex(0x2a2458), mid = hex(0x7a4a8a), low = hex(0xff9a6a), horizon = hex(0xffd8a0);
  for (int y = 0; y < c.height(); ++y) {
    const float v = y / float(c.height());
    Rgba col = v < 0.35f   ? mix(top, mid, v / 0.35f)
               : v < 0.62f ? mix(mid, low, (v - 0.35f) / 0.27f)
                           : mix(low, horizon, clamp01((v - 0.62f) / 0.2f));
    for (int x = 0; x < c.width(); ++x) c.blend(x, y, col, 1);
  }
  // Sun glow over the horizon.
  Canvas glow(c.width(), c.height());
  glow.fill(
      {312, 400, 712, 800},
      [](Vec2 p) {
        return sd_circle(p, {512, 640}, 120);
      },
      hex(0xfff0c0, 0.9f));
  glow.blur(24);
  c.draw(glow, 0, 0);
  c.fill(
      {400, 520, 624, 760},
      [](Vec2 p) {
        return sd_circle(p, {512, 640}, 90);
      },
      hex(0xfff4d0));
  // Stars in the upper sky.
  Rng rng(seed);
  for (int i = 0; i < 90; ++i) {
    const Vec2 p{rng.range(0, 1024), rng.range(0, 420)};
    const float r = rng.range(1.0f, 2.6f), a = rng.range(0.3f, 0.9f) * (1 - p.y / 460);
    c.fill(
        {p.x - 4, p.y - 4, p.x + 4, p.y + 4}, [&](Vec2 q) { return sd_circle(q, p, r); },
        hex(0xfff8e8, a));
  }
  // Soft clouds.
  Canvas clouds(c.width(), c.height());
  for (int i = 0; i < 7; ++i) {
    const Vec2 base{rng.range(60, 960), rng.range(300, 560)};
    for (int k = 0; k < 5; ++k) {
      const Vec2 q = base + Vec2{(k - 2) * rng.range(28, 44), -rng.range(0, 26)};
      const float r = rng.range(26, 46);
      clouds.fill(
          {q.x - r, q.y - r, q.x + r, q.y + r},
          [&](Vec2 p) { return std::max(sd_circle(p, q, r), p.y - (base.y + 10)); },
          hex(0xffe6f0, 0.5f));
    }
  }
  clouds.blur(3);
  c.draw(clouds, 0, 0);
}

void hills(Canvas& c, uint32_t seed) {
  // Two ranges of rounded hills, the nearer darker; a stack of crates on the left hill with a
  // pad beam rising behind it.
  for (int layer = 0; layer < 2; ++layer) {
    const Rgba col = layer == 0 ? hex(0x8a5a9a) : hex(0x5a3a78);
    const float base = layer == 0 ? 610.0f : 660.0f;
    c.fill(
        {0, 400, 1024, 1024},
        [&](Vec2 p) {
          const float h = base - 60 * fbm(p.x * 0.004f + layer * 3, 0.5f, seed + layer, 3) -
                          30 * std::sin(p.x * 0.011f + layer * 2);
          return h - p.y;
        },
        col);
  }
  Canvas beam(c.width(), c.height());
  beam.fill(
      {130, 0, 330, 560},
      [](Vec2 p) {
        return sd_round_box(p, {225, 250}, {34, 260}, 30);
      },
      hex(0xfff4c0, 0.5f));
  beam.blur(10);
  c.draw(beam, 0, 0);
  // Crates stacked in a little pyramid.
  const float s = 4.2f;
  const Vec2 spots[] = {{150, 540}, {300, 540}, {225, 460}};
  for (Vec2 at : spots) draw_crate(View(c, s, {at.x - 18 * s, at.y - 18 * s}));
}

void board(Canvas& c) {
  // A strip of the board in the foreground, four times the play screen's size: a wall at the
  // back, floor with pads, two crates resting on pads, a sticky tile and the player cheering.
  const float s = 4.0f, pitch_x = 32 * s, pitch_y = 24 * s;
  const int set = 0, row = 0;
  const int cols = 9;
  const int layout[3][9] = {
      {1, 1, 1, 1, 1, 1, 1, 1, 1}, {0, 2, 0, 0, 4, 0, 0, 2, 0}, {0, 0, 0, 2, 0, 0, 0, 0, 0}};
  const float x0 = 512 - (cols - 1) * pitch_x * 0.5f, y0 = 640;
  auto place = [&](int cx, int cy) { return Vec2{x0 + cx * pitch_x, y0 + cy * pitch_y}; };
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < cols; ++x) {
      const Vec2 p = place(x, y);
      draw_tile(View(c, s, {p.x - 18 * s, p.y - 18 * s}), set, row, layout[y][x]);
    }
    // Crates on the pads of the row, with their beams.
    for (int x = 0; x < cols; ++x) {
      if (layout[y][x] != 2 || (y == 1 && x == 7)) continue;
      const Vec2 p = place(x, y);
      Canvas glow(c.width(), c.height());
      glow.fill(
          {p.x - 60, 0, p.x + 60, p.y},
          [&](Vec2 q) {
            return sd_round_box(q, {p.x, p.y / 2}, {22, p.y / 2}, 20);
          },
          [&](Vec2 q) { return hex(0xfff0b0, 0.55f * smoothstep(0, p.y, q.y)); });
      glow.blur(6);
      c.draw(glow, 0, 0);
      draw_crate(View(c, s, {p.x - 18 * s, p.y - 18 * s}));
    }
    if (y == 1) {
      const Vec2 p = place(6, 1);
      draw_player(View(c, 5.0f, {p.x - 18 * 5.0f, p.y - 8 * 4 - 18 * 5.0f}), 2, 6);
    }
  }
}

}  // namespace

Canvas make_title_art(const Fonts&) {
  // Frame 0 (slides in from above) is the sky, frame 2 (from the left) the hills and the crate
  // stack, frame 1 (from below) the board in front; frame 3 is spare and left empty. They are
  // drawn over one another centred on the screen, in the order 0, 2, 1.
  std::vector<Canvas> frames(4, Canvas(1024, 1024));
  sky(frames[0], 11);
  hills(frames[2], 12);
  board(frames[1]);
  return make_sheet(frames, 1024, 1024, 2, 2);
}

Canvas make_logo(const Fonts& f) {
  Canvas c(1024, 512);
  draw_wordmark(c, f.bold, "Pellory", {512, 236}, 172, hex(0xfff3a8), hex(0xf07a2a), 16);
  return c;
}

Canvas make_loading_logo(const Fonts& f) {
  Canvas c(1024, 1024);
  const Vec2 centre{512, 500};
  c.fill_outlined(
      {100, 90, 924, 910}, [&](Vec2 p) { return sd_circle(p, centre, 360); },
      [&](Vec2 p) { return mix(hex(0x5a3a7a), hex(0x2a1c40), clamp01((p.y - 140) / 720)); }, ink(),
      10);
  c.fill(
      {100, 90, 924, 910}, [&](Vec2 p) { return std::fabs(sd_circle(p, centre, 336)) - 9; },
      hex(0xffc94a));
  // A pad beam and a crate in the middle of the badge.
  Canvas beam(1024, 1024);
  beam.fill(
      {400, 150, 624, 560},
      [](Vec2 p) {
        return sd_round_box(p, {512, 360}, {56, 200}, 50);
      },
      [](Vec2 p) { return hex(0xfff0b0, 0.7f * smoothstep(170, 520, p.y)); });
  beam.blur(12);
  c.draw(beam, 0, 0);
  const float s = 9.0f;
  draw_crate(View(c, s, {512 - 18 * s, 470 - 18 * s}));
  draw_wordmark(c, f.bold, "PELLORY", {512, 690}, 84, hex(0xfff6d0), hex(0xffb84a), 9);
  // Small stars round the rim.
  for (int i = 0; i < 8; ++i) {
    const Vec2 p = centre + rotate({0, -300}, 22.5f + i * 45.0f);
    if (p.y > 600) continue;
    const auto star = star_points(p, 4, 18, 5, 0);
    c.fill(
        {p.x - 20, p.y - 20, p.x + 20, p.y + 20}, [&](Vec2 q) { return sd_polygon(q, star); },
        hex(0xfff4c0));
  }
  return c;
}

}  // namespace assets
