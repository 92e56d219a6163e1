// The image decoder of the host: PNG only. stb_image (Debian's header) is compiled inside
// the host's own png_decoder.cpp with every other format left out, so a file in any other
// format (JPEG, GIF, BMP, ...) is a failed load, and the decoder is built with this
// project's flags (the fuzz build instruments it like the project's own code).
#pragma once

#include <cstdio>  // FILE

// Decodes the PNG file from its current position in its own channel count (1 to 4, 8 bits
// each, rows top first, not premultiplied) and writes width, height and channels. Null
// when the file is not a PNG image or is damaged. The block is released with std::free.
unsigned char* DecodePngFile(FILE* file, int* width, int* height, int* channels);

// The size a PNG image in memory declares, without decoding it; false when it is no PNG.
bool PngImageSize(const unsigned char* data, int size, int* width, int* height, int* channels);
