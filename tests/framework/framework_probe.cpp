// A small program on the framework for the tests of its program-ending paths. The first
// argument picks what it does:
//   close        delivers CLOSE (432) down, then prints "still running"
//   back-up      delivers BACK (416) as a key-up, then prints "still running"
//   second-app   creates the app twice
//   image-twice  initialises one image twice
//   zero-frames  initialises an image with no frames
//   small-image  loads a 4 x 4 picture "img/small.png" as frames of 8 x 8
//   sound-close  opens the audio device, then delivers CLOSE as "close" does
//   sound-return opens the audio device, then prints "still running" and returns
//   bad-encoding pokes a string with the encoding "UTF8"
#include <string>

#include "framework/app.h"
#include "framework/audio.h"
#include "framework/data.h"
#include "framework/graphics.h"

// A render device whose every picture is a 4 x 4 surface.
class SmallPictures : public gxtkGraphics {
 public:
  gxtkSurface* LoadSurface(String) override {
    auto* surface = new gxtkSurface();
    surface->width = 4;
    surface->height = 4;
    return surface;
  }
};

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const std::string mode = argv[1];
  QVGame host;
  qv_framework_Init();
  c_App* app = (new c_App())->m_new();
  auto* input = (new c_InputDevice())->m_new();
  qv_input_SetInputDevice(input);
  gc_assign(qv_app__delegate->m_input, input);

  auto* surface = new gxtkSurface();
  surface->width = 4;
  surface->height = 4;
  if (mode.rfind("sound-", 0) == 0) qv_audio_SetAudioDevice(new gxtkAudio());
  if (mode == "close" || mode == "sound-close") {
    qv_app__delegate->KeyEvent(1, 432);
  } else if (mode == "back-up") {
    qv_app__delegate->KeyEvent(2, 416);
  } else if (mode == "second-app") {
    (new c_App())->m_new();
  } else if (mode == "image-twice") {
    c_Image* image = (new c_Image())->m_new()->p_Init(surface, 1, 0);
    image->p_Init(surface, 1, 0);
  } else if (mode == "zero-frames") {
    (new c_Image())->m_new()->p_Init(surface, 0, 0);
  } else if (mode == "small-image") {
    qv_graphics_SetGraphicsDevice(new SmallPictures());
    qv_graphics_LoadImage2(String("img/small.png"), 8, 8, 1, 0);
  } else if (mode == "bad-encoding") {
    (new c_DataBuffer())->m_new(4, false)->p_PokeString(0, String("x"), String("UTF8"));
  }
  (void)app;
  qvPrint(String("still running"));
  return 0;
}
