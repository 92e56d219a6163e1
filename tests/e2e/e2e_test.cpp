// The game end to end, as a player meets it: the real `pellory` program in the test's X
// display (OpenAL on its null backend, a fresh working folder), driven only by real key
// events (xdotool through XTEST into the focused window) and the window's close button
// (a WM_DELETE_WINDOW message, as a window manager sends it). Every step is captured
// with ImageMagick's `import` into <build>/e2e_shots, and the test checks that the
// screen changes where the game must change it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "game/level_rules.h"
#include "game/level_table.h"
#include "support/game_driver.h"
#include "support/process.h"
#include "support/x_game.h"
#include "support/x_window.h"

namespace {

namespace fs = std::filesystem;

// The whole text of a file; empty when it cannot be read.
std::string ReadText(const fs::path& file) {
  std::ifstream in(file);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The loading screen's background colour.
constexpr int kLoadingRed = 180, kLoadingGreen = 160, kLoadingBlue = 120;

class EndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "needs an X display";
    // Held for the whole test: an X server resets when its last client leaves, and a
    // game started during the reset cannot open the display.
    display_ = XOpenDisplay(nullptr);
    ASSERT_NE(display_, nullptr) << "cannot open the display";
    char pattern[] = "/tmp/pellory_e2e_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    shots_ = fs::path(PELLORY_SHOTS_DIR);
    fs::create_directories(shots_);
  }
  void TearDown() override {
    if (!folder_.empty()) fs::remove_all(folder_);
    if (display_ != nullptr) XCloseDisplay(display_);
  }

  // Starts the program (in `folder`, else the test's folder) and waits for its window.
  // `exe` and `env` choose another copy of the program and extra environment entries.
  void Launch(GameProcess* game, const fs::path& folder = {}, const std::string& exe = PELLORY_EXE,
              const std::vector<std::pair<std::string, std::string>>& env = {}) {
    if (!folder.empty()) fs::create_directories(folder);
    game->Start(exe, folder.empty() ? folder_ : folder, env);
    // No window manager gives focus: give it as one would, so XTEST keys reach the game.
    window_ = FocusGameWindow(30000);  // a loaded machine may take long
    if (window_ == 0) {
      const int status = game->Wait(0);
      const std::string text = ReadText((folder.empty() ? folder_ : folder) / "game.log");
      FAIL() << "no window titled Pellory; the program "
             << (status == -1000 ? "is still running" : "ended with " + std::to_string(status))
             << "; its log:\n"
             << text << "the display shows:\n"
             << DescribeTopLevelWindows();
    }
  }

  static std::string Run(const std::vector<std::string>& argv) { return run_process(argv, "").out; }

  // Holds the keys for `hold` ms, then waits `after` ms.
  void Keys(const std::vector<GameKey>& keys, int hold = 100, int after = 300) {
    keys_.Press(keys, hold, after);
  }

  static void Sleep(int ms) { XdotoolKeys().Wait(ms); }

  // Captures the window as <shots>/<name>.png and reads it back.
  Picture Shot(const std::string& name) {
    const std::string png = (shots_ / (name + ".png")).string();
    window_ = FindWindowByTitle("Pellory");  // full screen may make a new window
    Run({"/usr/bin/import", "-silent", "-window", std::to_string(window_), png});
    const std::string ppm = Run({"/usr/bin/convert", png, "-depth", "8", "rgb:-"});
    const std::string size = Run({"/usr/bin/identify", "-format", "%w %h", png});
    Picture picture;
    sscanf(size.c_str(), "%d %d", &picture.width, &picture.height);
    picture.rgb = ppm;
    EXPECT_EQ(picture.rgb.size(), static_cast<std::size_t>(picture.width) * picture.height * 3)
        << name;
    return picture;
  }

  // Walks the solver's shortest path to each shove's cell and shoves, with the arrows
  // and Z. Returns the number of shoves.
  int PlayLevel(int index, int round) {
    LevelBoard board;
    LevelState state;
    const std::string digits = qv_levs_GetLevDat(index).ToUtf8();
    EXPECT_TRUE(DecodeLevel(digits, &board, &state));
    state.player = StartSpotForRound(board, state, round).pos;
    const int shoves = PlayLevelWithKeys(&keys_, board, state);
    EXPECT_GE(shoves, 0) << "the level is solved and every walk is found";
    return shoves;
  }

  Display* display_ = nullptr;
  fs::path folder_;
  fs::path shots_;
  Window window_ = 0;
  XdotoolKeys keys_;
};

TEST_F(EndToEnd, PlayerStartsARoundSolvesLevelZeroLeavesAndTheResultIsKept) {
  GameProcess game;
  Launch(&game);

  // The window may show before its first frame: look again until the loading screen is
  // up (it stays about 1.2 s).
  Picture loading;
  for (int i = 0; i < 20; ++i) {
    loading = Shot("01_loading");
    if (loading.Pixel(4, 4, kLoadingRed, kLoadingGreen, kLoadingBlue)) break;
    Sleep(30);
  }
  EXPECT_TRUE(loading.Pixel(4, 4, kLoadingRed, kLoadingGreen, kLoadingBlue))
      << "the loading screen's background";
  Sleep(3000);
  const Picture title = Shot("02_title");
  EXPECT_FALSE(title.Pixel(4, 4, kLoadingRed, kLoadingGreen, kLoadingBlue));
  EXPECT_GT(Differing(loading, title), 0);

  Keys({kKeyReturn}, 100, 600);
  const Picture picker = Shot("03_round_picker");
  EXPECT_GT(Differing(title, picker), 0);

  Keys({kKeyReturn}, 100, 800);  // round 1 (the picker's first entry on a fresh state)
  const Picture level0 = Shot("04_level0");
  EXPECT_GT(Differing(picker, level0), 0);

  EXPECT_EQ(PlayLevel(0, 1), 4);
  Sleep(300);
  const Picture complete = Shot("05_level_complete");
  EXPECT_GT(Differing(level0, complete), 0);

  Sleep(2500);  // the caption runs 120 updates, then the next level is built
  const Picture level1 = Shot("06_level1");
  EXPECT_GT(Differing(complete, level1), 0);

  // Pause, move from resume up to the end-round button, choose it.
  Keys({kKeyEscape}, 100, 500);
  const Picture paused = Shot("07_paused");
  EXPECT_GT(Differing(level1, paused), 0);
  Keys({kKeyUp}, 100, 300);
  Keys({kKeyShove}, 100, 600);
  const Picture banner = Shot("08_banner");
  EXPECT_GT(Differing(paused, banner), 0);

  Sleep(6000);
  const Picture back = Shot("09_back_to_title");
  EXPECT_GT(Differing(banner, back), 0);
  // The title again, with one level now counted in the totals.
  EXPECT_FALSE(back.Pixel(4, 4, kLoadingRed, kLoadingGreen, kLoadingBlue));

  ASSERT_TRUE(SendDeleteWindow(window_));
  EXPECT_EQ(game.Wait(10000), 0) << "the close button ends the program with exit code 0";

  std::ifstream state(folder_ / ".velmostate");
  ASSERT_TRUE(state.good()) << "the state file is kept in the working folder";
  std::string head(10, '\0');
  state.read(head.data(), 10);
  EXPECT_EQ(head, "KESP_v2.0|");

  // A second start shows round 1's best-of entry (one level) on the round picker.
  GameProcess again;
  Launch(&again);
  Sleep(3000);
  Keys({kKeyReturn}, 100, 600);
  const Picture picker2 = Shot("10_round_picker_again");
  // Row 0 of the picker: the progress bar at virtual (440, 360), 512 by 64, at 0.8 scale.
  EXPECT_GT(Differing(picker, picker2, 140, 255, 560, 320), 0);
  Keys({kKeyQuit}, 100, 0);
  EXPECT_EQ(again.Wait(10000), 0) << "F4 ends the program with exit code 0";
}

TEST_F(EndToEnd, FullScreenAndBackKeepsThePicture) {
  GameProcess game;
  Launch(&game);
  Sleep(3500);  // loading and the title's intro are over: the title stands still
  const Picture before = Shot("11_title_windowed");
  Keys({kKeyFullScreen}, 100, 1500);
  const Picture full = Shot("12_title_full_screen");
  EXPECT_NE(full.width, before.width);
  Keys({kKeyFullScreen}, 100, 1500);
  const Picture after = Shot("13_title_windowed_again");
  ASSERT_EQ(after.width, before.width);
  // The textures were rebuilt: the same title, not blank or white quads.
  EXPECT_LT(Differing(before, after), before.width * before.height / 100);
  ASSERT_TRUE(SendDeleteWindow(window_));
  EXPECT_EQ(game.Wait(10000), 0);
}

// The lines of `text` equal to `line`.
int LinesEqual(const std::string& text, const std::string& line) {
  std::istringstream in(text);
  int count = 0;
  for (std::string l; std::getline(in, l);) count += l == line ? 1 : 0;
  return count;
}

// The lines of `text` that contain `part`.
int LinesWith(const std::string& text, const std::string& part) {
  std::istringstream in(text);
  int count = 0;
  for (std::string l; std::getline(in, l);) count += l.find(part) != std::string::npos ? 1 : 0;
  return count;
}

// Without a sound device nothing can load, so the game says once that it plays without
// sound and names no file; with a device a damaged file is still named. Both runs use a
// copy of the program beside a copy of its data folder (the game reads the folder beside
// its executable) in which one sound effect and the music are cut to a few bytes, and
// play until the music is asked for.
TEST_F(EndToEnd, SoundFilesAreNamedAsDamagedOnlyWhenThereIsASoundDevice) {
  const fs::path install = folder_ / "install";
  fs::create_directories(install);
  const fs::path exe = install / "pellory";
  fs::copy_file(PELLORY_EXE, exe);
  fs::copy(fs::path(PELLORY_EXE).parent_path() / "data", install / "data",
           fs::copy_options::recursive);
  // Named as the game names them: through the path it reads its own executable from.
  const fs::path sound = fs::canonical(install / "data/516/sfx/003.wav");
  const fs::path music = fs::canonical(install / "data/516/sfx/Notified.ogg");
  fs::resize_file(sound, 12);  // "RIFF", a size and "WAVE", no chunks
  fs::resize_file(music, 12);  // an Ogg page header cut short

  struct Case {
    const char* drivers;  // ALSOFT_DRIVERS: "none" names no driver, so no device opens
    bool device;
  };
  for (const Case& c : {Case{"none", false}, Case{"null", true}}) {
    SCOPED_TRACE(c.drivers);
    const fs::path play = folder_ / (std::string("play_") + c.drivers);
    GameProcess game;
    ASSERT_NO_FATAL_FAILURE(Launch(&game, play, exe.string(), {{"ALSOFT_DRIVERS", c.drivers}}));
    Sleep(3500);                   // the loading screen loads every sound effect
    Keys({kKeyReturn}, 100, 600);  // the round picker
    Keys({kKeyReturn}, 100, 800);  // round 1 builds level 0, which starts the music
    Keys({kKeyQuit}, 100, 0);
    ASSERT_EQ(game.Wait(10000), 0) << ReadText(play / "game.log");

    const std::string log = ReadText(play / "game.log");
    const int without = c.device ? 0 : 1, with = c.device ? 1 : 0;
    EXPECT_EQ(LinesEqual(log, "OpenAl error: alcOpenDevice failed"), without) << log;
    EXPECT_EQ(LinesEqual(log, "pellory: playing without sound: no sound device"), without) << log;
    EXPECT_EQ(
        LinesEqual(log, "pellory: cannot load sound " + sound.string() + " (missing or damaged)"),
        with)
        << log;
    EXPECT_EQ(
        LinesEqual(log, "pellory: cannot load music " + music.string() + " (missing or damaged)"),
        with)
        << log;
    EXPECT_EQ(LinesWith(log, "pellory: cannot load "), 2 * with) << log;
  }
}

// The score server as a child process on an ephemeral loopback port, its store and its
// log (one line per request) in `folder`. Stopped with SIGTERM when destroyed.
class ScoreServerProcess {
 public:
  explicit ScoreServerProcess(const fs::path& folder) : folder_(folder) {
    fs::create_directories(folder);
    pid_ = fork();
    if (pid_ == 0) {
      const int log = open((folder / "server.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(log, 2);
      execl(PELLORY_SCORES_EXE, PELLORY_SCORES_EXE, "--listen", "127.0.0.1:0", "--db",
            (folder / "scores.db").c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    // The first line names the port: "pellory-scores: listening on 127.0.0.1:PORT, ...".
    for (int i = 0; i < 100 && port_ == 0; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      const std::string text = Log();
      const std::size_t at = text.find("listening on 127.0.0.1:");
      if (at != std::string::npos) port_ = std::atoi(text.c_str() + at + 23);
    }
  }
  ~ScoreServerProcess() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }

  int port() const { return port_; }
  std::string Log() const { return ReadText(folder_ / "server.log"); }
  // Requests answered 200 so far.
  int Uploads() const {
    const std::string text = Log();
    int count = 0;
    for (std::size_t at = 0; (at = text.find(" 200 ", at)) != std::string::npos; ++at) ++count;
    return count;
  }
  // The kept players of the store as "name levels rounds", by name.
  std::vector<std::string> Players() const {
    std::vector<std::string> rows;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2((folder_ / "scores.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) ==
        SQLITE_OK) {
      sqlite3_stmt* statement = nullptr;
      sqlite3_prepare_v2(db, "SELECT name, levels, rounds FROM players ORDER BY name", -1,
                         &statement, nullptr);
      while (statement != nullptr && sqlite3_step(statement) == SQLITE_ROW) {
        rows.push_back(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)) +
                       std::string(" ") + std::to_string(sqlite3_column_int(statement, 1)) + " " +
                       std::to_string(sqlite3_column_int(statement, 2)));
      }
      sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return rows;
  }

 private:
  fs::path folder_;
  pid_t pid_ = 0;
  int port_ = 0;
};

// Waits up to 10 s for `done`.
template <class Done>
bool WaitFor(Done done) {
  for (int i = 0; i < 200 && !done(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return done();
}

TEST_F(EndToEnd, OnlineBoardShowsThePlayersOfOneServer) {
  ScoreServerProcess server(folder_ / "server");
  ASSERT_GT(server.port(), 0) << server.Log();
  const std::string host = "127.0.0.1:" + std::to_string(server.port());
  setenv("PELLORY_SCORE_HOST", host.c_str(), 1);
  struct Unset {
    ~Unset() { unsetenv("PELLORY_SCORE_HOST"); }
  } unset;
  // The board's panel stands at the left edge of the round picker's page.
  const int x1 = 200;

  // A first player, on a fresh state: the default name sends nothing.
  GameProcess first;
  Launch(&first, folder_ / "first");
  Sleep(3500);
  Keys({kKeyReturn}, 100, 1200);
  const Picture no_board = Shot("20_online_picker_no_board");
  Keys({kKeyEscape}, 100, 1200);
  EXPECT_EQ(server.Uploads(), 0) << "nobody named, no upload";

  // Name entry: "Name" becomes "Oame"; finishing sends the forced upload.
  GoToScreen(&keys_, GameScreen::kNameEntry);
  Keys({kKeyUp}, 100, 300);
  Keys({kKeyReturn}, 100, 800);
  ASSERT_TRUE(WaitFor([&] { return server.Uploads() == 1; })) << server.Log();
  EXPECT_EQ(server.Players(), std::vector<std::string>{"Oame          0 0"});
  Keys({kKeyUp}, 100, 300);  // from the name row back to Start Game
  Keys({kKeyReturn}, 100, 1200);
  const Picture board = Shot("21_online_picker_board");
  EXPECT_GT(Differing(no_board, board, 0, 0, x1), 2000) << "the board's panel shows";

  // A finished round sends its upload: level 0 of round 1 won, then the round ended.
  Keys({kKeyReturn}, 100, 800);
  EXPECT_EQ(PlayLevel(0, 1), 4);
  Sleep(2800);
  Keys({kKeyEscape}, 100, 500);
  Keys({kKeyUp}, 100, 300);
  Keys({kKeyShove}, 100, 600);
  Sleep(6000);
  ASSERT_TRUE(WaitFor([&] { return server.Uploads() == 2; })) << server.Log();
  EXPECT_EQ(server.Players(), std::vector<std::string>{"Oame          1 0"}) << server.Log();
  Keys({kKeyQuit}, 100, 0);
  EXPECT_EQ(first.Wait(10000), 0);

  // A second player, in a folder of their own, joins the same board.
  GameProcess second;
  Launch(&second, folder_ / "second");
  Sleep(3500);
  GoToScreen(&keys_, GameScreen::kNameEntry);
  Keys({kKeyUp}, 100, 300);
  Keys({kKeyUp}, 100, 300);
  Keys({kKeyReturn}, 100, 800);
  ASSERT_TRUE(WaitFor([&] { return server.Uploads() == 3; })) << server.Log();
  EXPECT_EQ(server.Players(), (std::vector<std::string>{"Oame          1 0", "Pame          0 0"}));
  Keys({kKeyUp}, 100, 300);
  Keys({kKeyReturn}, 100, 1200);
  const Picture both = Shot("22_online_picker_two_players");
  EXPECT_GT(Differing(board, both, 0, 0, x1), 0) << "a second name on the board";
  Keys({kKeyQuit}, 100, 0);
  EXPECT_EQ(second.Wait(10000), 0);

  // The first player again: the upload at start needs no key, and the board shows.
  GameProcess again;
  Launch(&again, folder_ / "first");
  ASSERT_TRUE(WaitFor([&] { return server.Uploads() == 4; })) << server.Log();
  Sleep(3500);
  Keys({kKeyReturn}, 100, 1200);
  const Picture at_start = Shot("23_online_picker_at_start");
  EXPECT_GT(Differing(no_board, at_start, 0, 0, x1), 2000);
  Keys({kKeyQuit}, 100, 0);
  EXPECT_EQ(again.Wait(10000), 0);
}

}  // namespace
