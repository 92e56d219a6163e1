// The score scrambler: a running additive shift of printable characters, driven by a
// 64-entry table derived from the keyword and the game number, so an upload's payload does
// not travel as plain text.
#pragma once

#include "runtime/runtime.h"

// Sets the keyword and rebuilds the table.
int qv_kesp_SetKeyword(const String& keyword);
// Sets the game number (its absolute value) and rebuilds the table.
int qv_kesp_SetGameNumber(int number);
// Rebuilds the table from the keyword and the game number; nothing changes while the
// keyword is empty or the game number is below 1.
int qv_kesp_Rescramble();
// The scrambled text, of the same length; every output unit lies in 32..123.
String qv_kesp_Scramble(const String& text);
