// Window events and small host services: the GLFW callbacks that turn window-library
// input into key and mouse events, the GLFW-key to key-code translation, the chars of
// editing keys, and the clock, date, swap interval, cursor and URL services.
//
// Callbacks run on the main thread inside the main loop's event poll or wait and reach
// the host object through QVGlfwGame::_glfwGame.

#include <GLFW/glfw3.h>  // callbacks, cursor position and mode, close request, swap interval
#include <sys/wait.h>    // waitpid for the URL opener's intermediate child
#include <unistd.h>      // fork, execvp, _exit

#include <cerrno>  // EINTR while waiting for the opener
#include <string>  // the URL's 8-bit text

#include "host/game.h"

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------

// GLFW keys 32 to 345 other than digits and letters, by GLFW key - 32; 0 = no key code.
// Numbered as the Windows virtual-key codes. Filled by kKeyTable's initialiser below.
struct KeyTable {
  unsigned char code[346 - 32] = {};

  constexpr KeyTable() {
    const int pairs[][2] = {
        {32, 32},   {34, 222}, {39, 222}, {44, 188}, {45, 189},  {46, 190},  {47, 191},  {59, 186},
        {61, 187},  {91, 219}, {92, 220}, {93, 221}, {96, 192},  {126, 192}, {256, 27},  {257, 13},
        {258, 9},   {259, 8},  {260, 45}, {261, 46}, {262, 39},  {263, 37},  {264, 40},  {265, 38},
        {266, 33},  {267, 34}, {268, 36}, {269, 35}, {330, 110}, {331, 111}, {332, 106}, {333, 109},
        {334, 107}, {340, 16}, {341, 17}, {344, 16}, {345, 17},
    };
    for (const auto& pair : pairs) code[pair[0] - 32] = static_cast<unsigned char>(pair[1]);
    for (int f = 0; f < 12; ++f) code[290 + f - 32] = static_cast<unsigned char>(112 + f);
    for (int k = 0; k < 10; ++k) code[320 + k - 32] = static_cast<unsigned char>(96 + k);
  }
};

constexpr KeyTable kKeyTable;

// Added to the key code of a navigation key to make its char.
constexpr int kNavigationCharBase = 65536;

// ---------------------------------------------------------------------------
// Key helpers
// ---------------------------------------------------------------------------

// Digits and letters map to themselves, keys 32 to 345 through the table, all else 0.
int QVGlfwGame::TransKey(int glfwKey) {
  if ((glfwKey >= 48 && glfwKey <= 57) || (glfwKey >= 65 && glfwKey <= 90)) return glfwKey;
  if (glfwKey >= 32 && glfwKey <= 345) return kKeyTable.code[glfwKey - 32];
  return 0;
}

// Backspace, tab, enter and escape give their own code; navigation keys and insert
// 65536 + the code; delete 127; every other key 0.
int QVGlfwGame::KeyToChar(int key) {
  switch (key) {
    case 8:
    case 9:
    case 13:
    case 27:
      return key;
    case 33:
    case 34:
    case 35:
    case 36:
    case 37:
    case 38:
    case 39:
    case 40:
    case 45:
      return kNavigationCharBase + key;
    case 46:
      return 127;
    default:
      return 0;
  }
}

// ---------------------------------------------------------------------------
// Window callbacks
// ---------------------------------------------------------------------------

// Press and repeat send key down (and an editing key's char); release sends key up.
void QVGlfwGame::OnKey(GLFWwindow*, int key, int, int action, int) {
  const int code = TransKey(key);
  if (code == 0) return;
  if (action == GLFW_RELEASE) {
    _glfwGame->KeyEvent(kEventKeyUp, code);
  } else if (action == GLFW_PRESS || action == GLFW_REPEAT) {
    _glfwGame->KeyEvent(kEventKeyDown, code);
    if (const int chr = KeyToChar(code)) _glfwGame->KeyEvent(kEventKeyChar, chr);
  }
}

// A typed character.
void QVGlfwGame::OnChar(GLFWwindow*, unsigned int codepoint) {
  _glfwGame->KeyEvent(kEventKeyChar, static_cast<int>(codepoint));
}

// Left, right and middle buttons with the cursor position read now; others ignored.
void QVGlfwGame::OnMouseButton(GLFWwindow* window, int button, int action, int) {
  if (button > 2) return;
  double x = 0, y = 0;
  glfwGetCursorPos(window, &x, &y);
  if (action == GLFW_PRESS) {
    _glfwGame->MouseEvent(kEventMouseDown, button, static_cast<float>(x), static_cast<float>(y));
  } else if (action == GLFW_RELEASE) {
    _glfwGame->MouseEvent(kEventMouseUp, button, static_cast<float>(x), static_cast<float>(y));
  }
}

// Cursor movement: mouse move with data -1.
void QVGlfwGame::OnCursorPos(GLFWwindow*, double x, double y) {
  _glfwGame->MouseEvent(kEventMouseMove, -1, static_cast<float>(x), static_cast<float>(y));
}

// Keeps the device size current; no event.
void QVGlfwGame::OnWindowSize(GLFWwindow*, int newWidth, int newHeight) {
  _glfwGame->width = newWidth;
  _glfwGame->height = newHeight;
}

// The close button never closes the window by itself: the request is cancelled and the
// game gets the CLOSE key down and up instead.
void QVGlfwGame::OnWindowClose(GLFWwindow* window) {
  glfwSetWindowShouldClose(window, GLFW_FALSE);
  _glfwGame->KeyEvent(kEventKeyDown, kKeyClose);
  _glfwGame->KeyEvent(kEventKeyUp, kKeyClose);
}

// ---------------------------------------------------------------------------
// Host services
// ---------------------------------------------------------------------------

// The GLFW clock in milliseconds, truncated.
int QVGlfwGame::Millisecs() {
  return static_cast<int>(GetTime() * 1000);
}

// Stores the interval; applies a non-negative one to the current window at once.
void QVGlfwGame::SetSwapInterval(int interval) {
  swapInterval = interval;
  if (interval >= 0 && window) glfwSwapInterval(interval);
}

// Shows or hides the cursor over the window.
void QVGlfwGame::SetMouseVisible(bool visible) {
  if (!window) return;
  glfwSetInputMode(window, GLFW_CURSOR, visible ? GLFW_CURSOR_NORMAL : GLFW_CURSOR_HIDDEN);
}

// Hands the URL (low byte of each unit) to the desktop's default handler, xdg-open. The
// URL is the program's one argument, passed straight to exec: no shell ever parses it.
// The opener runs in a grandchild, so nothing is left to reap and the game never waits
// for the handler.
void QVGlfwGame::OpenUrl(String url) {
  const std::string text = url.ToNarrow();
  char program[] = "xdg-open";
  char* args[] = {program, const_cast<char*>(text.c_str()), nullptr};
  const pid_t child = fork();
  if (child < 0) return;
  if (child == 0) {
    if (fork() == 0) {
      execvp(program, args);
      _exit(127);
    }
    _exit(0);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
}
