// The app and the delegate: start-up order, event routing, display modes, module calls.
#include "framework/app.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/graphics.h"
#include "support/gc_support.h"
#include "support/scripted_host.h"

namespace {

// Tests the application base class through its delegate against a scripted host. Every hook that
// the app or the recording audio device receives is appended to the shared `hooks` list, so a test
// can compare the exact order of calls. SetUp clears that list, initialises the framework and
// builds a fresh RecordingApp; after `m_new` it is `qv_app__app`. TearDown clears that pointer, so
// the next test starts without an app.
std::vector<std::string> hooks;

class RecordingApp : public c_App {
 public:
  RecordingApp() {}
  // The device width read during the last render, so a test can see the size that frame used.
  int seen_width = 0;
  int p_OnCreate() override {
    hooks.push_back("create");
    return 0;
  }
  int p_OnResume() override {
    hooks.push_back("resume");
    return 0;
  }
  int p_OnUpdate() override {
    hooks.push_back("update");
    return 0;
  }
  int p_OnRender() override {
    hooks.push_back("render");
    seen_width = qv_app_DeviceWidth();
    return 0;
  }
};

class AppTest : public GcTest {
 protected:
  void SetUp() override {
    GcTest::SetUp();
    hooks.clear();
    qv_framework_Init();
    // The result of `m_new` is cast back so the tests can read `seen_width` from the same object
    // the framework holds.
    app = static_cast<RecordingApp*>((new RecordingApp())->m_new());
  }
  void TearDown() override {
    // Reset before the collector's teardown so no later test reaches this test's app through the
    // global.
    qv_app__app = nullptr;
    GcTest::TearDown();
  }
  ScriptedHost host;  // constructed first, so QVGame::_game is this host
  RecordingApp* app = nullptr;
};

TEST_F(AppTest, ConstructorInstallsTheDelegate) {
  EXPECT_EQ(qv_app__app, app);
  ASSERT_NE(qv_app__delegate, nullptr);
  EXPECT_EQ(host.Delegate(), qv_app__delegate);
}

TEST_F(AppTest, StartCreatesTheDevicesThenCallsCreate) {
  host.width = 800;
  qv_app__delegate->StartGame();
  EXPECT_NE(qv_graphics_device, nullptr);
  EXPECT_NE(qv_audio_device, nullptr);
  EXPECT_NE(qv_input_device, nullptr);
  EXPECT_EQ(qv_app_DeviceWidth(), 800);
  EXPECT_EQ(hooks, (std::vector<std::string>{"create"}));
}

TEST_F(AppTest, DisplayModesDropRepeatedSizesInFirstSeenOrder) {
  // The repeated 640 x 480 is dropped, leaving three sizes in the order 640, 800, 1024, so index 1
  // is 800 wide and index 2 is 768 high.
  host.modes = {{640, 480}, {800, 600}, {640, 480}, {1024, 768}};
  qv_app_ValidateDeviceWindow(false);
  qv_app_EnumDisplayModes();
  ASSERT_EQ(qv_app__displayModes.Length(), 3);
  EXPECT_EQ(qv_app__displayModes[1]->p_Width(), 800);
  EXPECT_EQ(qv_app__displayModes[2]->p_Height(), 768);
  // No desktop mode from the host: the cached device size stands in.
  EXPECT_EQ(qv_app_DesktopMode()->p_Width(), 640);
  host.has_desktop = true;
  host.desktop_width = 1920;
  host.desktop_height = 1080;
  qv_app_EnumDisplayModes();
  EXPECT_EQ(qv_app_DesktopMode()->p_Height(), 1080);
}

TEST_F(AppTest, UpdateReadsInputThenClearsHits) {
  qv_app__delegate->StartGame();
  qv_app__delegate->KeyEvent(1, 65);
  qv_app__delegate->KeyEvent(2, 416);  // BACK as a key-up does not end the program
  qv_app__delegate->KeyEvent(3, 432);  // nor does CLOSE as a char
  EXPECT_EQ(qv_input_KeyHit(65), 1);
  // The update reads input before it clears hits, so afterwards 65 is no longer hit but is still
  // down.
  qv_app__delegate->UpdateGame();
  EXPECT_EQ(qv_input_KeyHit(65), 0);
  EXPECT_TRUE(qv_input_KeyDown(65));
  EXPECT_EQ(hooks.back(), "update");
}

TEST_F(AppTest, RenderSeesASizeChangedDuringEvents) {
  qv_app__delegate->StartGame();
  host.width = 1024;  // the window was resized while events were handled
  qv_app__delegate->RenderGame();
  EXPECT_EQ(app->seen_width, 1024);
  EXPECT_EQ(qv_graphics_renderDevice, nullptr) << "the device is lent only inside the frame";
}

// The real audio device with its suspend and resume calls recorded among the app hooks.
class RecordingAudio : public gxtkAudio {
 public:
  int Suspend() override {
    hooks.push_back("audio suspend");
    return gxtkAudio::Suspend();
  }
  int Resume() override {
    hooks.push_back("audio resume");
    return gxtkAudio::Resume();
  }
};

TEST_F(AppTest, SuspendPausesTheAudioOnlyResumeAlsoCallsTheHook) {
  qv_app__delegate->StartGame();
  // Swapped in after StartGame, so the recording device replaces the one StartGame made.
  gc_assign(qv_app__delegate->m_audio, new RecordingAudio());
  // Cleared so that only the calls made by suspend and resume are compared.
  hooks.clear();
  qv_app__delegate->SuspendGame();
  EXPECT_EQ(hooks, (std::vector<std::string>{"audio suspend"})) << "the app is not told";
  hooks.clear();
  qv_app__delegate->ResumeGame();
  EXPECT_EQ(hooks, (std::vector<std::string>{"audio resume", "resume"}));
}

TEST_F(AppTest, DateHasSevenElements) {
  const Array<int> date = qv_app_GetDate2();
  ASSERT_EQ(date.Length(), 7);
  // Only the length, the last element being 0 and the first being at least 2024 are checked, so
  // the test does not depend on the current time.
  EXPECT_EQ(date[6], 0);
  EXPECT_GE(date[0], 2024);
}

}  // namespace
