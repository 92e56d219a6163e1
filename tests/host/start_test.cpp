// The program's start-up and shutdown, run as a real process (host_game_probe): exit
// codes and reports of each way out, the first render before the first update, and the
// data folder found beside the executable.

#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/process.h"

namespace fs = std::filesystem;

static ProcessResult RunProbe(const std::string& mode, const std::string& program = HOST_GAME_PROBE,
                              std::vector<std::string> env = {}) {
  env.push_back("PELLORY_PROBE=" + mode);
  return run_process({program}, "", env);
}

TEST(StartUp, WithoutDelegateTheLoopIsSkipped) {
  const ProcessResult r = RunProbe("nodelegate");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "");
}

TEST(StartUp, ExceptionFromTheMainIsReportedWithExitCodeMinusOne) {
  const ProcessResult r = RunProbe("throw");
  EXPECT_EQ(r.exit_code, 255);
  EXPECT_EQ(r.out, "Velmo Runtime Error : Uncaught Velmo Exception\n");
}

TEST(StartUp, RunRendersFirstAndDiesOnAnExceptionFromAnUpdate) {
  const ProcessResult r = RunProbe("run");
  EXPECT_EQ(r.exit_code, 255);
  ASSERT_EQ(r.out.rfind("start\nrender\nupdate\n", 0), 0u) << r.out;
  const std::string tail = "update\nVelmo Runtime Error : Uncaught Velmo Exception\n";
  ASSERT_GE(r.out.size(), tail.size());
  EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail);
  size_t updates = 0;
  for (size_t at = r.out.find("update"); at != std::string::npos;
       at = r.out.find("update", at + 1)) {
    ++updates;
  }
  EXPECT_EQ(updates, 3u);
}

TEST(StartUp, NoDisplayFailsTheWindowLibrary) {
  const ProcessResult r = RunProbe("run", HOST_GAME_PROBE, {"DISPLAY=", "WAYLAND_DISPLAY="});
  EXPECT_EQ(r.exit_code, 255);
  EXPECT_EQ(r.out.rfind("GLFW Error: err=", 0), 0u) << r.out;
  EXPECT_NE(r.out.find("\nglfwInit failed\n"), std::string::npos) << r.out;
}

TEST(StartUp, FailedWindowCreationReportsAndAborts) {
  const ProcessResult r = RunProbe("nowindow");
  EXPECT_EQ(r.signal, SIGABRT);
  EXPECT_NE(r.out.find("GLFW Error: err="), std::string::npos) << r.out;
  const std::string tail = "glfwCreateWindow FAILED!\n";
  ASSERT_GE(r.out.size(), tail.size());
  EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail);
}

TEST(StartUp, DataFolderLiesBesideTheExecutable) {
  // A folder name that is not ASCII: paths travel as UTF-8.
  const fs::path root = fs::temp_directory_path() / ("pellory_probe_" + std::to_string(getpid()));
  const fs::path bin = root / "Spiel \xC3\xA9";
  fs::create_directories(bin / "data");
  fs::copy_file(HOST_GAME_PROBE, bin / "probe");
  fs::permissions(bin / "probe", fs::perms::owner_all);
  std::ofstream(bin / "data" / "hello.txt") << "hello \xE2\x82\xAC";

  const ProcessResult r = RunProbe("paths", (bin / "probe").string());
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, (bin / "data" / "x").string() + "\nhello \xE2\x82\xAC\nargc=1\n");
  fs::remove_all(root);
}
