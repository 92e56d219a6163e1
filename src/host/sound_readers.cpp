// Sound file readers: PCM RIFF/WAVE walked chunk by chunk, Ogg Vorbis decoded whole with
// stb_vorbis. Both hand back one malloc'ed block of interleaved samples.
//
// Files come from outside the program, so every size a file states is checked against
// what the file really holds before anything is allocated or skipped: a malformed file
// fails the load, it never makes the reader allocate more than the file's own length
// (WAV) or read past its end.

// ---------------------------------------------------------------------------
// Includes
// ---------------------------------------------------------------------------

#include "host/sound_readers.h"

#include <climits>  // INT_MAX: the largest block OpenAL takes in one call
#include <cstdint>  // fixed-width decoding of little-endian fields
#include <cstdlib>  // malloc, realloc, free: the caller releases the block with free
#include <cstring>  // memcmp for chunk tags
#include <vector>   // the Ogg comment packet while it is checked

// stb_vorbis's implementation lives in Debian's libstb; only its declarations here.
#define STB_VORBIS_HEADER_ONLY
#include <stb_vorbis.h>

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------

namespace {

// Bytes of the format chunk's fields that the reader uses; anything beyond is skipped.
constexpr int kFormatChunkFields = 16;

// WAVE audio format code of integer PCM, the only one read.
constexpr int kFormatPcm = 1;

// The Ogg block always keeps room for one more decoded frame of this many samples per
// channel (the longest frame stb_vorbis returns: half the largest Vorbis block).
constexpr size_t kOggFrameRoom = 4096;

// stb_vorbis's working memory (setup tables and decoding scratch) for one stream. Streams
// from libvorbis need 90 to 470 KiB, about 50 bytes per byte of their headers; the arena
// starts at 512 KiB and may double up to 128 bytes per byte of the file, within 1 to
// 64 MiB.
constexpr size_t kOggArenaStart = 512 * 1024;
constexpr size_t kOggArenaPerFileByte = 128;
constexpr size_t kOggArenaFloor = 1024 * 1024;
constexpr size_t kOggArenaCeiling = 64 * 1024 * 1024;

// ---------------------------------------------------------------------------
// Internal helpers
// ---------------------------------------------------------------------------

// Reads a four-byte chunk tag into tag[0..3] and terminates it. The buffer is the
// caller's, not a shared static, so readers on different threads never race.
bool read_tag(FILE* file, char tag[5]) {
  tag[4] = 0;
  return fread(tag, 1, 4, file) == 4;
}

// Tags match only exactly: all four bytes, case included.
bool tag_is(const char tag[5], const char* expected) {
  return memcmp(tag, expected, 4) == 0;
}

// Two bytes as a little-endian unsigned 16-bit value.
bool read_u16(FILE* file, int* value) {
  unsigned char b[2];
  if (fread(b, 1, 2, file) != 2) return false;
  *value = b[0] | (b[1] << 8);
  return true;
}

// Offset of the end of the file, or -1 when the stream cannot tell (not seekable). The
// position is left where it was.
long file_end(FILE* file) {
  const long here = ftell(file);
  if (here < 0 || fseek(file, 0, SEEK_END) != 0) return -1;
  const long end = ftell(file);
  if (fseek(file, here, SEEK_SET) != 0) return -1;
  return end;
}

// True when `size` bytes starting at the current position lie inside the file.
bool fits(FILE* file, long end, long size) {
  const long here = ftell(file);
  return size >= 0 && here >= 0 && size <= end - here;
}

// The largest arena a file of `file_bytes` bytes may have.
size_t ogg_arena_limit(size_t file_bytes) {
  const size_t scaled = file_bytes > kOggArenaCeiling / kOggArenaPerFileByte
                            ? kOggArenaCeiling
                            : file_bytes * kOggArenaPerFileByte;
  return scaled < kOggArenaFloor ? kOggArenaFloor : scaled;
}

// Little-endian unsigned 32-bit value at p.
uint32_t le32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// Checks the stream's comment header before stb_vorbis reads it, and returns its size in
// bytes through `packet_size`. stb_vorbis trusts the vendor and comment lengths and the
// comment count it finds there: a count or length beyond the packet makes it allocate
// from them unchecked and then crash while cleaning up. Here every stated length must fit
// in the bytes the packet really has. The pages are walked as stb_vorbis walks them: the
// first page holds the identification header alone, the comment packet starts on the
// next page and may run on over several. The file position is left anywhere.
bool ogg_comment_header_ok(FILE* file, long start, long end, size_t* packet_size) {
  if (fseek(file, start, SEEK_SET) != 0) return false;
  std::vector<unsigned char> packet;
  for (int page = 0;; ++page) {
    unsigned char header[27];
    unsigned char lacing[255];
    if (fread(header, 1, 27, file) != 27 || memcmp(header, "OggS", 4) != 0) return false;
    const int segments = header[26];
    if (fread(lacing, 1, segments, file) != static_cast<size_t>(segments)) return false;
    long body = 0;
    for (int i = 0; i < segments; ++i) body += lacing[i];
    if (!fits(file, end, body)) return false;
    if (page == 0) {
      if (fseek(file, body, SEEK_CUR) != 0) return false;
      continue;
    }
    bool complete = false;
    for (int i = 0; i < segments && !complete; ++i) {
      const size_t at = packet.size();
      packet.resize(at + lacing[i]);
      if (fread(packet.data() + at, 1, lacing[i], file) != lacing[i]) return false;
      complete = lacing[i] < 255;
    }
    if (complete) break;
  }

  // Type 3, "vorbis", vendor length and vendor, comment count, each length and comment.
  size_t at = 7;
  if (packet.size() < at + 4 || packet[0] != 3) return false;
  const uint32_t vendor = le32(&packet[at]);
  at += 4;
  if (vendor > packet.size() - at) return false;
  at += vendor;
  if (packet.size() - at < 4) return false;
  const uint32_t count = le32(&packet[at]);
  at += 4;
  if (count > (packet.size() - at) / 4) return false;
  for (uint32_t i = 0; i < count; ++i) {
    if (packet.size() - at < 4) return false;
    const uint32_t length = le32(&packet[at]);
    at += 4;
    if (length > packet.size() - at) return false;
    at += length;
  }
  *packet_size = packet.size();
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Public functions
// ---------------------------------------------------------------------------

// Four bytes as a little-endian signed 32-bit integer; -1 when fewer could be read.
int readInt(FILE* file) {
  unsigned char b[4];
  if (fread(b, 1, 4, file) != 4) return -1;
  const uint32_t value = static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
                         (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24);
  return static_cast<int32_t>(value);
}

// Uncompressed PCM RIFF/WAVE: the "fmt " chunk must come first; chunks before "data" are
// skipped by their stated size (no pad byte after an odd size).
unsigned char* LoadWAV(FILE* file, int* length, int* channels, int* format, int* rate) {
  const long end = file_end(file);
  if (end < 0) return nullptr;

  char tag[5];
  if (!read_tag(file, tag) || !tag_is(tag, "RIFF")) return nullptr;
  readInt(file);  // RIFF size: the chunks' own sizes are what count
  if (!read_tag(file, tag) || !tag_is(tag, "WAVE")) return nullptr;
  if (!read_tag(file, tag) || !tag_is(tag, "fmt ")) return nullptr;

  const int format_size = readInt(file);
  if (format_size < 0) return nullptr;
  int audio_format = 0;
  if (!read_u16(file, &audio_format) || audio_format != kFormatPcm) return nullptr;
  int wav_channels = -1;
  if (!read_u16(file, &wav_channels)) wav_channels = -1;
  const int wav_rate = readInt(file);
  readInt(file);  // byte rate: implied by the other fields
  int ignored = 0;
  read_u16(file, &ignored);  // block align: likewise
  int bits = 0;
  int bytes_per_sample = 0;
  if (read_u16(file, &bits)) bytes_per_sample = bits >> 3;
  // The frame size divides the data size below, so it must not be zero.
  if (wav_channels <= 0 || bytes_per_sample <= 0) return nullptr;

  if (format_size > kFormatChunkFields) {
    const long extra = format_size - kFormatChunkFields;
    if (!fits(file, end, extra) || fseek(file, extra, SEEK_CUR) != 0) return nullptr;
  }

  unsigned char* data = nullptr;
  int data_size = 0;
  for (;;) {
    if (!read_tag(file, tag)) return nullptr;
    // A short read gives -1, which fails here like any negative size.
    const int size = readInt(file);
    if (!fits(file, end, size)) return nullptr;
    if (tag_is(tag, "data")) {
      data = static_cast<unsigned char*>(malloc(size > 0 ? size : 1));
      if (data == nullptr) return nullptr;
      if (fread(data, 1, size, file) == static_cast<size_t>(size)) {
        data_size = size;
        break;
      }
      free(data);
      data = nullptr;
    } else if (fseek(file, size, SEEK_CUR) != 0) {
      return nullptr;
    }
  }

  *length = data_size / (bytes_per_sample * wav_channels);
  *channels = wav_channels;
  *format = bytes_per_sample;
  *rate = wav_rate;
  return data;
}

// Ogg Vorbis decoded whole into interleaved signed 16-bit samples (format 2). A decoding
// error inside the stream ends the decoding; what was decoded until then is returned.
unsigned char* LoadOGG(FILE* file, int* length, int* channels, int* format, int* rate) {
  const long start = ftell(file);
  const long end = file_end(file);
  if (start < 0 || end < start) return nullptr;

  // stb_vorbis works inside an arena of ours rather than the heap: its memory stays
  // bounded by the file's size, and whatever it holds when it gives up on a malformed
  // stream is released with the arena (it would otherwise leak some of its setup tables).
  // A stream that needs more than the first arena is opened again in one twice as big.
  size_t comments = 0;
  if (!ogg_comment_header_ok(file, start, end, &comments)) return nullptr;
  // The comments are read first, into the arena: the first arena always has room for
  // them (vendor, list and strings take at most 5 bytes per byte of their packet), so
  // their allocations never fail.
  const size_t comment_room = 5 * comments + 64 * 1024;
  size_t limit = ogg_arena_limit(static_cast<size_t>(end - start));
  if (limit < comment_room) limit = comment_room;
  size_t arena_size = kOggArenaStart < limit ? kOggArenaStart : limit;
  if (arena_size < comment_room) arena_size = comment_room;
  char* arena = nullptr;
  stb_vorbis* vorbis = nullptr;
  for (;;) {
    arena = static_cast<char*>(malloc(arena_size));
    if (arena == nullptr) return nullptr;
    const stb_vorbis_alloc alloc = {arena, static_cast<int>(arena_size)};
    int error = VORBIS__no_error;
    if (fseek(file, start, SEEK_SET) == 0) vorbis = stb_vorbis_open_file(file, 0, &error, &alloc);
    if (vorbis != nullptr) break;
    free(arena);
    if (error != VORBIS_outofmem || arena_size >= limit) return nullptr;
    arena_size = arena_size * 2 < limit ? arena_size * 2 : limit;
  }
  const stb_vorbis_info info = stb_vorbis_get_info(vorbis);
  const size_t c = static_cast<size_t>(info.channels);

  // Units are 16-bit samples. Invariant between calls: capacity >= c * 4096 + filled, so
  // the next frame always fits; one doubling restores it after any frame.
  size_t capacity = c * kOggFrameRoom;
  size_t filled = 0;
  int frames = 0;
  short* block = static_cast<short*>(malloc(capacity * sizeof(short)));
  while (block != nullptr) {
    const int n = stb_vorbis_get_frame_short_interleaved(vorbis, info.channels, block + filled,
                                                         static_cast<int>(capacity - filled));
    if (n == 0) break;
    frames += n;
    filled += static_cast<size_t>(n) * c;
    if (capacity < c * kOggFrameRoom + filled) {
      capacity *= 2;
      // The block's byte size must stay an int: OpenAL and the frame count take one.
      short* grown = capacity * sizeof(short) <= static_cast<size_t>(INT_MAX)
                         ? static_cast<short*>(realloc(block, capacity * sizeof(short)))
                         : nullptr;
      if (grown == nullptr) free(block);
      block = grown;
    }
  }
  stb_vorbis_close(vorbis);
  free(arena);
  if (block == nullptr) return nullptr;

  *length = frames;
  *channels = info.channels;
  *format = 2;
  *rate = static_cast<int>(info.sample_rate);
  return reinterpret_cast<unsigned char*>(block);
}
