// The credits: a list of entries of five strings (a title and four lines) and the screen
// that shows them one at a time, each popping up in the middle of the screen in a cycle
// of 360 updates, over a scrolling tiled background with a pulsing logo, with the titles
// of the entries to come and the play count. Open while KESP_OptCred is 2; a back or
// action control or a pointer press closes it.
//
// KESP_Cred holds the entries back to back (entry n at strings 5n..5n + 4) and
// KESP_Creds counts the strings stored; KESP_CredTickA is the tick within the current
// entry (-90..270) and KESP_CredTickB the index of the current entry's first string.
#pragma once

#include "runtime/runtime.h"

// Appends one entry; an entry that would not fit in KESP_Cred is dropped.
int qv_kesp_AddCredit(const String& title, const String& line1, const String& line2,
                      const String& line3, const String& line4);
// Appends the thirteen standard entries.
int qv_kesp_DefaultCredits();
// One update of the credits screen.
int qv_kesp_Credits();
