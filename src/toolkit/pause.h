// The pause overlay: while a round is played, the back/menu control or a touch of the
// screen's top-left corner freezes play and shows a turning swirl, a wandering "Paused"
// caption, a ball-and-paddle toy steered with the horizontal control or a pointer drag,
// and a column of three buttons sliding in from the left edge: end the round, resume,
// and open the options screen.
//
// KESP_MenuPos slots: 40 the selected button (0 end round, 1 resume, 2 options), 41 the
// column's x (-64..64), 42 the idle counter (0..600), 43 the options cog's angle.
// The toy lives in `paused`: 0 paddle angle (degrees, within (-360, 360)), 1..2 ball
// position, 3..4 ball velocity per update, 5 bounce speed base, 6 contact cooldown,
// 7 paddle turning speed (-4..4), 8 hits in this rally, 9 best rally of this pause, and
// from 15 one record of three floats per hit k = 1..899 at 5k + 10: the ring angle of the
// hit, its drift factor and its hue offset.
#pragma once

#include "runtime/runtime.h"

// Per-update pause control while a round is in play and no overlay screen is open.
int qv_kesp_InGame();
// One update of the overlay while play is paused; called by qv_kesp_InGame.
int qv_kesp_Pause_Menu();
