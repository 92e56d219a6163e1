// The program's start-up and shutdown, run as a real process (host_game_probe): exit
// codes and reports of each way out, the first render before the first update, and the
// data folder found beside the executable.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/process.h"

namespace fs = std::filesystem;

// A private X server for one test. Without a window manager GLFW gives every window it
// shows the input focus, so a window that another test shows on a shared display would
// take the focus from the probe's window, which then suspends and waits for events.
class PrivateDisplay {
 public:
  PrivateDisplay() {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(fds[0]);
      const std::string fd = std::to_string(fds[1]);
      const int devnull = open("/dev/null", O_WRONLY);
      dup2(devnull, 1);
      dup2(devnull, 2);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten",
             "tcp", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    char buffer[32] = {};
    ssize_t got = 0;
    while (got < static_cast<ssize_t>(sizeof buffer) - 1) {
      const ssize_t n = read(fds[0], buffer + got, sizeof buffer - 1 - got);
      if (n <= 0 || std::memchr(buffer, '\n', static_cast<size_t>(got + n))) {
        got += n > 0 ? n : 0;
        break;
      }
      got += n;
    }
    close(fds[0]);
    if (got > 0) display_ = ":" + std::string(buffer, std::strcspn(buffer, "\n"));
  }
  ~PrivateDisplay() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  // "DISPLAY=:n", or empty when the server did not start.
  std::string Env() const { return display_.empty() ? "" : "DISPLAY=" + display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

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
  const PrivateDisplay display;
  ASSERT_FALSE(display.Env().empty()) << "Xvfb did not start";
  const ProcessResult r = RunProbe("run", HOST_GAME_PROBE, {display.Env()});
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
