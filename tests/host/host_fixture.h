// Shared pieces of the host tests: a delegate that records every event it receives, and
// a desktop host whose clock, sleep, event pump, focus and held keys are scripted, so
// the main loop runs deterministically in a real (hidden, under Xvfb) GLFW window.
#pragma once

#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "host/game.h"
#include "support/gc_support.h"

// What happened, in order: delegate events ("update", "key 2 65", ...) and collector
// steps ("gc").
inline std::vector<std::string>& event_log() {
  static std::vector<std::string> log;
  return log;
}

inline int log_count(const std::string& entry) {
  int n = 0;
  for (const std::string& e : event_log()) n += e == entry;
  return n;
}

// Records every event; optional hooks run inside update and key events.
class RecordingDelegate : public QVGameDelegate {
 public:
  std::function<void()> onUpdate;
  std::function<void(int, int)> onKey;

  RecordingDelegate() {}
  void StartGame() override { event_log().push_back("start"); }
  void SuspendGame() override { event_log().push_back("suspend"); }
  void ResumeGame() override { event_log().push_back("resume"); }
  void UpdateGame() override {
    event_log().push_back("update");
    if (onUpdate) onUpdate();
  }
  void RenderGame() override { event_log().push_back("render"); }
  void KeyEvent(int event, int data) override {
    event_log().push_back("key " + std::to_string(event) + " " + std::to_string(data));
    if (onKey) onKey(event, data);
  }
  void MouseEvent(int event, int data, float x, float y) override {
    event_log().push_back("mouse " + std::to_string(event) + " " + std::to_string(data) + " " +
                          std::to_string(static_cast<int>(x)) + " " +
                          std::to_string(static_cast<int>(y)));
  }
  void TouchEvent(int event, int data, float, float) override {
    event_log().push_back("touch " + std::to_string(event) + " " + std::to_string(data));
  }
  void MotionEvent(int event, int, float, float, float) override {
    event_log().push_back("motion " + std::to_string(event));
  }
  void DiscardGraphics() override { event_log().push_back("discard"); }
};

// The desktop host with a scripted clock (seconds), sleep (advances the clock by the
// truncated milliseconds), event pump, focus and held keys.
class ScriptedGame : public QVGlfwGame {
 public:
  double clock = 10.0;
  std::vector<double> sleeps;  // every Sleep request, in seconds
  std::vector<bool> pumps;     // every event pump: true when it waited
  bool focused = false;        // what the window reports
  std::set<int> heldGlfwKeys;  // keys GLFW reports pressed
  bool realPump = false;       // pump real GLFW events instead of scripting them

  ScriptedGame() {}
  double GetTime() override { return clock; }
  void Sleep(double seconds) override {
    sleeps.push_back(seconds);
    clock += static_cast<int>(seconds * 1000) / 1000.0;
  }
  void gc_collect() override {
    event_log().push_back("gc");
    QVGlfwGame::gc_collect();
  }

 protected:
  void PumpEvents(bool wait) override {
    pumps.push_back(wait);
    if (realPump) glfwPollEvents();
  }
  bool WindowFocused() override { return focused; }
  bool GlfwKeyPressed(int glfwKey) override { return heldGlfwKeys.count(glfwKey) != 0; }
};

// A fresh heap, GLFW started once per program, and a scripted host with a recording
// delegate. The window is made by the tests that need one (Open).
class HostTest : public GcTest {
 protected:
  static void SetUpTestSuite() {
    glfwSetErrorCallback(onGlfwError);
    ASSERT_TRUE(glfwInit()) << "these tests need an X display (DISPLAY)";
  }

  void SetUp() override {
    GcTest::SetUp();
    event_log().clear();
    game = new ScriptedGame();
    delegate = new RecordingDelegate();
    game->SetDelegate(delegate);
  }

  void TearDown() override {
    if (game->window) glfwDestroyWindow(game->window);
    delete game;
    QVGame::_game = nullptr;
    QVGlfwGame::_glfwGame = nullptr;
    event_log().clear();
    GcTest::TearDown();
  }

  // The window Run opens, then the game's start, then a clean log.
  void OpenAndStart() {
    game->SetDeviceWindow(640, 480, kWindowResizable | kWindowDecorated);
    game->StartGame();
    event_log().clear();
  }

  ScriptedGame* game = nullptr;
  RecordingDelegate* delegate = nullptr;
};
