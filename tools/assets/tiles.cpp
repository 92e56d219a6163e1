// Board pictures: the nine tile sets, the player, the pad beam and the round progress bar.
//
// Board cells are 32 x 24 on screen and tiles are 36 x 36 frames centred on the cell, so a
// tile reaches 2 pixels into its left and right neighbours and 6 pixels into the rows above
// and below. Rows are drawn top to bottom, which gives the three-quarter view used here:
// floors fill exactly the cell footprint (frame x 2..34, y 6..30) and tile seamlessly; walls
// and crates rise 6 pixels above it and show a front face at the bottom of the footprint.
#include <array>

#include "images.h"

namespace assets {
namespace {

constexpr float kFootX0 = 2, kFootX1 = 34, kFootY0 = 6, kFootY1 = 30;

// One round's colours: the colour row picks the hue, the tile set the materials.
struct Look {
  float hue;
  Rgba floor, floor_dark, floor_light;
  Rgba wall, wall_dark, wall_light;
  Rgba goo, goo_dark;
};

// Hues of the seven colour rows: teal, amber, rose, violet, green, blue, slate.
constexpr std::array<float, 7> kRowHue = {176, 36, 345, 268, 104, 212, 28};
constexpr std::array<float, 7> kRowSat = {0.45f, 0.55f, 0.45f, 0.40f, 0.45f, 0.45f, 0.12f};

// Per tile set: saturation and brightness multipliers of floor and wall.
struct Material {
  float floor_sat, floor_val, wall_sat, wall_val;
};
constexpr std::array<Material, 9> kMaterial = {{
    {0.55f, 0.52f, 0.55f, 0.78f},  // 1 flagstones
    {0.45f, 0.58f, 0.85f, 0.72f},  // 2 bricks
    {0.60f, 0.50f, 0.75f, 0.70f},  // 3 planks
    {0.25f, 0.50f, 0.35f, 0.80f},  // 4 steel plates
    {0.75f, 0.50f, 0.95f, 0.62f},  // 5 garden
    {0.35f, 0.72f, 0.45f, 0.92f},  // 6 ice
    {0.50f, 0.66f, 0.70f, 0.80f},  // 7 sandstone
    {0.55f, 0.60f, 0.85f, 0.85f},  // 8 candy checks
    {0.65f, 0.26f, 0.80f, 0.45f},  // 9 circuit
}};

Look make_look(int set, int row) {
  const Material& m = kMaterial[set];
  const float h = kRowHue[row], s = kRowSat[row];
  Look l;
  l.hue = h;
  l.floor = hsv(h, std::min(1.0f, s * m.floor_sat * 1.6f), m.floor_val);
  l.floor_dark = shade(l.floor, 0.78f);
  l.floor_light = shade(l.floor, 1.12f);
  l.wall = hsv(h + 8, std::min(1.0f, s * m.wall_sat * 1.6f), m.wall_val);
  l.wall_dark = shade(l.wall, 0.62f);
  l.wall_light = shade(l.wall, 1.22f);
  // Goo takes the opposite hue so it never melts into the floor of its round.
  l.goo = hsv(h + 180, 0.65f, 0.92f);
  l.goo_dark = hsv(h + 180, 0.75f, 0.55f);
  return l;
}

// ----- floors ---------------------------------------------------------------------------------

// Floor colour at a footprint pixel (u, v from the footprint's top-left, 32 x 24).
Rgba floor_colour(int set, const Look& l, float u, float v, uint32_t seed) {
  const float n = fbm(u * 0.18f, v * 0.18f, seed, 3);
  Rgba c = mix(l.floor_dark, l.floor_light, n);
  auto edge = [&](float w) { return std::min({u, v, 32 - u, 24 - v}) < w; };
  switch (set) {
    case 0:  // flagstones: two stones per cell with mortar gaps
      if (edge(1) || std::fabs(u - (v < 12 ? 12 : 22)) < 0.8f || std::fabs(v - 12) < 0.8f)
        c = shade(l.floor_dark, 0.82f);
      break;
    case 1:  // small square tiles, 2 x 2 per cell
      if (std::fmod(u, 16) < 1 || std::fmod(v, 12) < 1)
        c = shade(l.floor_dark, 0.85f);
      else if (std::fmod(u, 16) < 2 || std::fmod(v, 12) < 2)
        c = shade(c, 1.08f);
      break;
    case 2: {  // planks running across, with grain
      const float g = std::sin(u * 0.9f + fbm(u * 0.1f, v * 0.5f, seed + 7, 2) * 6) * 0.5f + 0.5f;
      c = mix(c, l.floor_dark, g * 0.25f);
      if (std::fmod(v, 8) < 1) c = shade(l.floor_dark, 0.8f);
      if (std::fabs(u - (int(v / 8) % 2 ? 10 : 24)) < 0.6f) c = shade(l.floor_dark, 0.85f);
      break;
    }
    case 3:  // steel plate with corner rivets and a diamond tread
      c = mix(l.floor_dark, l.floor, 0.6f + 0.2f * n);
      if ((int(u / 4) + int(v / 4)) % 2 == 0 && std::fabs(std::fmod(u + v, 4) - 2) < 0.6f)
        c = shade(c, 1.1f);
      if (edge(1)) c = shade(l.floor_dark, 0.75f);
      for (float rx : {3.5f, 28.5f})
        for (float ry : {3.5f, 20.5f})
          if (length({u - rx, v - ry}) < 1.5f) c = shade(l.floor_light, 1.1f);
      break;
    case 4: {  // grass: blades of lighter and darker green
      const float blade = hash01(int(u), int(v / 3), seed);
      c = mix(l.floor_dark, l.floor_light, 0.35f + 0.5f * n + (blade > 0.82f ? 0.3f : 0));
      break;
    }
    case 5: {  // ice: smooth with glints and a crack
      c = mix(l.floor, l.floor_light, 0.4f + 0.6f * n);
      if (std::fabs(v - (12 + 5 * std::sin(u * 0.35f))) < 0.5f && u > 6 && u < 24)
        c = shade(l.floor_light, 1.2f);
      if (edge(1)) c = shade(l.floor_dark, 0.95f);
      break;
    }
    case 6: {  // sand ripples
      const float r = std::sin((v + 3 * std::sin(u * 0.25f)) * 0.9f);
      c = mix(l.floor_dark, l.floor_light, 0.5f + 0.3f * r + 0.2f * (n - 0.5f));
      break;
    }
    case 7:  // 2 x 2 checks
      c = ((u < 16) != (v < 12)) ? shade(l.floor, 1.12f) : shade(l.floor, 0.9f);
      if (edge(0.8f)) c = l.floor_dark;
      break;
    case 8:  // dark board with glowing traces
      c = shade(l.floor, 0.9f + 0.1f * n);
      if (std::fabs(v - 12) < 0.7f || (std::fabs(u - 8) < 0.7f && v < 12) ||
          (std::fabs(u - 24) < 0.7f && v > 12))
        c = hsv(l.hue, 0.5f, 0.55f);
      if (length({u - 8, v - 12}) < 1.8f || length({u - 24, v - 12}) < 1.8f)
        c = hsv(l.hue, 0.4f, 0.8f);
      if (edge(0.8f)) c = shade(l.floor, 0.6f);
      break;
  }
  return c;
}

void draw_floor(View t, int set, const Look& l, uint32_t seed) {
  t.fill(
      {kFootX0, kFootY0, kFootX1, kFootY1},
      [](Vec2 p) {
        return std::max({kFootX0 - p.x, p.x - kFootX1, kFootY0 - p.y, p.y - kFootY1});
      },
      [&](Vec2 p) { return floor_colour(set, l, p.x - kFootX0, p.y - kFootY0, seed); });
}

// ----- walls ----------------------------------------------------------------------------------

// Top face colour of a wall at (u, v), 32 x 24, v from the top of the face.
Rgba wall_top_colour(int set, const Look& l, float u, float v, uint32_t seed) {
  const float n = fbm(u * 0.2f, v * 0.2f, seed + 3, 3);
  Rgba c = mix(l.wall, l.wall_light, 0.3f + 0.5f * n);
  switch (set) {
    case 1:  // brick courses
      if (std::fmod(v, 8) < 1.2f || std::fabs(std::fmod(u + (int(v / 8) % 2) * 8, 16)) < 1.2f)
        c = shade(l.wall_dark, 1.15f);
      break;
    case 2:  // timber with grain
      c = mix(c, l.wall_dark, (std::sin(v * 1.3f + n * 5) * 0.5f + 0.5f) * 0.3f);
      break;
    case 3:  // steel with rivets
      for (float rx : {5.f, 27.f})
        for (float ry : {5.f, 19.f})
          if (length({u - rx, v - ry}) < 1.8f) c = shade(l.wall_light, 1.2f);
      break;
    case 4:  // hedge: leafy blobs
      c = mix(l.wall_dark, l.wall_light,
              smoothstep(0.35f, 0.75f, fbm(u * 0.35f, v * 0.35f, seed + 9, 3)));
      break;
    case 5:  // ice: diagonal sheen
      c = mix(l.wall, shade(l.wall_light, 1.3f), smoothstep(0.6f, 1.0f, std::sin((u + v) * 0.25f)));
      break;
    case 6:  // sandstone strata
      c = mix(l.wall_dark, l.wall_light, 0.55f + 0.35f * std::sin(v * 0.8f + n * 2));
      break;
    case 7:  // candy: glossy with a centre swirl
      c = mix(l.wall, l.wall_light, smoothstep(12, 3, length({u - 16, v - 12})) * 0.7f);
      break;
    case 8:  // dark block, glowing rim
      c = shade(l.wall, 0.8f + 0.2f * n);
      if (std::min({u, v, 32 - u, 24 - v}) < 2.2f) c = hsv(l.hue, 0.55f, 1.0f);
      break;
    default:
      break;
  }
  return c;
}

void draw_wall(View t, int set, const Look& l, uint32_t seed) {
  // Front face first (bottom 6 pixels of the footprint), then the raised top face over it.
  const float r = (set == 4 || set == 7) ? 5.0f : 2.0f;  // hedges and candy are rounder
  t.fill_outlined(
      {kFootX0, 0, kFootX1, kFootY1},
      [&](Vec2 p) {
        return sd_round_box(p, {18, 15}, {15.5f, 14.5f}, r);
      },
      [&](Vec2 p) {
        const float v = (p.y - 24) / 6;
        return mix(l.wall_dark, shade(l.wall_dark, 0.75f), clamp01(v));
      },
      ink(), 1.0f);
  t.fill(
      {kFootX0, 0, kFootX1, 25},
      [&](Vec2 p) {
        return sd_round_box(p, {18, 12}, {15.5f, 11.5f}, r);
      },
      [&](Vec2 p) {
        Rgba c = wall_top_colour(set, l, p.x - 2, p.y - 0.5f, seed);
        // Bevel: light on the top and left edges, shade on the bottom and right.
        const float d = -sd_round_box(p, {18, 12}, {15.5f, 11.5f}, r);
        if (d < 2.0f) {
          const bool lit = (p.x - 18) / 16 + (p.y - 12) / 12 < 0;
          c = mix(c, lit ? shade(l.wall_light, 1.15f) : l.wall_dark, 0.6f * (1 - d / 2));
        }
        return c;
      });
}

// ----- pads, sticky tiles, crates --------------------------------------------------------------

void draw_pad(View t) {
  // A round plate set into the floor: gold rim, darker well, bright centre mark.
  const Vec2 c{18, 18};
  const Vec2 rim{11.5f, 8.5f};
  t.fill_outlined(
      {4, 7, 32, 29}, [&](Vec2 p) { return sd_ellipse(p, c, rim); },
      [&](Vec2 p) {
        const float k = (p.y - 10) / 16;
        return mix(hex(0xffe27a), hex(0xe0a020), clamp01(k));
      },
      ink(), 1.0f);
  t.fill(
      {7, 10, 29, 26},
      [&](Vec2 p) {
        return sd_ellipse(p, c, {8, 5.6f});
      },
      [&](Vec2 p) { return mix(hex(0x7a4a18), hex(0xb07020), clamp01((p.y - 12) / 10)); });
  // Four-point target mark.
  const auto mark = star_points(c, 4, 4.5f, 1.4f, 0);
  std::vector<Vec2> squashed;
  for (Vec2 p : mark) squashed.push_back({p.x, c.y + (p.y - c.y) * 0.75f});
  t.fill(
      {12, 13, 24, 23}, [&](Vec2 p) { return sd_polygon(p, squashed); }, hex(0xfff4c0));
}

void draw_goo(View t, const Look& l, uint32_t seed) {
  // A lumpy puddle: a few overlapping ellipses, a darker rim, bubbles and a wet shine.
  auto puddle = [&](Vec2 p) {
    float d = sd_ellipse(p, {18, 18.5f}, {12.5f, 8.5f});
    d = std::min(d, sd_ellipse(p, {10, 21}, {5.5f, 4.5f}));
    d = std::min(d, sd_ellipse(p, {26.5f, 16}, {5, 4}));
    return d + (value_noise(p.x * 0.5f, p.y * 0.5f, seed) - 0.5f) * 1.5f;
  };
  t.fill_outlined(
      {3, 8, 33, 29}, puddle,
      [&](Vec2 p) { return mix(l.goo, l.goo_dark, smoothstep(-4, 0, puddle(p))); },
      shade(l.goo_dark, 0.6f), 1.0f);
  for (const auto& b : {std::array<float, 3>{13, 17, 2.2f}, {23, 21, 1.6f}, {20, 14, 1.2f}}) {
    t.fill(
        {b[0] - 3, b[1] - 3, b[0] + 3, b[1] + 3},
        [&](Vec2 p) {
          return sd_circle(p, {b[0], b[1]}, b[2]);
        },
        shade(l.goo, 1.25f));
    t.fill(
        {b[0] - 3, b[1] - 3, b[0] + 3, b[1] + 3},
        [&](Vec2 p) {
          return sd_circle(p, {b[0] - b[2] * 0.35f, b[1] - b[2] * 0.35f}, b[2] * 0.4f);
        },
        hex(0xffffff, 0.9f));
  }
  t.fill(
      {8, 12, 20, 18},
      [&](Vec2 p) {
        return sd_capsule(p, {10, 15.5f}, {17, 14}, 0.8f);
      },
      hex(0xffffff, 0.6f));
}

void draw_grate(View t, const Look& l) {
  // Tile code 3 never appears in a level; it shows a small drain grate in the floor.
  t.fill_outlined(
      {9, 11, 27, 25},
      [](Vec2 p) {
        return sd_round_box(p, {18, 18}, {8, 5.5f}, 2);
      },
      shade(l.floor_dark, 0.55f), ink(), 1.0f);
  for (float x : {13.f, 18.f, 23.f})
    t.fill(
        {x - 2, 13, x + 2, 23},
        [&](Vec2 p) {
          return sd_capsule(p, {x, 14.5f}, {x, 21.5f}, 1);
        },
        shade(l.floor_light, 1.05f));
}

void draw_pebbles(View t, const Look& l, uint32_t seed) {
  // Spare frame of each colour row: a floor with a few pebbles.
  Rng rng(seed);
  for (int i = 0; i < 5; ++i) {
    const Vec2 c{rng.range(8, 28), rng.range(11, 26)};
    const float r = rng.range(1.4f, 2.6f);
    t.fill_outlined(
        {c.x - 4, c.y - 4, c.x + 4, c.y + 4},
        [&](Vec2 p) {
          return sd_ellipse(p, c, {r * 1.2f, r});
        },
        shade(l.wall_light, 0.95f), ink(), 0.8f);
  }
}

}  // namespace

// A crate, shared by every tile set and colour row so it always reads the same.
void draw_crate(View t) {
  const Rgba wood = hex(0xe0a455), wood_light = hex(0xf6cf84), wood_dark = hex(0x9a5b2a);
  // Contact shadow on the floor to the lower right.
  Canvas shadow(t.canvas().width(), t.canvas().height());
  View(shadow, t.scale(), t.origin())
      .fill(
          {6, 20, 34, 31},
          [](Vec2 p) {
            return sd_round_box(p, {20, 26}, {13, 3.5f}, 3);
          },
          hex(0x000000, 0.35f));
  shadow.blur(int(std::lround(t.scale())));
  t.canvas().draw(shadow, 0, 0);
  // Body: front face then top face.
  t.fill_outlined(
      {5, 4, 31, 30},
      [](Vec2 p) {
        return sd_round_box(p, {18, 17}, {12.5f, 12.5f}, 2);
      },
      [&](Vec2 p) { return mix(wood_dark, shade(wood_dark, 0.8f), clamp01((p.y - 20) / 9)); },
      ink(), 1.0f);
  auto top = [](Vec2 p) { return sd_round_box(p, {18, 13}, {12.5f, 8.5f}, 2); };
  t.fill({5, 4, 31, 22}, top, [&](Vec2 p) {
    const float g = std::sin(p.y * 2.1f + std::sin(p.x * 0.4f) * 1.5f) * 0.5f + 0.5f;
    return mix(wood, wood_light, 0.25f + 0.35f * g);
  });
  // Frame boards and the diagonal brace on the top face.
  const Rgba board = hex(0xb8763a);
  auto rim = [&](Vec2 p) {
    const float outer = top(p);
    const float inner = sd_round_box(p, {18, 13}, {9.5f, 5.8f}, 1);
    return std::max(outer, -inner);
  };
  t.fill({5, 4, 31, 22}, rim, board);
  t.fill(
      {8, 6, 28, 20},
      [](Vec2 p) {
        return sd_capsule(p, {9.5f, 17.5f}, {26.5f, 8.5f}, 1.4f);
      },
      board);
  t.fill(
      {5, 4, 31, 22}, [&](Vec2 p) { return std::fabs(rim(p) + 1.5f) - 0.35f; }, wood_light);
  // Front face planks and nails.
  t.fill(
      {6, 22, 30, 30}, [](Vec2 p) { return std::fabs(p.y - 25.5f) - 0.45f; },
      shade(wood_dark, 0.7f));
  for (float x : {8.5f, 27.5f})
    t.fill(
        {x - 2, 21, x + 2, 29},
        [&](Vec2 p) {
          return sd_circle(p, {x, 23.5f}, 0.9f);
        },
        hex(0xe8e0d0));
  // Top edge highlight.
  t.fill(
      {6, 4, 30, 8},
      [](Vec2 p) {
        return sd_capsule(p, {8.5f, 5.2f}, {27.5f, 5.2f}, 0.45f);
      },
      hex(0xfff0c8, 0.8f));
}

void draw_tile(View t, int set, int row, int code) {
  const Look l = make_look(set, row);
  const uint32_t seed = uint32_t(set * 31 + row * 7 + 1);
  switch (code) {
    case 0:
      draw_floor(t, set, l, seed);
      break;
    case 1:
      draw_wall(t, set, l, seed);
      break;
    case 2:
      draw_floor(t, set, l, seed), draw_pad(t);
      break;
    case 3:
      draw_floor(t, set, l, seed), draw_grate(t, l);
      break;
    case 4:
      draw_floor(t, set, l, seed), draw_goo(t, l, seed);
      break;
    case 5:
      draw_crate(t);
      break;
    default:
      draw_floor(t, set, l, seed), draw_pebbles(t, l, seed);
      break;
  }
}

Canvas make_tileset(int set) {
  std::vector<Canvas> frames;
  for (int row = 0; row < 7; ++row)
    for (int code = 0; code < 7; ++code) {
      Canvas t(kTile, kTile);
      draw_tile(View(t), set, row, code);
      frames.push_back(std::move(t));
    }
  return make_sheet(frames, kTile, kTile, 7, 7);
}

// ----- the player -------------------------------------------------------------------------------

namespace {

struct Pose {
  int facing = 2;     // 0 up, 1 right, 2 down, 3 left
  int step = 0;       // 0 stand, 1 and 2 the two walking steps
  bool push = false;  // arms out against a crate
  bool cheer = false;
  bool stuck = false;
};

const Rgba kSkin = hex(0xffc94a), kSkinLight = hex(0xfff0a0), kSkinDark = hex(0xe08a2a);
const Rgba kBand = hex(0xe5404f), kBandDark = hex(0xa82838), kShoe = hex(0x6a3f8a);

}  // namespace

void draw_player(View t, int facing, int frame) {
  Pose pose;
  pose.facing = facing;
  pose.step = frame % 3;
  pose.push = frame >= 3 && frame <= 5;
  pose.cheer = frame == 6;
  if (pose.cheer) pose.step = 0;
  pose.stuck = frame < 0;
  if (pose.stuck) pose.facing = 2;
  const bool side = pose.facing == 1 || pose.facing == 3;
  const float dir = pose.facing == 3 ? -1.0f : 1.0f;  // +1 looks right
  float bob = pose.step == 0 ? 0.0f : -1.0f;
  if (pose.cheer) bob = -2.5f;
  if (pose.stuck) bob = 2.0f;
  float lean = 0;
  if (pose.push && side) lean = 1.5f * dir;
  if (pose.push && pose.facing == 2) bob += 1;
  const Vec2 body{18 + lean, 18.5f + bob};
  const float outline = 1.1f;

  auto blob = [&](Vec2 c, Vec2 r, Rgba fill) {
    t.fill_outlined(
        {c.x - r.x - 1, c.y - r.y - 1, c.x + r.x + 1, c.y + r.y + 1},
        [&](Vec2 p) { return sd_ellipse(p, c, r); }, fill, ink(), outline);
  };
  auto limb = [&](Vec2 a, Vec2 b, float r, Rgba fill) {
    const Box bx{std::min(a.x, b.x) - r - 1, std::min(a.y, b.y) - r - 1, std::max(a.x, b.x) + r + 1,
                 std::max(a.y, b.y) + r + 1};
    t.fill_outlined(
        bx, [&](Vec2 p) { return sd_capsule(p, a, b, r); }, fill, ink(), outline);
  };

  // Feet: the walking steps move one foot forward and lift it.
  if (!pose.stuck) {
    float lf = 0, rf = 0;
    if (pose.step == 1) lf = -1.5f, rf = 0.5f;
    if (pose.step == 2) lf = 0.5f, rf = -1.5f;
    if (side) {
      blob({18 + lean - 3 * dir +
                (pose.step == 1   ? 3 * dir
                 : pose.step == 2 ? -2 * dir
                                  : 0),
            29.5f + lf * 0.6f},
           {3.6f, 2.2f}, shade(kShoe, 0.8f));
      blob({18 + lean + 3 * dir +
                (pose.step == 2   ? 3 * dir
                 : pose.step == 1 ? -2 * dir
                                  : 0),
            29.8f + rf * 0.6f},
           {3.6f, 2.2f}, kShoe);
    } else {
      blob({13.5f, 29.5f + lf}, {3.6f, 2.4f}, kShoe);
      blob({22.5f, 29.5f + rf}, {3.6f, 2.4f}, kShoe);
    }
  }

  // Arms behind the body.
  const Vec2 sl{body.x - 8.5f, body.y + 2}, sr{body.x + 8.5f, body.y + 2};  // shoulders
  if (pose.cheer) {
    limb(sl, {body.x - 12, body.y - 11}, 2.0f, kSkin);
    limb(sr, {body.x + 12, body.y - 11}, 2.0f, kSkin);
  } else if (pose.stuck) {
    limb(sl, {body.x - 13, body.y - 8}, 2.0f, kSkin);
    limb(sr, {body.x + 13, body.y - 6}, 2.0f, kSkin);
  } else if (pose.push && pose.facing == 0) {
    limb({body.x - 6, body.y + 1}, {body.x - 12.5f, body.y - 2}, 2.0f, kSkinDark);
    limb({body.x + 6, body.y + 1}, {body.x + 12.5f, body.y - 2}, 2.0f, kSkinDark);
  } else if (!side && !(pose.push && pose.facing == 2)) {
    // Arms hang behind the round body; only the hands show at its sides.
    const float s1 = pose.step == 1 ? -1.5f : pose.step == 2 ? 1.0f : 0.0f;
    const Rgba arm = pose.facing == 0 ? kSkinDark : kSkin;
    limb({body.x - 7, body.y + 1}, {body.x - 11.5f, body.y + 5.5f + s1}, 2.1f, arm);
    limb({body.x + 7, body.y + 1}, {body.x + 11.5f, body.y + 5.5f - s1}, 2.1f, arm);
  } else if (side) {
    const Vec2 far{body.x - 2 * dir, body.y + 2};
    limb(far,
         pose.push ? Vec2{body.x + 12.5f * dir, body.y - 1} : Vec2{body.x - 5 * dir, body.y + 7},
         1.9f, kSkinDark);
  }

  // Body and head in one round shape, lit from the top-left.
  const Vec2 r{10.5f, 10.8f};
  t.fill_outlined(
      {body.x - 12, body.y - 12, body.x + 12, body.y + 12},
      [&](Vec2 p) { return sd_ellipse(p, body, r); },
      [&](Vec2 p) {
        const float k = length({(p.x - body.x + 4) / 14, (p.y - body.y + 5) / 14});
        return mix(kSkinLight, mix(kSkin, kSkinDark, smoothstep(0.7f, 1.3f, k)),
                   smoothstep(0.0f, 0.55f, k));
      },
      ink(), outline);

  // Bandana: a band round the top of the head, the knot at the back.
  auto band = [&](Vec2 p) {
    const float inside = sd_ellipse(p, body, {r.x - 0.2f, r.y - 0.2f});
    const float curve = side ? 0.0f : 0.06f * (p.x - body.x) * (p.x - body.x);
    const float y = body.y - 6.2f + curve * 0.35f;
    return std::max(inside, std::fabs(p.y - y) - 2.3f);
  };
  t.fill({body.x - 12, body.y - 12, body.x + 12, body.y}, band,
         [&](Vec2 p) { return mix(kBand, kBandDark, clamp01((p.y - (body.y - 8)) / 5)); });
  t.fill(
      {body.x - 12, body.y - 12, body.x + 12, body.y},
      [&](Vec2 p) { return std::max(band(p), std::fabs(p.y - (body.y - 7.2f)) - 0.5f); },
      hex(0xff8a8a, 0.8f));
  auto tails = [&](Vec2 knot, float dx) {
    limb(knot, {knot.x + dx, knot.y + 5}, 1.4f, kBand);
    limb(knot, {knot.x + dx * 1.4f, knot.y + 2}, 1.3f, kBandDark);
    blob(knot, {2.2f, 2.0f}, kBand);
  };
  if (pose.facing == 0) tails({body.x, body.y - 5.5f}, 2.5f);
  if (side) tails({body.x - 9.5f * dir, body.y - 6}, -3.5f * dir);

  // Face.
  const Rgba eye = hex(0x24162a);
  auto dot = [&](Vec2 c, Vec2 rr, Rgba col) {
    t.fill(
        {c.x - rr.x - 1, c.y - rr.y - 1, c.x + rr.x + 1, c.y + rr.y + 1},
        [&](Vec2 p) { return sd_ellipse(p, c, rr); }, col);
  };
  auto arc = [&](Vec2 c, float w, float up) {  // a closed happy eye or a smile
    t.fill(
        {c.x - w - 2, c.y - 3, c.x + w + 2, c.y + 3},
        [&](Vec2 p) {
          const float x = (p.x - c.x) / w;
          const float y = c.y - up * (1 - x * x) * 1.6f;
          return std::max(std::fabs(p.y - y) - 0.6f, std::fabs(p.x - c.x) - w);
        },
        eye);
  };
  if (pose.facing == 2) {
    const float ey = body.y - 1;
    if (pose.cheer) {
      arc({body.x - 4, ey}, 2.0f, 1);
      arc({body.x + 4, ey}, 2.0f, 1);
      dot({body.x, body.y + 4.5f}, {2.2f, 1.8f}, hex(0x8a2030));
    } else if (pose.stuck) {
      dot({body.x - 4, ey}, {1.8f, 2.4f}, eye);
      dot({body.x + 4, ey}, {1.8f, 2.4f}, eye);
      dot({body.x, body.y + 5}, {1.4f, 1.6f}, hex(0x8a2030));
      // A drop of sweat.
      t.fill_outlined(
          {body.x + 9, body.y - 9, body.x + 15, body.y - 2},
          [&](Vec2 p) {
            return std::min(
                sd_circle(p, {body.x + 12, body.y - 4}, 1.6f),
                sd_capsule(p, {body.x + 12, body.y - 4}, {body.x + 12, body.y - 7.5f}, 0.5f));
          },
          hex(0x9fe0ff), ink(), 0.6f);
    } else {
      dot({body.x - 4, ey}, {1.5f, 2.3f}, eye);
      dot({body.x + 4, ey}, {1.5f, 2.3f}, eye);
      dot({body.x - 4.5f, ey - 1}, {0.6f, 0.7f}, hex(0xffffff));
      dot({body.x + 3.5f, ey - 1}, {0.6f, 0.7f}, hex(0xffffff));
      arc({body.x, body.y + 4.5f}, 2.2f, -0.8f);
    }
    if (!pose.stuck) {
      dot({body.x - 7, body.y + 2.5f}, {1.8f, 1.1f}, hex(0xff7a6a, 0.7f));
      dot({body.x + 7, body.y + 2.5f}, {1.8f, 1.1f}, hex(0xff7a6a, 0.7f));
    }
  } else if (side) {
    const float ex = body.x + 5.5f * dir, ey = body.y - 1;
    if (pose.cheer) {
      arc({ex, ey}, 1.8f, 1);
    } else {
      dot({ex, ey}, {1.4f, 2.3f}, eye);
      dot({ex - 0.4f * dir, ey - 1}, {0.5f, 0.7f}, hex(0xffffff));
    }
    dot({body.x + 4 * dir, body.y + 3}, {1.6f, 1.0f}, hex(0xff7a6a, 0.7f));
  }

  // Arms in front of the body.
  if (pose.cheer || pose.stuck || !(side || (pose.facing == 2 && pose.push))) {
    // drawn behind the body
  } else if (side) {
    if (pose.push) {
      limb({body.x + 4 * dir, body.y + 4}, {body.x + 12.5f * dir, body.y + 2.5f}, 1.9f, kSkin);
    } else {
      const float swing = pose.step == 1 ? 2.5f : pose.step == 2 ? -2.5f : 0.0f;
      blob({body.x + (swing - 1.0f) * dir, body.y + 8.2f}, {2.3f, 2.1f}, kSkinDark);
    }
  } else if (pose.facing == 2 && pose.push) {
    blob({body.x - 5, body.y + 6.5f}, {2.6f, 2.4f}, kSkin);
    blob({body.x + 5, body.y + 6.5f}, {2.6f, 2.4f}, kSkin);
  }
}

Canvas make_player() {
  std::vector<Canvas> frames(49, Canvas(kTile, kTile));
  for (int facing = 0; facing < 4; ++facing)
    for (int f = 0; f < 7; ++f) draw_player(View(frames[facing * 7 + f]), facing, f);
  draw_player(View(frames[28]), 2, -1);
  return make_sheet(frames, kTile, kTile, 7, 7);
}

// ----- pad beam --------------------------------------------------------------------------------

Canvas make_trail() {
  // Frame 0 is a wide soft glow (drawn at 25%), frame 1 the bright core (drawn at 80%). The pad
  // sits at y = 496 of the 512-pixel frame; the beam fades out upwards and just below the pad.
  std::vector<Canvas> frames;
  for (int f = 0; f < 16; ++f) {
    Canvas t(32, 512);
    const float half = f == 0 ? 15.5f : f == 1 ? 5.5f : 4.0f + (f % 4) * 3.0f;
    const Rgba core = f == 1 ? hex(0xfffbe8) : hex(0xffe9a0);
    for (int y = 0; y < 512; ++y)
      for (int x = 0; x < 32; ++x) {
        const float dx = std::fabs(x + 0.5f - 16) / half;
        if (dx >= 1) continue;
        const float up = smoothstep(16, 470, y + 0.5f);     // fade towards the top
        const float down = smoothstep(510, 496, y + 0.5f);  // fade below the pad
        const float across = f == 0 ? (1 - dx) * (1 - dx) : smoothstep(1.0f, 0.35f, dx);
        const float ripple = 0.85f + 0.15f * std::sin(y * 0.11f + f);
        t.blend(x, y, core, up * down * across * ripple);
      }
    frames.push_back(std::move(t));
  }
  return make_sheet(frames, 32, 512, 16, 1);
}

// ----- progress bar ----------------------------------------------------------------------------

Canvas make_menubar() {
  // Five pips for the levels of a round, frame n showing n done. The left part of the frame
  // stays empty: the skip hint and the round picker's labels are drawn there.
  std::vector<Canvas> frames;
  for (int f = 0; f < 8; ++f) {
    Canvas t(512, 64);
    const int done = std::min(f, 5);
    // Backing rail behind the pips.
    t.fill_outlined(
        {200, 20, 508, 44},
        [](Vec2 p) {
          return sd_round_box(p, {360, 32}, {146, 10}, 10);
        },
        hex(0x3a2a48, 0.85f), ink(), 2.0f);
    for (int i = 0; i < 5; ++i) {
      const Vec2 c{240.0f + 60 * i, 32};
      const bool on = i < done;
      if (on) {
        const auto star = star_points(c, 5, 22, 10, 0);
        t.fill_outlined(
            {c.x - 26, c.y - 26, c.x + 26, c.y + 26},
            [&](Vec2 p) { return sd_polygon(p, star) - 1.5f; },
            [&](Vec2 p) {
              return mix(hex(0xfff2a0), hex(0xf0a020), clamp01((p.y - c.y + 18) / 36));
            },
            ink(), 2.5f);
        t.fill(
            {c.x - 10, c.y - 14, c.x + 4, c.y},
            [&](Vec2 p) {
              return sd_ellipse(p, {c.x - 4, c.y - 7}, {3, 2});
            },
            hex(0xffffff, 0.8f));
      } else {
        t.fill_outlined(
            {c.x - 14, c.y - 14, c.x + 14, c.y + 14}, [&](Vec2 p) { return sd_circle(p, c, 9); },
            hex(0x6a5a78), ink(), 2.0f);
        t.fill(
            {c.x - 6, c.y - 6, c.x + 6, c.y + 6}, [&](Vec2 p) { return sd_circle(p, c, 4); },
            hex(0x4a3a58));
      }
    }
    frames.push_back(std::move(t));
  }
  return make_sheet(frames, 512, 64, 1, 8);
}

}  // namespace assets
