// Image and font loaders: fill the numbered image slots from the data folder.
//
// Slots 0..69 hold the game's own pictures, read from "<KESP_GameNum>/<name>.png"; slots
// 70 and above hold the toolkit's shared pictures, read from "common/<name>.png". A file
// that cannot be loaded leaves its slot without an image (null), while the frame data the
// call gave is still stored; one line on standard error names the file, once per file.
// Loading is synchronous.
#pragma once

#include "runtime/runtime.h"

// Loads a strip of `count` frames of frameWidth x frameHeight pixels into `slot`, with the
// handle at each frame's centre.
int qv_kesp_LoadImg(int slot, const String& name, int frameWidth, int frameHeight, int count);
// Loads a 128-glyph font strip of 64 x 64 frames into `slot` and makes it the current font.
int qv_kesp_LoadFont(int slot, const String& name);
// Says on standard error, once per file for the whole run, that an asset (kind: "image",
// "sound", "music") named relative to the data folder could not be loaded; the game goes
// on without it. Main thread only.
void report_unloaded_asset(const char* kind, const String& name);
