// Files, data paths and the state file, on real files in a scratch working directory:
// path mapping, whole-file loading in chunks, text, images, the sound-suffix dispatch,
// and the state file's exact bytes and atomic replacement.

#include <gtest/gtest.h>
#include <stb_image_write.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/data_buffer.h"
#include "host/game.h"
#include "support/gc_support.h"
#include "support/process.h"

namespace fs = std::filesystem;

// A fresh heap, a host object and a scratch working directory per test.
class FilesTest : public GcTest {
 protected:
  void SetUp() override {
    GcTest::SetUp();
    home = fs::current_path();
    dir = fs::temp_directory_path() /
          ("pellory_files_" + std::to_string(getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::current_path(dir);
    game = new QVGlfwGame();
  }
  void TearDown() override {
    delete game;
    QVGame::_game = nullptr;
    QVGlfwGame::_glfwGame = nullptr;
    fs::current_path(home);
    fs::remove_all(dir);
    GcTest::TearDown();
  }

  static void Write(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
  }
  static std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename());
    return names;
  }

  fs::path home, dir;
  QVGlfwGame* game = nullptr;
};

// ---------------------------------------------------------------------------
// Paths
// ---------------------------------------------------------------------------

TEST_F(FilesTest, DataPathsMapBesideTheExecutable) {
  game->baseDir = String("C:/Games/Run");
  struct Case {
    const char* path;
    const char* file;
  };
  const Case cases[] = {
      {"velmo://data/img/a.png", "C:/Games/Run/data/img/a.png"},
      {"velmo://internal/s", "C:/Games/Run/internal/s"},
      {"velmo://external/x", "C:/Games/Run/external/x"},
      {"velmo://other/x", ""},
      {"velmo:data/x", ""},
      {"VELMO://data/x", "VELMO://data/x"},  // prefixes are case-sensitive
      {"img/a.png", "img/a.png"},
      {"./.velmostate", "./.velmostate"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(game->PathToFilePath(String(c.path)).ToUtf8(), c.file) << c.path;
  }
  EXPECT_EQ(game->internalDir.ToUtf8(), "C:/Games/Run/internal");
}

TEST_F(FilesTest, FirstMappingFindsTheExecutablesFolder) {
  ASSERT_TRUE(game->baseDir.IsEmpty());
  game->PathToFilePath(String("anything"));
  EXPECT_EQ(game->baseDir.ToUtf8(), fs::canonical("/proc/self/exe").parent_path().string());
  EXPECT_TRUE(game->internalDir.IsEmpty());  // filled by the first internal path only
  EXPECT_EQ(game->OpenFile(String("velmo://nowhere/x"), String("rb")), nullptr);
}

// ---------------------------------------------------------------------------
// Whole-file loading
// ---------------------------------------------------------------------------

TEST_F(FilesTest, LoadDataReadsWholeFilesOfAnySize) {
  for (int size : {0, 1, 4095, 4096, 4097, 8192, 10000}) {
    SCOPED_TRACE(size);
    std::string bytes(static_cast<size_t>(size), '\0');
    for (int i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 + i / 4096);
    Write("blob.bin", bytes);
    const int before = gc_ext_new_bytes;
    int length = -1;
    unsigned char* block = game->LoadData(String("blob.bin"), &length);
    ASSERT_NE(block, nullptr);  // an empty file is a block of length 0, not a failure
    EXPECT_EQ(length, size);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(block), static_cast<size_t>(length)), bytes);
    EXPECT_EQ(gc_ext_new_bytes - before, size);
    std::free(block);
  }
  int length = 77;
  EXPECT_EQ(game->LoadData(String("missing.bin"), &length), nullptr);
  EXPECT_EQ(length, 77);
}

TEST_F(FilesTest, LoadStringDetectsTheEncoding) {
  Write("utf8.txt", "a\xC3\xA9\xE2\x82\xAC");
  Write("utf16.txt", std::string("\xFF\xFE\x41\x00\xE9\x00", 6));
  EXPECT_EQ(game->LoadString(String("utf8.txt")), String(u"a\u00E9\u20AC"));
  EXPECT_EQ(game->LoadString(String("utf16.txt")), String(u"A\u00E9"));
  EXPECT_EQ(game->LoadString(String("missing.txt")), String());
}

// PNG bytes of a w x h image with `channels` channels, each byte set from its index.
static std::string MakePng(int w, int h, int channels) {
  std::vector<unsigned char> pixels(static_cast<size_t>(w * h * channels));
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<unsigned char>(i * 13);
  std::string out;
  stbi_write_png_to_func(
      [](void* context, void* data, int size) {
        static_cast<std::string*>(context)->append(static_cast<char*>(data), size);
      },
      &out, w, h, channels, pixels.data(), w * channels);
  return out;
}

TEST_F(FilesTest, LoadImageDataDecodesInTheFilesOwnChannels) {
  for (int channels : {1, 2, 3, 4}) {
    SCOPED_TRACE(channels);
    Write("img.png", MakePng(3, 2, channels));
    const int before = gc_ext_new_bytes;
    int w = 0, h = 0, depth = 0;
    unsigned char* pixels = game->LoadImageData(String("img.png"), &w, &h, &depth);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 2);
    EXPECT_EQ(depth, channels);
    for (int i = 0; i < w * h * depth; ++i)
      EXPECT_EQ(pixels[i], static_cast<unsigned char>(i * 13));
    EXPECT_EQ(gc_ext_new_bytes - before, w * h * depth);
    std::free(pixels);
  }
}

TEST_F(FilesTest, BrokenImagesGiveNull) {
  const std::string png = MakePng(16, 16, 4);
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"empty", ""},
      {"truncated", png.substr(0, png.size() / 2)},
      {"header only", png.substr(0, 8)},
      {"text", "this is not an image"},
      {"corrupt data", png.substr(0, 40) + std::string(png.size() - 40, '\x5A')},
      {"no dimensions", std::string("P6z") + std::string(60, '\0')},
      // A 1 x 1 grey PNG whose only data chunk is empty: the decoder copies zero bytes to a
      // null buffer (undefined behaviour the sanitizer build reports) before it fails.
      {"empty data chunk",
       std::string("\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR\0\0\0\x01\0\0\0\x01\x08\0\0\0\0\x3A\x7E\x9B\x55"
                   "\0\0\0\0IDAT\x35\xAF\x06\x1E\0\0\0\0IEND\xAE\x42\x60\x82",
                   57)},
      // A data chunk declaring 2 GiB in a file of a few bytes: refused before the decoder
      // would size its buffer by it.
      {"chunk longer than the file",
       png.substr(0, 33) + std::string("\x7F\xFF\xFF\xF0IDAT", 8) + std::string(16, '\0')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Write("bad.png", c.bytes);
    int w = -1, h = -1, depth = -1;
    EXPECT_EQ(game->LoadImageData(String("bad.png"), &w, &h, &depth), nullptr);
  }
  int w = -1, h = -1, depth = -1;
  EXPECT_EQ(game->LoadImageData(String("missing.png"), &w, &h, &depth), nullptr);
}

// The data folder holds PNG only: an image in any other format that the image library
// knows is a failed load, so no other decoder is ever reached through a data file.
TEST_F(FilesTest, ImagesInOtherFormatsGiveNull) {
  std::vector<unsigned char> pixels(4 * 4 * 3, 200);
  auto append = [](void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<char*>(data), size);
  };
  std::string bmp, tga, jpg;
  stbi_write_bmp_to_func(append, &bmp, 4, 4, 3, pixels.data());
  stbi_write_tga_to_func(append, &tga, 4, 4, 3, pixels.data());
  stbi_write_jpg_to_func(append, &jpg, 4, 4, 3, pixels.data(), 90);
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"bmp", bmp},
      {"tga", tga},
      {"jpeg", jpg},
      {"pnm", "P6 4 4 255\n" + std::string(48, '\x7F')},
      {"gif", std::string("GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xFF\xFF\xFF"
                          "\x2C\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00\x3B",
                          35)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(c.bytes.empty());
    Write("other.png", c.bytes);  // the name says PNG; the content decides
    int w = -1, h = -1, depth = -1;
    unsigned char* decoded = game->LoadImageData(String("other.png"), &w, &h, &depth);
    EXPECT_EQ(decoded, nullptr);
    std::free(decoded);
  }
}

// A 16-bit mono PCM WAV file of `frames` frames at 8000 Hz.
static std::string MakeWav(int frames) {
  auto le32 = [](uint32_t v) {
    return std::string{static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                       static_cast<char>(v >> 24)};
  };
  auto le16 = [](uint16_t v) {
    return std::string{static_cast<char>(v), static_cast<char>(v >> 8)};
  };
  std::string samples;
  for (int i = 0; i < frames; ++i) samples += le16(static_cast<uint16_t>(i * 100));
  return "RIFF" + le32(36 + samples.size()) + "WAVE" + "fmt " + le32(16) + le16(1) + le16(1) +
         le32(8000) + le32(16000) + le16(2) + le16(16) + "data" + le32(samples.size()) + samples;
}

TEST_F(FilesTest, LoadAudioDataChoosesTheReaderBySuffix) {
  const std::string wav = MakeWav(100);
  struct Case {
    const char* name;
    bool read;
  };
  const Case cases[] = {
      {"a.wav", true}, {"B.WAV", true}, {"a.ogg", false}, {"a.mp3", false}, {"a.wav.txt", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Write(c.name, wav);  // WAV bytes under every name: only the WAV reader reads them
    int length = 0, channels = 0, format = 0, rate = 0;
    unsigned char* samples =
        game->LoadAudioData(String(c.name), &length, &channels, &format, &rate);
    EXPECT_EQ(samples != nullptr, c.read);
    if (samples) {
      EXPECT_EQ(length, 100);
      EXPECT_EQ(channels, 1);
      EXPECT_EQ(format, 2);
      EXPECT_EQ(rate, 8000);
    }
    std::free(samples);
  }

  if (access("/usr/bin/oggenc", X_OK) != 0) GTEST_SKIP() << "oggenc not installed";
  Write("music.wav", MakeWav(8000));
  ASSERT_EQ(run_process({"/usr/bin/oggenc", "-Q", "-o", "MUSIC.OGG", "music.wav"}, "").exit_code,
            0);
  int length = 0, channels = 0, format = 0, rate = 0;
  unsigned char* samples =
      game->LoadAudioData(String("MUSIC.OGG"), &length, &channels, &format, &rate);
  ASSERT_NE(samples, nullptr);
  EXPECT_EQ(channels, 1);
  EXPECT_EQ(format, 2);
  EXPECT_EQ(rate, 8000);
  std::free(samples);
}

TEST_F(FilesTest, DataBufferAdoptsOrLoadsABlockOnlyWhileEmpty) {
  Write("four.bin", std::string("\x01\x02\x03\xFF", 4));
  QVDataBuffer* buffer = new QVDataBuffer();

  EXPECT_FALSE(buffer->_Load(String("missing.bin")));  // nothing read: still empty
  EXPECT_EQ(buffer->data, nullptr);
  EXPECT_EQ(buffer->length, 0);

  ASSERT_TRUE(buffer->_Load(String("four.bin")));
  ASSERT_NE(buffer->data, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer->data), 4), "\x01\x02\x03\xFF");
  EXPECT_EQ(buffer->length, 4);

  // A buffer that holds data keeps it: neither a load nor a new block replaces it.
  unsigned char* held = buffer->data;
  EXPECT_FALSE(buffer->_Load(String("four.bin")));
  unsigned char* other = static_cast<unsigned char*>(std::malloc(8));
  EXPECT_FALSE(buffer->_New(8, other));
  std::free(other);
  EXPECT_EQ(buffer->data, held);
  EXPECT_EQ(buffer->length, 4);

  buffer->Discard();
  EXPECT_EQ(buffer->data, nullptr);
  EXPECT_EQ(buffer->length, 0);

  unsigned char* block = static_cast<unsigned char*>(std::malloc(16));
  ASSERT_TRUE(buffer->_New(16, block));  // adopted, not copied
  EXPECT_EQ(buffer->data, block);
  EXPECT_EQ(buffer->length, 16);
  buffer->Discard();
  ASSERT_TRUE(buffer->_New(32, nullptr));  // allocated
  EXPECT_NE(buffer->data, nullptr);
  EXPECT_EQ(buffer->length, 32);
  buffer->data[31] = 7;  // the whole length is usable
}

// ---------------------------------------------------------------------------
// The state file
// ---------------------------------------------------------------------------

TEST_F(FilesTest, StateFileHoldsExactlyTheUtf8Bytes) {
  struct Case {
    std::u16string state;
    std::string bytes;
  };
  const Case cases[] = {
      {u"\u0041\u00E9\u20AC", "\x41\xC3\xA9\xE2\x82\xAC"},
      {u"", ""},
      {u"KESP_v2.0|1|", "KESP_v2.0|1|"},
  };
  for (const Case& c : cases) {
    const String state(c.state.data(), static_cast<int>(c.state.size()));
    EXPECT_EQ(game->SaveState(state), 0);
    EXPECT_EQ(Read(".velmostate"), c.bytes);
    EXPECT_EQ(game->LoadState(), state);
  }
  EXPECT_EQ(Entries(), std::vector<std::string>{".velmostate"});  // no temporary left
}

TEST_F(FilesTest, NoStateFileLoadsEmpty) {
  EXPECT_EQ(game->LoadState(), String());
}

TEST_F(FilesTest, FailedSaveLeavesThePreviousStateLoadable) {
  const String previous(u"KESP_v2.0|previous|");
  ASSERT_EQ(game->SaveState(previous), 0);

  // The disk fills up midway: no file may grow beyond 1000 bytes.
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  rlimit limited = old;
  limited.rlim_cur = 1000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  const String big(std::u16string(5000, u'x').c_str());
  const int result = game->SaveState(big);
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, SIG_DFL);

  EXPECT_EQ(result, -2);
  EXPECT_EQ(game->LoadState(), previous);
  EXPECT_EQ(Entries(), std::vector<std::string>{".velmostate"});
}

TEST_F(FilesTest, SaveIntoAFolderThatIsGoneFailsToOpen) {
  ASSERT_EQ(game->SaveState(String("kept")), 0);
  const fs::path gone = dir / "gone";
  fs::create_directories(gone);
  fs::current_path(gone);
  fs::remove(gone);
  EXPECT_EQ(game->SaveState(String("lost")), -1);
  fs::current_path(dir);
  EXPECT_EQ(game->LoadState(), String("kept"));
}

TEST_F(FilesTest, SavedStateKeepsOrdinaryPermissions) {
  const mode_t mask = umask(022);
  ASSERT_EQ(game->SaveState(String("x")), 0);
  umask(mask);
  EXPECT_EQ(fs::status(".velmostate").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                fs::perms::others_read);
}

// A state file without read permission: the player's progress in it is not overwritten.
// Root reads any file, so the load runs in a child as an ordinary user.
TEST_F(FilesTest, AStateFileWithoutReadPermissionIsKept) {
  Write(".velmostate", "KESP_v2.0|progress|");
  fs::permissions(".velmostate", fs::perms::none);
  fs::permissions(dir, fs::perms::all);  // the child could save here but for the rule
  GTEST_FLAG_SET(death_test_style, "fast");
  EXPECT_EXIT(
      {
        if (getuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) std::_Exit(2);
        const bool empty = game->LoadState().IsEmpty();
        std::_Exit(empty && game->SaveState(String("KESP_v2.0|fresh|")) == -1 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0),
      "cannot read the state file ./.velmostate \\(Permission denied\\); progress is not saved");
  fs::permissions(".velmostate", fs::perms::owner_read);
  EXPECT_EQ(Read(".velmostate"), "KESP_v2.0|progress|");
}

// The line a load prints for a state file it cannot read.
static std::string KeptLine(const std::string& file, const std::string& why) {
  return "pellory: cannot read the state file " + file + " (" + why +
         "); progress is not saved in this run\n";
}

// Special and huge files are not read (a FIFO would hang the load, /dev/zero never ends)
// and, like any state file that cannot be read in full, never saved over in that run.
TEST_F(FilesTest, AStateFileThatIsNotARegularSmallFileIsKept) {
  struct Case {
    const char* name;
    void (*make)();
    const char* why;
  };
  const Case cases[] = {
      {"folder", [] { fs::create_directory(".velmostate"); }, "not a regular file"},
      {"fifo", [] { ASSERT_EQ(mkfifo(".velmostate", 0644), 0); }, "not a regular file"},
      {"link to /dev/zero", [] { fs::create_symlink("/dev/zero", ".velmostate"); },
       "not a regular file"},
      {"over 4 MiB",
       [] {
         Write(".velmostate", "KESP_v2.0|");
         fs::resize_file(".velmostate", (4 << 20) + 1);  // sparse: costs no disk
       },
       "larger than 4 MiB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(".velmostate");
    c.make();
    const auto type = fs::symlink_status(".velmostate").type();
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(game->LoadState(), String());
    EXPECT_TRUE(game->stateFileKept);
    EXPECT_EQ(game->SaveState(String("KESP_v2.0|new|")), -1);
    EXPECT_EQ(game->SaveState(String("KESP_v2.0|new|")), -1);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), KeptLine("./.velmostate", c.why));
    EXPECT_EQ(fs::symlink_status(".velmostate").type(), type);  // not replaced
  }
  EXPECT_EQ(fs::file_size(".velmostate"), (4u << 20) + 1);
}

// Saving through a symbolic link replaces the file it points to (even a dangling link's
// target), with the temporary beside that file; the link stays a link.
TEST_F(FilesTest, SaveGoesThroughASymbolicLink) {
  fs::create_directory("real");
  for (const bool dangling : {false, true}) {
    SCOPED_TRACE(dangling);
    fs::remove(".velmostate");
    fs::remove("real/state");
    if (!dangling) Write("real/state", "old");
    fs::create_symlink("real/state", ".velmostate");
    EXPECT_EQ(game->LoadState(), String(dangling ? "" : "old"));
    EXPECT_EQ(game->SaveState(String("new")), 0);
    EXPECT_TRUE(fs::is_symlink(".velmostate"));
    EXPECT_EQ(Read("real/state"), "new");
    EXPECT_EQ(game->LoadState(), String("new"));
    EXPECT_EQ(std::distance(fs::directory_iterator("real"), fs::directory_iterator()),
              1);  // no temporary left
  }
}

// Temporaries that interrupted saves left beside the state file go at the next load;
// nothing else in the folder is touched.
TEST_F(FilesTest, LoadRemovesTemporariesOfInterruptedSaves) {
  Write(".velmostate", "KESP_v2.0|");
  for (const char* name : {".velmostate.a1B2c3", ".velmostate.ZZZZZZ"}) Write(name, "KESP_v2");
  const std::vector<std::string> kept = {".velmostate.abc", ".velmostate.abcdefg",
                                         ".velmostate.ab-12_", "velmostate.abcdef",
                                         "x.velmostate.abcdef"};
  for (const std::string& name : kept) Write(name, "other");
  fs::create_directory(".velmostate.dir123");
  EXPECT_EQ(game->LoadState(), String("KESP_v2.0|"));
  std::vector<std::string> names = Entries();
  std::sort(names.begin(), names.end());
  std::vector<std::string> expected = kept;
  expected.push_back(".velmostate");
  expected.push_back(".velmostate.dir123");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(names, expected);
}

// Every save that does not reach the disk says so in one line; a good save says nothing.
TEST_F(FilesTest, AFailedSaveSaysSoOnce) {
  ::testing::internal::CaptureStderr();
  ASSERT_EQ(game->SaveState(String("kept")), 0);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");

  // The state file's name taken by a folder after the load.
  fs::rename(".velmostate", "old");
  fs::create_directory(".velmostate");
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(game->SaveState(String("lost")), -1);
  EXPECT_EQ(game->SaveState(String("lost")), -1);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "pellory: progress not saved to ./.velmostate: cannot replace it (Is a "
            "directory)\n"
            "pellory: progress not saved to ./.velmostate: cannot replace it (Is a "
            "directory)\n");
  fs::remove(".velmostate");

  // The disk full midway.
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  rlimit limited = old;
  limited.rlim_cur = 1000;  // also the captured output's limit: the line fits
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  ::testing::internal::CaptureStderr();
  const int result = game->SaveState(String(std::u16string(5000, u'x').c_str()));
  const std::string err = ::testing::internal::GetCapturedStderr();
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, SIG_DFL);
  EXPECT_EQ(result, -2);
  EXPECT_EQ(err, "pellory: progress not saved to ./.velmostate: writing failed (File too large)\n");

  // The working folder gone.
  const fs::path gone = dir / "gone";
  fs::create_directories(gone);
  fs::current_path(gone);
  fs::remove(gone);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(game->SaveState(String("lost")), -1);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "pellory: progress not saved to ./.velmostate: cannot create a new file beside it "
            "(No such file or directory)\n");
  fs::current_path(dir);
}
