// The name-entry screen: thirteen character cells, each cycled through the character set
// with up and down (held keys repeat), a cursor moved with left and right, delete and
// advance buttons, pointer support, and a "Finish" button. Open while KESP_OptCred is 3.
//
// The name is edited in place in KESP_Username (codes are characters minus 32: 0 space,
// 33 "A"; a code below 0 or from 129 shows as a space). KESP_MenuPos[47] is the cursor
// (0..12; the opener resets it, since the options screen uses the slot too). Latches:
// kdis 0 the screen's key latch, 1 the repeat countdown and 2 the next repeat interval,
// in updates. Finishing saves the state and asks for a score upload (KESP_ForceSend).
#pragma once

#include "runtime/runtime.h"

// One update of the name-entry screen.
int qv_kesp_EnterName();
