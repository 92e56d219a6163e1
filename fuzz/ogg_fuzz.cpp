// LoadOGG over arbitrary file bytes, through stb_vorbis: never crashes, returns a block
// that holds every sample it reports, and keeps every single allocation within a bound
// set by the file's length.
//
// stb_vorbis's implementation is compiled into this target from Debian's header (it takes
// the place of libstb's copy), so the fuzzer sees coverage inside the decoder. When the
// corpus directory given on the command line is empty, Ogg Vorbis files encoded here with
// libvorbisenc are written into it first: random bytes alone rarely get past the headers.
#include <sanitizer/allocator_interface.h>
#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_support.h"  // allocation tracker, in-memory file, seed files
#include "host/sound_readers.h"

#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Weverything"
#include <stb_vorbis.h>
#pragma clang diagnostic pop

namespace {

// Mono or stereo 440 Hz tone, `frames` long, encoded at the given quality.
std::vector<uint8_t> seed_ogg(int channels, int rate, int frames, float quality) {
  std::vector<uint8_t> out;
  auto put_page = [&out](const ogg_page& page) {
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
  };
  vorbis_info vi;
  vorbis_info_init(&vi);
  if (vorbis_encode_init_vbr(&vi, channels, rate, quality) != 0) return out;
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  vorbis_dsp_state vd;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block vb;
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  ogg_stream_init(&os, 7);
  ogg_packet header, comment, code;
  vorbis_analysis_headerout(&vd, &vc, &header, &comment, &code);
  ogg_stream_packetin(&os, &header);
  ogg_stream_packetin(&os, &comment);
  ogg_stream_packetin(&os, &code);
  ogg_page page;
  while (ogg_stream_flush(&os, &page) != 0) put_page(page);
  float** buffer = vorbis_analysis_buffer(&vd, frames);
  for (int i = 0; i < frames; ++i) {
    for (int c = 0; c < channels; ++c) buffer[c][i] = 0.5f * std::sin(2 * M_PI * 440 * i / rate);
  }
  vorbis_analysis_wrote(&vd, frames);
  vorbis_analysis_wrote(&vd, 0);
  while (vorbis_analysis_blockout(&vd, &vb) == 1) {
    vorbis_analysis(&vb, nullptr);
    vorbis_bitrate_addblock(&vb);
    ogg_packet packet;
    while (vorbis_bitrate_flushpacket(&vd, &packet) != 0) {
      ogg_stream_packetin(&os, &packet);
      while (ogg_stream_pageout(&os, &page) != 0) put_page(page);
    }
  }
  while (ogg_stream_flush(&os, &page) != 0) put_page(page);
  ogg_stream_clear(&os);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz_support::track_allocations();
  fuzz_support::write_seeds(*argc, *argv,
                            {seed_ogg(1, 8000, 2000, 0.0f), seed_ogg(2, 22050, 3000, 0.5f)}, "ogg");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FILE* f = fuzz_support::open_bytes(data, size);
  if (f == nullptr) return 0;
  int length = 0, channels = 0, format = 0, rate = 0;
  fuzz_support::largest = 0;
  fuzz_support::tracking = true;
  unsigned char* block = LoadOGG(f, &length, &channels, &format, &rate);
  fuzz_support::tracking = false;
  fclose(f);

  // The decoder's arena may reach 128 bytes per byte of the file (1 MiB at least); the
  // sample block grows by doubling, so it stays under twice the samples decoded plus one
  // frame of room (4096 samples for each of at most 16 channels, before any decoding).
  const size_t arena_limit = size * 128 > (1u << 20) ? size * 128 : (1u << 20);
  int64_t bytes = 0;
  if (block != nullptr) {
    bytes = static_cast<int64_t>(length) * channels * format;
    if (length < 0 || channels < 1 || channels > 16 || format != 2) abort();
  }
  const size_t block_limit = 2 * (static_cast<size_t>(bytes) + 16 * 4096 * 2);
  if (fuzz_support::largest > arena_limit && fuzz_support::largest > block_limit) {
    fprintf(stderr, "LoadOGG allocated %zu bytes for a file of %zu\n", fuzz_support::largest, size);
    abort();
  }
  if (block != nullptr) {
    // The block really holds every byte reported.
    if (__sanitizer_get_allocated_size(block) < static_cast<size_t>(bytes)) abort();
    free(block);
  }
  return 0;
}
