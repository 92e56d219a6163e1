// The end-of-game banner: two dark triangles close over the play screen from the sides, a
// two-line caption for the reason flies in, the music stops, the jingle plays, the game
// goes back to its menu behind the banner, and the banner slides away again.
//
// KESP_EndofGame is the banner's update counter (0 = no banner; qv_kesp_EndGame starts
// it at 1) and KESP_EndReason the reason of the caption. The game shell calls
// qv_kesp_GameOver once per update while the counter is above 0; it runs forward to
// update 90 and backwards to 160, after which the counter and the reason return to 0.
#pragma once

#include "runtime/runtime.h"

// Draws one frame of the banner and advances its counter; ends the banner after 160.
int qv_kesp_GameOver();
