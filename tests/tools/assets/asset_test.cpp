// The generated data folder: every asset the game loads is there, decodes, and cuts into the
// frames its loader asks for; sounds are files the game's WAV reader accepts and play without
// clicks or clipping; the music decodes and loops without a step; and the generator writes
// the same bytes every time.
#include <gtest/gtest.h>
#include <stb_image.h>   // PNG decoding (libstb)
#include <stb_vorbis.h>  // Ogg Vorbis decoding, the game's own decoder (libstb)
#include <unistd.h>      // getpid

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path kData = PELLORY_DATA_DIR;

std::vector<uint8_t> read_file(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

struct Image {
  int w = 0, h = 0;
  std::vector<uint8_t> rgba;
  const uint8_t* px(int x, int y) const { return &rgba[(size_t(y) * w + x) * 4]; }
};

Image load(const std::string& rel) {
  Image im;
  int n = 0;
  const std::string path = (kData / rel).string();
  uint8_t* data = stbi_load(path.c_str(), &im.w, &im.h, &n, 4);
  if (data) {
    im.rgba.assign(data, data + size_t(im.w) * im.h * 4);
    stbi_image_free(data);
  }
  return im;
}

// Frame positions as the framework's grid loader computes them: left to right, wrapping to
// the next row when a frame would cross the right edge; false when a frame would leave the
// surface.
bool grid_frames(int sw, int sh, int fw, int fh, int count, std::vector<std::pair<int, int>>& out) {
  int x = 0, y = 0;
  for (int i = 0; i < count; ++i) {
    if (x + fw > sw) {
      if (fw > sw) return false;
      y += fh;
      x = 0;
    }
    if (y + fh > sh) return false;
    out.emplace_back(x, y);
    x += fw;
  }
  return true;
}

bool frame_has_ink(const Image& im, int fx, int fy, int fw, int fh) {
  for (int y = fy; y < fy + fh; ++y)
    for (int x = fx; x < fx + fw; ++x)
      if (im.px(x, y)[3] > 0) return true;
  return false;
}

struct Layout {
  const char* path;
  int fw, fh, count;
  std::vector<int> drawn;  // frames the game draws: each must show something
};

std::vector<int> range(int a, int b) {
  std::vector<int> v;
  for (int i = a; i <= b; ++i) v.push_back(i);
  return v;
}

std::vector<int> tile_frames() {
  std::vector<int> v;
  for (int row = 0; row < 7; ++row)
    for (int code = 0; code <= 5; ++code) v.push_back(row * 7 + code);
  return v;
}

std::vector<int> font_frames() {
  std::vector<int> v = range(1, 94);  // "!" .. "~"
  for (int i : range(96, 110)) v.push_back(i);
  for (int i : range(112, 124)) v.push_back(i);
  return v;
}

}  // namespace

// Every image of the loading stages, cut with the frame size and count the loader asks for.
TEST(AssetImages, FrameLayoutsComeOutExactly) {
  std::vector<int> player = range(0, 28);
  const std::vector<Layout> layouts = {
      {"516/bandy.png", 36, 36, 49, player},
      {"516/trail.png", 32, 512, 16, {0, 1}},
      {"516/menubar.png", 512, 64, 8, range(0, 5)},
      {"516/menu.png", 1024, 1024, 4, {0, 1, 2}},
      {"516/logo.png", 1024, 512, 1, {0}},
      {"common/part-shapefull.png", 32, 32, 16, range(0, 15)},
      {"common/parts_shape.png", 32, 32, 16, range(0, 15)},
      {"common/parts_smoke.png", 32, 32, 16, range(0, 15)},
      {"common/parts_cluster.png", 32, 32, 16, range(0, 15)},
      {"common/parts_stars.png", 32, 32, 16, range(0, 15)},
      {"common/Buttons.png", 64, 64, 16, range(0, 15)},
      {"common/options.png", 68, 68, 49, {0, 1, 2, 3, 4, 5, 47, 48}},
      {"common/scoreboard.png", 256, 256, 1, {0}},
      {"common/icons.png", 128, 128, 16, {0, 1, 3, 6, 9, 10, 11, 12, 13, 14}},
      {"common/circle.png", 256, 256, 4, range(0, 3)},
      {"common/KESPLogo.png", 32, 32, 1024, {}},
      {"common/KESPLogo.png", 1024, 1024, 1, {0}},
      {"common/bandwidth.png", 64, 64, 128, font_frames()},
  };
  std::vector<Layout> all = layouts;
  for (int k = 1; k <= 9; ++k) all.push_back({nullptr, 36, 36, 49, tile_frames()});
  for (size_t i = 0; i < all.size(); ++i) {
    const std::string path =
        all[i].path ? all[i].path : "516/gfx" + std::to_string(i - layouts.size() + 1) + ".png";
    SCOPED_TRACE(path);
    const Layout& l = all[i];
    const Image im = load(path);
    ASSERT_FALSE(im.rgba.empty()) << "does not decode";
    // Exactly a whole number of frames in each direction, with no slack.
    EXPECT_EQ(im.w % l.fw, 0);
    EXPECT_EQ(im.h % l.fh, 0);
    EXPECT_EQ((im.w / l.fw) * (im.h / l.fh), l.count);
    std::vector<std::pair<int, int>> frames;
    ASSERT_TRUE(grid_frames(im.w, im.h, l.fw, l.fh, l.count, frames));
    for (int f : l.drawn) {
      SCOPED_TRACE("frame " + std::to_string(f));
      EXPECT_TRUE(frame_has_ink(im, frames[f].first, frames[f].second, l.fw, l.fh));
    }
  }
  // The loading logo is exactly 1024 x 1024, so its 32 x 32 tiles and the whole image agree.
  const Image logo = load("common/KESPLogo.png");
  EXPECT_EQ(logo.w, 1024);
  EXPECT_EQ(logo.h, 1024);
}

// The font's space frame is empty (it is never drawn); the built-in font is a strip of 96
// frames whose one-pixel side borders, trimmed by the loader, hold nothing.
TEST(AssetImages, FontFramesAndBuiltInFontBorders) {
  const Image font = load("common/bandwidth.png");
  ASSERT_FALSE(font.rgba.empty());
  EXPECT_FALSE(frame_has_ink(font, 0, 0, 64, 64));

  const Image lumo = load("lumo_font.png");
  ASSERT_FALSE(lumo.rgba.empty());
  ASSERT_EQ(lumo.w % 96, 0);
  const int fw = lumo.w / 96;
  ASSERT_GE(fw, 3);
  for (int f = 0; f < 96; ++f) {
    SCOPED_TRACE("frame " + std::to_string(f));
    EXPECT_FALSE(frame_has_ink(lumo, f * fw, 0, 1, lumo.h));
    EXPECT_FALSE(frame_has_ink(lumo, f * fw + fw - 1, 0, 1, lumo.h));
    const bool printable = f >= 1 && f <= 94;
    EXPECT_EQ(frame_has_ink(lumo, f * fw + 1, 0, fw - 2, lumo.h), printable);
  }
}

// Floors fill their 32 x 24 board cell exactly (frame x 2..33, y 6..29), so neighbouring
// floors join without gaps and never paint over the row above or below.
TEST(AssetImages, FloorTilesFillTheirCellExactly) {
  for (int k = 1; k <= 9; ++k) {
    const Image im = load("516/gfx" + std::to_string(k) + ".png");
    ASSERT_FALSE(im.rgba.empty());
    for (int row = 0; row < 7; ++row) {
      SCOPED_TRACE("gfx" + std::to_string(k) + " colour row " + std::to_string(row));
      const int fx = 0, fy = row * 36;  // frame 7 * row is the first of the row
      int holes = 0, spill = 0;
      for (int y = 0; y < 36; ++y)
        for (int x = 0; x < 36; ++x) {
          const bool inside = x >= 2 && x < 34 && y >= 6 && y < 30;
          const uint8_t a = im.px(fx + x, fy + y)[3];
          if (inside && a != 255) ++holes;
          if (!inside && a != 0) ++spill;
        }
      EXPECT_EQ(holes, 0);
      EXPECT_EQ(spill, 0);
    }
  }
}

// Particles and rings are tinted at run time, so they carry no colour of their own.
TEST(AssetImages, TintedImagesAreWhite) {
  for (const char* path :
       {"common/part-shapefull.png", "common/parts_shape.png", "common/parts_smoke.png",
        "common/parts_cluster.png", "common/parts_stars.png", "common/circle.png"}) {
    SCOPED_TRACE(path);
    const Image im = load(path);
    ASSERT_FALSE(im.rgba.empty());
    int coloured = 0;
    for (size_t i = 0; i < im.rgba.size(); i += 4)
      if (im.rgba[i + 3] > 0 &&
          (im.rgba[i] != 255 || im.rgba[i + 1] != 255 || im.rgba[i + 2] != 255))
        ++coloured;
    EXPECT_EQ(coloured, 0);
  }
}

namespace {

uint32_t u32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
         uint32_t(b[at + 3]) << 24;
}
uint16_t u16(const std::vector<uint8_t>& b, size_t at) {
  return uint16_t(b[at] | b[at + 1] << 8);
}

}  // namespace

// Every effect is a WAV that the game's reader takes ("fmt " right after "WAVE", PCM, no
// odd-sized chunk before "data"), short, silent at both ends and never at full scale.
TEST(AssetSounds, EffectsAreCleanPcmWav) {
  const std::vector<std::string> files = {
      "516/sfx/001.wav", "516/sfx/002.wav", "516/sfx/003.wav", "516/sfx/004.wav", "516/sfx/005.wav",
      "516/sfx/006.wav", "516/sfx/007.wav", "common/096.wav",  "common/098.wav",  "common/099.wav"};
  for (const std::string& rel : files) {
    SCOPED_TRACE(rel);
    const std::vector<uint8_t> b = read_file(kData / rel);
    ASSERT_GE(b.size(), 44u);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
    EXPECT_EQ(u32(b, 4), b.size() - 8);
    EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 16), "WAVEfmt ");
    const uint32_t fmt_size = u32(b, 16);
    ASSERT_GE(fmt_size, 16u);
    EXPECT_EQ(u16(b, 20), 1) << "PCM";
    const int channels = u16(b, 22), rate = int(u32(b, 24)), bits = u16(b, 34);
    EXPECT_TRUE(channels == 1 || channels == 2);
    EXPECT_TRUE(bits == 8 || bits == 16);
    EXPECT_EQ(u32(b, 28), uint32_t(rate * channels * bits / 8));
    EXPECT_EQ(u16(b, 32), channels * bits / 8);
    // Walk to "data"; chunks before it must be even-sized (the reader skips no pad byte).
    size_t at = 20 + fmt_size;
    uint32_t data_size = 0;
    while (at + 8 <= b.size()) {
      const std::string tag(b.begin() + at, b.begin() + at + 4);
      const uint32_t size = u32(b, at + 4);
      if (tag == "data") {
        data_size = size;
        at += 8;
        break;
      }
      EXPECT_EQ(size % 2, 0u) << "odd chunk " << tag;
      at += 8 + size;
    }
    ASSERT_GT(data_size, 0u);
    ASSERT_LE(at + data_size, b.size());
    ASSERT_EQ(bits, 16);
    const size_t n = data_size / 2;
    const double seconds = double(n) / channels / rate;
    EXPECT_GT(seconds, 0.03);
    EXPECT_LT(seconds, 2.0);
    int peak = 0;
    for (size_t i = 0; i < n; ++i) peak = std::max(peak, std::abs(int16_t(u16(b, at + 2 * i))));
    EXPECT_GT(peak, 3000) << "audible";
    EXPECT_LT(peak, 32500) << "no clipping";
    EXPECT_LT(std::abs(int16_t(u16(b, at))), 100) << "starts at silence";
    EXPECT_LT(std::abs(int16_t(u16(b, at + 2 * (n - 1)))), 100) << "ends at silence";
  }
}

// The music decodes with stb_vorbis (the game's decoder), is short enough to hold in memory,
// and its end joins its start without a step that would click at every loop.
TEST(AssetSounds, MusicDecodesAndLoopsSmoothly) {
  const std::vector<uint8_t> ogg = read_file(kData / "516/sfx/Notified.ogg");
  ASSERT_FALSE(ogg.empty());
  int channels = 0, rate = 0;
  short* pcm = nullptr;
  const int frames = stb_vorbis_decode_memory(ogg.data(), int(ogg.size()), &channels, &rate, &pcm);
  ASSERT_GT(frames, 0);
  std::vector<short> s(pcm, pcm + size_t(frames) * channels);
  std::free(pcm);
  EXPECT_EQ(channels, 2);
  EXPECT_EQ(rate, 44100);
  const double seconds = double(frames) / rate;
  EXPECT_GT(seconds, 15.0);
  EXPECT_LT(seconds, 60.0);
  int peak = 0;
  for (short v : s) peak = std::max(peak, std::abs(int(v)));
  EXPECT_GT(peak, 8000);
  EXPECT_LT(peak, 32767);
  for (int c = 0; c < channels; ++c) {
    // Typical step between neighbouring samples, against the step across the loop point.
    double mean_step = 0;
    for (int i = 1; i < frames; ++i)
      mean_step += std::abs(s[size_t(i) * channels + c] - s[size_t(i - 1) * channels + c]);
    mean_step /= frames - 1;
    const int seam = std::abs(s[size_t(c)] - s[size_t(frames - 1) * channels + c]);
    EXPECT_LT(seam, 6 * mean_step + 50) << "channel " << c;
  }
}

// Two runs of the generator write identical folders, identical to the build's data folder.
TEST(AssetGenerator, IsDeterministic) {
  const fs::path tmp = fs::temp_directory_path() / ("pellory_assets_" + std::to_string(::getpid()));
  fs::remove_all(tmp);
  const fs::path a = tmp / "a", b = tmp / "b";
  for (const fs::path& out : {a, b}) {
    const std::string cmd = std::string("\"") + PELLORY_ASSETGEN + "\" --out \"" + out.string() +
                            "\" --fonts \"" + PELLORY_FONT_DIR + "\"";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  }
  size_t files = 0;
  for (const auto& e : fs::recursive_directory_iterator(a)) {
    if (!e.is_regular_file()) continue;
    const fs::path rel = fs::relative(e.path(), a);
    SCOPED_TRACE(rel.string());
    const std::vector<uint8_t> first = read_file(e.path());
    EXPECT_EQ(first, read_file(b / rel));
    EXPECT_EQ(first, read_file(kData / rel));
    ++files;
  }
  // 27 pictures, 10 effects and the music.
  EXPECT_EQ(files, 38u);
  fs::remove_all(tmp);
}
