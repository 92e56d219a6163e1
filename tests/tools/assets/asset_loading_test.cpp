// The generated data folder as the game itself sees it: the real game starts on the desktop
// host in a hidden window, its loading screen loads every asset through the toolkit's
// loaders, the framework's image and sound calls and the host's file readers, and the
// slots come out with the frame layouts the loading stages ask for. The music loads through
// the audio device. A test scene (the whole board kit, the player's sheet and a line of
// text with icons) is then drawn through the draw list and the game's render event,
// compared with the source pictures, and saved as <build>/screenshots/asset_scene.png.
#include <AL/al.h>       // buffer sizes of loaded sounds
#include <GLFW/glfw3.h>  // the hidden window's context
#include <gtest/gtest.h>
#include <stb_image.h>        // the pictures read directly, as the check's reference (libstb)
#include <stb_image_write.h>  // PNG writer (libstb)
#include <stb_vorbis.h>       // the music decoded directly, as the check's reference (libstb)

#include <algorithm>  // std::find
#include <cstdint>
#include <cstdlib>  // setenv, free
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/app.h"
#include "framework/audio.h"
#include "framework/graphics.h"
#include "game/my_game.h"
#include "net/async_event.h"
#include "host/audio.h"
#include "host/game.h"
#include "support/audio_support.h"
#include "support/gl_window.h"
#include "toolkit/draw.h"
#include "toolkit/frame.h"
#include "toolkit/sound.h"
#include "toolkit/state.h"
#include "toolkit/text.h"

namespace fs = std::filesystem;

namespace {

const fs::path kData = PELLORY_DATA_DIR;

// ---------------------------------------------------------------------------
// What the loading stages load
// ---------------------------------------------------------------------------

struct ImageSlot {
  int slot;
  const char* file;  // relative to the data folder
  int frameWidth, frameHeight, count;
  bool font;  // loaded as the font: the frame size slots are not set
};

// Every image of the loading stages, in stage order.
const std::vector<ImageSlot>& image_slots() {
  static const std::vector<ImageSlot> slots = [] {
    std::vector<ImageSlot> v = {
        {99, "common/bandwidth.png", 64, 64, 128, true},
        {95, "common/KESPLogo.png", 32, 32, 1024, false},
        {96, "common/KESPLogo.png", 1024, 1024, 1, false},
        {70, "common/part-shapefull.png", 32, 32, 16, false},
        {71, "common/parts_shape.png", 32, 32, 16, false},
        {72, "common/parts_smoke.png", 32, 32, 16, false},
        {73, "common/parts_cluster.png", 32, 32, 16, false},
        {74, "common/parts_stars.png", 32, 32, 16, false},
        {80, "common/Buttons.png", 64, 64, 16, false},
        {90, "common/icons.png", 128, 128, 16, false},
        {91, "common/circle.png", 256, 256, 4, false},
        {69, "516/logo.png", 1024, 512, 1, false},
        {68, "516/menu.png", 1024, 1024, 4, false},
        {81, "common/options.png", 68, 68, 49, false},
        {82, "common/scoreboard.png", 256, 256, 1, false},
        {2, "516/bandy.png", 36, 36, 49, false},
        {3, "516/trail.png", 32, 512, 16, false},
    };
    static const char* const tile_sets[] = {"516/gfx1.png", "516/gfx2.png", "516/gfx3.png",
                                            "516/gfx4.png", "516/gfx5.png", "516/gfx6.png",
                                            "516/gfx7.png", "516/gfx8.png", "516/gfx9.png"};
    for (int k = 0; k < 9; ++k) v.push_back({11 + k, tile_sets[k], 36, 36, 49, false});
    v.push_back({20, "516/menubar.png", 512, 64, 8, false});
    return v;
  }();
  return slots;
}

const ImageSlot& image_slot(int slot) {
  for (const ImageSlot& s : image_slots()) {
    if (s.slot == slot) return s;
  }
  ADD_FAILURE() << "no image slot " << slot;
  return image_slots().front();
}

struct SoundSlot {
  int slot;
  const char* file;
};

const SoundSlot kSoundSlots[] = {
    {96, "common/096.wav"}, {98, "common/098.wav"}, {99, "common/099.wav"}, {1, "516/sfx/001.wav"},
    {2, "516/sfx/002.wav"}, {3, "516/sfx/003.wav"}, {4, "516/sfx/004.wav"}, {5, "516/sfx/005.wav"},
    {6, "516/sfx/006.wav"}, {7, "516/sfx/007.wav"},
};

// ---------------------------------------------------------------------------
// Reference readers: the files read directly, not through the game
// ---------------------------------------------------------------------------

// A picture as stored (RGBA, straight alpha).
struct Picture {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;
  const uint8_t* at(int x, int y) const { return &rgba[(size_t(y) * width + x) * 4]; }
};

Picture read_picture(const std::string& rel) {
  Picture p;
  int channels = 0;
  uint8_t* data = stbi_load((kData / rel).string().c_str(), &p.width, &p.height, &channels, 4);
  if (data != nullptr) {
    p.rgba.assign(data, data + size_t(p.width) * p.height * 4);
    stbi_image_free(data);
  }
  return p;
}

// Top-left pixel of frame f: frames run left to right in rows across the picture.
struct Point {
  int x, y;
};
Point frame_origin(const ImageSlot& s, int pictureWidth, int f) {
  const int columns = pictureWidth / s.frameWidth;
  return {(f % columns) * s.frameWidth, (f / columns) * s.frameHeight};
}

// Bytes of sample data in a WAV file's "data" chunk; 0 when there is none.
size_t wav_data_bytes(const std::string& rel) {
  std::ifstream f(kData / rel, std::ios::binary);
  const std::vector<uint8_t> b{std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
  size_t at = 12;
  while (at + 8 <= b.size()) {
    const uint32_t size = uint32_t(b[at + 4]) | uint32_t(b[at + 5]) << 8 |
                          uint32_t(b[at + 6]) << 16 | uint32_t(b[at + 7]) << 24;
    if (std::string(b.begin() + at, b.begin() + at + 4) == "data") return size;
    at += 8 + size + (size & 1);
  }
  return 0;
}

ALint buffer_bytes(gxtkSample* sample) {
  ALint bytes = 0;
  alGetBufferi(sample->buffer, AL_SIZE, &bytes);
  return bytes;
}

// ---------------------------------------------------------------------------
// The game on the desktop host
// ---------------------------------------------------------------------------

// The desktop host (its data folder is the one beside the test program, <build>/bin/data)
// at the test window's size, with no state file. It records every picture and sound path
// its readers are asked for.
class AssetHost : public QVGlfwGame {
 public:
  std::vector<std::string> images, sounds;

  AssetHost(int w, int h) {
    width = w;
    height = h;
  }
  String LoadState() override { return String(); }
  int SaveState(String) override { return 0; }
  unsigned char* LoadImageData(String path, int* w, int* h, int* depth) override {
    images.push_back(path.ToNarrow());
    return QVGlfwGame::LoadImageData(path, w, h, depth);
  }
  unsigned char* LoadAudioData(String path, int* length, int* channels, int* format,
                               int* rate) override {
    sounds.push_back(path.ToNarrow());
    return QVGlfwGame::LoadAudioData(path, length, channels, format, rate);
  }
};

// The game started in a hidden window and run through its loading screen.
class GameAssetsTest : public GlWindowTest {
 protected:
  static constexpr int kLoadingLimit = 100;  // updates; loading takes 71

  void SetUp() override {
    GlWindowTest::SetUp();
    setenv("ALSOFT_DRIVERS", "null", 0);
    host = std::make_unique<AssetHost>(kWidth, kHeight);
    qv_framework_Init();
    qv_kesp_InitState();
    qv_asyncevent_Init();
    game = (new c_MyGame())->m_new();
    qv_app__delegate->StartGame();
    // Only the loading screen's reads count (the framework's start reads its own font).
    host->images.clear();
    host->sounds.clear();
    for (int n = 0; n < kLoadingLimit && KESP_Loader != 0; ++n) qv_app__delegate->UpdateGame();
    ASSERT_EQ(KESP_Loader, 0) << "loading did not finish";
  }

  void TearDown() override {
    gxtkAudio* audio = qv_audio_device;
    ALCcontext* context = audio ? audio->context : nullptr;
    ALCdevice* device = audio ? audio->device : nullptr;
    qv_app__app = nullptr;
    GlWindowTest::TearDown();
    // The heap's samples queued their buffers; those names mean nothing to the next
    // test's device.
    discarded.clear();
    close_audio_device(context, device);
    host.reset();
  }

  std::unique_ptr<AssetHost> host;
  c_MyGame* game = nullptr;
};

std::string data_path(const char* rel) {
  return std::string("velmo://data/") + rel;
}

TEST_F(GameAssetsTest, LoadingScreenFillsEveryImageSlotWithItsFrameLayout) {
  // Each file is read once, at the first slot that shows it; later slots share it.
  std::vector<std::string> expectedPaths;
  for (const ImageSlot& s : image_slots()) {
    const std::string path = data_path(s.file);
    if (std::find(expectedPaths.begin(), expectedPaths.end(), path) == expectedPaths.end()) {
      expectedPaths.push_back(path);
    }
  }
  EXPECT_EQ(host->images, expectedPaths) << "pictures read, in stage order";
  EXPECT_EQ(KESP_Font, 99);

  std::map<int, bool> loaded;
  for (const ImageSlot& s : image_slots()) {
    SCOPED_TRACE("slot " + std::to_string(s.slot) + " " + s.file);
    loaded[s.slot] = true;
    int fileWidth = 0, fileHeight = 0, channels = 0;
    ASSERT_TRUE(stbi_info((kData / s.file).string().c_str(), &fileWidth, &fileHeight, &channels));

    EXPECT_EQ(KESP_ImgD[s.slot], s.count);
    if (!s.font) {
      EXPECT_EQ(KESP_ImgW[s.slot], s.frameWidth);
      EXPECT_EQ(KESP_ImgH[s.slot], s.frameHeight);
    }
    c_Image* image = KESP_Img[s.slot];
    ASSERT_NE(image, nullptr) << "no image";
    ASSERT_NE(image->m_surface, nullptr);
    EXPECT_EQ(image->m_surface->Width(), fileWidth);
    EXPECT_EQ(image->m_surface->Height(), fileHeight);
    EXPECT_EQ(image->m_width, s.frameWidth);
    EXPECT_EQ(image->m_height, s.frameHeight);
    EXPECT_EQ(image->tx, s.frameWidth / 2.0f);
    EXPECT_EQ(image->ty, s.frameHeight / 2.0f);
    ASSERT_EQ(image->m_frames.Length(), s.count);
    int misplaced = 0;
    for (int f = 0; f < s.count; ++f) {
      const Point o = frame_origin(s, fileWidth, f);
      const c_Frame* frame = image->m_frames[f];
      if (frame->m_x != o.x || frame->m_y != o.y || o.x + s.frameWidth > fileWidth ||
          o.y + s.frameHeight > fileHeight) {
        if (++misplaced <= 3) {
          ADD_FAILURE() << "frame " << f << " at " << frame->m_x << "," << frame->m_y
                        << ", expected " << o.x << "," << o.y << " inside " << fileWidth << "x"
                        << fileHeight;
        }
      }
    }
    EXPECT_EQ(misplaced, 0);
  }
  // No stage loads into a slot outside the table.
  for (int slot = 0; slot < KESP_Img.Length(); ++slot) {
    if (!loaded[slot]) {
      EXPECT_EQ(KESP_Img[slot], nullptr) << "slot " << slot;
    }
  }
}

TEST_F(GameAssetsTest, LoadingScreenFillsEverySoundSlotWithTheWholeSound) {
  std::map<int, bool> loaded;
  for (const SoundSlot& s : kSoundSlots) {
    SCOPED_TRACE("sound " + std::to_string(s.slot) + " " + s.file);
    loaded[s.slot] = true;
    EXPECT_NE(std::find(host->sounds.begin(), host->sounds.end(), data_path(s.file)),
              host->sounds.end());
    c_Sound* sound = KESP_SFX[s.slot];
    ASSERT_NE(sound, nullptr);
    ASSERT_NE(sound->m_sample, nullptr);
    ASSERT_NE(sound->m_sample->buffer, 0u);
    const size_t bytes = wav_data_bytes(s.file);
    EXPECT_GT(bytes, 0u);
    EXPECT_EQ(static_cast<size_t>(buffer_bytes(sound->m_sample)), bytes);
  }
  for (int slot = 0; slot < KESP_SFX.Length(); ++slot) {
    if (!loaded[slot]) {
      EXPECT_EQ(KESP_SFX[slot], nullptr) << "slot " << slot;
    }
  }
}

// The game starts its music as each round begins; the whole piece is decoded into the
// music channel's buffer and plays looped.
TEST_F(GameAssetsTest, MusicLoadsOnTheMusicChannel) {
  const char* file = "516/sfx/Notified.ogg";
  int channels = 0, rate = 0;
  short* pcm = nullptr;
  const int frames =
      stb_vorbis_decode_filename((kData / file).string().c_str(), &channels, &rate, &pcm);
  ASSERT_GT(frames, 0);
  std::free(pcm);

  qv_kesp_PlayTune(String("Notified"), 1);
  EXPECT_EQ(host->sounds.back(), data_path(file));
  const gxtkChannel& music = qv_audio_device->channels[kMusicChannel];
  ASSERT_NE(music.sample, nullptr) << "the music did not load";
  ASSERT_NE(music.sample->buffer, 0u);
  EXPECT_EQ(buffer_bytes(music.sample), frames * channels * 2);
  EXPECT_EQ(music.flags, 1);
  EXPECT_EQ(qv_audio_device->MusicState(), kChannelPlaying);
}

// ---------------------------------------------------------------------------
// The test scene
// ---------------------------------------------------------------------------

// Board cell and pen scale of the scene's board: the play screen's cell at twice its size.
constexpr float kBoardScale = 2;
constexpr float kCellWidth = 32 * kBoardScale;
constexpr float kCellHeight = 24 * kBoardScale;
constexpr float kPlayerRise = 8 * kBoardScale;
constexpr float kBeamRise = 240 * kBoardScale;
constexpr int kTileSet = 11;
constexpr int kPlayer = 2;
constexpr int kBeam = 3;
constexpr int kCrateFrame = 5;
constexpr int kFramesPerFacing = 7;
constexpr int kStickyFrame = 28;

// The board: tile codes 0 floor, 1 wall, 2 pad, 3 (unused by the levels), 4 sticky;
// C a crate on a pad; facings 0..3 (up, right, down, left) a player on floor; S the
// player held on a sticky tile.
const char* const kBoard[] = {
    "11111111111",  //
    "1C0030400C1",  //
    "10u0r0d0l01",  //
    "1C0S0C03021",  //
    "11111111111",  //
};
constexpr int kBoardRows = 5;
constexpr int kBoardColumns = 11;
constexpr float kBoardX = 400 - (kBoardColumns - 1) * kCellWidth / 2;  // centre of column 0
constexpr float kBoardY = 84;                                          // centre of row 0

// The clear colour of the scene, 0..255.
constexpr int kClear[3] = {34, 38, 56};

// One image drawn on the board: frame `frame` of slot `slot` centred at (x, y).
struct Sprite {
  int slot, frame;
  float x, y, alpha;
};

// The board's sprites in the play screen's order: row by row, each row's tiles with the
// beams of covered pads, then the player, then the crates.
std::vector<Sprite> board_sprites() {
  std::vector<Sprite> out;
  for (int y = 0; y < kBoardRows; ++y) {
    const float py = kBoardY + y * kCellHeight;
    std::vector<Sprite> players, crates;
    for (int x = 0; x < kBoardColumns; ++x) {
      const float px = kBoardX + x * kCellWidth;
      const char c = kBoard[y][x];
      int tile = 0;
      if (c >= '0' && c <= '4') tile = c - '0';
      if (c == 'C') tile = 2;
      if (c == 'S') tile = 4;
      out.push_back({kTileSet, tile, px, py, 1});
      if (c == 'C') {
        out.push_back({kBeam, 0, px, py - kBeamRise, 0.25f});
        out.push_back({kBeam, 1, px, py - kBeamRise, 0.8f});
        crates.push_back({kTileSet, kCrateFrame, px, py, 1});
      }
      const std::string facings = "urdl";
      if (facings.find(c) != std::string::npos) {
        const int facing = static_cast<int>(facings.find(c));
        players.push_back({kPlayer, kFramesPerFacing * facing, px, py - kPlayerRise, 1});
      }
      if (c == 'S') players.push_back({kPlayer, kStickyFrame, px, py - kPlayerRise, 1});
    }
    out.insert(out.end(), players.begin(), players.end());
    out.insert(out.end(), crates.begin(), crates.end());
  }
  return out;
}

// Where the scene's text line is, in virtual pixels.
constexpr float kTextY = 566;
constexpr float kTextScale = 0.55f;

std::filesystem::path screenshots_folder() {
  return std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() /
         "screenshots";
}

// The window colour the sprites give at window pixel (wx, wy), modelled from the source
// pictures: premultiplied sprites over the clear colour, source ONE, destination
// ONE_MINUS_SRC_ALPHA, nearest texels (the renderer's filter), at `virtualScale` window
// pixels per virtual pixel.
struct Rgb {
  float r, g, b;
};
Rgb modelled_pixel(const std::vector<Sprite>& sprites, const std::map<int, Picture>& pictures,
                   float virtualScale, int wx, int wy) {
  Rgb out = {float(kClear[0]), float(kClear[1]), float(kClear[2])};
  const float vx = (wx + 0.5f) / virtualScale;
  const float vy = (wy + 0.5f) / virtualScale;
  for (const Sprite& s : sprites) {
    const ImageSlot& slot = image_slot(s.slot);
    const Picture& picture = pictures.at(s.slot);
    const float u = (vx - s.x) / kBoardScale + slot.frameWidth / 2.0f;
    const float v = (vy - s.y) / kBoardScale + slot.frameHeight / 2.0f;
    if (u < 0 || v < 0 || u >= slot.frameWidth || v >= slot.frameHeight) continue;
    const Point o = frame_origin(slot, picture.width, s.frame);
    const uint8_t* t = picture.at(o.x + static_cast<int>(u), o.y + static_cast<int>(v));
    const float a = t[3] / 255.0f * s.alpha;
    out.r = t[0] * a + out.r * (1 - a);
    out.g = t[1] * a + out.g * (1 - a);
    out.b = t[2] * a + out.b * (1 - a);
  }
  return out;
}

// Draws the scene into the draw list: the board, the whole tile set, the player's sheet
// and a line of text with icons.
void record_scene(const std::vector<Sprite>& board) {
  qv_kesp_ResetDraw();
  qv_kesp_SetSize(kBoardScale, kBoardScale);
  for (const Sprite& s : board) {
    qv_kesp_Alpha(s.alpha);
    qv_kesp_DrawImg(s.slot, s.x, s.y, s.frame);
  }

  // Every frame of the tile set: one row per colour (codes 0 to 4, crate, spare frame).
  qv_kesp_ResetDraw();
  for (int row = 0; row < 7; ++row) {
    for (int code = 0; code < kFramesPerFacing; ++code) {
      qv_kesp_DrawImg(kTileSet, 48.0f + 40 * code, 336.0f + 28 * row,
                      kFramesPerFacing * row + code);
    }
  }
  // The player's sheet: one row per facing (standing, two steps, three push poses, cheer),
  // then the sticky pose.
  for (int f = 0; f <= kStickyFrame; ++f) {
    qv_kesp_DrawImg(kPlayer, 400.0f + 52 * (f % 7), 330.0f + 40 * (f / 7), f);
  }

  qv_kesp_ResetDraw();
  qv_kesp_SetSize(kTextScale, kTextScale);
  const Char escape = kIconEscape;
  const String icon(&escape, 1);
  qv_kesp_Text(400, kTextY,
               String("Shove ") + icon + String("J  Undo ") + icon + String("K  Walk ") + icon +
                   String("W") + icon + String("A") + icon + String("S") + icon +
                   String("D  Crates 4/4"),
               1, 1, 0, 0);
}

TEST_F(GameAssetsTest, SceneScreenshotShowsEveryTileThePlayerAndText) {
  std::map<int, Picture> pictures;
  for (int slot : {kTileSet, kPlayer, kBeam}) {
    pictures[slot] = read_picture(image_slot(slot).file);
    ASSERT_FALSE(pictures[slot].rgba.empty()) << image_slot(slot).file;
  }

  // The list is recorded as an update would and replayed by the game's render event.
  KESP_GameMode = 0;
  KeyPadMouse = 0;  // keyboard icons, which do not blink
  for (int channel = 0; channel < 3; ++channel) {
    KESP_DrawStyle[11 + channel] = KESP_DrawStyle[15 + channel] = float(kClear[channel]);
  }
  KESP_DrawStyle[14] = 1;
  const std::vector<Sprite> board = board_sprites();
  Sprtup = 0;
  record_scene(board);
  qv_kesp_Buffer();
  ASSERT_GE(Bufferup, 16) << "the scene was not committed";
  qv_app__delegate->RenderGame();
  ASSERT_EQ(KESP_Scale, 0.8f) << "the 640 x 480 window is an 800 x 600 virtual screen";

  const std::vector<uint32_t> rgb = ReadRgb(0, 0, kWidth, kHeight);
  const auto pixel = [&](int x, int y) { return rgb[size_t(y) * kWidth + x]; };
  const uint32_t clear = uint32_t(kClear[0]) << 16 | kClear[1] << 8 | kClear[2];

  std::vector<unsigned char> bytes;
  for (uint32_t c : rgb) {
    bytes.push_back(static_cast<unsigned char>(c >> 16));
    bytes.push_back(static_cast<unsigned char>(c >> 8));
    bytes.push_back(static_cast<unsigned char>(c));
  }
  fs::create_directories(screenshots_folder());
  const std::string path = (screenshots_folder() / "asset_scene.png").string();
  EXPECT_NE(stbi_write_png(path.c_str(), kWidth, kHeight, 3, bytes.data(), kWidth * 3), 0) << path;

  // Every board cell: the 8 x 8 window pixels around its centre look as the source
  // pictures say, with every tile, beam, player and crate layered in order.
  const float scale = KESP_Scale;
  for (int y = 0; y < kBoardRows; ++y) {
    for (int x = 0; x < kBoardColumns; ++x) {
      SCOPED_TRACE("cell " + std::to_string(x) + "," + std::to_string(y) + " '" + kBoard[y][x] +
                   "'");
      const int cx = static_cast<int>((kBoardX + x * kCellWidth) * scale);
      const int cy = static_cast<int>((kBoardY + y * kCellHeight) * scale);
      Rgb seen = {0, 0, 0}, modelled = {0, 0, 0};
      bool inked = false;
      for (int wy = cy - 4; wy < cy + 4; ++wy) {
        for (int wx = cx - 4; wx < cx + 4; ++wx) {
          const uint32_t c = pixel(wx, wy);
          inked = inked || c != clear;
          seen.r += (c >> 16) & 255;
          seen.g += (c >> 8) & 255;
          seen.b += c & 255;
          const Rgb m = modelled_pixel(board, pictures, scale, wx, wy);
          modelled.r += m.r;
          modelled.g += m.g;
          modelled.b += m.b;
        }
      }
      EXPECT_TRUE(inked) << "only the clear colour";
      // Means over the 64 pixels; a few texels on the block's edges may round to the
      // neighbouring texel.
      EXPECT_NEAR(seen.r / 64, modelled.r / 64, 6);
      EXPECT_NEAR(seen.g / 64, modelled.g / 64, 6);
      EXPECT_NEAR(seen.b / 64, modelled.b / 64, 6);
    }
  }

  // The text line has ink, in separate glyph runs across the screen, and nothing is drawn
  // below its row.
  const int textTop = static_cast<int>((kTextY - 22 * kTextScale) * scale);
  const int textBottom = static_cast<int>((kTextY + 22 * kTextScale) * scale);
  int inkColumns = 0, runs = 0;
  bool inRun = false;
  for (int wx = 0; wx < kWidth; ++wx) {
    bool ink = false;
    for (int wy = textTop; wy <= textBottom; ++wy) ink = ink || pixel(wx, wy) != clear;
    inkColumns += ink ? 1 : 0;
    if (ink && !inRun) ++runs;
    inRun = ink;
  }
  EXPECT_GT(inkColumns, kWidth / 3) << "the text line has ink";
  // Shove, J, Undo, K, Walk, W, A, S, D, Crates and 4/4 stand apart at least.
  EXPECT_GE(runs, 11) << "separate words and icon keys";
  int strayBelow = 0;
  for (int wy = textBottom + 4; wy < kHeight; ++wy) {
    for (int wx = 0; wx < kWidth; ++wx) strayBelow += pixel(wx, wy) != clear ? 1 : 0;
  }
  EXPECT_EQ(strayBelow, 0) << "ink below the text line";
}

}  // namespace
