// The score server in this process, on an ephemeral loopback port, over a real SQLite
// file in a fresh folder: what it answers, what it keeps, and what it refuses.
#include <gtest/gtest.h>
#include <poll.h>
#include <sqlite3.h>
#include <stdlib.h>  // mkdtemp

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <thread>

#include "score_server/http_server.h"
#include "score_server/options.h"
#include "score_server/sqlite_store.h"
#include "support/score_client.h"

namespace {

// Rows of the players table in the database at `path`, opened with `flags`; -1 when
// there is no such table.
int CountPlayers(const std::string& path, int flags) {
  sqlite3* db = nullptr;
  int count = -1;
  if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) == SQLITE_OK) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT count(*) FROM players", -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW) {
      count = sqlite3_column_int(stmt, 0);
    }
    sqlite3_finalize(stmt);
  }
  sqlite3_close(db);
  return count;
}

class ScoreServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/pellory-scores-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    db_path_ = dir_ + "/scores.db";
    StartServer();
  }
  void TearDown() override {
    server_.reset();
    store_.reset();
    std::filesystem::remove_all(dir_);
  }

  void StartServer(const ServerLimits& limits = ServerLimits{}) {
    std::string error;
    store_ = SqliteScoreStore::Open(db_path_, &error);
    ASSERT_NE(store_, nullptr) << error;
    server_ = ScoreServer::Start(
        *ParseListenAddress("127.0.0.1:0"), *store_, DefaultScoreKeyword(),
        [this](const std::string& line) {
          std::lock_guard<std::mutex> lock(log_mutex_);
          log_.push_back(line);
        },
        limits, &error);
    ASSERT_NE(server_, nullptr) << error;
  }
  void StopServer() {
    server_.reset();
    store_.reset();
  }

  HttpReply Upload(const TestUpload& u) { return SendRequest(server_->Port(), UploadRequest(u)); }

  // Rows in the store, read through a connection of its own.
  int StoredPlayers() { return CountPlayers(db_path_, SQLITE_OPEN_READONLY); }

  std::vector<std::string> Log() {
    std::lock_guard<std::mutex> lock(log_mutex_);
    return log_;
  }

  // Waits up to five seconds for the log to hold `lines` lines; the server
  // logs a connection when it closes, which may come after the client's close.
  void WaitForLogLines(size_t lines) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (Log().size() < lines && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

  std::string dir_;
  std::string db_path_;
  std::unique_ptr<SqliteScoreStore> store_;
  std::unique_ptr<ScoreServer> server_;
  std::mutex log_mutex_;
  std::vector<std::string> log_;
};

TestUpload Player(int n, const std::string& name, int levels, int rounds) {
  TestUpload u;
  // Later players get smaller ids, so an order by id is never the order of arrival.
  u.user_id = std::to_string(10000000000001000LL - n);
  u.name = (name + "             ").substr(0, 13);
  u.levels = levels;
  u.rounds = rounds;
  return u;
}

// The names of a board (0: levels, 1: rounds) of a reply, rank order, empty records
// included as "".
std::vector<std::string> BoardNames(const std::vector<std::string>& fields, int board) {
  std::vector<std::string> names;
  for (int e = 0; e < 5; ++e) names.push_back(fields[22 * board + 4 * e + 2]);
  return names;
}
std::vector<std::string> BoardScores(const std::vector<std::string>& fields, int board) {
  std::vector<std::string> scores;
  for (int e = 0; e < 5; ++e) scores.push_back(fields[22 * board + 4 * e + 3]);
  return scores;
}

TEST_F(ScoreServerTest, ValidUploadIsKeptAndAnsweredInTheGamesLayout) {
  TestUpload u = Player(1, "Ada", 42, 3);
  u.extra[0] = -7;  // the slots the game never writes travel as any decimal number
  const HttpReply reply = Upload(u);
  ASSERT_TRUE(reply.answered);
  EXPECT_EQ(reply.status, 200);
  EXPECT_NE(reply.head.find("HTTP/1.0 200"), std::string::npos) << reply.head;
  EXPECT_NE(reply.head.find("Connection: close"), std::string::npos) << reply.head;

  const std::vector<std::string> fields = ReplyFields(reply.body);
  ASSERT_EQ(fields.size(), 43u) << reply.body;
  EXPECT_EQ(fields[0], "OnlineScores");
  // Levels board: rank, name, levels total, complete rounds; then the uploader's bests.
  EXPECT_EQ(std::vector<std::string>(fields.begin() + 1, fields.begin() + 5),
            (std::vector<std::string>{"1", "Ada          ", "42", "3"}));
  EXPECT_EQ(fields[21], "42");
  EXPECT_EQ(fields[22], "3");
  // Rounds board: rank, name, complete rounds, levels total.
  EXPECT_EQ(std::vector<std::string>(fields.begin() + 23, fields.begin() + 27),
            (std::vector<std::string>{"1", "Ada          ", "3", "42"}));
  // Fewer than five players: the other records are four empty fields each.
  for (int i : {5, 12, 20, 27, 34, 42}) EXPECT_EQ(fields[i], "") << i;
  EXPECT_EQ(reply.body.find(u.user_id), std::string::npos) << "no user id is sent back";
  EXPECT_EQ(StoredPlayers(), 1);
}

TEST_F(ScoreServerTest, NamesAreStoredAsTextAndSentWithoutBraces) {
  struct Case {
    std::string name;
    std::string shown;
  } cases[] = {
      {"';DROP TABLE ", "';DROP TABLE "},  // SQL text is just a name
      {"\"Quoted\" --;", "\"Quoted\" --; "},
      {"A{B{C", "A[B[C        "},    // "{" would split the record
      {"@!~9:=>", "@! 9:=>      "},  // "~" is beyond what the scramble carries
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ++n;
    const HttpReply reply = Upload(Player(n, c.name, 400 + n, 0));
    ASSERT_EQ(reply.status, 200);
    const std::vector<std::string> fields = ReplyFields(reply.body);
    ASSERT_EQ(fields.size(), 43u) << reply.body;
    EXPECT_EQ(fields[2], c.shown);  // the newest has the highest total
  }
  EXPECT_EQ(StoredPlayers(), 4);
}

TEST_F(ScoreServerTest, MalformedAndHostileRequestsAreRefusedAndNothingIsKept) {
  const TestUpload good = Player(1, "Bob Smith", 20, 2);  // the space travels as a token
  const std::string goodScore = ScrambleAndEscape(UploadPayload(good), DefaultScoreKeyword(), 516);
  ASSERT_NE(goodScore.find("*!U!*"), std::string::npos);
  auto with = [](TestUpload u, auto change) {
    change(u);
    return UploadRequest(u);
  };
  auto payload = [](const std::string& text, int game = 516) {
    return ScoreRequest(Pad4(game), ScrambleAndEscape(text, DefaultScoreKeyword(), game));
  };
  std::string badToken = goodScore;
  badToken.replace(badToken.find("*!U!*"), 5, "*!Z!*");
  std::string rawBrace = goodScore;
  rawBrace.replace(rawBrace.find("*!U!*"), 5, " ");
  const std::string plain = UploadPayload(good);
  TestUpload otherGame = good;
  otherGame.game = 517;
  std::string high = goodScore;
  high[3] = static_cast<char>(0xC3);
  high[4] = static_cast<char>(0xA9);

  struct Case {
    const char* what;
    std::string request;
    int status;  // 0: closed without a reply
  } cases[] = {
      {"unknown token", ScoreRequest("0516", badToken), 400},
      {"escaped character sent raw", ScoreRequest("0516", rawBrace), 400},
      {"cut token", ScoreRequest("0516", goodScore + "*!U"), 400},
      {"wrong keyword", UploadRequest(good, u"Another keyword"), 400},
      {"query game differs", ScoreRequest("0517", goodScore), 400},
      {"payload game differs", payload(UploadPayload(otherGame)), 400},
      {"game 0000", ScoreRequest("0000", goodScore), 400},
      {"game of three digits", ScoreRequest("516", goodScore), 400},
      {"no Score", "GET /Scores.php?Game=0516 HTTP/1.0\r\n\r\n", 400},
      {"missing KESP", payload(plain.substr(0, plain.size() - 5)), 400},
      {"field after KESP", payload(plain + "7{"), 400},
      {"levels above 500", with(good, [](TestUpload& u) { u.levels = 501; }), 400},
      {"negative levels", with(good, [](TestUpload& u) { u.levels = -1; }), 400},
      {"rounds above 100", with(good, [](TestUpload& u) { u.levels = 500, u.rounds = 101; }), 400},
      {"more full rounds than levels",
       with(good, [](TestUpload& u) { u.levels = 9, u.rounds = 2; }), 400},
      {"mode 1", with(good, [](TestUpload& u) { u.mode = 1; }), 400},
      {"short user id", with(good, [](TestUpload& u) { u.user_id = "1234567812345678"; }), 400},
      {"user id with a sign", with(good, [](TestUpload& u) { u.user_id = "-2345678123456789"; }),
       400},
      {"name with ?", with(good, [](TestUpload& u) { u.name = "Who?         "; }), 400},
      {"name of 12", with(good, [](TestUpload& u) { u.name = "Twelve      "; }), 400},
      {"score not decimal",
       payload("12345678123456789{Tester       {0516{0001{0000{12a{0{0{0{0{0{KESP{"), 400},
      {"score beyond int",
       payload("12345678123456789{Tester       {0516{0001{0000{1{99999999999{0{0{0{0{KESP{"), 400},
      {"bytes above 127", ScoreRequest("0516", high), 400},
      {"quote and SQL in the query", ScoreRequest("0516", "'%20OR%201=1;--"), 400},
      {"Score of 2000 characters", ScoreRequest("0516", std::string(2000, 'a')), 414},
      {"request line of 64 KB", ScoreRequest("0516", std::string(64 * 1024, 'a')), 414},
      {"other path", "GET /index.php HTTP/1.0\r\n\r\n", 404},
      {"other method", "POST /Scores.php?Game=0516&Score=" + goodScore + " HTTP/1.0\r\n\r\n", 405},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const HttpReply reply = SendRequest(server_->Port(), c.request);
    EXPECT_EQ(reply.status, c.status) << reply.head;
    if (reply.answered) {
      EXPECT_NE(reply.body.rfind("OnlineScores", 0), 0u) << reply.body;
    }
  }
  EXPECT_EQ(StoredPlayers(), 0);
  // The same server still takes the untouched upload.
  EXPECT_EQ(SendRequest(server_->Port(), ScoreRequest("0516", goodScore)).status, 200);
  EXPECT_EQ(StoredPlayers(), 1);
}

TEST_F(ScoreServerTest, OneAddressCannotHoldMoreThanItsConnections) {
  const ServerLimits limits;
  std::vector<int> held;
  for (unsigned i = 0; i < limits.connections_per_address; ++i) {
    const int fd = ConnectLoopback(server_->Port());
    ASSERT_GE(fd, 0);
    held.push_back(fd);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // all accepted
  // One more from the same address is closed at once, unanswered...
  const HttpReply refused = SendRequest(server_->Port(), UploadRequest(Player(1, "Eve", 5, 1)));
  EXPECT_FALSE(refused.answered);
  // ...while another address is served as usual.
  const HttpReply other =
      SendRequest(server_->Port(), UploadRequest(Player(2, "Other", 5, 1)), "127.0.0.2");
  EXPECT_EQ(other.status, 200);
  for (int fd : held) close(fd);
  EXPECT_EQ(StoredPlayers(), 1);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(Upload(Player(1, "Eve", 5, 1)).status, 200);
}

TEST_F(ScoreServerTest, IdleConnectionIsClosedAfterTheTimeout) {
  StopServer();
  ServerLimits limits;
  limits.timeout_seconds = 1;
  StartServer(limits);
  const int fd = ConnectLoopback(server_->Port());
  ASSERT_GE(fd, 0);
  SendAll(fd, "GET /Scores.php?Game=0516");  // and never the rest
  const auto start = std::chrono::steady_clock::now();
  const HttpReply reply = ReadReply(fd, 5000);
  const auto waited = std::chrono::steady_clock::now() - start;
  close(fd);
  EXPECT_FALSE(reply.answered);
  EXPECT_LT(waited, std::chrono::seconds(4)) << "closed by the server, not by our own wait";
}

// Slow clients from many loopback addresses hold every connection the server allows,
// each sending one byte of a request every 100 ms (well inside the idle time-out), and
// connect again whenever the server closes one. A client from a fresh address still
// gets its upload answered: no connection outlives the request deadline.
TEST_F(ScoreServerTest, FreshClientIsAnsweredWhileSlowClientsHoldEveryConnection) {
  StopServer();
  ServerLimits limits;
  limits.connections = 64;
  limits.connections_per_address = 4;
  limits.request_seconds = 1;
  StartServer(limits);
  const uint16_t port = server_->Port();
  constexpr int kAddresses = 16;  // 16 x 4 = every connection

  std::atomic<bool> stop{false};
  std::thread slow([&] {
    const std::string request = UploadRequest(Player(1, "Slow", 1, 0));
    struct Slot {
      std::string source;
      int fd = -1;
      std::size_t sent = 0;
    };
    std::vector<Slot> slots;
    for (int a = 0; a < kAddresses; ++a) {
      for (unsigned c = 0; c < limits.connections_per_address; ++c) {
        slots.push_back({"127.0.1." + std::to_string(a + 1)});
      }
    }
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!stop && std::chrono::steady_clock::now() < give_up) {
      for (Slot& slot : slots) {
        char byte;
        pollfd p{slot.fd, POLLIN, 0};
        const bool closed =
            slot.fd < 0 || (poll(&p, 1, 0) > 0 && recv(slot.fd, &byte, 1, MSG_DONTWAIT) <= 0);
        if (closed) {
          if (slot.fd >= 0) close(slot.fd);
          slot.fd = ConnectLoopback(port, slot.source.c_str());
          slot.sent = 0;
        }
        // Never the whole request: the last byte stays unsent.
        if (slot.fd >= 0 && slot.sent + 1 < request.size()) {
          if (SendAll(slot.fd, std::string_view(request).substr(slot.sent, 1))) ++slot.sent;
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    for (Slot& slot : slots) {
      if (slot.fd >= 0) close(slot.fd);
    }
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(500));  // every connection taken

  // The fresh client tries again whenever it is turned away, for at most eight seconds.
  HttpReply reply;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(8);
  while (reply.status != 200 && std::chrono::steady_clock::now() < deadline) {
    reply = SendRequest(port, UploadRequest(Player(2, "Fresh", 5, 1)), "127.0.2.1");
    if (reply.status != 200) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  stop = true;
  slow.join();
  EXPECT_EQ(reply.status, 200);
  const std::vector<std::string> fields = ReplyFields(reply.body);
  ASSERT_EQ(fields.size(), 43u) << reply.body;
  EXPECT_EQ(fields[2], "Fresh        ");
  EXPECT_EQ(StoredPlayers(), 1) << "no slow request ever completed";
}

TEST_F(ScoreServerTest, BoardsRankByScoreThenByWhoReachedItFirst) {
  auto names = [&](const TestUpload& u, int board) {
    const HttpReply reply = Upload(u);
    EXPECT_EQ(reply.status, 200);
    const std::vector<std::string> fields = ReplyFields(reply.body);
    EXPECT_EQ(fields.size(), 43u) << reply.body;
    std::vector<std::string> out;
    for (const std::string& name : BoardNames(fields, board)) {
      out.push_back(name.substr(0, name.find(' ')));
    }
    return out;
  };
  using Names = std::vector<std::string>;
  // Two players: the other three records stay empty.
  EXPECT_EQ(names(Player(1, "Ann", 10, 1), 0), (Names{"Ann", "", "", "", ""}));
  EXPECT_EQ(names(Player(2, "Ben", 10, 2), 0), (Names{"Ann", "Ben", "", "", ""}))
      << "equal totals: who reached it first stays above";
  // Ann sends her 10 again later and a lower total: she keeps her place and her best.
  EXPECT_EQ(names(Player(1, "Ann", 3, 0), 0), (Names{"Ann", "Ben", "", "", ""}));
  EXPECT_EQ(names(Player(3, "Cal", 5, 1), 0), (Names{"Ann", "Ben", "Cal", "", ""}));
  EXPECT_EQ(names(Player(3, "Cal", 10, 2), 0), (Names{"Ann", "Ben", "Cal", "", ""}))
      << "Cal reached 10 last";
  EXPECT_EQ(names(Player(4, "Dee", 11, 0), 0), (Names{"Dee", "Ann", "Ben", "Cal", ""}));
  EXPECT_EQ(names(Player(5, "Eli", 1, 0), 0), (Names{"Dee", "Ann", "Ben", "Cal", "Eli"}));
  EXPECT_EQ(names(Player(6, "Fay", 0, 0), 0), (Names{"Dee", "Ann", "Ben", "Cal", "Eli"}))
      << "only five are sent";
  // The rounds board has its own order: Ben reached 2 before Cal, Ann has 1, then the
  // zeros in the order they came.
  EXPECT_EQ(names(Player(4, "Dee", 11, 0), 1), (Names{"Ben", "Cal", "Ann", "Dee", "Eli"}));
  // A new name replaces the old one; the best stays.
  const HttpReply renamed = Upload(Player(4, "Dora", 2, 0));
  const std::vector<std::string> fields = ReplyFields(renamed.body);
  EXPECT_EQ(BoardNames(fields, 0)[0], "Dora         ");
  EXPECT_EQ(BoardScores(fields, 0)[0], "11");
  EXPECT_EQ(fields[21], "11");
  EXPECT_EQ(StoredPlayers(), 6);
}

TEST_F(ScoreServerTest, GamesKeepSeparateBoards) {
  TestUpload other = Player(1, "Elsewhere", 9, 0);
  other.game = 42;
  ASSERT_EQ(Upload(other).status, 200);
  const HttpReply reply = Upload(Player(1, "Here", 1, 0));
  const std::vector<std::string> fields = ReplyFields(reply.body);
  EXPECT_EQ(BoardNames(fields, 0), (std::vector<std::string>{"Here         ", "", "", "", ""}));
  EXPECT_EQ(StoredPlayers(), 2);
}

TEST_F(ScoreServerTest, RestartKeepsEveryScore) {
  for (int n = 1; n <= 7; ++n)
    ASSERT_EQ(Upload(Player(n, "P" + std::to_string(n), 10 * n, n)).status, 200);
  StopServer();
  StartServer();
  EXPECT_EQ(StoredPlayers(), 7);
  const HttpReply reply = Upload(Player(9, "Late", 0, 0));
  const std::vector<std::string> fields = ReplyFields(reply.body);
  EXPECT_EQ(BoardScores(fields, 0), (std::vector<std::string>{"70", "60", "50", "40", "30"}));
  EXPECT_EQ(BoardScores(fields, 1), (std::vector<std::string>{"7", "6", "5", "4", "3"}));
  // A tie with a score reached before the restart still ranks below it.
  const HttpReply tie = Upload(Player(8, "Tie", 70, 7));
  EXPECT_EQ(BoardNames(ReplyFields(tie.body), 0)[1], "Tie          ");
}

// Players in the main database file alone, as a copy without its write-ahead log sees
// them; -1 while the file does not hold the table yet.
int PlayersInMainFile(const std::string& db_path, const std::string& copy_dir) {
  std::filesystem::remove_all(copy_dir);
  std::filesystem::create_directories(copy_dir);
  const std::string copy = copy_dir + "/main-only.db";
  std::filesystem::copy_file(db_path, copy);
  // Read-write: a reader of a store in WAL mode makes its own -wal and -shm beside the copy.
  return CountPlayers(copy, SQLITE_OPEN_READWRITE);
}

TEST_F(ScoreServerTest, MainFileCatchesUpSoonAfterABurstOfUploads) {
  constexpr int kPlayers = 300;
  for (int n = 1; n <= kPlayers; ++n) {
    ASSERT_EQ(Upload(Player(n, "Burst", n % 500, 0)).status, 200);
  }
  // The server stays up and idle: only its own checkpoints can bring the uploads from
  // the log into the main file.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  int seen = -1;
  while ((seen = PlayersInMainFile(db_path_, dir_ + "/copy")) != kPlayers &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_EQ(seen, kPlayers);
  EXPECT_EQ(StoredPlayers(), kPlayers);
}

TEST_F(ScoreServerTest, UploadWaitsForAnotherWriterInsteadOfFailing) {
  // Another connection (as a second process would) holds the write lock for a while.
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(db_path_.c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  std::thread release([other] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
  });
  const auto start = std::chrono::steady_clock::now();
  const HttpReply reply = Upload(Player(1, "Patient", 5, 1));
  const auto waited = std::chrono::steady_clock::now() - start;
  release.join();
  sqlite3_close(other);
  EXPECT_EQ(reply.status, 200);
  EXPECT_GE(waited, std::chrono::milliseconds(250)) << "it did wait for the lock";
  EXPECT_EQ(StoredPlayers(), 1);
}

TEST_F(ScoreServerTest, BothBoardQueriesWalkAnIndex) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2(db_path_.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  for (const char* sql : {kTopByLevelsSql, kTopByRoundsSql}) {
    SCOPED_TRACE(sql);
    sqlite3_stmt* stmt = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, (std::string("EXPLAIN QUERY PLAN ") + sql).c_str(), -1, &stmt,
                                 nullptr),
              SQLITE_OK);
    std::string plan;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      plan += reinterpret_cast<const char*>(sqlite3_column_text(stmt, 3));
      plan += "\n";
    }
    sqlite3_finalize(stmt);
    EXPECT_NE(plan.find("USING INDEX players_by_"), std::string::npos) << plan;
    EXPECT_EQ(plan.find("TEMP B-TREE"), std::string::npos) << plan;
  }
  sqlite3_close(db);
}

TEST_F(ScoreServerTest, EachRequestLogsOneLineWithoutItsPayload) {
  const TestUpload u = Player(1, "Secret Name", 12, 2);
  const std::string request = UploadRequest(u);
  ASSERT_EQ(SendRequest(server_->Port(), request).status, 200);
  ASSERT_EQ(SendRequest(server_->Port(), "GET /nothing HTTP/1.0\r\n\r\n").status, 404);
  close(ConnectLoopback(server_->Port()));  // no request at all
  // The server may not have taken the last connection from its queue yet;
  // stopping now would drop it unseen.
  WaitForLogLines(3);
  StopServer();
  std::vector<std::string> log = Log();
  ASSERT_EQ(log.size(), 3u);
  std::sort(log.begin(), log.end());  // connections close on different threads
  EXPECT_EQ(log[0].rfind("127.0.0.1 - ", 0), 0u) << log[0];
  EXPECT_EQ(log[1].rfind("127.0.0.1 200 ", 0), 0u) << log[1];
  EXPECT_EQ(log[2].rfind("127.0.0.1 404 ", 0), 0u) << log[2];
  for (const std::string& line : log) {
    EXPECT_NE(line.find(" ms"), std::string::npos) << line;
    EXPECT_EQ(line.find("Scores"), std::string::npos) << line;
    EXPECT_EQ(line.find("Secret"), std::string::npos) << line;
    EXPECT_EQ(line.find(u.user_id), std::string::npos) << line;
  }
}

}  // namespace
