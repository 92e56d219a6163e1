// The toolkit's state: every global the toolkit and the game share, and the small
// housekeeping functions (table clears, seeding, random whole numbers, the full-screen
// toggle, the mode setter, the end-of-game trigger, distance).
//
// The globals are the toolkit's interface as much as its functions are: the game and
// every toolkit module read and write them directly. A global holding an array is never
// replaced at run time; only its elements change. qv_kesp_InitState gives every global
// its start value and registers the collected ones as collector roots.
#pragma once

#include "framework/audio.h"
#include "framework/graphics.h"
#include "runtime/runtime.h"

// Flow of the game and switches.
extern int KESP_GameMode;           // 0 title menu, 1 go to the menu, 10 in game, 11 go to the game
extern int KESP_GameType;           // round chosen to play
extern int KESP_Levels;             // rounds offered by the round picker
extern int KESP_Loader;             // loading stage; 0 once every asset is loaded
extern int KESP_OptCred;            // overlay open: 0 none, 1 options, 2 credits, 3 name entry
extern int KESP_Paused;             // 1 while the pause overlay is up
extern int KESP_EndofGame;          // update counter of the end-of-game banner; 0 = none
extern int KESP_EndReason;          // reason shown by the banner
extern int KESP_DebugMode;          // 1 shows the frame-rate line
extern int KESP_ScreenshotMode;     // 1 hides the heads-up display
extern int KESP_Fullscreen;         // 1 while the window is full screen
extern int KESP_Seed;               // last seed given to the generator by this module
extern Array<int> KESP_MenuPos;     // 50: cursor, scroll and slide values of the screens
extern int KESP_AllowName;          // 1: name entry and score upload allowed
extern int HasQuit;                 // 1: the title menu shows a Quit button
extern int isOuya;                  // 1: console mode
extern int KESP_AllowMouseControl;  // 1: a pointer drag acts as a virtual stick
extern int KESP_MixControls;        // 1: the keyboard's block is added to the first pad's

// Draw list, pen and virtual screen.
extern Array<float> KESP_Draw;            // 150000: draw list being built, records of 20 floats
extern int Sprtup;                        // records in KESP_Draw
extern Array<float> KESP_Buffer;          // 150000: last committed draw list
extern int Bufferup;                      // records in KESP_Buffer
extern Array<float> KESP_DrawStyle;       // 50: the pen and the clear colours
extern Array<float> KESP_Data;            // 50: frame-rate counters
extern int KESP_TargetSize;               // virtual pixels along the device's longer side
extern float KESP_Scale;                  // device pixels per virtual pixel
extern int jscrw;                         // virtual screen width
extern int jscrh;                         // virtual screen height
extern int KESP_Orientation;              // 1 when the virtual screen is taller than wide
extern int RealW, RealH;                  // device size in pixels, copied by every render
extern int WRealW, WRealH;                // the same again
extern int overscan;                      // extra margin of the text box, virtual pixels
extern float scrx, scry;                  // camera position
extern float aimx, aimy;                  // camera aim
extern float KESP_ScrollX, KESP_ScrollY;  // camera step of the last render
extern float KESP_ScrollSpeedX, KESP_ScrollSpeedY;  // divisors of the camera easing

// Images, font and sound.
extern Array<c_Image*> KESP_Img;  // 150 image slots
extern Array<float> KESP_ImgW;    // 150: frame width per slot
extern Array<float> KESP_ImgH;    // 150: frame height per slot
extern Array<int> KESP_ImgD;      // 150: frame count per slot
extern int KESP_Font;             // image slot of the current font; 0 = none
extern Array<int> KESP_FontKern;  // 112: glyph advance for character codes 32..143
extern Array<c_Sound*> KESP_SFX;  // 100 sound slots
extern int KESP_LChan;            // last sound channel used
extern int KESP_MusicPlaying;     // 0 stopped, 1 playing, 2 paused
extern String KESP_LastTune;      // name of the last tune played

// Input.
extern Array<float> KESP_Control;  // 500: five control blocks of 100 floats
extern Array<float> KESP_Touch;    // 128: ten pointer slots of 10 floats and the combined one
extern Array<int> kdis;            // 50 key latches
extern Array<int> mdis;            // 50 pointer latches
extern int KeyPadMouse;            // icons shown in text: 0 keyboard, 1 pad, 2 pointer
extern Array<int> Joy_Disable;     // 10 per-pad ignore flags
extern int mdAll;                  // combined pointer down this update
extern int mx, my;                 // combined pointer position, virtual pixels
extern int mwx, mwy;               // previous position; -100 while no pointer is down
extern int msx, msy;               // movement since the previous update
extern int mPadcx, mPadcy;         // centre of the virtual stick; mPadcx -100 = no drag
extern float mPadx, mPady;         // virtual stick deflection, -1..1

// Settings, user and scores (saved in the saved-state string).
extern Array<int> KESP_Set;       // 256 settings
extern Array<int> KESP_Username;  // 16 character codes
extern int KESP_UserIDA, KESP_UserIDB;
extern Array<int> KESP_Score;  // 10000 score values
extern int KESP_GameNum;       // game number: score-server id, data folder, checksum base
extern int KESP_GameVersion;
extern String KESP_Keyword;       // scramble keyword
extern Array<int> KESP_Scramble;  // 64: scramble table

// Online score board.
extern int KESP_CanSend;    // 1 when no upload is in flight
extern int KESP_ForceSend;  // 1 requests an upload at the end of this update
extern int KESP_WebQueue;   // upload state: 1 sent, 2 answered
extern String KESP_WebReceived;
extern int KESP_OnlineBoard;       // 1 when the board holds a valid reply
extern Array<String> KESP_OnName;  // 10000 names
extern Array<int> KESP_OnScore;    // 10000 scores
extern int KESP_LastPlay;          // round last played
extern int KESP_LastRank;          // place of the last result in the round's best five

// Tables sized here and laid out by their users, and the credits.
extern Array<float> grid;        // 5500000: the board, ten layers per cell at (x + 50y) * 10
extern Array<float> plr;         // 1024: player and level state
extern Array<float> obj;         // 10240: object table (unused by the game)
extern Array<float> part;        // 2600: particles
extern Array<float> astar;       // 2600: 251 background star records of 10 floats
extern Array<float> paused;      // 5200: the pause overlay's toy
extern Array<String> KESP_Cred;  // 1024 credit strings, five per entry
extern int KESP_Creds;           // credit strings stored
extern int KESP_CredTickA;       // credits screen tick
extern int KESP_CredTickB;       // credits screen entry index

// The seed value that asks qv_kesp_SeedRnd to seed from the clock.
constexpr int kSeedFromClock = -37171650;

// Gives every toolkit global its start value and registers the collected ones as roots.
void qv_kesp_InitState();

int qv_kesp_ResetGrid();
int qv_kesp_ResetPlrs();
int qv_kesp_ResetObjs();
int qv_kesp_ResetParticles();
// Re-seeds from the clock and scatters the 251 stars.
int qv_kesp_ResetStars();
// Clears the flagged tables, then always particles, stars and the end-of-game state.
int qv_kesp_FlushGame(int gridFlag, int plrFlag, int objFlag);
// Seeds the shared generator: the same seed always gives the same sequence.
int qv_kesp_SeedRnd(int seed);
// A random whole number from low to high inclusive.
int qv_kesp_Rand(float low, float high);
// Toggles full screen (desktop size) and a 640 x 480 window.
int qv_kesp_FullscreenFlip();
int qv_kesp_Goto(int mode, int type);
// Starts the end-of-game banner with a reason; the first reason stands.
int qv_kesp_EndGame(int reason);
float qv_kesp_Dist(float x1, float y1, float x2, float y2);
