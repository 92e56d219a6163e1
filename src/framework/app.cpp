// The app, the framework's delegate, display modes and the app module functions.
#include "framework/app.h"

#include "framework/graphics.h"  // the graphics module's globals and frame calls

// The one app: set by c_App::m_new, and creating a second app is a runtime error.
c_App* qv_app__app = nullptr;
c_GameDelegate* qv_app__delegate = nullptr;
QVGame* qv_app__game = nullptr;
// The device size as last read from the host by qv_app_ValidateDeviceWindow. DeviceWidth,
// DeviceHeight, the desktop-mode fallback and each frame's full-window scissor all read these
// cached values.
int qv_app__devWidth = 0;
int qv_app__devHeight = 0;
// Display modes with duplicate sizes removed, kept in the order the host first reports them.
// Filled by qv_app_EnumDisplayModes.
Array<c_DisplayMode*> qv_app__displayModes;
c_DisplayMode* qv_app__desktopMode = nullptr;
int qv_app__updateRate = 0;

namespace {

// Key codes that, on KeyDown, also call the app's OnBack and OnClose hooks, after the input device
// has seen the key.
constexpr int kBackKey = 416;
constexpr int kCloseKey = 432;

}  // namespace

// ---------------------------------------------------------------------------
// Display modes and the app
// ---------------------------------------------------------------------------

c_DisplayMode* c_DisplayMode::m_new(int width, int height) {
  m_width = width;
  m_height = height;
  return this;
}

c_App* c_App::m_new() {
  // The check needs qv_framework_Init to have reset the global to null. It also needs qv_app__game
  // set there, because the delegate is handed to the host at once.
  if (qv_app__app != nullptr) qvError(String("App has already been created"));
  gc_assign(qv_app__app, this);
  gc_assign(qv_app__delegate, (new c_GameDelegate())->m_new());
  qv_app__game->SetDelegate(qv_app__delegate);
  return this;
}

int c_App::p_OnBack() {
  qv_app_EndApp();
}

int c_App::p_OnClose() {
  qv_app_EndApp();
}

// ---------------------------------------------------------------------------
// Delegate
// ---------------------------------------------------------------------------

void c_GameDelegate::mark() {
  gc_mark_q(m_graphics);
  gc_mark_q(m_audio);
  gc_mark_q(m_input);
}

void c_GameDelegate::StartGame() {
  // The graphics device is installed before SetFont, because a null font makes SetFont load the
  // default font image through qv_graphics_device.
  gc_assign(m_graphics, (new gxtkGraphics()));
  qv_graphics_SetGraphicsDevice(m_graphics);
  qv_graphics_SetFont(nullptr, 32);
  gc_assign(m_audio, new gxtkAudio());
  qv_audio_SetAudioDevice(m_audio);
  gc_assign(m_input, (new c_InputDevice())->m_new());
  qv_input_SetInputDevice(m_input);
  // The window size is read before display modes are enumerated, because the desktop mode falls
  // back to the cached device size when the host reports none. OnCreate runs last, so the game
  // finds every device ready.
  qv_app_ValidateDeviceWindow(false);
  qv_app_EnumDisplayModes();
  qv_app__app->p_OnCreate();
}

void c_GameDelegate::SuspendGame() {
  m_audio->Suspend();
}

void c_GameDelegate::ResumeGame() {
  m_audio->Resume();
  qv_app__app->p_OnResume();
}

void c_GameDelegate::UpdateGame() {
  qv_app_ValidateDeviceWindow(false);
  // Input updates bracket the app's update hook, so the hook sees the state left by this tick's
  // events.
  m_input->p_BeginUpdate();
  qv_app__app->p_OnUpdate();
  m_input->p_EndUpdate();
}

void c_GameDelegate::RenderGame() {
  qv_app_ValidateDeviceWindow(true);
  const int mode = m_graphics->BeginRender();
  if (mode != 0) {
    qv_graphics_BeginRender();
    // For mode 2 the framework still resets its drawing state and clears the render device
    // afterwards, but the app's render hook is skipped.
    if (mode != 2) qv_app__app->p_OnRender();
    qv_graphics_EndRender();
  }
  // A device that starts no frame (mode 0) gets no render hook: the hook's drawing would
  // run outside a frame.
  m_graphics->EndRender();
}

void c_GameDelegate::KeyEvent(int event, int data) {
  switch (event) {
    case c_QVGameEvent::KeyDown:
      // The key reaches the input device before the back or close hook runs, and those hooks end
      // the program.
      m_input->p_KeyEvent(event, data);
      if (data == kBackKey) qv_app__app->p_OnBack();
      if (data == kCloseKey) qv_app__app->p_OnClose();
      break;
    // Other event codes, such as the mouse ones, are ignored here. Mouse events arrive through
    // MouseEvent instead.
    case c_QVGameEvent::KeyUp:
    case c_QVGameEvent::KeyChar:
      m_input->p_KeyEvent(event, data);
      break;
  }
}

void c_GameDelegate::MouseEvent(int event, int data, float x, float y) {
  m_input->p_MouseEvent(event, data, x, y);
}

void c_GameDelegate::TouchEvent(int event, int data, float x, float y) {
  m_input->p_TouchEvent(event, data, x, y);
}

void c_GameDelegate::MotionEvent(int event, int data, float x, float y, float z) {
  m_input->p_MotionEvent(event, data, x, y, z);
}

void c_GameDelegate::DiscardGraphics() {
  m_graphics->DiscardGraphics();
}

// ---------------------------------------------------------------------------
// Module functions
// ---------------------------------------------------------------------------

void qv_app_EndApp() {
  // Ends the program through qvError with an empty message. The builtin marks the end as
  // unreachable, which matches the noreturn declaration.
  qvError(String());
  __builtin_unreachable();
}

int qv_app_ValidateDeviceWindow(bool /*flag*/) {
  // Copies the host's current size into the cached devWidth and devHeight.
  const int width = qv_app__game->GetDeviceWidth();
  const int height = qv_app__game->GetDeviceHeight();
  if (width != qv_app__devWidth || height != qv_app__devHeight) {
    qv_app__devWidth = width;
    qv_app__devHeight = height;
  }
  return 0;
}

int qv_app_EnumDisplayModes() {
  const Array<QVDisplayMode*> modes = qv_app__game->GetDisplayModes();
  c_IntMap* seen = (new c_IntMap())->m_new();
  c_Stack* distinct = (new c_Stack())->m_new();
  for (int i = 0; i < modes.Length(); ++i) {
    QVDisplayMode* mode = modes[i];
    // Width goes in the high 16 bits and height in the low. For example, 800x600 gives 800 * 65536
    // + 600 = 52429400, so two host modes of the same size share one key and only the first is
    // kept.
    const int key = (mode->width << 16) | mode->height;
    if (!seen->p_Contains(key)) {
      c_DisplayMode* kept = (new c_DisplayMode())->m_new(mode->width, mode->height);
      seen->p_Set(key, kept);
      distinct->p_Push(kept);
    }
  }
  gc_assign(qv_app__displayModes, distinct->p_ToArray());
  // A host with no desktop mode gets the current device size instead, so after enumeration
  // qv_app_DesktopMode returns a mode, not null.
  QVDisplayMode* desktop = qv_app__game->GetDesktopMode();
  if (desktop != nullptr) {
    gc_assign(qv_app__desktopMode, (new c_DisplayMode())->m_new(desktop->width, desktop->height));
  } else {
    gc_assign(qv_app__desktopMode,
              (new c_DisplayMode())->m_new(qv_app__devWidth, qv_app__devHeight));
  }
  return 0;
}

int qv_app_SetUpdateRate(int rate) {
  qv_app__updateRate = rate;
  qv_app__game->SetUpdateRate(rate);
  return 0;
}

int qv_app_Millisecs() {
  return qv_app__game->Millisecs();
}

int qv_app_GetDate(Array<int> date) {
  qv_app__game->GetDate(date);
  return 0;
}

Array<int> qv_app_GetDate2() {
  // Seven slots for the host to fill.
  Array<int> date(7);
  qv_app__game->GetDate(date);
  return date;
}

String qv_app_LoadState() {
  return qv_app__game->LoadState();
}

int qv_app_SaveState(const String& state) {
  return qv_app__game->SaveState(state);
}

int qv_app_DeviceWidth() {
  return qv_app__devWidth;
}

int qv_app_DeviceHeight() {
  return qv_app__devHeight;
}

c_DisplayMode* qv_app_DesktopMode() {
  return qv_app__desktopMode;
}

int qv_app_SetDeviceWindow(int width, int height, int flags) {
  qv_app__game->SetDeviceWindow(width, height, flags);
  // Revalidating refreshes the cached size at once, so DeviceWidth and DeviceHeight report the new
  // window before the next update.
  qv_app_ValidateDeviceWindow(false);
  return 0;
}

void qv_framework_Init() {
  qv_app__app = nullptr;
  qv_app__delegate = nullptr;
  // The host object must already exist, because every module function below reaches the host
  // through this pointer.
  qv_app__game = QVGame::_game;
  qv_app__devWidth = 0;
  qv_app__devHeight = 0;
  qv_app__displayModes = Array<c_DisplayMode*>();
  qv_app__desktopMode = nullptr;
  qv_app__updateRate = 0;
  qv_graphics_device = nullptr;
  qv_graphics_renderDevice = nullptr;
  // The context is created here rather than in StartGame, so matrix and font calls have a context
  // before any frame.
  qv_graphics_context = (new c_GraphicsContext())->m_new();
  qv_audio_device = nullptr;
  qv_input_device = nullptr;

  // Roots are registered only after every global has its start value.
  gc_root(qv_app__app);
  gc_root(qv_app__delegate);
  gc_root(qv_graphics_device);
  gc_root(qv_graphics_context);
  gc_root(qv_audio_device);
  gc_root(qv_input_device);
  gc_root(qv_app__displayModes);
  gc_root(qv_app__desktopMode);
  gc_root(qv_graphics_renderDevice);
}
