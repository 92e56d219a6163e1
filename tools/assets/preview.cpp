/*
 * Composes preview sheets from the pictures the generator kept, drawing them the way the game
 * does. Frames are cut from sheets row by row and drawn centred on a handle, and text is laid out
 * with the game font's advance table, with inline controller and keyboard icons. `write_previews`
 * looks every picture up by path with `map::at`, so each path it names must be in the map, or
 * `std::out_of_range` is thrown. Scenes are written one after another into dir, some also at
 * double size, and the result is false if any write failed, though every write is still attempted.
 */
#include "preview.h"

#include <filesystem>

#include "images.h"

namespace assets {
namespace {

// Frame i of a sheet cut into fw x fh frames, row by row.
Canvas frame_of(const Canvas& sheet, int fw, int fh, int i) {
  // Frame i sits at column i % cols, row i / cols. In a 1024-wide sheet of 64-pixel frames, frame
  // 100 is column 4, row 6, so the sheet is drawn at (-256, -384).
  const int cols = sheet.width() / fw;
  Canvas f(fw, fh);
  f.draw(sheet, -(i % cols) * fw, -(i / cols) * fh);
  return f;
}

// Draws a frame with its handle (the frame centre) at (x, y), as the game's image draw does.
void draw_frame(Canvas& dst, const Canvas& sheet, int fw, int fh, int i, float x, float y,
                float scale = 1, Rgba tint = {1, 1, 1, 1}) {
  const Canvas f = frame_of(sheet, fw, fh, i);
  // At scale 1 the frame is blitted pixel-aligned with its centre at (x, y): a 64-wide frame at x
  // = 100 starts at column 68.
  if (scale == 1)
    dst.draw(f, int(std::floor(x - fw * 0.5f)), int(std::floor(y - fh * 0.5f)), tint);
  else
    dst.draw_transformed(f, x, y, scale, scale, 0, tint);
}

void background(Canvas& c, Rgba col) {
  // A constant distance of -1 puts every pixel inside, so the whole canvas is flooded.
  c.fill(
      {0, 0, float(c.width()), float(c.height())}, [](Vec2) { return -1.0f; }, col);
}

// The text layout of the game for rotation 0: a leading space, per-character advances, icons
// in place of character 172 and a letter (keyboard icons).
void text(Canvas& c, const Canvas& font, const std::string& s, float x, float y, float scale,
          Rgba tint, int align_x = 0) {
  // The leading space is frame 0, which is never drawn, but it still moves the pen by its 24-pixel
  // advance.
  const std::string t = " " + s;
  float w = 0;
  // The last character's advance is left out of the width. A 172 byte counts as 30 and swallows
  // the letter after it.
  for (size_t i = 0; i + 1 < t.size(); ++i) {
    const int ch = (unsigned char)t[i];
    if (ch == 172)
      w += 30 * scale, ++i;
    else
      w += (ch >= 32 && ch <= 141 ? glyph_advance(ch) : 0) * scale;
    // The width is truncated after every character, so rounding builds up as it would in the game.
    w = std::trunc(w);
  }
  // align_x 0 starts at x, 1 centres the measured width on x, and 2 ends it at x.
  float px = x - w * align_x / 2;
  for (size_t i = 0; i < t.size(); ++i) {
    // The pen moves by k + 28, which for ordinary characters is exactly their advance. Bytes
    // outside 32..141 move it by 28.
    int ch = (unsigned char)t[i], frame = ch - 32,
        k = ch >= 32 && ch <= 141 ? glyph_advance(ch) - 28 : 0;
    if (ch == 172 && i + 1 < t.size()) {
      const std::string letters = "JKLIUOQEFWSAD";
      const size_t at = letters.find(t[++i]);
      // A known letter picks its keyboard key frame (J gives 112, D gives 124); an unknown one
      // uses its own byte as the frame, and the pen then moves 56 times the scale.
      frame = at == std::string::npos ? t[i] : 112 + int(at);
      k = 28;
    }
    // Frame 0 and frames past 127 are skipped, but the pen still advances.
    if (frame >= 1 && frame <= 127) draw_frame(c, font, kGlyph, kGlyph, frame, px, y, scale, tint);
    px += (k + 28) * scale;
  }
}

// Nearest-neighbour scaling: each output pixel copies the four channels of source pixel (x / k, y
// / k).
Canvas enlarge(const Canvas& c, int k) {
  Canvas big(c.width() * k, c.height() * k);
  for (int y = 0; y < big.height(); ++y)
    for (int x = 0; x < big.width(); ++x)
      std::copy(c.at(x / k, y / k), c.at(x / k, y / k) + 4, big.at(x, y));
  return big;
}

}  // namespace

bool write_previews(const std::string& dir, const std::map<std::string, Canvas>& images) {
  std::filesystem::create_directories(dir);
  auto img = [&](const char* path) -> const Canvas& { return images.at(path); };
  bool ok = true;
  // A single byte 172 marks an icon for `text()`, and the next letter chooses it.
  const std::string k172 = std::string(1, char(172));

  // Board: every tile code of one colour row, crates resting on pads with their beams, the
  // player in each facing and stuck on a sticky tile. Rows are drawn top to bottom with the
  // play screen's order (tiles, beams, player, crates) on its 32 x 24 pitch.
  {
    Canvas c(800, 600);
    background(c, hex(0x000000));
    const int layout[8][12] = {
        {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1},
        {1, 0, 2, 0, 2, 0, 3, 0, 4, 0, 0, 1}, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1},
        {1, 0, 0, 1, 1, 0, 0, 0, 4, 2, 0, 1}, {1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1},
        {1, 0, 0, 0, 0, 6, 0, 0, 0, 0, 0, 1}, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}};
    // Beams are drawn only where a crate's cell holds code 2, which is true for three of these
    // four crates.
    const int crates[][2] = {{2, 2}, {4, 2}, {6, 4}, {9, 4}};  // column, row
    const int players[][3] = {
        {2, 1, 5}, {5, 1, 3}, {7, 3, 0}, {10, 3, 1}, {8, 2, -1}};  // col, row, facing or -1 stuck
    for (int set = 0; set < 2; ++set) {
      const Canvas& tiles = img(set == 0 ? "516/gfx1.png" : "516/gfx5.png");
      // The second set uses frames from 28 on, that is row 4 of the 7-column sheet; the first set
      // uses row 0.
      const int base = set == 0 ? 0 : 7 * 4;
      const float x0 = set == 0 ? 40 : 420, y0 = 160;
      for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 12; ++x) {
          // Frames are 36 pixels on a 32 x 24 pitch, so tiles overlap their neighbours, and later
          // rows cover earlier ones.
          const float px = x * 32 + x0, py = y * 24 + y0;
          draw_frame(c, tiles, kTile, kTile, base + layout[y][x], px, py);
          if (layout[y][x] == 2)
            for (auto& cr : crates)
              if (cr[0] == x && cr[1] == y) {
                // Centred 240 above the tile, the 512-high beam frame ends 16 pixels below the
                // tile centre.
                draw_frame(c, img("516/trail.png"), 32, 512, 0, px, py - 240, 1, {1, 1, 1, 0.25f});
                draw_frame(c, img("516/trail.png"), 32, 512, 1, px, py - 240, 1, {1, 1, 1, 0.8f});
              }
        }
        for (auto& p : players)
          if (p[1] == y) {
            // The stuck entry (-1) uses frame 28, and facing 3 uses 25; entry 5 picks frame 6
            // below, while every other facing f uses its row's first frame, f * 7.
            const int frame = p[2] < 0 ? 28 : (p[2] == 5 ? 20 : p[2] * 7 + (p[2] == 3 ? 4 : 0));
            draw_frame(c, img("516/bandy.png"), kTile, kTile, p[2] == 5 ? 6 : frame, p[0] * 32 + x0,
                       y * 24 + y0 - 8);
          }
        // Crates come after the players of their row, using tile frame 5 of the set.
        for (auto& cr : crates)
          if (cr[1] == y)
            draw_frame(c, tiles, kTile, kTile, base + 5, cr[0] * 32 + x0, y * 24 + y0);
      }
    }
    // The four facings standing, walking and pushing, in a row beneath.
    for (int f = 0; f < 4; ++f)
      for (int k = 0; k < 7; ++k)
        draw_frame(c, img("516/bandy.png"), kTile, kTile, f * 7 + k, 60 + k * 40 + (f % 2) * 340,
                   400 + (f / 2) * 44);
    draw_frame(c, img("516/menubar.png"), 512, 64, 3, 400, 16, 0.5f);
    // "Skip " followed by the L icon draws keyboard frame 114 at 0.4 scale over the half-size menu
    // bar.
    text(c, img("common/bandwidth.png"), "Skip " + k172 + "L", 400 - 115, 16, 0.4f, {1, 1, 1, 1});
    text(c, img("common/bandwidth.png"), k172 + "I", 64, 600 - 48, 1, hex(0xb4ffb4, 0.6f), 1);
    text(c, img("common/bandwidth.png"), "<-Undo", 64, 600 - 24, 0.5f, hex(0xffb4b4, 0.6f), 1);
    text(c, img("common/bandwidth.png"), "12", 736, 600 - 48, 1, hex(0xb4ffb4, 0.6f), 1);
    text(c, img("common/bandwidth.png"), "Moves", 736, 600 - 24, 0.5f, hex(0xffb4b4, 0.6f), 1);
    // With &=, a failed write clears ok but the later files are still written.
    ok &= write_png(dir + "/board.png", c);
    ok &= write_png(dir + "/board_2x.png", enlarge(c, 2));
  }

  // Text with icons at the scales the screens use.
  {
    Canvas c(800, 360);
    background(c, hex(0x3a3050));
    const Canvas& font = img("common/bandwidth.png");
    // W, A, S and D follow one another with no spaces, so their icons sit edge to edge.
    const std::string icons = "Push " + k172 + "J " + k172 + "W" + k172 + "A" + k172 + "S" + k172 +
                              "D  Undo " + k172 + "I";
    text(c, font, icons, 16, 40, 1, {1, 1, 1, 1});
    text(c, font, "The quick brown fox jumps over the lazy dog.", 16, 100, 0.75f, hex(0xb4ffb4));
    text(c, font, "ABCDEFGHIJKLMNOPQRSTUVWXYZ 0123456789 !?()[]{}:;,.'\"*+-=/", 16, 150, 0.5f,
         hex(0xffe0a0));
    text(c, font, "abcdefghijklmnopqrstuvwxyz  Plays : 42   > Start Game", 16, 180, 0.5f,
         {1, 1, 1, 1});
    text(c, font, "Pen scale 0.25: Most Levels  5's Complete  Thanks for Playing!", 16, 205, 0.25f,
         {1, 1, 1, 1});
    // Pad icons, including the blink frames.
    for (int i = 96; i <= 110; ++i)
      draw_frame(c, font, kGlyph, kGlyph, i, 40 + (i - 96) * 50.0f, 260, 0.75f);
    // Frame 111 lies between the blink frames and the keys and is not shown.
    for (int i = 112; i <= 124; ++i)
      draw_frame(c, font, kGlyph, kGlyph, i, 40 + (i - 112) * 50.0f, 320, 0.75f);
    ok &= write_png(dir + "/text.png", c);
    ok &= write_png(dir + "/text_2x.png", enlarge(c, 2));
  }

  // Title screen, first with the main page's curtain, then with the round picker open.
  for (int page = 1; page <= 2; ++page) {
    Canvas c(800, 600);
    background(c, hex(0x000000));
    const Canvas& art = img("516/menu.png");
    // All three art frames share one place, so each one drawn later covers the earlier ones.
    for (int f : {0, 2, 1}) draw_frame(c, art, 1024, 1024, f, 400, 300, 0.85f);
    if (page == 1) {
      // Two triangles split the screen along its diagonal: the lower-left half is tinted (100,
      // 100, 0) and the upper-right half (100, 50, 0), both at 75% alpha.
      c.fill(
          {0, 0, 800, 600},
          [](Vec2 p) {
            return sd_polygon(p, {{-124, -128}, {932, 728}, {-124, 728}});
          },
          Rgba{100 / 255.f, 100 / 255.f, 0, 0.75f});
      c.fill(
          {0, 0, 800, 600},
          [](Vec2 p) {
            return sd_polygon(p, {{-128, -128}, {932, -128}, {932, 728}});
          },
          Rgba{100 / 255.f, 50 / 255.f, 0, 0.75f});
    }
    draw_frame(c, img("516/logo.png"), 1024, 512, 0, 400, 128, 0.4f);
    draw_frame(c, img("common/icons.png"), 128, 128, 10, 736, 48);
    const Canvas& font = img("common/bandwidth.png");
    if (page == 1) {
      const char* rows[] = {"> Start Game", "Options", "Credits", "Quit"};
      for (int k = 0; k < 4; ++k) text(c, font, rows[k], 200, 408 + 48.0f * k, 1, {1, 1, 1, 1});
    } else {
      for (int k = 0; k < 5; ++k) {
        // trunc(360.8) puts the first bar at y = 360 and each next one 52 lower; row 2 carries the
        // "> " marker.
        const float y = std::trunc(600 - 239.2f) + 52 * k;
        draw_frame(c, img("516/menubar.png"), 512, 64, k, 440, y);
        text(c, font, (k == 2 ? "> 0" : "0") + std::to_string(k), 200, y, 1, {1, 1, 1, 1});
      }
      draw_frame(c, img("common/icons.png"), 128, 128, 11, 64, 64, 1, {1, 1, 1, 0.75f});
    }
    // 600 × 0.65 is 390, so the three labels are centred at y = 358, 390 and 422.
    text(c, font, "Levels", 736, 600 * 0.65f - 32, 0.5f, {1, 1, 1, 1}, 1);
    text(c, font, "37", 736, 600 * 0.65f, 0.75f, {1, 1, 1, 1}, 1);
    text(c, font, "Complete", 736, 600 * 0.65f + 32, 0.5f, {1, 1, 1, 1}, 1);
    ok &= write_png(dir + "/title_page" + std::to_string(page) + ".png", c);
  }

  // Loading screen with the logo in place, and the pause overlay's pieces.
  {
    Canvas c(800, 600);
    background(c, hex(0xb4a078));
    draw_frame(c, img("common/KESPLogo.png"), 1024, 1024, 0, 400, 300, 0.5f);
    text(c, img("common/bandwidth.png"), "..Loading..", 400, 600 - 64, 1, {1, 1, 1, 1}, 1);
    ok &= write_png(dir + "/loading.png", c);
  }
  {
    Canvas c(800, 600);
    background(c, hex(0x203040));
    const Canvas& icons = img("common/icons.png");
    const Canvas& circle = img("common/circle.png");
    // Circle frames 1, 2 and 1 at scales 1, 1.5 and 2, each at 20% alpha.
    draw_frame(c, circle, 256, 256, 1, 544, 300, 1, {1, 1, 1, 0.2f});
    draw_frame(c, circle, 256, 256, 2, 544, 300, 1.5f, {1, 1, 1, 0.2f});
    draw_frame(c, circle, 256, 256, 1, 544, 300, 2, {1, 1, 1, 0.2f});
    text(c, img("common/bandwidth.png"), "Paused", 544, 300, 1, {1, 1, 1, 1}, 1);
    draw_frame(c, icons, 128, 128, 1, 64, 172, 0.75f);
    draw_frame(c, icons, 128, 128, 3, 64, 300, 0.75f);
    // Frames 13, 12 and 14 are stacked on one spot, so the last one drawn sits on top.
    for (int f : {13, 12, 14}) draw_frame(c, icons, 128, 128, f, 64, 428, 0.75f);
    draw_frame(c, icons, 128, 128, 6, 64, 300, 0.77f, {1, 1, 1, 0.5f});
    draw_frame(c, icons, 128, 128, 0, 24, 24, 0.4f, {1, 1, 1, 0.5f});
    // Options rows: tiled background, icon squares and captions.
    const Canvas& opt = img("common/options.png");
    // The 68-pixel background frame 48 is tiled on a 64-pixel pitch, so neighbouring tiles overlap
    // by 4 pixels.
    for (int r = 0; r < 3; ++r)
      for (int k = 0; k < 4; ++k)
        draw_frame(c, opt, 68, 68, 48, 200 + 64.0f * k, 420 + 64.0f * r, 1, {1, 1, 1, 0.2f});
    const int row_icons[] = {0, 1, 2, 3, 4, 5, 47};
    for (int k = 0; k < 7; ++k) {
      const float x = 180 + 60.0f * k, y = 560;
      c.fill(
          {x - 33, y - 33, x + 33, y + 33},
          [&](Vec2 p) {
            // A zero radius gives a sharp 52 x 52 square, darkened at half alpha behind each icon.
            return sd_round_box(p, {x, y}, {26, 26}, 0);
          },
          hex(0x000000, 0.5f));
      draw_frame(c, opt, 68, 68, row_icons[k], x, y, 0.8f);
    }
    ok &= write_png(dir + "/overlays.png", c);
  }
  return ok;
}

}  // namespace assets
