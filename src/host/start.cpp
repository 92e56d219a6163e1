// Start-up and shutdown of the whole program: the process entry, the window library's
// start, the runtime main that runs the program's qvInit and qvMain, and the main loop.
//
// Kept apart from the rest of the host because it calls qvInit and qvMain, which only
// the final program (and test programs) define.

#include <GLFW/glfw3.h>  // glfwInit, glfwTerminate, the error callback
#include <malloc.h>      // mallopt: large blocks mapped on their own

#include <clocale>  // setlocale
#include <csignal>  // the runtime's fatal signal handler
#include <cstdio>   // "glfwInit failed"
#include <cstdlib>  // exit

#include "host/game.h"

// ---------------------------------------------------------------------------
// Public functions
// ---------------------------------------------------------------------------

// Runtime start-up, then the program's globals and main. Returns 0.
int qv_std_main(int argc, const char** argv) {
  ::argc = argc;
  ::argv = argv;
  std::signal(SIGSEGV, sighandler);
  std::signal(SIGILL, sighandler);
  std::signal(SIGFPE, sighandler);
  if (!std::setlocale(LC_CTYPE, "en_US.UTF-8")) std::setlocale(LC_CTYPE, "");
  gc_init1();
  qvInit();
  gc_mark();
  qvMain();
  return 0;
}

// Starts GLFW and the host object, runs the program's main and then the main loop while
// a delegate is installed; terminates GLFW at the end.
void QVVelmoGame::Main(int argc, const char** argv) {
  // Decoded images and sounds (megabytes, freed once a texture or an OpenAL buffer holds
  // them, and decoded again after a new window) are mapped on their own, so that their
  // memory goes back to the system when freed. Without a fixed threshold the C library
  // raises it after the first such free and keeps later ones in its heap for a while.
  mallopt(M_MMAP_THRESHOLD, 1 << 20);
  glfwSetErrorCallback(onGlfwError);
  if (!glfwInit()) {
    std::printf("glfwInit failed\n");
    std::fflush(stdout);
    std::exit(-1);
  }

  QVVelmoGame* game = new QVVelmoGame();

  try {
    qv_std_main(argc, argv);
  } catch (ThrowableObject* ex) {
    glfwTerminate();
    game->Die(ex);
  }

  if (game->Delegate()) game->Run();

  glfwTerminate();
}

// The process entry after the C runtime's start-up.
int _main(int argc, const char** argv) {
  QVVelmoGame::Main(argc, argv);
  return 0;
}
