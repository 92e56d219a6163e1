// The host game object and the main loop, run pass by pass with a scripted clock in a
// real hidden window: the order of render and update, catch-up and dropped backlog, the
// update-rate restart, suspend and resume on focus, the event guards, window creation.

#include "host/game.h"

#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/host_fixture.h"

using Log = std::vector<std::string>;

// ---------------------------------------------------------------------------
// Event operations
// ---------------------------------------------------------------------------

TEST_F(HostTest, EventsBeforeStartAreDroppedWithoutCollectorStep) {
  game->RenderGame();
  game->UpdateGame();
  game->KeyEvent(1, 65);
  game->MouseEvent(6, -1, 1, 2);
  game->SuspendGame();
  game->ResumeGame();
  game->TouchEvent(7, 0, 0, 0);
  game->MotionEvent(10, 0, 0, 0, 0);
  game->DiscardGraphics();
  EXPECT_EQ(event_log(), Log{});
  game->StartGame();
  EXPECT_TRUE(game->Started());
  EXPECT_EQ(event_log(), (Log{"start", "gc"}));
}

TEST_F(HostTest, GuardsSkipDelegateAndCollectorStep) {
  game->StartGame();
  event_log().clear();

  struct Case {
    const char* name;
    void (*call)(QVGame*);
    Log expected;
  };
  const Case cases[] = {
      {"second start", [](QVGame* g) { g->StartGame(); }, {}},
      {"resume while running", [](QVGame* g) { g->ResumeGame(); }, {}},
      {"suspend", [](QVGame* g) { g->SuspendGame(); }, {"suspend", "gc"}},
      {"suspend while suspended", [](QVGame* g) { g->SuspendGame(); }, {}},
      {"update while suspended", [](QVGame* g) { g->UpdateGame(); }, {}},
      {"render while suspended", [](QVGame* g) { g->RenderGame(); }, {"render", "gc"}},
      {"key while suspended", [](QVGame* g) { g->KeyEvent(2, 9); }, {"key 2 9", "gc"}},
      {"resume", [](QVGame* g) { g->ResumeGame(); }, {"resume", "gc"}},
      {"update", [](QVGame* g) { g->UpdateGame(); }, {"update", "gc"}},
      {"touch", [](QVGame* g) { g->TouchEvent(8, 3, 0, 0); }, {"touch 8 3", "gc"}},
      {"motion", [](QVGame* g) { g->MotionEvent(10, 0, 0, 0, 0); }, {"motion 10", "gc"}},
      {"discard", [](QVGame* g) { g->DiscardGraphics(); }, {"discard", "gc"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    event_log().clear();
    c.call(game);
    EXPECT_EQ(event_log(), c.expected);
  }
}

TEST_F(HostTest, CollectorStepKeepsTheDelegateAlive) {
  // No root leads to the delegate: the immediate mark of each step must keep it.
  game->StartGame();
  gc_ext_malloced(gc_cycle_bytes + 1);  // the next step ends the cycle and sweeps
  game->UpdateGame();
  gc_ext_malloced(gc_cycle_bytes + 1);
  game->UpdateGame();
  EXPECT_TRUE(gc_is_live(delegate));
  EXPECT_EQ(log_count("update"), 2);
}

TEST_F(HostTest, SetUpdateRateRestartsTheClock) {
  game->nextUpdate = 5;
  game->SetUpdateRate(50);
  EXPECT_EQ(game->UpdateRate(), 50);
  EXPECT_DOUBLE_EQ(game->updatePeriod, 0.02);
  EXPECT_EQ(game->nextUpdate, 0);
  game->nextUpdate = 5;
  game->SetUpdateRate(0);  // the period is kept for rate 0
  EXPECT_DOUBLE_EQ(game->updatePeriod, 0.02);
  EXPECT_EQ(game->nextUpdate, 0);
}

// ---------------------------------------------------------------------------
// Main loop
// ---------------------------------------------------------------------------

TEST_F(HostTest, FirstRenderComesBeforeFirstUpdate) {
  game->SetDeviceWindow(640, 480, 6);
  game->StartGame();
  game->SetUpdateRate(60);
  ASSERT_TRUE(game->RunPass());
  EXPECT_EQ(event_log(), (Log{"start", "gc", "render", "gc", "update", "gc"}));
  EXPECT_TRUE(game->sleeps.empty());
}

TEST_F(HostTest, RateZeroRunsOneUpdatePerPassAndNeverSleeps) {
  OpenAndStart();
  for (int i = 0; i < 3; ++i) {
    game->clock += 1;  // however much time passes
    ASSERT_TRUE(game->RunPass());
  }
  EXPECT_EQ(log_count("update"), 3);
  EXPECT_EQ(log_count("render"), 3);
  EXPECT_TRUE(game->sleeps.empty());
}

TEST_F(HostTest, LoopSleepsUntilTheNextUpdate) {
  OpenAndStart();
  game->SetUpdateRate(50);  // 20 ms
  ASSERT_TRUE(game->RunPass());
  game->clock += 0.005;
  ASSERT_TRUE(game->RunPass());
  ASSERT_EQ(game->sleeps.size(), 1u);
  EXPECT_NEAR(game->sleeps[0], 0.015, 1e-9);
  EXPECT_EQ(log_count("update"), 2);
}

TEST_F(HostTest, CatchUpRunsAtMostFourUpdatesThenDropsTheBacklog) {
  struct Case {
    double behind;  // periods the machine fell behind after the first update
    int updates;    // updates of the next pass
    bool dropped;   // the clock was restarted
  };
  const Case cases[] = {{0.5, 1, false}, {2.5, 3, false}, {3.5, 4, false}, {10, 4, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.behind);
    TearDown();
    SetUp();
    OpenAndStart();
    game->SetUpdateRate(100);  // 10 ms
    ASSERT_TRUE(game->RunPass());
    const double scheduled = game->nextUpdate;
    game->clock = scheduled + c.behind * 0.01;
    event_log().clear();
    ASSERT_TRUE(game->RunPass());
    EXPECT_EQ(log_count("update"), c.updates);
    if (c.dropped) {
      EXPECT_EQ(game->nextUpdate, 0);
      event_log().clear();
      const double now = game->clock;
      ASSERT_TRUE(game->RunPass());  // restarts at its own time
      EXPECT_EQ(log_count("update"), 1);
      EXPECT_DOUBLE_EQ(game->nextUpdate, now + 0.01);
    } else {
      EXPECT_NEAR(game->nextUpdate, scheduled + c.updates * 0.01, 1e-9);
    }
  }
}

TEST_F(HostTest, UpdateThatSetsTheRateEndsTheCatchUpRun) {
  OpenAndStart();
  game->SetUpdateRate(100);
  ASSERT_TRUE(game->RunPass());
  bool changed = false;
  delegate->onUpdate = [&] {
    if (!changed) QVGame::_game->SetUpdateRate(30);
    changed = true;
  };
  game->clock += 0.1;  // ten periods behind
  event_log().clear();
  ASSERT_TRUE(game->RunPass());
  EXPECT_EQ(log_count("update"), 1);
  EXPECT_EQ(game->nextUpdate, 0);
  const double now = game->clock;
  ASSERT_TRUE(game->RunPass());
  EXPECT_DOUBLE_EQ(game->nextUpdate, now + 1.0 / 30);
}

TEST_F(HostTest, FocusLossSuspendsOnlyAfterTheWindowWasSeenFocused) {
  OpenAndStart();
  game->SetUpdateRate(100);
  EXPECT_FALSE(game->focus);  // a new window has not been seen focused

  game->focused = false;
  ASSERT_TRUE(game->RunPass());
  EXPECT_FALSE(game->Suspended());
  EXPECT_EQ(log_count("update"), 1);

  game->focused = true;
  game->clock += 0.01;
  ASSERT_TRUE(game->RunPass());
  EXPECT_TRUE(game->focus);

  // Focus lost: one suspend, no updates; the next passes wait for events and render.
  game->focused = false;
  game->clock += 0.01;
  event_log().clear();
  ASSERT_TRUE(game->RunPass());
  EXPECT_EQ(event_log(), (Log{"render", "gc", "suspend", "gc"}));
  EXPECT_EQ(game->nextUpdate, 0);
  game->clock += 1;
  event_log().clear();
  ASSERT_TRUE(game->RunPass());
  EXPECT_EQ(event_log(), (Log{"render", "gc"}));
  EXPECT_TRUE(game->pumps.back());  // waited

  // Focus back: resume and updates in the same pass, clock restarted at that time.
  game->focused = true;
  event_log().clear();
  ASSERT_TRUE(game->RunPass());
  EXPECT_EQ(event_log(), (Log{"render", "gc", "resume", "gc", "update", "gc"}));
  EXPECT_DOUBLE_EQ(game->nextUpdate, game->clock + 0.01);
  EXPECT_TRUE(game->pumps.back());  // the focus came back during the wait
  game->clock += 0.01;
  ASSERT_TRUE(game->RunPass());
  EXPECT_FALSE(game->pumps.back());  // running again: polls
}

TEST_F(HostTest, PassEndsWhenTheWindowShouldClose) {
  OpenAndStart();
  glfwSetWindowShouldClose(game->window, GLFW_TRUE);
  EXPECT_FALSE(game->RunPass());
  EXPECT_EQ(event_log(), Log{});
}

// ---------------------------------------------------------------------------
// Window creation
// ---------------------------------------------------------------------------

TEST_F(HostTest, WindowIsCreatedWithTheRequestedFlags) {
  const int seq = glfwGraphicsSeq;
  game->SetDeviceWindow(320, 200, kWindowResizable | kWindowDecorated);
  ASSERT_NE(game->window, nullptr);
  EXPECT_EQ(glfwGraphicsSeq, seq + 1);
  EXPECT_EQ(game->GetDeviceWidth(), 320);
  EXPECT_EQ(game->GetDeviceHeight(), 200);
  EXPECT_TRUE(glfwGetWindowAttrib(game->window, GLFW_RESIZABLE));
  EXPECT_TRUE(glfwGetWindowAttrib(game->window, GLFW_DECORATED));
  EXPECT_TRUE(glfwGetWindowAttrib(game->window, GLFW_VISIBLE));  // shown after placing
  EXPECT_EQ(glfwGetCurrentContext(), game->window);

  game->SetDeviceWindow(100, 80, 0);
  EXPECT_EQ(glfwGraphicsSeq, seq + 2);
  EXPECT_FALSE(glfwGetWindowAttrib(game->window, GLFW_RESIZABLE));
  EXPECT_FALSE(glfwGetWindowAttrib(game->window, GLFW_DECORATED));
}

TEST_F(HostTest, FullScreenOnTheLastMonitorWhenTheSecondIsMissing) {
  int count = 0;
  GLFWmonitor** monitors = glfwGetMonitors(&count);
  if (count != 1) GTEST_SKIP() << "needs exactly one monitor, found " << count;
  game->SetDeviceWindow(640, 480, kWindowFullscreen | kWindowSecondMonitor);
  ASSERT_NE(game->window, nullptr);
  EXPECT_EQ(glfwGetWindowMonitor(game->window), monitors[0]);
}

TEST_F(HostTest, RecreationReleasesHeldKeysWithoutCollectorStep) {
  OpenAndStart();
  // A, left shift (16), right shift (16 as well) and F13 (no key code) held.
  game->heldGlfwKeys = {GLFW_KEY_A, GLFW_KEY_LEFT_SHIFT, GLFW_KEY_RIGHT_SHIFT, GLFW_KEY_F13};
  game->focus = true;
  game->SetDeviceWindow(640, 480, 6);
  EXPECT_EQ(event_log(), (Log{"key 2 65", "key 2 16", "key 2 16"}));
  EXPECT_FALSE(game->focus);
}

// Notes its own destruction.
class Tracked : public Object {
 public:
  bool* destroyed;
  explicit Tracked(bool* flag) : destroyed(flag) {}
  ~Tracked() override { *destroyed = true; }
};

TEST_F(HostTest, ObjectHeldOnlyByALocalSurvivesAFullScreenToggle) {
  OpenAndStart();
  game->heldGlfwKeys = {GLFW_KEY_LEFT};
  bool destroyed = false, liveAfterToggle = false;
  delegate->onUpdate = [&] {
    // Game code: a new object known only to this local, then the toggle.
    Tracked* local = new Tracked(&destroyed);
    gc_ext_malloced(gc_cycle_bytes + 1);  // a collector step now would end the cycle
    QVGame::_game->SetDeviceWindow(320, 240, 6);
    liveAfterToggle = gc_is_live(local);
    for (int i = 0; i < 64; ++i) new Object();  // destroys whatever a sweep freed
  };
  game->UpdateGame();
  EXPECT_TRUE(liveAfterToggle);
  EXPECT_FALSE(destroyed);
  EXPECT_EQ(log_count("key 2 37"), 1);
}

// ---------------------------------------------------------------------------
// Devices
// ---------------------------------------------------------------------------

TEST_F(HostTest, DisplayModesAndDesktopMode) {
  QVDisplayMode* desktop = game->GetDesktopMode();
  ASSERT_NE(desktop, nullptr);
  EXPECT_EQ(desktop->width, game->desktopMode[0]);
  EXPECT_EQ(desktop->height, game->desktopMode[1]);
  EXPECT_GT(desktop->width, 0);  // Xvfb reports its screen

  const Array<QVDisplayMode*> modes = game->GetDisplayModes();
  int count = 0;
  const GLFWvidmode* all = glfwGetVideoModes(glfwGetPrimaryMonitor(), &count);
  int listed = 0;
  for (int i = 0; i < count; ++i) listed += all[i].refreshRate == 0 || all[i].refreshRate == 60;
  EXPECT_EQ(modes.Length(), listed);
}

TEST_F(HostTest, PollOfAMissingUnitReturnsFalse) {
  Array<float> x(2), y(2), z(2);
  Array<bool> buttons(32);
  const int count = game->CountJoysticks(false);
  EXPECT_FALSE(game->PollJoystick(-1, x, y, z, buttons));
  EXPECT_FALSE(game->PollJoystick(count, x, y, z, buttons));
  EXPECT_TRUE(game->joysticksCounted);
}
