// The pellory-scores program as a child process: its command line, its exit statuses,
// store files it must not touch, and a clean stop on SIGTERM.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/score_client.h"

namespace {

// The child's exit status when it could not drop to the unprivileged user.
constexpr int kCannotDropPrivileges = 126;

// A running child; its standard error is read as it comes.
struct Child {
  pid_t pid = -1;
  int err_fd = -1;
  int out_fd = -1;
  std::string err;
  std::string out;
};

// How the child runs.
struct Launch {
  // The program file. A run as the unprivileged user needs a file that user can reach
  // (see ProgramTest::ReachableProgram): the checkout may sit in a folder only its owner
  // enters.
  std::string program = PELLORY_SCORES_PROGRAM;
  // Drop to the unprivileged user first when the test runs as root, so file permissions
  // apply to the server.
  bool as_nobody = false;
  // Extra environment entries, "NAME=value".
  std::vector<std::string> env;
};

// Starts the server with `args`.
Child StartProgram(const std::vector<std::string>& args, const Launch& launch = {}) {
  int err_pipe[2], out_pipe[2];
  Child child;
  if (pipe2(err_pipe, O_CLOEXEC) != 0 || pipe2(out_pipe, O_CLOEXEC) != 0) return child;
  // Built before the fork: the child only duplicates descriptors and executes.
  std::vector<char*> argv{const_cast<char*>(launch.program.c_str())};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string_view entry = *e;
    const bool replaced = std::any_of(launch.env.begin(), launch.env.end(), [&](const auto& x) {
      return entry.substr(0, entry.find('=') + 1) == x.substr(0, x.find('=') + 1);
    });
    if (!replaced) envp.push_back(*e);
  }
  for (const std::string& e : launch.env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  child.pid = fork();
  if (child.pid == 0) {
    dup2(err_pipe[1], 2);
    dup2(out_pipe[1], 1);
    if (launch.as_nobody && geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) {
      _exit(kCannotDropPrivileges);
    }
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  close(err_pipe[1]);
  close(out_pipe[1]);
  child.err_fd = err_pipe[0];
  child.out_fd = out_pipe[0];
  return child;
}

// Reads the child's output until `until` appears in its standard error, it closes its
// output, or `timeout_ms` passes.
void ReadOutput(Child& child, const std::string& until, int timeout_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (until.empty() || child.err.find(until) == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          deadline - std::chrono::steady_clock::now())
                          .count();
    pollfd fds[2] = {{child.err_fd, POLLIN, 0}, {child.out_fd, POLLIN, 0}};
    if (left <= 0 || poll(fds, 2, static_cast<int>(left)) <= 0) return;
    char buffer[4096];
    bool open = false;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0) continue;
      const ssize_t n =
          (fds[i].revents & (POLLIN | POLLHUP)) ? read(fds[i].fd, buffer, sizeof buffer) : 1;
      if (n > 0 && (fds[i].revents & (POLLIN | POLLHUP))) {
        (i == 0 ? child.err : child.out).append(buffer, static_cast<std::size_t>(n));
      }
      if (n != 0) open = true;
    }
    if (!open) return;
  }
}

// Kills the child when a failed assertion leaves the test before WaitProgram did, so no
// server outlives its test.
struct KillOnExit {
  Child& child;
  ~KillOnExit() {
    if (child.pid > 0) {
      kill(child.pid, SIGKILL);
      waitpid(child.pid, nullptr, 0);
    }
  }
};

// Waits for the child to end (killing it after `timeout_ms`); its exit status, or -1
// when it had to be killed.
int WaitProgram(Child& child, int timeout_ms = 10000) {
  ReadOutput(child, "", timeout_ms);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  int status = 0;
  while (waitpid(child.pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(child.pid, SIGKILL);
      waitpid(child.pid, &status, 0);
      close(child.err_fd);
      close(child.out_fd);
      child.pid = -1;
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  close(child.err_fd);
  close(child.out_fd);
  child.pid = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int Lines(const std::string& text) {
  return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/pellory-scores-program-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    chmod(dir_.c_str(), 0755);  // reachable for the unprivileged run
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // A copy of the program in this test's own folder, which anyone may enter and read:
  // the unprivileged user cannot always reach the built one (a checkout in a folder of
  // mode 0700, such as root's home).
  std::string ReachableProgram() {
    const std::string copy = dir_ + "/pellory-scores";
    std::filesystem::copy_file(PELLORY_SCORES_PROGRAM, copy,
                               std::filesystem::copy_options::overwrite_existing);
    chmod(copy.c_str(), 0755);
    return copy;
  }

  std::string dir_;
};

TEST_F(ProgramTest, HelpAndBadCommandLines) {
  Child help = StartProgram({"--help"});
  EXPECT_EQ(WaitProgram(help), 0);
  EXPECT_NE(help.out.find("Usage: pellory-scores [--listen ADDR:PORT] [--db FILE]"),
            std::string::npos);
  EXPECT_NE(help.out.find("127.0.0.1:8516"), std::string::npos);
  EXPECT_NE(help.out.find("pellory-scores.db"), std::string::npos);

  const std::vector<std::string> bad[] = {
      {"--verbose"},
      {"--listen"},
      {"--listen", "8516"},
      {"--listen", "127.0.0.1:65536"},
      {"--listen", "localhost:80"},
      {"--db"},
  };
  for (const auto& args : bad) {
    SCOPED_TRACE(args[0] + (args.size() > 1 ? " " + args[1] : ""));
    Child child = StartProgram(args);
    EXPECT_EQ(WaitProgram(child), 2);
    EXPECT_EQ(Lines(child.err), 1) << child.err;
    EXPECT_EQ(child.err.rfind("pellory-scores: ", 0), 0u) << child.err;
  }
}

TEST_F(ProgramTest, KeywordThatIsNotUtf8IsOneLineAndStatusTwo) {
  const std::string db = dir_ + "/scores.db";
  Child child =
      StartProgram({"--listen", "127.0.0.1:0", "--db", db},
                   {PELLORY_SCORES_PROGRAM, false, {"PELLORY_SCORE_KEYWORD=Caf\xe9 key"}});
  EXPECT_EQ(WaitProgram(child), 2);
  EXPECT_EQ(Lines(child.err), 1) << child.err;
  EXPECT_NE(child.err.find("pellory-scores: PELLORY_SCORE_KEYWORD is not UTF-8"), std::string::npos)
      << child.err;
  EXPECT_FALSE(std::filesystem::exists(db)) << "refused before the store is opened";
}

TEST_F(ProgramTest, PortInUseIsOneLineAndStatusTwo) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(fd, 4), 0);
  socklen_t length = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  const std::string listen = "127.0.0.1:" + std::to_string(ntohs(address.sin_port));

  Child child = StartProgram({"--listen", listen, "--db", dir_ + "/scores.db"});
  EXPECT_EQ(WaitProgram(child), 2);
  EXPECT_EQ(Lines(child.err), 1) << child.err;
  EXPECT_NE(child.err.find("already in use"), std::string::npos) << child.err;
  close(fd);
}

// A SQLite file made by another program with `sql`, closed cleanly.
void MakeDatabase(const std::string& path, const char* sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
  chmod(path.c_str(), 0644);
}

TEST_F(ProgramTest, StoreThatIsNotUsableIsOneLineAndNeverTouched) {
  // A store left by a real run, made read-only afterwards.
  const std::string kept = dir_ + "/kept.db";
  {
    Child first = StartProgram({"--listen", "127.0.0.1:0", "--db", kept});
    ReadOutput(first, "listening on", 10000);
    kill(first.pid, SIGTERM);
    ASSERT_EQ(WaitProgram(first), 0) << first.err;
  }
  chmod(kept.c_str(), 0444);
  const std::string text = dir_ + "/notes.txt";
  std::ofstream(text) << std::string(4096, 'x') << "\nnot a database\n";
  chmod(text.c_str(), 0644);
  // Databases of other programs, whatever their schema version says, writable by the
  // server: only its own checks keep it from changing them.
  struct Foreign {
    const char* name;
    const char* sql;
  } foreign[] = {
      {"version-0.db", "CREATE TABLE mine (x); INSERT INTO mine VALUES (1);"},
      {"version-1.db", "CREATE TABLE mine (x); PRAGMA user_version = 1;"},
      {"version-2.db", "CREATE TABLE mine (x); PRAGMA user_version = 2;"},
      {"players-of-another-kind.db",
       "CREATE TABLE players (game, user_id, name, score); PRAGMA user_version = 1;"},
      {"wal-version-1.db",
       "PRAGMA journal_mode = WAL; CREATE TABLE mine (x); INSERT INTO mine VALUES (1);"
       "PRAGMA user_version = 1;"},
  };

  struct Case {
    std::string path;
    const char* says;
    bool as_nobody;  // so that the file's permissions apply when the test runs as root
  };
  std::vector<Case> cases = {
      {text, "is not a database", false},
      {kept, "is read-only", true},
  };
  for (const Foreign& f : foreign) {
    const std::string path = dir_ + "/" + f.name;
    MakeDatabase(path, f.sql);
    cases.push_back({path, "is a database of something else", false});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const std::string before = ReadFile(c.path);
    Launch launch;
    if (c.as_nobody) launch = {ReachableProgram(), true, {}};
    Child child = StartProgram({"--listen", "127.0.0.1:0", "--db", c.path}, launch);
    const int status = WaitProgram(child);
    if (status == kCannotDropPrivileges) GTEST_SKIP() << "root here cannot become nobody";
    EXPECT_EQ(status, 1);
    EXPECT_EQ(Lines(child.err), 1) << child.err;
    EXPECT_NE(child.err.find(c.says), std::string::npos) << child.err;
    EXPECT_TRUE(ReadFile(c.path) == before) << "the file was changed";
    EXPECT_FALSE(std::filesystem::exists(c.path + "-wal"));
    EXPECT_FALSE(std::filesystem::exists(c.path + "-shm"));
  }
}

// The port a started server printed, or 0 when it printed none within ten seconds.
uint16_t ListeningPort(Child& child) {
  ReadOutput(child, "\n", 10000);
  const std::size_t at = child.err.find("listening on 127.0.0.1:");
  return at == std::string::npos ? 0
                                 : static_cast<uint16_t>(std::atoi(child.err.c_str() + at + 23));
}

TEST_F(ProgramTest, StandardErrorThatNobodyReadsNeverStopsServing) {
  Child child = StartProgram({"--listen", "127.0.0.1:0", "--db", dir_ + "/scores.db"});
  KillOnExit stop{child};
  // The smallest pipe (one page) holds about 170 log lines.
  fcntl(child.err_fd, F_SETPIPE_SZ, 4096);
  const uint16_t port = ListeningPort(child);
  ASSERT_NE(port, 0) << child.err;

  // From here nobody reads the server's standard error, while each request logs a line:
  // far more lines than the pipe and the log's queue hold together.
  constexpr int kRequests = 4000;
  for (int i = 0; i < kRequests; ++i) {
    ASSERT_EQ(SendRequest(port, "GET /nothing HTTP/1.0\r\n\r\n").status, 404) << "request " << i;
  }
  EXPECT_EQ(SendRequest(port, UploadRequest(TestUpload{})).status, 200);

  // Read at last: the log says how many lines it lost, and goes on.
  ReadOutput(child, "log lines dropped", 10000);
  const std::size_t report = child.err.find(" log lines dropped");
  ASSERT_NE(report, std::string::npos);
  const std::size_t start = child.err.rfind("pellory-scores: ", report);
  ASSERT_NE(start, std::string::npos);
  const long dropped = std::atol(child.err.c_str() + start + 16);
  EXPECT_GT(dropped, 0);
  EXPECT_LT(dropped, kRequests);
  kill(child.pid, SIGTERM);
  EXPECT_EQ(WaitProgram(child), 0);
  EXPECT_NE(child.err.find("pellory-scores: stopped"), std::string::npos);
}

TEST_F(ProgramTest, SigtermFinishesTheRequestInFlightAndClosesTheStore) {
  const std::string db = dir_ + "/scores.db";
  Child child = StartProgram({"--listen", "127.0.0.1:0", "--db", db});
  KillOnExit stop{child};
  const uint16_t port = ListeningPort(child);
  ASSERT_NE(port, 0) << child.err;

  TestUpload u;
  u.name = "In Flight    ";
  u.levels = 7;
  const std::string request = UploadRequest(u);
  const int fd = ConnectLoopback(port);
  ASSERT_GE(fd, 0);
  ASSERT_TRUE(SendAll(fd, request.substr(0, 20)));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  kill(child.pid, SIGTERM);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  ASSERT_TRUE(SendAll(fd, request.substr(20)));
  const HttpReply reply = ReadReply(fd);
  close(fd);
  EXPECT_EQ(reply.status, 200);
  // A new connection is no longer taken.
  EXPECT_FALSE(SendRequest(port, request).answered);

  EXPECT_EQ(WaitProgram(child), 0) << child.err;
  EXPECT_NE(child.err.find("pellory-scores: stopped"), std::string::npos) << child.err;
  // Closed cleanly: the write-ahead log was folded into the file and removed.
  EXPECT_FALSE(std::filesystem::exists(db + "-wal"));
  sqlite3* store = nullptr;
  ASSERT_EQ(sqlite3_open_v2(db.c_str(), &store, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* stmt = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(store, "SELECT name, levels FROM players", -1, &stmt, nullptr),
            SQLITE_OK);
  ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)), "In Flight    ");
  EXPECT_EQ(sqlite3_column_int(stmt, 1), 7);
  sqlite3_finalize(stmt);
  sqlite3_close(store);
}

}  // namespace
