// The framework's program-ending paths, run as a real process.
#include <gtest/gtest.h>

#include "support/process.h"

namespace {

TEST(FrameworkProcessTest, EndingsAndRuntimeErrors) {
  struct Case {
    const char* mode;
    int exit_code;
    std::string out;
  };
  const Case cases[] = {
      {"close", 0, ""},
      {"back-up", 0, "still running\n"},
      {"second-app", 255, "Velmo Runtime Error : App has already been created\n\n"},
      {"image-twice", 255, "Velmo Runtime Error : Image already initialized\n\n"},
      {"zero-frames", 255, "Velmo Runtime Error : Image frame count must be at least 1\n\n"},
      {"bad-encoding", 255, "Velmo Runtime Error : Invalid string encoding:UTF8\n\n"},
      {"small-image", 255,
       "Velmo Runtime Error : Image frame outside surface (in the picture "
       "velmo://data/img/small.png, which is too small for its frames)\n\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    const ProcessResult r = run_process({FRAMEWORK_PROBE, c.mode}, "");
    EXPECT_EQ(r.exit_code, c.exit_code);
    EXPECT_EQ(r.out, c.out);
  }
}

// The audio device is closed however the program ends, so OpenAL has nothing to complain
// about at exit ("alc_cleanup: 1 device not closed").
TEST(FrameworkProcessTest, TheAudioDeviceIsClosedAtExit) {
  for (const char* mode : {"sound-close", "sound-return"}) {
    SCOPED_TRACE(mode);
    const ProcessResult r = run_process({FRAMEWORK_PROBE, mode}, "", {"ALSOFT_DRIVERS=null"});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.err, "");
  }
}

}  // namespace
