// The pellory-scores program as a child process: its command line, its exit statuses,
// store files it must not touch, and a clean stop on SIGTERM.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include "support/score_client.h"

namespace {

// The child's exit status when it could not drop to the unprivileged user, or could not
// set its descriptor limit.
constexpr int kCannotDropPrivileges = 126;
constexpr int kCannotSetLimit = 125;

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
  // When set, the child's standard error instead of the pipe the test reads.
  int err_fd = -1;
  // When set, the child's descriptor limit (soft and hard).
  rlim_t max_files = 0;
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
    dup2(launch.err_fd >= 0 ? launch.err_fd : err_pipe[1], 2);
    dup2(out_pipe[1], 1);
    const rlimit files{launch.max_files, launch.max_files};
    if (launch.max_files != 0 && setrlimit(RLIMIT_NOFILE, &files) != 0) _exit(kCannotSetLimit);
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
  Launch launch;
  launch.env = {"PELLORY_SCORE_KEYWORD=Caf\xe9 key"};
  Child child = StartProgram({"--listen", "127.0.0.1:0", "--db", db}, launch);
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

// Another program's database at `path` as its writer left it when it died: `done` was
// committed; `unfinished`, when given, was still running, with its changes written to
// the file as far as its journal allows. The writer works in `scratch`; the files there
// are taken as they stand at that moment, before the writer closes.
void MakeCrashedDatabase(const std::string& path, const std::string& scratch, const char* done,
                         const char* unfinished) {
  std::filesystem::create_directories(scratch);
  const std::string work = scratch + "/writer.db";
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(work.c_str(), &db), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(db, done, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  if (unfinished != nullptr) {
    EXPECT_EQ(sqlite3_exec(db, unfinished, nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_EQ(sqlite3_db_cacheflush(db), SQLITE_OK);
  }
  for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
    if (!std::filesystem::exists(work + suffix)) continue;
    std::filesystem::copy_file(work + suffix, path + suffix);
    chmod((path + suffix).c_str(), 0644);
  }
  sqlite3_close(db);
}

// Every file of a folder by name, with its bytes.
std::map<std::string, std::string> FolderContents(const std::string& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    files[entry.path().filename().string()] = ReadFile(entry.path().string());
  }
  return files;
}

TEST_F(ProgramTest, StoreThatIsNotUsableIsOneLineAndNeverTouched) {
  // Each store file stands in a folder of its own that anyone may write, so that nothing
  // but the server's own checks keeps it from leaving files beside the store.
  struct Case {
    std::string name;
    const char* says;
    bool as_nobody;  // so that the file's permissions apply when the test runs as root
  };
  std::vector<Case> cases = {
      {"notes.txt", "is not a database", false},
      {"one-byte", "is not a database", false},
      {"kept.db", "is read-only", true},
      // Databases of other programs, whatever their schema version says, writable by the
      // server: only its own checks keep it from changing them.
      {"version-0.db", "is a database of something else", false},
      {"version-1.db", "is a database of something else", false},
      {"version-2.db", "is a database of something else", false},
      {"players-of-another-kind.db", "is a database of something else", false},
      {"wal-version-1.db", "is a database of something else", false},
      // Crashed writers: reading would first fold the log in, or roll the journal back.
      {"wal-with-its-log.db", "is a database of something else", false},
      {"hot-journal.db", "is a database of something else", false},
      // Readable but not writable for the server, in a folder it may write.
      {"wal-read-only.db", "is a database of something else", true},
  };
  const auto folder = [&](const std::string& name) { return dir_ + "/" + name + ".d"; };
  const auto path = [&](const std::string& name) { return folder(name) + "/" + name; };
  for (const Case& c : cases) {
    std::filesystem::create_directory(folder(c.name));
    chmod(folder(c.name).c_str(), 0777);
  }

  std::ofstream(path("notes.txt")) << std::string(4096, 'x') << "\nnot a database\n";
  std::ofstream(path("one-byte")) << "x";
  // A store left by a real run, made read-only afterwards.
  {
    Child first = StartProgram({"--listen", "127.0.0.1:0", "--db", path("kept.db")});
    ReadOutput(first, "listening on", 10000);
    kill(first.pid, SIGTERM);
    ASSERT_EQ(WaitProgram(first), 0) << first.err;
  }
  chmod(path("kept.db").c_str(), 0444);
  MakeDatabase(path("version-0.db"), "CREATE TABLE mine (x); INSERT INTO mine VALUES (1);");
  MakeDatabase(path("version-1.db"), "CREATE TABLE mine (x); PRAGMA user_version = 1;");
  MakeDatabase(path("version-2.db"), "CREATE TABLE mine (x); PRAGMA user_version = 2;");
  MakeDatabase(path("players-of-another-kind.db"),
               "CREATE TABLE players (game, user_id, name, score); PRAGMA user_version = 1;");
  MakeDatabase(path("wal-version-1.db"),
               "PRAGMA journal_mode = WAL; CREATE TABLE mine (x); INSERT INTO mine VALUES (1);"
               "PRAGMA user_version = 1;");
  MakeCrashedDatabase(
      path("wal-with-its-log.db"), dir_ + "/writer-wal",
      "PRAGMA journal_mode = WAL; CREATE TABLE mine (x); INSERT INTO mine VALUES (1);", nullptr);
  ASSERT_TRUE(std::filesystem::exists(path("wal-with-its-log.db") + "-wal"));
  MakeCrashedDatabase(path("hot-journal.db"), dir_ + "/writer-journal",
                      "CREATE TABLE mine (x); INSERT INTO mine VALUES (1);",
                      "BEGIN; INSERT INTO mine VALUES (2);");
  ASSERT_TRUE(std::filesystem::exists(path("hot-journal.db") + "-journal"));
  MakeDatabase(path("wal-read-only.db"), "PRAGMA journal_mode = WAL; CREATE TABLE mine (x);");
  chmod(path("wal-read-only.db").c_str(), 0444);

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::map<std::string, std::string> before = FolderContents(folder(c.name));
    Launch launch;
    if (c.as_nobody) {
      launch.program = ReachableProgram();
      launch.as_nobody = true;
    }
    Child child = StartProgram({"--listen", "127.0.0.1:0", "--db", path(c.name)}, launch);
    const int status = WaitProgram(child);
    if (status == kCannotDropPrivileges) GTEST_SKIP() << "root here cannot become nobody";
    EXPECT_EQ(status, 1);
    EXPECT_EQ(Lines(child.err), 1) << child.err;
    EXPECT_NE(child.err.find(c.says), std::string::npos) << child.err;
    const std::map<std::string, std::string> after = FolderContents(folder(c.name));
    EXPECT_TRUE(after == before) << "the folder was changed: " << before.size() << " files before, "
                                 << after.size() << " after";
  }
}

// The port in a server's "listening on" line within `said`; 0 when there is none.
uint16_t PortSaid(const std::string& said) {
  const std::string line = "listening on 127.0.0.1:";
  const std::size_t at = said.find(line);
  return at == std::string::npos
             ? 0
             : static_cast<uint16_t>(std::atoi(said.c_str() + at + line.size()));
}

// The port a started server printed, or 0 when it printed none within ten seconds.
uint16_t ListeningPort(Child& child) {
  ReadOutput(child, "\n", 10000);
  return PortSaid(child.err);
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

TEST_F(ProgramTest, AStopWithNobodyReadingLeavesOnlyWholeLines) {
  Child child = StartProgram({"--listen", "127.0.0.1:0", "--db", dir_ + "/scores.db"});
  KillOnExit stop{child};
  const uint16_t port = ListeningPort(child);
  ASSERT_NE(port, 0) << child.err;
  // More lines than the pipe and the log's queue hold together; then a few pages are read,
  // as a slow reader would, and the writer fills the pipe again from the many lines it
  // holds by then.
  for (int i = 0; i < 4000; ++i) {
    ASSERT_EQ(SendRequest(port, "GET /nothing HTTP/1.0\r\n\r\n").status, 404) << "request " << i;
  }
  char pages[16384];
  for (std::size_t got = 0; got < sizeof pages;) {
    const ssize_t n = read(child.err_fd, pages, sizeof pages - got);
    ASSERT_GT(n, 0);
    child.err.append(pages, static_cast<std::size_t>(n));
    got += static_cast<std::size_t>(n);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));

  // Stopped while the full pipe is not read: the log gives up on the lines it still holds.
  kill(child.pid, SIGTERM);
  int status = -1;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (waitpid(child.pid, &status, WNOHANG) == 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(WIFEXITED(status)) << "it had not ended 5 s after SIGTERM";
  EXPECT_EQ(WEXITSTATUS(status), 0);
  child.pid = -1;
  ReadOutput(child, "", 2000);
  ASSERT_FALSE(child.err.empty());
  EXPECT_EQ(child.err.back(), '\n') << "the last line was cut";
  std::istringstream lines(child.err);
  for (std::string line; std::getline(lines, line);) {
    const bool request = line.rfind("127.0.0.1 404 ", 0) == 0 && line.size() > 17 &&
                         line.compare(line.size() - 3, 3, " ms") == 0;
    EXPECT_TRUE(request || line.rfind("pellory-scores: ", 0) == 0) << "a cut line: " << line;
  }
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

// The user id of the n-th player of a test's stream of uploads.
std::string PlayerId(int n) {
  return std::to_string(10000000000000000LL + n);
}

// Uploads one new player after another until `seconds` have passed, `most` were sent or
// one is not answered; the ids of those answered with 200.
std::vector<std::string> UploadPlayers(uint16_t port, double seconds, int most) {
  std::vector<std::string> answered;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  for (int n = 1; n <= most && std::chrono::steady_clock::now() < deadline; ++n) {
    TestUpload u;
    u.user_id = PlayerId(n);
    u.levels = n % 500;
    const HttpReply reply = SendRequest(port, UploadRequest(u));
    if (!reply.answered) break;
    if (reply.status == 200) answered.push_back(u.user_id);
  }
  return answered;
}

// The user ids in the store at `path`, read through a connection of the test's own.
std::set<std::string> StoredIds(const std::string& path) {
  std::set<std::string> ids;
  sqlite3* db = nullptr;
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
      sqlite3_prepare_v2(db, "SELECT user_id FROM players", -1, &stmt, nullptr) == SQLITE_OK) {
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      ids.insert(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
    }
  }
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return ids;
}

// Ids of `answered` that `stored` lacks.
std::vector<std::string> Missing(const std::vector<std::string>& answered,
                                 const std::set<std::string>& stored) {
  std::vector<std::string> missing;
  for (const std::string& id : answered) {
    if (stored.count(id) == 0) missing.push_back(id);
  }
  return missing;
}

TEST_F(ProgramTest, OwnStoreKilledMidLoadReopensWithEveryAnsweredUpload) {
  const std::string db = dir_ + "/scores.db";
  Child child = StartProgram({"--listen", "127.0.0.1:0", "--db", db});
  KillOnExit stop{child};
  const uint16_t port = ListeningPort(child);
  ASSERT_NE(port, 0) << child.err;
  std::thread killer([pid = child.pid] {
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    kill(pid, SIGKILL);
  });
  const std::vector<std::string> answered = UploadPlayers(port, 5, 50000);
  killer.join();
  WaitProgram(child);
  ASSERT_FALSE(answered.empty());
  ASSERT_TRUE(std::filesystem::exists(db + "-wal")) << "the kill left the store with its log";

  // The store is this server's own, however the kill left it.
  Child again = StartProgram({"--listen", "127.0.0.1:0", "--db", db});
  KillOnExit stop_again{again};
  ASSERT_NE(ListeningPort(again), 0) << again.err;
  kill(again.pid, SIGTERM);
  EXPECT_EQ(WaitProgram(again), 0) << again.err;
  EXPECT_EQ(Missing(answered, StoredIds(db)), std::vector<std::string>{})
      << "of " << answered.size() << " answered uploads";
}

TEST_F(ProgramTest, SigtermEndsSoonWhenStandardErrorIsATerminalNobodyReads) {
  // A terminal whose other end is never read once the server has said where it listens.
  const int terminal = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(terminal, 0);
  struct CloseTerminal {
    int fd;
    ~CloseTerminal() { close(fd); }
  } close_terminal{terminal};
  ASSERT_EQ(grantpt(terminal), 0);
  ASSERT_EQ(unlockpt(terminal), 0);
  const int side = open(ptsname(terminal), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(side, 0);
  const std::string db = dir_ + "/scores.db";
  Launch launch;
  launch.err_fd = side;
  Child child = StartProgram({"--listen", "127.0.0.1:0", "--db", db}, launch);
  close(side);
  KillOnExit stop{child};
  std::string said;
  const auto start_deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (said.find('\n') == std::string::npos &&
         std::chrono::steady_clock::now() < start_deadline) {
    pollfd p{terminal, POLLIN, 0};
    char buffer[512];
    if (poll(&p, 1, 100) == 1) {
      const ssize_t n = read(terminal, buffer, sizeof buffer);
      if (n <= 0) break;
      said.append(buffer, static_cast<std::size_t>(n));
    }
  }
  const uint16_t port = PortSaid(said);
  ASSERT_NE(port, 0) << said;

  const std::vector<std::string> answered = UploadPlayers(port, 3, 100000);
  ASSERT_FALSE(answered.empty());
  const auto asked = std::chrono::steady_clock::now();
  kill(child.pid, SIGTERM);
  const int status = WaitProgram(child, 5000);
  const double took =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count();
  EXPECT_EQ(status, 0) << "killed: it had not ended 5 s after SIGTERM";
  EXPECT_LT(took, 3.0);
  EXPECT_EQ(Missing(answered, StoredIds(db)), std::vector<std::string>{})
      << "of " << answered.size() << " answered uploads";
}

TEST_F(ProgramTest, DescriptorLimitBelowTheConnectionTotalIsSaidAtStart) {
  const std::string said = "connections, not 8192";
  struct Case {
    rlim_t files;
    const char* line;  // the line expected, or nullptr for none
  } cases[] = {
      {256,
       "pellory-scores: the descriptor limit of 256 leaves room for 192 connections, not 8192"},
      {8192 + 64, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.files);
    Launch launch;
    launch.max_files = c.files;
    Child child = StartProgram({"--listen", "127.0.0.1:0", "--db", dir_ + "/scores.db"}, launch);
    KillOnExit stop{child};
    const uint16_t port = ListeningPort(child);
    if (port == 0 && WaitProgram(child) == kCannotSetLimit) {
      GTEST_SKIP() << "cannot raise the descriptor limit to " << c.files << " here";
    }
    ASSERT_NE(port, 0) << child.err;
    EXPECT_EQ(SendRequest(port, UploadRequest(TestUpload{})).status, 200);
    kill(child.pid, SIGTERM);
    EXPECT_EQ(WaitProgram(child), 0);
    if (c.line != nullptr) {
      EXPECT_NE(child.err.find(std::string(c.line) + "\n"), std::string::npos) << child.err;
    }
    EXPECT_EQ(child.err.find(said) == std::string::npos, c.line == nullptr) << child.err;
  }
}

}  // namespace
