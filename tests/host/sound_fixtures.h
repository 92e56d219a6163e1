// Sound fixtures made at test time: sine tones, RIFF/WAVE files assembled field by field
// (so a test can bend any field or chunk), Ogg Vorbis files encoded with libvorbisenc, and
// temporary files to hold them.
#pragma once

#include <unistd.h>
#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

inline void put_tag(Bytes& out, const char* tag) {
  out.insert(out.end(), tag, tag + 4);
}

inline void put_u16(Bytes& out, uint32_t v) {
  out.push_back(v & 0xff);
  out.push_back((v >> 8) & 0xff);
}

inline void put_u32(Bytes& out, uint32_t v) {
  put_u16(out, v & 0xffff);
  put_u16(out, v >> 16);
}

// One chunk placed between the format chunk and "data": tag, stated size, bytes.
struct WavChunk {
  const char* tag;
  Bytes body;
};

// Every field of a WAV file as written. Defaults: 16-bit mono PCM at 22050 Hz.
struct WavLayout {
  int audio_format = 1;
  int channels = 1;
  int rate = 22050;
  int bits = 16;
  Bytes format_extra;            // bytes after the 16 standard format fields
  std::vector<WavChunk> before;  // chunks before "data"
  Bytes data;                    // the sample bytes
  int64_t data_size = -1;        // stated "data" size; -1 = data.size()
  bool write_data_chunk = true;
  const char* tags[4] = {"RIFF", "WAVE", "fmt ", "data"};
};

inline Bytes make_wav(const WavLayout& s) {
  Bytes out;
  put_tag(out, s.tags[0]);
  put_u32(out, 0);  // RIFF size, patched below
  put_tag(out, s.tags[1]);
  put_tag(out, s.tags[2]);
  put_u32(out, 16 + static_cast<uint32_t>(s.format_extra.size()));
  put_u16(out, s.audio_format);
  put_u16(out, s.channels);
  put_u32(out, s.rate);
  const int block_align = s.channels * (s.bits / 8);
  put_u32(out, s.rate * block_align);
  put_u16(out, block_align);
  put_u16(out, s.bits);
  out.insert(out.end(), s.format_extra.begin(), s.format_extra.end());
  for (const WavChunk& c : s.before) {
    put_tag(out, c.tag);
    put_u32(out, static_cast<uint32_t>(c.body.size()));
    out.insert(out.end(), c.body.begin(), c.body.end());
  }
  if (s.write_data_chunk) {
    put_tag(out, s.tags[3]);
    put_u32(out, static_cast<uint32_t>(s.data_size >= 0 ? s.data_size : s.data.size()));
    out.insert(out.end(), s.data.begin(), s.data.end());
  }
  const uint32_t riff = static_cast<uint32_t>(out.size() - 8);
  memcpy(&out[4], &riff, 4);
  return out;
}

// Interleaved sine tone, every channel the same, amplitude 0.5 of full scale.
inline std::vector<float> sine(int frames, int channels, double hz, int rate) {
  std::vector<float> out(static_cast<size_t>(frames) * channels);
  for (int i = 0; i < frames; ++i) {
    const float v = static_cast<float>(0.5 * std::sin(2 * M_PI * hz * i / rate));
    for (int c = 0; c < channels; ++c) out[static_cast<size_t>(i) * channels + c] = v;
  }
  return out;
}

// Samples as little-endian PCM bytes: 8-bit unsigned or 16-bit signed.
inline Bytes pcm_bytes(const std::vector<float>& samples, int bits) {
  Bytes out;
  for (float v : samples) {
    if (bits == 8) {
      out.push_back(static_cast<uint8_t>(std::lround(128 + v * 127)));
    } else {
      put_u16(out, static_cast<uint16_t>(static_cast<int16_t>(std::lround(v * 32767))));
    }
  }
  return out;
}

// Ogg Vorbis encoding of interleaved float samples (quality 0.4), with optional comments
// ("TAG=value").
inline Bytes encode_ogg(const std::vector<float>& samples, int channels, int rate,
                        const std::vector<std::string>& comments = {}) {
  Bytes out;
  auto put_page = [&out](const ogg_page& page) {
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
  };
  vorbis_info vi;
  vorbis_info_init(&vi);
  if (vorbis_encode_init_vbr(&vi, channels, rate, 0.4f) != 0) return out;
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  for (const std::string& c : comments) vorbis_comment_add(&vc, c.c_str());
  vorbis_dsp_state vd;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block vb;
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  ogg_stream_init(&os, 1);
  ogg_packet header, comment, code;
  vorbis_analysis_headerout(&vd, &vc, &header, &comment, &code);
  ogg_stream_packetin(&os, &header);
  ogg_stream_packetin(&os, &comment);
  ogg_stream_packetin(&os, &code);
  ogg_page page;
  while (ogg_stream_flush(&os, &page) != 0) put_page(page);

  // Feed the samples in blocks, then an empty write that marks the end of the stream.
  const int frames = static_cast<int>(samples.size() / channels);
  const int step = 1024;
  for (int pos = 0;; pos += step) {
    const int n = frames - pos < step ? frames - pos : step;
    if (n > 0) {
      float** buffer = vorbis_analysis_buffer(&vd, n);
      for (int i = 0; i < n; ++i) {
        for (int c = 0; c < channels; ++c) {
          buffer[c][i] = samples[static_cast<size_t>(pos + i) * channels + c];
        }
      }
    }
    vorbis_analysis_wrote(&vd, n > 0 ? n : 0);
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
      vorbis_analysis(&vb, nullptr);
      vorbis_bitrate_addblock(&vb);
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&vd, &packet) != 0) {
        ogg_stream_packetin(&os, &packet);
        while (ogg_stream_pageout(&os, &page) != 0) put_page(page);
      }
    }
    if (n <= 0) break;
  }
  while (ogg_stream_flush(&os, &page) != 0) put_page(page);
  ogg_stream_clear(&os);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  return out;
}

// A temporary directory removed with its files at the end of the scope.
class TempDir {
 public:
  TempDir() {
    char pattern[] = "/tmp/pellory-audio-XXXXXX";
    path_ = mkdtemp(pattern) ? pattern : "";
  }
  ~TempDir() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  const std::string& path() const { return path_; }
  // Writes the bytes to a file in the directory; returns its path.
  std::string write(const std::string& name, const Bytes& bytes) const {
    return write(name, std::string(bytes.begin(), bytes.end()));
  }
  std::string write(const std::string& name, const std::string& text) const {
    const std::string file = path_ + "/" + name;
    FILE* f = fopen(file.c_str(), "wb");
    if (f) {
      fwrite(text.data(), 1, text.size(), f);
      fclose(f);
    }
    return file;
  }

 private:
  std::string path_;
};

// An anonymous temporary file holding the bytes, positioned at its start.
inline FILE* bytes_file(const Bytes& bytes) {
  FILE* f = tmpfile();
  if (f == nullptr) return nullptr;
  if (!bytes.empty()) fwrite(bytes.data(), 1, bytes.size(), f);
  rewind(f);
  return f;
}
