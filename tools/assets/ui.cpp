// Toolkit pictures: particles, buttons, option icons, the score panel, the overlay icons and
// the rings. Pictures that the game tints at run time (particles, rings) are pure white with
// alpha; the others carry their own colours and the shared dark outline.
#include "images.h"

namespace assets {
namespace {

// Pure white at full alpha, used for pictures the game tints at run time and for the symbols on
// the buttons.
const Rgba kWhite = hex(0xffffff);

// ----- symbols ---------------------------------------------------------------------------------
// Symbols are drawn in a 100 x 100 design square centred on (50, 50); the view scales them.

enum Symbol {
  // make_buttons takes the first sixteen values, kArrowUp through kSpeaker, in this order; kNote,
  // kEnter, kScreen, kStick and kGauge are drawn only by make_options and make_icons.
  kArrowUp,
  kArrowRight,
  kArrowDown,
  kArrowLeft,
  kCheck,
  kCross,
  kPlus,
  kMinus,
  kPlay,
  kPause,
  kRestart,
  kHome,
  kStar,
  kQuestion,
  kCog,
  kSpeaker,
  kNote,
  kEnter,
  kScreen,
  kStick,
  kGauge
};

// Maps the 100 x 100 design square onto a size-pixel square centred on centre. For size 62 at (32,
// 32) the scale is 0.62 and the origin (1, 1), so design 0..100 covers pixels 1..63.
View design_view(Canvas& c, Vec2 centre, float size) {
  return View(c, size / 100.0f, {centre.x - size * 0.5f, centre.y - size * 0.5f});
}

// The symbol in colour col with an outline of ow design units (0 for none).
void draw_symbol(View v, Symbol s, Rgba col, float ow, const Font& font) {
  // Every shape is filled over the whole design square; the distance function alone decides which
  // pixels it covers.
  const Box all{0, 0, 100, 100};
  // With ow > 0 the shape gets an ink() outline ow design units wide. The lambda is generic so
  // each case can pass its own closure type.
  auto put = [&](auto sdf) {
    if (ow > 0)
      v.fill_outlined(all, sdf, col, ink(), ow);
    else
      v.fill(all, sdf, col);
  };
  auto arrow = [&](float deg) {
    put([deg](Vec2 p) {
      // Rotating the sample point by -deg turns the up-pointing shape by deg; the switch below
      // uses 90, 180 and 270 for right, down and left.
      const Vec2 q = rotate(p - Vec2{50, 50}, -deg) + Vec2{50, 50};  // arrow points up at 0
      const std::vector<Vec2> head = {{50, 18}, {80, 50}, {20, 50}};
      // Head from y 18 to 50, grown by 3 through the subtraction, joined by min to a shaft
      // spanning y 40..84; the shaft's top overlaps the head, so they merge into one piece.
      return std::min(sd_polygon(q, head) - 3, sd_round_box(q, {50, 62}, {11, 22}, 3));
    });
  };
  // Each enum value has its own case and each case ends in break.
  switch (s) {
    case kArrowUp:
      arrow(0);
      break;
    case kArrowRight:
      arrow(90);
      break;
    case kArrowDown:
      arrow(180);
      break;
    case kArrowLeft:
      arrow(270);
      break;
    case kCheck:
      put([](Vec2 p) {
        // Both capsules end at (42, 70), so the check's corner is rounded by the shared radius 8.
        return std::min(sd_capsule(p, {24, 52}, {42, 70}, 8), sd_capsule(p, {42, 70}, {76, 30}, 8));
      });
      break;
    case kCross:
      put([](Vec2 p) {
        return std::min(sd_capsule(p, {28, 28}, {72, 72}, 9), sd_capsule(p, {72, 28}, {28, 72}, 9));
      });
      break;
    case kPlus:
      put([](Vec2 p) {
        return std::min(sd_round_box(p, {50, 50}, {26, 9}, 4),
                        sd_round_box(p, {50, 50}, {9, 26}, 4));
      });
      break;
    case kMinus:
      // The same bar as the horizontal stroke of kPlus, so the two buttons match.
      put([](Vec2 p) { return sd_round_box(p, {50, 50}, {26, 9}, 4); });
      break;
    case kPlay: {
      const std::vector<Vec2> tri = {{36, 24}, {76, 50}, {36, 76}};
      // Subtracting 4 grows the triangle by 4 units and rounds its corners.
      put([tri](Vec2 p) { return sd_polygon(p, tri) - 4; });
      break;
    }
    case kPause:
      put([](Vec2 p) {
        // Bars at x 37 and 63 with half-width 8 leave a gap from x 45 to 55.
        return std::min(sd_round_box(p, {37, 50}, {8, 24}, 3),
                        sd_round_box(p, {63, 50}, {8, 24}, 3));
      });
      break;
    case kRestart:
      put([](Vec2 p) {
        const Vec2 d = p - Vec2{50, 52};
        // 57.29578 turns radians into degrees. Because y grows downward, a point straight above
        // the centre gives 0 and one straight to its right gives 90.
        const float a = std::atan2(d.x, -d.y) * 57.29578f;  // 0 up, clockwise
        // A band 14 units thick around radius 24, so it spans 17..31 from (50, 52).
        float ring = std::fabs(length(d) - 24) - 7;
        // Raising the distance to at least 1 leaves those pixels outside the shape, cutting a
        // 50-degree gap at the top-left.
        if (a > -40 && a < 10) ring = std::max(ring, 1.0f);  // the gap at the top
        const std::vector<Vec2> head = {{52, 12}, {52, 44}, {30, 28}};
        // head only supplies corners. head2 is that triangle moved 14 units left, with its base on
        // x = 38 and its tip at (16, 28), and only head2 is drawn.
        const std::vector<Vec2> head2 = {head[0] + Vec2{-14, 0}, head[1] + Vec2{-14, 0},
                                         head[2] + Vec2{-14, 0}};
        return std::min(ring, sd_polygon(p, head2) - 2);
      });
      break;
    case kHome:
      put([](Vec2 p) {
        const std::vector<Vec2> roof = {{50, 18}, {84, 48}, {16, 48}};
        const float house =
            std::min(sd_polygon(p, roof) - 2, sd_round_box(p, {50, 62}, {24, 20}, 3));
        // max with a negated box subtracts the door. The door spans y 57..83 and the body ends at
        // 82, so the opening breaks through the bottom edge.
        return std::max(house, -sd_round_box(p, {50, 70}, {7, 13}, 2));
      });
      break;
    case kStar: {
      const auto pts = star_points({50, 53}, 5, 36, 16, 0);
      put([pts](Vec2 p) { return sd_polygon(p, pts) - 3; });
      break;
    }
    case kQuestion: {
      const float sy = font.scale_for_cap_height(58);
      // Starting the text half its width left of 50 centres the glyph horizontally.
      const TextShape t = font.text("?", sy, sy, {50 - font.text_width("?", sy) * 0.5f, 79});
      // put fills immediately, inside this block, so t is still alive when the lambda reads it by
      // reference.
      put([&t](Vec2 p) { return t.sdf(p) - 1; });
      break;
    }
    case kCog: {
      const auto pts = gear_points({50, 50}, 8, 28, 38, 0);
      // max with the negated circle cuts a hole of radius 12 through the gear.
      put([pts](Vec2 p) { return std::max(sd_polygon(p, pts) - 2, -sd_circle(p, {50, 50}, 12)); });
      break;
    }
    case kSpeaker: {
      const std::vector<Vec2> cone = {{18, 40}, {34, 40}, {54, 22}, {54, 78}, {34, 60}, {18, 60}};
      put([cone](Vec2 p) {
        const Vec2 d = p - Vec2{54, 50};
        // Absolute angle from the +x axis, in radians. Together with d.x < 0 it limits the waves
        // to a wedge of about 0.8 rad on each side, pointing right.
        const float a = std::fabs(std::atan2(d.y, d.x));
        float waves = std::min(std::fabs(length(d) - 16) - 4, std::fabs(length(d) - 30) - 4);
        // 1e3 puts the waves far outside the shape wherever they are not wanted, so the min keeps
        // only the cone there.
        if (a > 0.8f || d.x < 0) waves = 1e3f;
        return std::min(sd_polygon(p, cone) - 2, waves);
      });
      break;
    }
    case kNote:
      put([](Vec2 p) {
        float d = std::min(sd_ellipse(p, {34, 72}, {13, 10}), sd_ellipse(p, {70, 64}, {13, 10}));
        // The stems span y 20..72 at the right edges of the two heads. The beam polygon below
        // joins their tops.
        d = std::min(d, sd_round_box(p, {44, 46}, {3.5f, 26}, 1));
        d = std::min(d, sd_round_box(p, {80, 38}, {3.5f, 26}, 1));
        const std::vector<Vec2> beam = {{40, 18}, {84, 10}, {84, 24}, {40, 32}};
        return std::min(d, sd_polygon(p, beam));
      });
      break;
    case kEnter:
      put([](Vec2 p) {
        const std::vector<Vec2> head = {{16, 60}, {42, 36}, {42, 84}};
        float d = sd_polygon(p, head) - 2;
        // The horizontal bar spans x 36..76 and the vertical bar x 64..80, y 16..64. With the head
        // at x 16 this draws an L-shaped return arrow.
        d = std::min(d, sd_round_box(p, {56, 60}, {20, 8}, 3));
        d = std::min(d, sd_round_box(p, {72, 40}, {8, 24}, 3));
        return d;
      });
      break;
    case kScreen:
      put([](Vec2 p) {
        // Outer box minus inner box leaves a border 9 units wide on every side.
        float frame = std::max(sd_round_box(p, {50, 50}, {36, 28}, 5),
                               -sd_round_box(p, {50, 50}, {27, 19}, 2));
        // Corner arrows pointing out.
        for (int i = 0; i < 4; ++i) {
          // The two low bits of i pick a corner: 0 top-left, 1 top-right, 2 bottom-left, 3
          // bottom-right.
          const float sx = (i & 1) ? 1.0f : -1.0f, sy = (i & 2) ? 1.0f : -1.0f;
          const Vec2 c{50 + 14 * sx, 50 + 8 * sy};
          // For i = 3, c is (64, 58) and the corners are (72, 64), (60, 64) and (72, 54): a right
          // angle pointing to the bottom-right corner.
          const std::vector<Vec2> tri = {c + Vec2{8 * sx, 6 * sy}, c + Vec2{-4 * sx, 6 * sy},
                                         c + Vec2{8 * sx, -4 * sy}};
          frame = std::min(frame, sd_polygon(p, tri) - 1);
        }
        return frame;
      });
      break;
    case kStick:
      put([](Vec2 p) {
        // The absolute value minus 4 turns the filled ellipse into a base ring 8 units thick.
        float d = std::fabs(sd_ellipse(p, {50, 72}, {30, 12})) - 4;
        d = std::min(d, sd_round_box(p, {50, 56}, {5, 16}, 2));
        d = std::min(d, sd_circle(p, {50, 36}, 13));
        return d;
      });
      break;
    case kGauge:
      put([](Vec2 p) {
        const Vec2 d = p - Vec2{50, 62};
        float arc = std::fabs(length(d) - 32) - 5;
        // Removes everything more than 6 units below the centre, leaving the top of the dial.
        if (d.y > 6) arc = std::max(arc, d.y - 6);
        const float needle = sd_capsule(p, {50, 62}, {70, 40}, 5);
        return std::min({arc, needle, sd_circle(p, {50, 62}, 9)});
      });
      break;
  }
}

// A round button: coloured disc with a lighter top, the symbol in white.
void draw_disc_button(View v, Rgba base, Symbol sym, const Font& font, float symbol_scale = 0.62f) {
  v.fill_outlined(
      {0, 0, 100, 100},
      [](Vec2 p) {
        return sd_circle(p, {50, 50}, 45);
      },
      [&](Vec2 p) { return mix(shade(base, 1.25f), shade(base, 0.75f), clamp01((p.y - 8) / 84)); },
      ink(), 3.5f);
  v.fill(
      {0, 0, 100, 100},
      [](Vec2 p) {
        // The part of the radius-41 disc that lies outside the same circle moved 8 down: a
        // crescent 8 units deep at the top that thins to nothing at the sides.
        return std::max(sd_circle(p, {50, 50}, 41), -sd_circle(p, {50, 58}, 41));
      },
      hex(0xffffff, 0.25f));
  // k is the symbol's pixel scale. The new origin puts design (50, 50) on the button's centre.
  const float k = v.scale() * symbol_scale;
  const Vec2 centre = v.origin() + Vec2{50, 50} * v.scale();
  // Dividing by symbol_scale keeps the symbol's outline as wide in pixels as the disc's. In
  // make_buttons, 3.5 / 0.62 = 5.65 units × 0.3844 px comes to 2.17 px, the same as 3.5 × 0.62.
  draw_symbol(View(v.canvas(), k, centre - Vec2{50, 50} * k), sym, kWhite, 3.5f / symbol_scale,
              font);
}

// ----- particles -------------------------------------------------------------------------------

float particle_shape(int i, Vec2 p) {
  const Vec2 c{16, 16};
  // q turns the sample point by i × 23 degrees about the frame centre, so frames 8..15 repeat
  // shapes 0..7 at other angles. The circle uses p because turning leaves it unchanged.
  const Vec2 q = rotate(p - c, float(i * 23)) + c;
  switch (i % 8) {
    case 0:
      return sd_circle(p, c, 11);
    case 1:
      return sd_round_box(q, c, {9.5f, 9.5f}, 1.5f);
    case 2:
      return sd_polygon(q, {{16, 4}, {28, 25}, {4, 25}}) - 1;
    case 3:
      return sd_polygon(q, {{16, 3}, {28, 16}, {16, 29}, {4, 16}});
    case 4:
      return sd_polygon(q, star_points(c, 5, 13, 6, 0));
    case 5:
      return sd_polygon(q, star_points(c, 3, 12, 12, 0)) - 1;  // hexagon
    case 6:
      return std::min(sd_round_box(q, c, {12, 4}, 2), sd_round_box(q, c, {4, 12}, 2));
    default:
      return sd_ellipse(q, c, {12, 6});
  }
}

}  // namespace

Canvas make_particles(int kind) {
  std::vector<Canvas> frames;
  for (int i = 0; i < 16; ++i) {
    Canvas t(32, 32);
    // Seeding from kind and frame, e.g. 205 for kind 2 frame 5, makes each frame's random layout
    // the same on every run.
    Rng rng(uint32_t(kind * 100 + i));
    switch (kind) {
      case 0:  // filled shapes
        t.fill(
            {0, 0, 32, 32}, [i](Vec2 p) { return particle_shape(i, p) * (i >= 8 ? 1.3f : 1.0f); },
            kWhite);
        break;
      case 1:  // outlined shapes
        t.fill(
            {0, 0, 32, 32}, [i](Vec2 p) { return std::fabs(particle_shape(i, p) + 1.5f) - 1.5f; },
            kWhite);
        break;
      case 2: {  // smoke puffs: a few overlapping soft balls
        Canvas puff(32, 32);
        // Three to five balls, centred within 10..22 with radius 5..8. Overlapping half-alpha
        // balls build a denser middle before the blur softens them.
        const int n = 3 + i % 3;
        for (int k = 0; k < n; ++k) {
          const Vec2 c{rng.range(10, 22), rng.range(10, 22)};
          const float r = rng.range(5, 8);
          puff.fill(
              {0, 0, 32, 32}, [&](Vec2 p) { return sd_circle(p, c, r); }, hex(0xffffff, 0.55f));
        }
        puff.blur(2);
        t.draw(puff, 0, 0);
        break;
      }
      case 3: {  // clusters of small dots
        const int n = 3 + i % 5;
        for (int k = 0; k < n; ++k) {
          // At most 9 from the centre with radius at most 4, so each dot stays within pixels
          // 3..29.
          const float a = rng.range(0, 360), d = rng.range(0, 9);
          const Vec2 c = Vec2{16, 16} + rotate({0, -d}, a);
          const float r = rng.range(2, 4);
          t.fill(
              {0, 0, 32, 32}, [&](Vec2 p) { return sd_circle(p, c, r); }, kWhite);
        }
        break;
      }
      default: {  // sparkles: a four-point star with a glow
        Canvas glow(32, 32);
        glow.fill(
            {0, 0, 32, 32},
            [](Vec2 p) {
              return sd_circle(p, {16, 16}, 6);
            },
            hex(0xffffff, 0.5f));
        glow.blur(2);
        t.draw(glow, 0, 0);
        // Outer radius cycles 10, 11.5, 13, 14.5 with i % 4. The inner radius is 22% of it, and
        // odd frames are turned by 45 degrees.
        const float ro = 10 + (i % 4) * 1.5f;
        const auto pts = star_points({16, 16}, 4, ro, ro * 0.22f, float(i % 2) * 45);
        t.fill(
            {0, 0, 32, 32}, [&](Vec2 p) { return sd_polygon(p, pts); }, kWhite);
        break;
      }
    }
    frames.push_back(std::move(t));
  }
  // One row of sixteen 32-pixel frames; any kind above 3 gets the sparkles.
  return make_sheet(frames, 32, 32, 16, 1);
}

Canvas make_buttons(const Fonts& f) {
  const Symbol syms[16] = {kArrowUp, kArrowRight, kArrowDown, kArrowLeft, kCheck,   kCross,
                           kPlus,    kMinus,      kPlay,      kPause,     kRestart, kHome,
                           kStar,    kQuestion,   kCog,       kSpeaker};
  std::vector<Canvas> frames;
  for (int i = 0; i < 16; ++i) {
    Canvas t(64, 64);
    // Hue steps of 22.5 degrees from 200: sixteen steps make exactly one full turn.
    draw_disc_button(design_view(t, {32, 32}, 62), hsv(200 + i * 22.5f, 0.6f, 0.85f), syms[i],
                     f.bold);
    frames.push_back(std::move(t));
  }
  return make_sheet(frames, 64, 64, 4, 4);
}

Canvas make_options(const Fonts& f) {
  // Only frames 0..5, 47 and 48 are drawn; the rest stay transparent in the 7 x 7 sheet.
  std::vector<Canvas> frames(49, Canvas(68, 68));
  // Row icons, white on the row's dark square.
  const std::pair<int, Symbol> icons[] = {{0, kArrowLeft}, {1, kSpeaker}, {2, kNote},  {3, kScreen},
                                          {4, kStick},     {5, kStick},   {47, kGauge}};
  for (const auto& [frame, sym] : icons) {
    // Size 58 gives scale 0.58, so the 4-unit outline is about 2.3 pixels.
    draw_symbol(design_view(frames[frame], {34, 34}, 58), sym, kWhite, 4, f.bold);
  }
  // The two stick rows carry an up-down arrow and the stick's side.
  for (int k = 0; k < 2; ++k) {
    Canvas& t = frames[4 + k];
    t.fill_outlined(
        {44, 4, 66, 40},
        [](Vec2 p) {
          // Up and down triangles at x 49..63 are joined by a bar spanning y 14..30, making one
          // double arrow on the right of the frame.
          const std::vector<Vec2> up = {{56, 6}, {63, 15}, {49, 15}};
          const std::vector<Vec2> down = {{56, 38}, {63, 29}, {49, 29}};
          return std::min(
              {sd_polygon(p, up), sd_polygon(p, down), sd_round_box(p, {56, 22}, {2, 8}, 1)});
        },
        hex(0xffe070), ink(), 1.5f);
    const std::string side = k == 0 ? "L" : "R";
    const float sy = f.bold.scale_for_cap_height(14);
    const TextShape txt = f.bold.text(side, sy, sy, {8, 22});
    t.fill_outlined(
        txt.box, [&](Vec2 p) { return txt.sdf(p); }, hex(0xffe070), ink(), 1.5f);
  }
  // Background tile: a faint rounded square and a diamond, repeating every 64 pixels.
  frames[48].fill(
      {0, 0, 68, 68},
      [](Vec2 p) {
        // A rounded-square ring 4 pixels thick, a filled diamond reaching 7 pixels from the centre
        // along each axis, and four corner dots inset by 4.
        const float sq = std::fabs(sd_round_box(p, {34, 34}, {22, 22}, 8)) - 2;
        const float dia = std::fabs(p.x - 34) + std::fabs(p.y - 34) - 7;
        const float dots = std::min({sd_circle(p, {4, 4}, 2.5f), sd_circle(p, {64, 4}, 2.5f),
                                     sd_circle(p, {4, 64}, 2.5f), sd_circle(p, {64, 64}, 2.5f)});
        return std::min({sq, dia, dots});
      },
      kWhite);
  return make_sheet(frames, 68, 68, 7, 7);
}

Canvas make_scoreboard() {
  // Symmetric, since the panel is drawn mirrored.
  Canvas t(256, 256);
  t.fill_outlined(
      {6, 6, 250, 250},
      [](Vec2 p) {
        return sd_round_box(p, {128, 128}, {118, 118}, 18);
      },
      [](Vec2 p) { return mix(hex(0x4a3460, 0.9f), hex(0x2a1c3a, 0.9f), clamp01(p.y / 256)); },
      ink(), 4);
  t.fill(
      {8, 8, 248, 60},
      [](Vec2 p) {
        // The inset panel shape is clipped by p.y - 44, so only its header above y 44 is filled.
        return std::max(sd_round_box(p, {128, 128}, {114, 114}, 15), p.y - 44);
      },
      [](Vec2 p) { return mix(hex(0xffb84a), hex(0xe07a2a), clamp01((p.y - 14) / 30)); });
  t.fill(
      {8, 40, 248, 50},
      [](Vec2 p) { return std::max(std::fabs(p.y - 44) - 1.5f, std::fabs(p.x - 128) - 114); },
      ink());
  for (int k = 0; k < 5; ++k) {
    // Rows centred at 73, 111, 149, 187 and 225. Only even k get a stripe, so rows at 73, 149 and
    // 225 are lit; each is 34 tall.
    const float y = 54 + 38 * k + 19;
    if (k % 2 == 0)
      t.fill(
          {14, y - 18, 242, y + 18},
          [y](Vec2 p) {
            return sd_round_box(p, {128, y}, {110, 17}, 8);
          },
          hex(0xffffff, 0.08f));
  }
  t.fill(
      {6, 6, 250, 250},
      [](Vec2 p) {
        // A hairline 2.4 pixels wide, 6 pixels inside the panel's half-size of 118.
        return std::fabs(sd_round_box(p, {128, 128}, {112, 112}, 14)) - 1.2f;
      },
      hex(0xffd070, 0.6f));
  return t;
}

Canvas make_icons(const Fonts& f) {
  // All sixteen frames are drawn: buttons, the ring, two badges and three cog layers.
  std::vector<Canvas> frames(16, Canvas(128, 128));
  auto button = [&](int frame, Rgba base, Symbol sym) {
    // Size 124 gives scale 1.24 and origin (2, 2), so a disc of radius 45 is 55.8 pixels.
    draw_disc_button(design_view(frames[frame], {64, 64}, 124), base, sym, f.bold);
  };
  button(0, hex(0x40304e), kPause);
  button(1, hex(0xe0484e), kCross);
  button(2, hex(0x8a5ad0), kRestart);
  button(3, hex(0x4cc060), kPlay);
  button(4, hex(0xf0b030), kStar);
  button(5, hex(0x30a8c0), kSpeaker);
  button(7, hex(0x5a84d8), kHome);
  button(8, hex(0x6a6a90), kQuestion);
  button(11, hex(0x4a8ee0), kEnter);
  button(15, hex(0xd070b0), kNote);

  // 6: selection ring, just outside a button's rim.
  Canvas& ring = frames[6];
  Canvas glow(128, 128);
  // A wider ring (±3) blurred under the crisp ring (±2.5), giving the selection ring a soft halo.
  glow.fill(
      {0, 0, 128, 128},
      [](Vec2 p) {
        return std::fabs(sd_circle(p, {64, 64}, 59)) - 3;
      },
      hex(0xfff0a0, 0.8f));
  glow.blur(2);
  ring.draw(glow, 0, 0);
  ring.fill_outlined(
      {0, 0, 128, 128},
      [](Vec2 p) {
        // The band spans radius 56.5..61.5, beyond the 55.8-pixel disc of the buttons.
        return std::fabs(sd_circle(p, {64, 64}, 59)) - 2.5f;
      },
      hex(0xfff6c8), ink(), 1.5f);

  // 9: the tools' badge (credits: "Created using"): a cog and a pencil crossing.
  {
    View v = design_view(frames[9], {64, 64}, 124);
    v.fill_outlined(
        {0, 0, 100, 100},
        [](Vec2 p) {
          return sd_circle(p, {50, 50}, 45);
        },
        [](Vec2 p) { return mix(hex(0x6ad0c8), hex(0x2a8a98), clamp01((p.y - 8) / 84)); }, ink(),
        3.5f);
    const auto cog = gear_points({42, 56}, 8, 17, 24, 10);
    v.fill_outlined(
        {0, 0, 100, 100},
        [&](Vec2 p) {
          // max with the negated circle punches a hole of radius 7 in the cog.
          return std::max(sd_polygon(p, cog) - 1, -sd_circle(p, {42, 56}, 7));
        },
        hex(0xf4f0e0), ink(), 3);
    v.fill_outlined(
        {0, 0, 100, 100},
        [](Vec2 p) {
          // The pencil is drawn after the cog, so it crosses over it.
          return sd_capsule(p, {48, 64}, {76, 26}, 6);
        },
        [](Vec2 p) { return p.y > 58 ? hex(0xffe0b0) : hex(0xffc040); }, ink(), 3);
    v.fill(
        {0, 0, 100, 100},
        [](Vec2 p) {
          return sd_circle(p, {47.5f, 65}, 2.8f);
        },
        ink());
  }
  // 10: the game's badge (title corner, credits): a crate on a glowing pad.
  {
    View v = design_view(frames[10], {64, 64}, 124);
    v.fill_outlined(
        {0, 0, 100, 100},
        [](Vec2 p) {
          return sd_circle(p, {50, 50}, 45);
        },
        [](Vec2 p) { return mix(hex(0xffd166), hex(0xf08a3a), clamp01((p.y - 8) / 84)); }, ink(),
        3.5f);
    v.fill(
        {0, 0, 100, 100},
        [](Vec2 p) {
          // Spans y 8..72 behind the crate.
          return sd_round_box(p, {50, 40}, {9, 32}, 9);
        },
        hex(0xfffbe0, 0.55f));
    // The 18 × s offset puts the crate drawing's point (18, 18) on pixel (64, 70), as with every
    // crate and tile here.
    draw_crate(View(frames[10], 2.2f, {64 - 18 * 2.2f, 70 - 18 * 2.2f}));
  }
  // 12..14: the options cog in three layers that turn at different speeds; 13 is drawn first.
  {
    const Vec2 c{64, 64};
    const auto outer = gear_points(c, 12, 50, 60, 0);
    // Frames 12..14 share centre c so the layers line up when stacked. The holes (36 here, 17 in
    // the middle layer) are cut by max with a negated circle.
    frames[13].fill_outlined(
        {0, 0, 128, 128},
        [&](Vec2 p) { return std::max(sd_polygon(p, outer), -sd_circle(p, c, 36)); },
        [&](Vec2 p) { return mix(hex(0x8ab0e0), hex(0x4a6ea8), clamp01((p.y - 4) / 120)); }, ink(),
        3);
    const auto mid = gear_points(c, 9, 28, 37, 20);
    frames[12].fill_outlined(
        {0, 0, 128, 128},
        [&](Vec2 p) { return std::max(sd_polygon(p, mid), -sd_circle(p, c, 17)); },
        [&](Vec2 p) { return mix(hex(0xffd870), hex(0xe09a2a), clamp01((p.y - 26) / 76)); }, ink(),
        3);
    const auto hub = gear_points(c, 6, 11, 16, 0);
    frames[14].fill_outlined(
        {0, 0, 128, 128}, [&](Vec2 p) { return sd_polygon(p, hub); }, hex(0xf05a5a), ink(), 3);
    frames[14].fill(
        {0, 0, 128, 128}, [&](Vec2 p) { return sd_circle(p, c, 4.5f); }, ink());
  }
  return make_sheet(frames, 128, 128, 4, 4);
}

Canvas make_circle() {
  std::vector<Canvas> frames(4, Canvas(256, 256));
  const Vec2 c{128, 128};
  auto polar = [c](Vec2 p, float& r, float& a) {
    const Vec2 d = p - c;
    r = length(d);
    // Adding 180 moves zero from the top to the bottom. A point straight right gives 90 + 180 =
    // 270.
    a = std::atan2(d.x, -d.y) * 57.29578f + 180;  // 0..360, clockwise from the bottom
  };
  // 0: a ring of twelve dashes.
  frames[0].fill(
      {0, 0, 256, 256},
      [&](Vec2 p) {
        float r, a;
        polar(p, r, a);
        // The angle is taken modulo 30, giving twelve 30-degree slots. The value is negative
        // within 10 degrees of each slot's middle: 20-degree dashes with 10-degree gaps.
        const float seg = std::fabs(std::fmod(a, 30.0f) - 15) - 10;  // degrees outside a dash
        // Multiplying by r × π/180 turns degrees into arc length in pixels; at r = 104 one degree
        // is about 1.8 pixels.
        return std::max(std::fabs(r - 104) - 7, seg * r * 0.01745f);
      },
      kWhite);
  // 1: three tapering arcs that read as a swirl when turned.
  frames[1].fill(
      {0, 0, 256, 256},
      [&](Vec2 p) {
        float r, a;
        polar(p, r, a);
        // Each 120-degree sector becomes one arc, whose width grows from 1 to 10 and whose radius
        // grows from 96 to 110.
        const float t = std::fmod(a, 120.0f) / 120.0f;  // 0 at the tail, 1 at the head
        const float width = 1.0f + 9.0f * t;
        return std::max(std::fabs(r - (96 + 14 * t)) - width,
                        (t > 0.92f ? (t - 0.92f) * 3000 : -1.0f));
      },
      kWhite);
  // 2: six thick arcs with gaps, and a thin inner ring.
  frames[2].fill(
      {0, 0, 256, 256},
      [&](Vec2 p) {
        float r, a;
        polar(p, r, a);
        // Six 60-degree slots, each holding a 44-degree arc with a 16-degree gap; the band spans
        // radius 80..100.
        const float seg = std::fabs(std::fmod(a, 60.0f) - 30) - 22;
        const float arcs = std::max(std::fabs(r - 90) - 10, seg * r * 0.01745f);
        return std::min(arcs, std::fabs(r - 66) - 2);
      },
      kWhite);
  // 3: a soft glowing ring.
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) {
      // Sampled at pixel centres, hence the 0.5 offsets.
      const float r = length(Vec2{x + 0.5f, y + 0.5f} - c);
      // A Gaussian around radius 108: 1 at 108, about 0.61 at 118 and 0.14 at 128. The sum can
      // exceed 1, so clamp01 bounds the alpha.
      const float k = std::exp(-(r - 108) * (r - 108) / 200.0f) + 0.15f * smoothstep(126, 60, r);
      frames[3].blend(x, y, kWhite, clamp01(k));
    }
  return make_sheet(frames, 256, 256, 2, 2);
}

}  // namespace assets
