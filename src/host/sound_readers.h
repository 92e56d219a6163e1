// Readers that turn an open sound file into one block of interleaved samples.
//
// Each returns a block allocated with malloc (the caller frees it) holding
// length x channels x format bytes, or null; on success it writes the number of sample
// frames, the channel count, the bytes per sample (1 or 2) and the sample rate in Hz.
// On failure the out-parameters are left as they were. The caller opens and closes the
// file. Safe on a worker thread: they touch no collected object.
#pragma once

#include <cstdio>

// Uncompressed PCM RIFF/WAVE.
unsigned char* LoadWAV(FILE* file, int* length, int* channels, int* format, int* rate);

// Ogg Vorbis, decoded whole to 16-bit samples.
unsigned char* LoadOGG(FILE* file, int* length, int* channels, int* format, int* rate);

// Four bytes as a little-endian signed 32-bit integer; -1 when fewer could be read.
int readInt(FILE* file);
