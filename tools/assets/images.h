// Every picture of the data folder, one function each. Frame sizes and counts are the ones the
// game's loaders ask for; the sheets are laid out row by row from the top-left.
#pragma once

#include "canvas.h"
#include "font.h"

namespace assets {

// Shared look: the one outline colour, light from the top-left.
inline Rgba ink() {
  return hex(0x2a1d2e);
}

struct Fonts {
  Font bold;  // DejaVu Sans Bold: game font, logos, captions
  Font mono;  // DejaVu Sans Mono: the framework's built-in font
};

// Game pictures (slots below 70).
Canvas make_tileset(int set);           // "gfx1" .. "gfx9" for set 0 .. 8: 36 x 36, 7 x 7 frames
Canvas make_player();                   // "bandy": 36 x 36, 7 x 7 frames
Canvas make_trail();                    // "trail": 32 x 512, 16 frames
Canvas make_menubar();                  // "menubar": 512 x 64, 8 frames
Canvas make_title_art(const Fonts& f);  // "menu": 1024 x 1024, 4 frames
Canvas make_logo(const Fonts& f);       // "logo": 1024 x 512

// Shared pictures (slots 70 and above).
Canvas make_particles(int kind);           // 0..4: 32 x 32, 16 frames, white
Canvas make_buttons(const Fonts& f);       // "Buttons": 64 x 64, 16 frames
Canvas make_options(const Fonts& f);       // "options": 68 x 68, 49 frames
Canvas make_scoreboard();                  // "scoreboard": 256 x 256
Canvas make_icons(const Fonts& f);         // "icons": 128 x 128, 16 frames
Canvas make_circle();                      // "circle": 256 x 256, 4 frames, white
Canvas make_loading_logo(const Fonts& f);  // "KESPLogo": 1024 x 1024
Canvas make_game_font(const Fonts& f);     // "bandwidth": 64 x 64, 128 frames
Canvas make_builtin_font(const Fonts& f);  // "lumo_font": 96 frames with a 1-pixel side border

// Board pieces drawn in a 36 x 36 frame's coordinates (scaled by the view).
void draw_crate(View t);
// Tile code 0..6 of a tile set (0..8) in a colour row (0..6).
void draw_tile(View t, int set, int row, int code);
// Player frame of a facing (0 up .. 3 left): 0 stand, 1 and 2 walk, 3..5 push, 6 cheer;
// frame -1 is the pose stuck on a sticky tile.
void draw_player(View t, int facing, int frame);

// Frame sizes shared with the preview composer.
constexpr int kTile = 36;
constexpr int kGlyph = 64;

// Advance of a character in the game font's 64-pixel cell (the text layout's table).
int glyph_advance(int code);

}  // namespace assets
