// The toolkit's globals and housekeeping.
#include "toolkit/state.h"

#include <cmath>

#include "framework/app.h"     // the host's clock, window and device size
#include "net/async_event.h"  // qv_asyncevent__sources, a root among the toolkit's

// ---------------------------------------------------------------------------
// Globals (start values are set again by qv_kesp_InitState)
// ---------------------------------------------------------------------------

int KESP_GameMode = 0;
// Each start value here equals the one qv_kesp_InitState assigns; the array globals get their
// sizes only in qv_kesp_InitState, so none may be indexed before it runs.
int KESP_GameType = 0;
int KESP_Levels = 3;
int KESP_Loader = 1;
int KESP_OptCred = 0;
int KESP_Paused = 0;
int KESP_EndofGame = 0;
int KESP_EndReason = 0;
int KESP_DebugMode = 0;
int KESP_ScreenshotMode = 0;
int KESP_Fullscreen = 0;
int KESP_Seed = 123456;
Array<int> KESP_MenuPos;
int KESP_AllowName = 0;
int HasQuit = 0;
int isOuya = 0;
int KESP_AllowMouseControl = 1;
int KESP_MixControls = 1;

Array<float> KESP_Draw;
int Sprtup = 0;
Array<float> KESP_Buffer;
int Bufferup = 0;
Array<float> KESP_DrawStyle;
Array<float> KESP_Data;
int KESP_TargetSize = 800;
float KESP_Scale = 0;
int jscrw = 800;
int jscrh = 600;
int KESP_Orientation = 0;
int RealW = 0, RealH = 0;
int WRealW = 0, WRealH = 0;
int overscan = 0;
float scrx = 0, scry = 0;
float aimx = 0, aimy = 0;
float KESP_ScrollX = 0, KESP_ScrollY = 0;
float KESP_ScrollSpeedX = 8.0f, KESP_ScrollSpeedY = 8.0f;

Array<c_Image*> KESP_Img;
Array<float> KESP_ImgW;
Array<float> KESP_ImgH;
Array<int> KESP_ImgD;
int KESP_Font = 0;
Array<int> KESP_FontKern;
Array<c_Sound*> KESP_SFX;
int KESP_LChan = 0;
int KESP_MusicPlaying = 0;
String KESP_LastTune;

Array<float> KESP_Control;
Array<float> KESP_Touch;
Array<int> kdis;
Array<int> mdis;
int KeyPadMouse = 0;
Array<int> Joy_Disable;
int mdAll = 0;
int mx = 0, my = 0;
int mwx = 0, mwy = 0;
int msx = 0, msy = 0;
int mPadcx = 0, mPadcy = 0;
float mPadx = 0, mPady = 0;

Array<int> KESP_Set;
Array<int> KESP_Username;
int KESP_UserIDA = 0, KESP_UserIDB = 0;
Array<int> KESP_Score;
int KESP_GameNum = 0;
int KESP_GameVersion = 1;
String KESP_Keyword;
Array<int> KESP_Scramble;

int KESP_CanSend = 1;
int KESP_ForceSend = 0;
int KESP_WebQueue = 0;
String KESP_WebReceived;
int KESP_OnlineBoard = 0;
Array<String> KESP_OnName;
Array<int> KESP_OnScore;
int KESP_LastPlay = 0;
int KESP_LastRank = 0;

Array<float> grid;
Array<float> plr;
Array<float> obj;
Array<float> part;
Array<float> astar;
Array<float> paused;
Array<String> KESP_Cred;
int KESP_Creds = 0;
int KESP_CredTickA = 0;
int KESP_CredTickB = 0;

namespace {

// The toolkit's own scramble keyword until the game sets its score keyword.
constexpr const char* kDefaultKeyword = "Pellory";

// Glyph advances for character codes 32..143, in pixels of the 64-pixel cell.
Array<int> default_advances() {
  Array<int> kern(112);
  // Codes 127..143 start at advance 0 and every other code at 22; the table below then overrides
  // single codes, each stored at index code - 32, so code 105 lands at index 73.
  for (int code = 32; code < 144; ++code) kern[code - 32] = code >= 127 ? 0 : 22;
  const std::pair<int, int> narrow[] = {
      {32, 24},  {33, 9},   {34, 17}, {39, 9},   {40, 15},  {41, 15}, {42, 23},
      {44, 9},   {46, 9},   {58, 9},  {59, 9},   {91, 15},  {93, 15}, {96, 9},
      {105, 11}, {106, 18}, {108, 9}, {123, 18}, {125, 18}, {124, 9},
  };
  for (const auto& [code, advance] : narrow) kern[code - 32] = advance;
  return kern;
}

// One step of the shared generator on a local state; the fraction (x >> 8) / 2^24.
float next_fraction(uint32_t& x) {
  // Unsigned arithmetic makes the step wrap modulo 2^32; the top 24 bits scaled by 2^-24 give a
  // fraction from 0 up to 0.99999994, never 1.
  x = x * 1664525u + 1013904223u;
  return static_cast<float>(x >> 8) * (1.0f / 16777216.0f);
}

// A seed advanced 21 generator steps, as seeding does.
uint32_t stir(int seed) {
  // qv_kesp_SeedRnd and qv_kesp_ResetStars both start from this stirred value, so the same seed
  // leads both to the same generator state.
  uint32_t x = static_cast<uint32_t>(seed);
  for (int i = 0; i < 21; ++i) x = x * 1664525u + 1013904223u;
  return x;
}

}  // namespace

void qv_kesp_InitState() {
  KESP_GameMode = 0;
  KESP_GameType = 0;
  KESP_Levels = 3;
  KESP_Loader = 1;
  KESP_OptCred = 0;
  KESP_Paused = 0;
  KESP_EndofGame = 0;
  KESP_EndReason = 0;
  KESP_DebugMode = 0;
  KESP_ScreenshotMode = 0;
  KESP_Fullscreen = 0;
  KESP_Seed = 123456;
  KESP_MenuPos = Array<int>(50);
  KESP_AllowName = 0;
  HasQuit = 0;
  isOuya = 0;
  KESP_AllowMouseControl = 1;
  KESP_MixControls = 1;

  // 150000 floats hold 7500 draw records of 20 floats; KESP_Buffer gets the same size as
  // KESP_Draw.
  KESP_Draw = Array<float>(150000);
  Sprtup = 0;
  KESP_Buffer = Array<float>(150000);
  Bufferup = 0;
  KESP_DrawStyle = Array<float>(50);
  KESP_Data = Array<float>(50);
  KESP_TargetSize = 800;
  KESP_Scale = 0;
  jscrw = 800;
  jscrh = 600;
  KESP_Orientation = 0;
  RealW = RealH = WRealW = WRealH = 0;
  overscan = 0;
  scrx = scry = aimx = aimy = 0;
  KESP_ScrollX = KESP_ScrollY = 0;
  KESP_ScrollSpeedX = KESP_ScrollSpeedY = 8.0f;

  KESP_Img = Array<c_Image*>(150);
  KESP_ImgW = Array<float>(150);
  KESP_ImgH = Array<float>(150);
  KESP_ImgD = Array<int>(150);
  KESP_Font = 0;
  KESP_FontKern = default_advances();
  KESP_SFX = Array<c_Sound*>(100);
  KESP_LChan = 0;
  KESP_MusicPlaying = 0;
  KESP_LastTune = String();

  KESP_Control = Array<float>(500);
  KESP_Touch = Array<float>(128);
  kdis = Array<int>(50);
  mdis = Array<int>(50);
  KeyPadMouse = 0;
  Joy_Disable = Array<int>(10);
  mdAll = mx = my = mwx = mwy = msx = msy = mPadcx = mPadcy = 0;
  mPadx = mPady = 0;

  KESP_Set = Array<int>(256);
  KESP_Username = Array<int>(16);
  KESP_UserIDA = KESP_UserIDB = 0;
  // 10000 score values; KESP_OnName and KESP_OnScore below are sized to the same count.
  KESP_Score = Array<int>(10000);
  KESP_GameNum = 0;
  KESP_GameVersion = 1;
  // The keyword is set here, but KESP_Scramble is only sized; its entries are filled when
  // qv_kesp_Rescramble runs.
  KESP_Keyword = String(kDefaultKeyword);
  KESP_Scramble = Array<int>(64);

  KESP_CanSend = 1;
  KESP_ForceSend = 0;
  KESP_WebQueue = 0;
  KESP_WebReceived = String();
  KESP_OnlineBoard = 0;
  KESP_OnName = Array<String>(10000);
  KESP_OnScore = Array<int>(10000);
  KESP_LastPlay = 0;
  KESP_LastRank = 0;

  grid = Array<float>(5500000);
  plr = Array<float>(1024);
  obj = Array<float>(10240);
  part = Array<float>(2600);
  astar = Array<float>(2600);
  paused = Array<float>(5200);
  KESP_Cred = Array<String>(1024);
  KESP_Creds = KESP_CredTickA = KESP_CredTickB = 0;

  // Roots, in the collector's order for this module.
  gc_root(KESP_Scramble);
  gc_root(KESP_DrawStyle);
  gc_root(KESP_Draw);
  gc_root(KESP_Set);
  gc_root(KESP_Username);
  gc_root(KESP_Score);
  gc_root(kdis);
  gc_root(mdis);
  gc_root(KESP_MenuPos);
  gc_root(grid);
  gc_root(plr);
  gc_root(obj);
  gc_root(part);
  gc_root(astar);
  gc_root(KESP_Cred);
  gc_root(Joy_Disable);
  gc_root(qv_asyncevent__sources);  // the pump's sources stand here in the collector's order
  gc_root(KESP_ImgD);
  gc_root(KESP_Data);
  gc_root(KESP_Buffer);
  gc_root(KESP_Img);
  gc_root(KESP_Touch);
  gc_root(KESP_Control);
  gc_root(KESP_SFX);
  gc_root(KESP_ImgW);
  gc_root(KESP_ImgH);
  gc_root(KESP_FontKern);
  gc_root(KESP_OnScore);
  gc_root(KESP_OnName);
  gc_root(paused);
}

// ---------------------------------------------------------------------------
// Housekeeping
// ---------------------------------------------------------------------------

int qv_kesp_ResetGrid() {
  ZeroFill(grid, 5000000);
  return 0;
}

int qv_kesp_ResetPlrs() {
  ZeroFill(plr, 1024);
  return 0;
}

int qv_kesp_ResetObjs() {
  ZeroFill(obj, 5100);
  return 0;
}

int qv_kesp_ResetParticles() {
  ZeroFill(part, 2501);
  return 0;
}

int qv_kesp_ResetStars() {
  // The clock reading becomes KESP_Seed, and the stars draw from a local copy of the stirred
  // state, six fractions per star.
  KESP_Seed = qv_app_Millisecs();
  uint32_t x = stir(KESP_Seed);
  for (int i = 0; i < 251; ++i) {
    // Stars sit 10 floats apart, so the 251 records use floats 0..2509 of astar's 2600; slots 4
    // and 7..9 of each record are not written here.
    float* star = astar.Data() + 10 * i;
    // floor(f * 15.99) gives 0..15; with jscrw 800 the next value spans -128 up to just under 928,
    // a 128-pixel margin past each edge.
    star[0] = std::floor(next_fraction(x) * 15.99f);
    star[1] = next_fraction(x) * static_cast<float>(jscrw + 256) - 128;
    star[2] = next_fraction(x) * static_cast<float>(jscrh + 256) - 128;
    // A fraction mapped to 0.25 up to 0.9; the next two slots get 0..360 and -2..2.
    star[3] = next_fraction(x) * 0.65f + 0.25f;
    star[5] = next_fraction(x) * 360;
    star[6] = next_fraction(x) * 4 - 2;
  }
  // The shared generator resumes from the state left after all 1506 draws, so later qv_kesp_Rand
  // calls follow on from the stars.
  qv_random_Seed = x;
  return 0;
}

int qv_kesp_FlushGame(int gridFlag, int plrFlag, int objFlag) {
  // Only a flag of exactly 1 clears its table; particles and stars are cleared on every call, and
  // the end-of-game state is cleared last, letting qv_kesp_EndGame record a new reason.
  if (gridFlag == 1) qv_kesp_ResetGrid();
  if (plrFlag == 1) qv_kesp_ResetPlrs();
  if (objFlag == 1) qv_kesp_ResetObjs();
  qv_kesp_ResetParticles();
  qv_kesp_ResetStars();
  KESP_EndofGame = 0;
  KESP_EndReason = 0;
  return 0;
}

int qv_kesp_SeedRnd(int seed) {
  KESP_Seed = seed;
  // With the clock sentinel, KESP_Seed keeps the clock reading that was used rather than the
  // sentinel.
  if (seed == kSeedFromClock) KESP_Seed = qv_app_Millisecs();
  qv_random_Seed = stir(KESP_Seed);
  return 0;
}

int qv_kesp_Rand(float low, float high) {
  // The same step as next_fraction, applied in place to the shared state qv_random_Seed.
  qv_random_Seed = qv_random_Seed * 1664525u + 1013904223u;
  const float r = static_cast<float>(qv_random_Seed >> 8) * (1.0f / 16777216.0f);
  // Adding 0.99 to the span makes high reachable: low 1, high 6 gives 1 + r * 5.99, which floors
  // to 1..6 because r stays below 1.
  return static_cast<int>(std::floor(low + r * (high + 0.99f - low)));
}

int qv_kesp_FullscreenFlip() {
  // 1 - value swaps 0 and 1.
  KESP_Fullscreen = 1 - KESP_Fullscreen;
  if (KESP_Fullscreen == 1) {
    c_DisplayMode* desktop = qv_app_DesktopMode();
    qv_app__game->SetDeviceWindow(desktop->p_Width(), desktop->p_Height(), 1);
  } else {
    qv_app__game->SetDeviceWindow(640, 480, 6);
  }
  // Both branches end in the same validation call after the new window size is set.
  qv_app_ValidateDeviceWindow(false);
  return 0;
}

int qv_kesp_Goto(int mode, int type) {
  KESP_GameMode = mode;
  // A negative type leaves the chosen round as it was, so only the mode changes.
  if (type >= 0) KESP_GameType = type;
  return 0;
}

int qv_kesp_EndGame(int reason) {
  // While a banner runs, later calls change nothing; qv_kesp_FlushGame sets KESP_EndofGame back to
  // 0, after which the next call records its reason.
  if (KESP_EndofGame == 0) {
    KESP_EndofGame = 1;
    KESP_EndReason = reason;
  }
  return 0;
}

float qv_kesp_Dist(float x1, float y1, float x2, float y2) {
  const float dx = x1 - x2;
  const float dy = y1 - y2;
  // Euclidean distance: from (0, 0) to (3, 4) gives sqrt(9 + 16) = 5.
  return std::sqrt(dx * dx + dy * dy);
}
