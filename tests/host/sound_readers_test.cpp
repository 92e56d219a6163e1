// The WAV and Ogg readers on files generated here: every field of a WAV is written by the
// test, and the Ogg files are encoded with libvorbis.
#include "host/sound_readers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "host/sound_fixtures.h"

namespace {

// Out-parameters preset to a sentinel, so a failed read shows it left them alone.
struct Outs {
  int length = -7, channels = -7, format = -7, rate = -7;
  bool untouched() const { return length == -7 && channels == -7 && format == -7 && rate == -7; }
};

struct Loaded {
  std::unique_ptr<unsigned char, decltype(&free)> block{nullptr, &free};
  Outs outs;
};

using Reader = unsigned char* (*)(FILE*, int*, int*, int*, int*);

Loaded read_bytes(Reader reader, const Bytes& bytes) {
  Loaded result;
  FILE* f = bytes_file(bytes);
  EXPECT_NE(f, nullptr);
  if (f == nullptr) return result;
  Outs& o = result.outs;
  result.block.reset(reader(f, &o.length, &o.channels, &o.format, &o.rate));
  fclose(f);
  return result;
}

// Frequency of a tone from its rising zero crossings, over one channel of 16-bit samples.
double tone_hz(const int16_t* samples, int frames, int channels, int channel, int rate) {
  int crossings = 0, first = -1, last = -1;
  for (int i = 1; i < frames; ++i) {
    if (samples[(i - 1) * channels + channel] < 0 && samples[i * channels + channel] >= 0) {
      if (first < 0) first = i;
      last = i;
      ++crossings;
    }
  }
  if (crossings < 2) return 0;
  return static_cast<double>(crossings - 1) * rate / (last - first);
}

// ---------------------------------------------------------------------------
// readInt
// ---------------------------------------------------------------------------

TEST(ReadInt, LittleEndianSignedAndShortReads) {
  FILE* f = bytes_file({0x78, 0x56, 0x34, 0x12, 0xfe, 0xff, 0xff, 0xff, 0x01, 0x02, 0x03});
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(readInt(f), 0x12345678);
  EXPECT_EQ(readInt(f), -2);
  EXPECT_EQ(readInt(f), -1);  // three bytes left
  EXPECT_EQ(readInt(f), -1);  // at the end
  fclose(f);
}

// ---------------------------------------------------------------------------
// LoadWAV
// ---------------------------------------------------------------------------

TEST(LoadWav, ReadsPcmOfEachWidthAndChannelCount) {
  struct Case {
    int channels, bits, rate, frames;
  };
  const Case cases[] = {
      {1, 8, 8000, 100}, {2, 8, 11025, 77}, {1, 16, 22050, 300}, {2, 16, 44100, 1000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.channels << " channels, " << c.bits << " bits");
    WavLayout layout;
    layout.channels = c.channels;
    layout.bits = c.bits;
    layout.rate = c.rate;
    layout.data = pcm_bytes(sine(c.frames, c.channels, 440, c.rate), c.bits);
    const Loaded r = read_bytes(LoadWAV, make_wav(layout));
    ASSERT_NE(r.block, nullptr);
    EXPECT_EQ(r.outs.length, c.frames);
    EXPECT_EQ(r.outs.channels, c.channels);
    EXPECT_EQ(r.outs.format, c.bits / 8);
    EXPECT_EQ(r.outs.rate, c.rate);
    EXPECT_EQ(0, memcmp(r.block.get(), layout.data.data(), layout.data.size()));
  }
}

TEST(LoadWav, SkipsExtraFormatBytesAndChunksBeforeData) {
  const Bytes data = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  struct Case {
    const char* name;
    Bytes format_extra;
    std::vector<WavChunk> before;
  };
  const Case cases[] = {
      {"18-byte format chunk", {0, 0}, {}},
      {"LIST chunk", {}, {{"LIST", {'I', 'N', 'F', 'O', 'x', 'y'}}}},
      // An odd size is followed directly by the next tag: no pad byte is skipped.
      {"odd-sized chunk", {}, {{"junk", {9, 9, 9}}}},
      {"several chunks and extra bytes", {0, 0, 7, 7}, {{"LIST", {1}}, {"fact", {0, 0, 0, 0}}}},
      {"empty chunk", {}, {{"LIST", {}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WavLayout layout;
    layout.format_extra = c.format_extra;
    layout.before = c.before;
    layout.data = data;
    const Loaded r = read_bytes(LoadWAV, make_wav(layout));
    ASSERT_NE(r.block, nullptr);
    EXPECT_EQ(r.outs.length, 6);
    EXPECT_EQ(0, memcmp(r.block.get(), data.data(), data.size()));
  }
}

TEST(LoadWav, LengthCountsWholeFramesOnly) {
  WavLayout layout;
  layout.channels = 2;
  layout.data = Bytes(4 * 5 + 3, 0x11);  // five 16-bit stereo frames and three stray bytes
  const Loaded r = read_bytes(LoadWAV, make_wav(layout));
  ASSERT_NE(r.block, nullptr);
  EXPECT_EQ(r.outs.length, 5);
}

TEST(LoadWav, ReadsAnEmptyDataChunk) {
  WavLayout layout;
  const Loaded r = read_bytes(LoadWAV, make_wav(layout));
  ASSERT_NE(r.block, nullptr);
  EXPECT_EQ(r.outs.length, 0);
}

TEST(LoadWav, WrongTagInAnyByteFails) {
  // Each of the four tags with one byte changed: its case flipped, or a different letter
  // where flipping changes nothing. A bent "data" tag is skipped as an unknown chunk and
  // the file then ends without data.
  for (int t = 0; t < 4; ++t) {
    for (int i = 0; i < 4; ++i) {
      WavLayout layout;
      layout.data = {1, 2, 3, 4};
      char bent[5];
      memcpy(bent, layout.tags[t], 5);
      const char ch = bent[i];
      bent[i] = ch >= 'a' && ch <= 'z' ? ch - 32 : ch >= 'A' && ch <= 'Z' ? ch + 32 : '_';
      layout.tags[t] = bent;
      SCOPED_TRACE(bent);
      const Loaded r = read_bytes(LoadWAV, make_wav(layout));
      EXPECT_EQ(r.block, nullptr);
      EXPECT_TRUE(r.outs.untouched());
    }
  }
}

TEST(LoadWav, MalformedFilesFail) {
  const Bytes good = [] {
    WavLayout layout;
    layout.data = Bytes(64, 1);
    return make_wav(layout);
  }();
  struct Case {
    const char* name;
    Bytes file;
  };
  std::vector<Case> cases;
  auto with = [](auto edit) {
    WavLayout layout;
    layout.data = Bytes(64, 1);
    edit(layout);
    return make_wav(layout);
  };
  auto patched = [&good](size_t at, uint32_t value) {
    Bytes b = good;
    memcpy(&b[at], &value, 4);
    return b;
  };
  cases.push_back({"empty file", {}});
  cases.push_back({"cut inside the format chunk", Bytes(good.begin(), good.begin() + 30)});
  cases.push_back({"cut inside a chunk header", Bytes(good.begin(), good.begin() + 40)});
  cases.push_back({"data chunk shorter than stated", Bytes(good.begin(), good.end() - 1)});
  cases.push_back({"no data chunk", with([](WavLayout& s) { s.write_data_chunk = false; })});
  cases.push_back({"IEEE float format", with([](WavLayout& s) { s.audio_format = 3; })});
  cases.push_back({"extensible format", with([](WavLayout& s) { s.audio_format = 0xfffe; })});
  cases.push_back({"zero channels", with([](WavLayout& s) { s.channels = 0; })});
  cases.push_back({"four bits per sample", with([](WavLayout& s) { s.bits = 4; })});
  cases.push_back({"zero bits per sample", with([](WavLayout& s) { s.bits = 0; })});
  // Stated sizes that the file cannot hold: never allocated or skipped past the end.
  cases.push_back({"negative data size", patched(40, 0xfffffff0u)});
  cases.push_back({"data size near 2 GiB", patched(40, 0x7ffffff0u)});
  cases.push_back({"format chunk size beyond the file", patched(16, 0x7fffff00u)});
  cases.push_back({"negative format chunk size", patched(16, 0x80000000u)});
  cases.push_back({"skipped chunk beyond the file", with([](WavLayout& s) {
                     s.before = {{"LIST", {1, 2}}};
                   })});
  cases.back().file[40] = 0xff;  // LIST size 0xff02: far past the end
  cases.push_back({"negative skipped chunk size", with([](WavLayout& s) {
                     s.before = {{"LIST", {1, 2}}};
                   })});
  memcpy(&cases.back().file[40], "\xff\xff\xff\xff", 4);

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Loaded r = read_bytes(LoadWAV, c.file);
    EXPECT_EQ(r.block, nullptr);
    EXPECT_TRUE(r.outs.untouched());
  }
}

// ---------------------------------------------------------------------------
// LoadOGG
// ---------------------------------------------------------------------------

TEST(LoadOgg, DecodesWholeStreamsTo16Bits) {
  struct Case {
    int channels, rate;
    double seconds;
  };
  // The three-second stereo stream outgrows the first block several times.
  const Case cases[] = {{1, 22050, 0.5}, {2, 44100, 3.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.channels << " channels at " << c.rate);
    const int frames = static_cast<int>(c.rate * c.seconds);
    const Bytes ogg = encode_ogg(sine(frames, c.channels, 440, c.rate), c.channels, c.rate);
    ASSERT_FALSE(ogg.empty());
    const Loaded r = read_bytes(LoadOGG, ogg);
    ASSERT_NE(r.block, nullptr);
    EXPECT_EQ(r.outs.channels, c.channels);
    EXPECT_EQ(r.outs.format, 2);
    EXPECT_EQ(r.outs.rate, c.rate);
    EXPECT_NEAR(r.outs.length, frames, 2048);
    const int16_t* samples = reinterpret_cast<const int16_t*>(r.block.get());
    for (int ch = 0; ch < c.channels; ++ch) {
      EXPECT_NEAR(tone_hz(samples, r.outs.length, c.channels, ch, c.rate), 440, 5);
    }
  }
}

TEST(LoadOgg, TruncatedStreamReturnsWhatWasDecoded) {
  const int rate = 22050;
  const Bytes ogg = encode_ogg(sine(rate * 4, 1, 440, rate), 1, rate);
  const Loaded whole = read_bytes(LoadOGG, ogg);
  ASSERT_NE(whole.block, nullptr);
  // The headers fill the first two pages; cut half way through the audio pages after them.
  size_t audio_start = 0;
  for (int page = 1; page <= 2; ++page) {
    const char* at = static_cast<const char*>(
        memmem(ogg.data() + audio_start + 1, ogg.size() - audio_start - 1, "OggS", 4));
    ASSERT_NE(at, nullptr);
    audio_start = at - reinterpret_cast<const char*>(ogg.data());
  }
  const size_t cut = audio_start + (ogg.size() - audio_start) / 2;
  const Loaded half = read_bytes(LoadOGG, Bytes(ogg.begin(), ogg.begin() + cut));
  ASSERT_NE(half.block, nullptr);
  EXPECT_GT(half.outs.length, 0);
  EXPECT_LT(half.outs.length, whole.outs.length);
}

TEST(LoadOgg, NonVorbisFilesFail) {
  WavLayout layout;
  layout.data = Bytes(100, 1);
  const Bytes ogg = encode_ogg(sine(4000, 1, 440, 8000), 1, 8000);
  const Bytes inputs[] = {{}, make_wav(layout), Bytes(ogg.begin(), ogg.begin() + 40)};
  for (const Bytes& input : inputs) {
    const Loaded r = read_bytes(LoadOGG, input);
    EXPECT_EQ(r.block, nullptr);
    EXPECT_TRUE(r.outs.untouched());
  }
}

TEST(LoadOgg, CommentLengthsMustFitTheirPacket) {
  const int rate = 8000;
  const std::vector<float> tone = sine(4000, 1, 440, rate);
  // A comment far longer than a page: the comment packet runs on over many pages.
  const Bytes commented =
      encode_ogg(tone, 1, rate, {"TITLE=tone", "COMMENT=" + std::string(200000, 'x')});
  const Loaded ok = read_bytes(LoadOGG, commented);
  ASSERT_NE(ok.block, nullptr);
  EXPECT_NEAR(ok.outs.length, 4000, 2048);

  // The comment packet starts right after the second page's header and lacing values:
  // type, "vorbis", vendor length, vendor, comment count, then each comment.
  const Bytes plain = encode_ogg(tone, 1, rate, {"A=b"});
  const auto* second =
      static_cast<const uint8_t*>(memmem(plain.data() + 1, plain.size() - 1, "OggS", 4));
  ASSERT_NE(second, nullptr);
  const size_t packet = (second - plain.data()) + 27 + second[26];
  ASSERT_EQ(plain[packet], 3);
  uint32_t vendor = 0;
  memcpy(&vendor, &plain[packet + 7], 4);
  const size_t count_at = packet + 11 + vendor;
  struct Case {
    const char* name;
    size_t at;
    uint32_t value;
  };
  const Case cases[] = {{"vendor length -1", packet + 7, 0xffffffffu},
                        {"vendor longer than the packet", packet + 7, 0x00100000u},
                        {"comment count 2^28", count_at, 0x10000000u},
                        {"comment count -1", count_at, 0xffffffffu},
                        {"comment longer than the packet", count_at + 4, 0x7fffffffu}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes bent = plain;
    memcpy(&bent[c.at], &c.value, 4);
    const Loaded r = read_bytes(LoadOGG, bent);
    EXPECT_EQ(r.block, nullptr);
    EXPECT_TRUE(r.outs.untouched());
  }
}

}  // namespace
