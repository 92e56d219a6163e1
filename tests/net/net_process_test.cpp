// Misuse of the networking layer ends the program through the runtime error path.
#include <gtest/gtest.h>

#include "support/process.h"

namespace {

// Each misuse runs in its own probe process, because it ends the program: "full" queues 255
// receives and still prints its line, while "overflow" queues 256 and exits with 255.
TEST(NetProcessTest, RuntimeErrors) {
  struct Case {
    const char* mode;
    int exit_code;
    std::string out;
  };
  const Case cases[] = {
      {"twice", 255, "Velmo Runtime Error : Async event source is already active\n\n"},
      {"protocol", 255, "Velmo Runtime Error : Illegal socket protocol\n\n"},
      {"full", 0, "still running\n"},
      {"overflow", 255, "Velmo Runtime Error : AsyncQueue queue overflow!\n\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    const ProcessResult r = run_process({NET_PROBE, c.mode}, "");
    EXPECT_EQ(r.exit_code, c.exit_code);
    EXPECT_EQ(r.out, c.out);
  }
}

TEST(NetProcessTest, NoWorkerThreadFailsTheRequestInsteadOfTheProgram) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "an address-space limit breaks the sanitizer runtimes";
#endif
  // The request ends once, with an empty response, and the probe goes on to print its last line.
  const ProcessResult r = run_process({NET_PROBE, "nothread"}, "");
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_EQ(r.out, "ended 1 time(s), response \"\"\nstill running\n");
}

}  // namespace
