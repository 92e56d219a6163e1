// Window events and host services: key translation and editing-key chars, the GLFW
// callbacks (called directly, and one real key press through the X server), the close
// button, the clock, the date, the cursor and the URL opener.

#include <GLFW/glfw3.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "host/game.h"
#include "host/host_fixture.h"
#include "support/process.h"

using Log = std::vector<std::string>;

// GLFW's X11 window id of a window (glfw3native.h would pull in the XRandR headers for
// this one declaration). An X window id is an unsigned long.
extern "C" unsigned long glfwGetX11Window(GLFWwindow* window);

// ---------------------------------------------------------------------------
// Key translation
// ---------------------------------------------------------------------------

// Every GLFW key that has a key code, with that code; all others must give 0.
static std::map<int, int> ExpectedKeyCodes() {
  // Besides the named keys, the raw key numbers 34 and 126 are expected to map to the same codes
  // as the apostrophe and the grave accent.
  std::map<int, int> codes = {
      {GLFW_KEY_SPACE, 32},
      {34, 222},
      {GLFW_KEY_APOSTROPHE, 222},
      {GLFW_KEY_COMMA, 188},
      {GLFW_KEY_MINUS, 189},
      {GLFW_KEY_PERIOD, 190},
      {GLFW_KEY_SLASH, 191},
      {GLFW_KEY_SEMICOLON, 186},
      {GLFW_KEY_EQUAL, 187},
      {GLFW_KEY_LEFT_BRACKET, 219},
      {GLFW_KEY_BACKSLASH, 220},
      {GLFW_KEY_RIGHT_BRACKET, 221},
      {GLFW_KEY_GRAVE_ACCENT, 192},
      {126, 192},
      {GLFW_KEY_ESCAPE, 27},
      {GLFW_KEY_ENTER, 13},
      {GLFW_KEY_TAB, 9},
      {GLFW_KEY_BACKSPACE, 8},
      {GLFW_KEY_INSERT, 45},
      {GLFW_KEY_DELETE, 46},
      {GLFW_KEY_RIGHT, 39},
      {GLFW_KEY_LEFT, 37},
      {GLFW_KEY_DOWN, 40},
      {GLFW_KEY_UP, 38},
      {GLFW_KEY_PAGE_UP, 33},
      {GLFW_KEY_PAGE_DOWN, 34},
      {GLFW_KEY_HOME, 36},
      {GLFW_KEY_END, 35},
      {GLFW_KEY_KP_DECIMAL, 110},
      {GLFW_KEY_KP_DIVIDE, 111},
      {GLFW_KEY_KP_MULTIPLY, 106},
      {GLFW_KEY_KP_SUBTRACT, 109},
      {GLFW_KEY_KP_ADD, 107},
      {GLFW_KEY_LEFT_SHIFT, 16},
      {GLFW_KEY_RIGHT_SHIFT, 16},
      {GLFW_KEY_LEFT_CONTROL, 17},
      {GLFW_KEY_RIGHT_CONTROL, 17},
  };
  // GLFW's digit and letter keys equal their ASCII codes (48–57 and 65–90), so they map to
  // themselves.
  for (int k = GLFW_KEY_0; k <= GLFW_KEY_9; ++k) codes[k] = k;
  for (int k = GLFW_KEY_A; k <= GLFW_KEY_Z; ++k) codes[k] = k;
  // F1..F12 map to 112 upward, so F5 (f = 4) gives 116.
  for (int f = 0; f < 12; ++f) codes[GLFW_KEY_F1 + f] = 112 + f;
  // The keypad digits map to 96 upward, so keypad 7 gives 103.
  for (int k = 0; k < 10; ++k) codes[GLFW_KEY_KP_0 + k] = 96 + k;
  return codes;
}

TEST(KeyTranslation, EveryGlfwKeyMapsAsTheTableSays) {
  const std::map<int, int> expected = ExpectedKeyCodes();
  // The range -1..400 covers GLFW_KEY_UNKNOWN (-1) and every key up to GLFW_KEY_LAST (348). Any
  // key not in the table must give 0.
  for (int key = -1; key <= 400; ++key) {
    SCOPED_TRACE(key);
    const auto it = expected.find(key);
    EXPECT_EQ(QVGlfwGame::TransKey(key), it == expected.end() ? 0 : it->second);
  }
  // Keys named as having no code.
  for (int key : {GLFW_KEY_F13, GLFW_KEY_CAPS_LOCK, GLFW_KEY_LEFT_ALT, GLFW_KEY_RIGHT_SUPER,
                  GLFW_KEY_KP_ENTER, GLFW_KEY_KP_EQUAL, GLFW_KEY_MENU, GLFW_KEY_WORLD_1,
                  GLFW_KEY_PRINT_SCREEN, GLFW_KEY_PAUSE, GLFW_KEY_UNKNOWN}) {
    EXPECT_EQ(QVGlfwGame::TransKey(key), 0) << key;
  }
}

TEST(KeyTranslation, EditingKeysGiveChars) {
  struct Case {
    int key, chr;
  };
  // The navigation codes 33–40 and 45 become 65536 plus the code: Left (37) becomes 65573. Codes
  // 8, 9, 13 and 27 stay as they are, and 46 becomes 127. All other codes, such as 32, 65 or 112,
  // give no char.
  const Case cases[] = {{8, 8},      {9, 9},      {13, 13},    {27, 27},    {33, 65569},
                        {34, 65570}, {35, 65571}, {36, 65572}, {37, 65573}, {38, 65574},
                        {39, 65575}, {40, 65576}, {45, 65581}, {46, 127},   {32, 0},
                        {65, 0},     {16, 0},     {112, 0},    {44, 0},     {41, 0}};
  for (const Case& c : cases) EXPECT_EQ(QVGlfwGame::KeyToChar(c.key), c.chr) << c.key;
}

// ---------------------------------------------------------------------------
// Callbacks
// ---------------------------------------------------------------------------

TEST_F(HostTest, KeyCallbackSendsDownCharAndUp) {
  // OpenAndStart runs first because, as the next test shows, callbacks drop their events until the
  // game has started.
  OpenAndStart();
  struct Case {
    const char* name;
    int key, action;
    Log expected;
  };
  // Each log entry is "key", an action and a code, followed by "gc". Action 1 is a down
  // (GLFW_PRESS and GLFW_REPEAT alike), 2 is an up, and 3 is a char. A press of an editing key
  // adds the char from KeyToChar. A press of a letter gives only the down, since its char comes
  // through OnChar. Keys whose TransKey is 0, and unknown actions such as 7, log nothing.
  const Case cases[] = {
      {"left press", GLFW_KEY_LEFT, GLFW_PRESS, {"key 1 37", "gc", "key 3 65573", "gc"}},
      {"delete press", GLFW_KEY_DELETE, GLFW_PRESS, {"key 1 46", "gc", "key 3 127", "gc"}},
      {"backspace repeat", GLFW_KEY_BACKSPACE, GLFW_REPEAT, {"key 1 8", "gc", "key 3 8", "gc"}},
      {"letter press", GLFW_KEY_Q, GLFW_PRESS, {"key 1 81", "gc"}},
      {"letter release", GLFW_KEY_Q, GLFW_RELEASE, {"key 2 81", "gc"}},
      {"right shift", GLFW_KEY_RIGHT_SHIFT, GLFW_PRESS, {"key 1 16", "gc"}},
      {"no code", GLFW_KEY_F13, GLFW_PRESS, {}},
      {"keypad enter", GLFW_KEY_KP_ENTER, GLFW_RELEASE, {}},
      {"unknown action", GLFW_KEY_Q, 7, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clearing the log per case keeps each expectation to the entries of that one call.
    event_log().clear();
    QVGlfwGame::OnKey(game->window, c.key, 0, c.action, 0);
    EXPECT_EQ(event_log(), c.expected);
  }
}

TEST_F(HostTest, CharMouseAndCursorCallbacks) {
  OpenAndStart();
  // The position is read back instead of assuming 30, 40, because the position the window reports
  // is what OnMouseButton will put in its entries.
  glfwSetCursorPos(game->window, 30, 40);
  double cx = 0, cy = 0;
  glfwGetCursorPos(game->window, &cx, &cy);  // what the button events must carry
  const std::string at =
      " " + std::to_string(static_cast<int>(cx)) + " " + std::to_string(static_cast<int>(cy));

  // The char callback reports the code point unchanged: 0x20AC arrives as "key 3 8364".
  QVGlfwGame::OnChar(game->window, 0x20AC);
  QVGlfwGame::OnMouseButton(game->window, GLFW_MOUSE_BUTTON_RIGHT, GLFW_PRESS, 0);
  QVGlfwGame::OnMouseButton(game->window, GLFW_MOUSE_BUTTON_MIDDLE, GLFW_RELEASE, 0);
  // GLFW_MOUSE_BUTTON_4 adds no entry to the expected log. The cursor move is logged with its
  // coordinates truncated, so 12.75 and 99.5 become 12 and 99.
  QVGlfwGame::OnMouseButton(game->window, GLFW_MOUSE_BUTTON_4, GLFW_PRESS, 0);
  QVGlfwGame::OnCursorPos(game->window, 12.75, 99.5);
  EXPECT_EQ(event_log(), (Log{"key 3 8364", "gc", "mouse 4 1" + at, "gc", "mouse 5 2" + at, "gc",
                              "mouse 6 -1 12 99", "gc"}));
}

TEST_F(HostTest, CallbacksBeforeStartDropEventsButKeepTheSize) {
  // SetDeviceWindow opens a window but does not start the game. The callbacks below must log
  // nothing, yet OnWindowSize must still change the device size from 640x480 to 800x600.
  game->SetDeviceWindow(640, 480, 6);
  QVGlfwGame::OnKey(game->window, GLFW_KEY_A, 0, GLFW_PRESS, 0);
  QVGlfwGame::OnChar(game->window, 'a');
  QVGlfwGame::OnCursorPos(game->window, 1, 2);
  QVGlfwGame::OnWindowClose(game->window);
  QVGlfwGame::OnWindowSize(game->window, 800, 600);
  EXPECT_EQ(event_log(), Log{});
  EXPECT_EQ(game->GetDeviceWidth(), 800);
  EXPECT_EQ(game->GetDeviceHeight(), 600);
}

TEST_F(HostTest, CloseButtonCancelsTheCloseAndSendsCloseKey) {
  OpenAndStart();
  // The should-close flag is set first, so the check below shows that OnWindowClose clears it
  // instead of merely leaving it unset.
  glfwSetWindowShouldClose(game->window, GLFW_TRUE);
  QVGlfwGame::OnWindowClose(game->window);
  EXPECT_FALSE(glfwWindowShouldClose(game->window));
  // The close button becomes a down and an up of key code 432.
  EXPECT_EQ(event_log(), (Log{"key 1 432", "gc", "key 2 432", "gc"}));
}

// Runs xdotool with the arguments; true when it exits 0.
static bool xdotool(const std::vector<std::string>& args) {
  // The absolute path means no PATH search picks another program.
  std::vector<std::string> argv = {"/usr/bin/xdotool"};
  argv.insert(argv.end(), args.begin(), args.end());
  return run_process(argv, "").exit_code == 0;
}

TEST_F(HostTest, RealKeyPressArrivesThroughTheWindow) {
  if (access("/usr/bin/xdotool", X_OK) != 0) GTEST_SKIP() << "xdotool not installed";
  OpenAndStart();
  game->realPump = true;
  // xdotool names the window by its X id written as a decimal number.
  const std::string id = std::to_string(glfwGetX11Window(game->window));
  // Other tests' windows on the same display may take the focus (GLFW focuses each window
  // it shows when there is no window manager): focus ours and press again until one
  // press arrives.
  for (int attempt = 0; attempt < 20 && log_count("key 2 88") == 0; ++attempt) {
    xdotool({"windowfocus", id});
    // Focus is waited for up to 50 × 10 ms, polling so GLFW sees the focus event.
    for (int i = 0; i < 50 && !glfwGetWindowAttrib(game->window, GLFW_FOCUSED); ++i) {
      glfwPollEvents();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Without focus the key would go to another window, so this attempt is skipped and focus is
    // asked for again.
    if (!glfwGetWindowAttrib(game->window, GLFW_FOCUSED)) continue;
    // --clearmodifiers keeps modifiers held at that moment from changing the key that is sent.
    ASSERT_TRUE(xdotool({"key", "--clearmodifiers", "x"}));
    // Events are pumped for up to 0.5 s until the release of X (key code 88) is logged.
    for (int i = 0; i < 50 && log_count("key 2 88") == 0; ++i) {
      game->UpdateEvents();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  // Exactly one of each shows that the loop stopped after the first press that arrived.
  EXPECT_EQ(log_count("key 1 88"), 1);
  EXPECT_EQ(log_count("key 3 120"), 1);  // 'x' from the char callback
  EXPECT_EQ(log_count("key 2 88"), 1);

  // The X server knows the window by its title.
  std::vector<std::string> argv = {"/usr/bin/xdotool", "getwindowname", id};
  // getwindowname prints the title followed by a newline.
  EXPECT_EQ(run_process(argv, "").out, "Pellory\n");
}

// ---------------------------------------------------------------------------
// Host services
// ---------------------------------------------------------------------------

TEST_F(HostTest, MillisecsTruncatesTheClock) {
  game->clock = 1234.5678;
  // The clock counts seconds: 1234.5678 × 1000 = 1234567.8, which truncates to 1234567.
  EXPECT_EQ(game->Millisecs(), 1234567);
}

TEST_F(HostTest, GetDateFillsOnlyWhatTheArrayHolds) {
  // Read the local time around the call so a change of second cannot fail the test.
  for (int attempt = 0; attempt < 3; ++attempt) {
    const std::time_t before = std::time(nullptr);
    // The eight-slot array is prefilled with -5. GetDate writes its fields only as far as each
    // array reaches, so slot 6 becomes 0 and slot 7 keeps -5. The three-slot array gets the date
    // only, and the empty one must take no write at all.
    Array<int> three(3), eight(8), none;
    for (int i = 0; i < 8; ++i) eight[i] = -5;
    game->GetDate(three);
    game->GetDate(eight);
    game->GetDate(none);
    // If the second changed during the calls, the values cannot be compared with one time, so the
    // attempt is retried, three times at most.
    if (std::time(nullptr) != before) continue;
    std::tm t{};
    localtime_r(&before, &t);
    // struct tm counts years from 1900 and months from 0, hence the offsets.
    EXPECT_EQ(three[0], t.tm_year + 1900);
    EXPECT_EQ(three[1], t.tm_mon + 1);
    EXPECT_EQ(three[2], t.tm_mday);
    const int expected[8] = {t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour,
                             t.tm_min,         t.tm_sec,     0,         -5};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(eight[i], expected[i]) << i;
    return;
  }
  FAIL() << "the clock kept changing second";
}

TEST_F(HostTest, SwapIntervalAndCursor) {
  game->SetSwapInterval(-1);  // no window: only stored
  EXPECT_EQ(game->swapInterval, -1);
  game->SetDeviceWindow(640, 480, 6);
  // After SetDeviceWindow there is a window, so a new interval is stored with a window present.
  game->SetSwapInterval(0);
  EXPECT_EQ(game->swapInterval, 0);

  game->SetMouseVisible(false);
  EXPECT_EQ(glfwGetInputMode(game->window, GLFW_CURSOR), GLFW_CURSOR_HIDDEN);
  game->SetMouseVisible(true);
  EXPECT_EQ(glfwGetInputMode(game->window, GLFW_CURSOR), GLFW_CURSOR_NORMAL);
}

TEST_F(HostTest, OpenUrlPassesTheUrlAsOneArgumentWithoutAShell) {
  namespace fs = std::filesystem;
  // The process id in the folder name keeps concurrent test runs apart.
  const fs::path dir = fs::temp_directory_path() / ("pellory_url_" + std::to_string(getpid()));
  fs::create_directories(dir);
  const fs::path args = dir / "args";
  const fs::path marker = dir / "pwned";
  {
    // A stand-in opener that records its arguments, one per line.
    std::ofstream script(dir / "xdg-open");
    // The script writes its arguments to a .part file and then renames it. The args file therefore
    // appears only once the whole list is written, so the wait below never reads half of it.
    script << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" << args.string()
           << ".part'; done\nmv '" << args.string() << ".part' '" << args.string() << "'\n";
  }
  // owner_all makes the script executable, which it must be to be run through PATH.
  fs::permissions(dir / "xdg-open", fs::perms::owner_all);
  const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
  // Putting the folder first on PATH makes OpenUrl find this xdg-open before the system's. PATH is
  // restored right after the call.
  setenv("PATH", (dir.string() + ":" + oldPath).c_str(), 1);

  // The URL holds a space and the shell's &, $( ), backticks and |. Through a shell these would
  // split the URL or run touch and create the marker file.
  const std::string url = "http://example.com/a b?x=1&y=$(touch " + marker.string() + ");`touch " +
                          marker.string() + "`|touch " + marker.string();
  game->OpenUrl(String(url.c_str()));
  setenv("PATH", oldPath.c_str(), 1);

  // The opener may finish after OpenUrl returns, so the test waits up to 500 × 10 ms for its
  // record.
  for (int i = 0; i < 500 && !fs::exists(args); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::ifstream in(args);
  std::stringstream got;
  got << in.rdbuf();
  // A single line equal to the URL shows that the whole URL arrived as one argument.
  EXPECT_EQ(got.str(), url + "\n");
  EXPECT_FALSE(fs::exists(marker));
  fs::remove_all(dir);
}
