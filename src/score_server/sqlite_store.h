// The score store in one SQLite file (WAL journal, schema version in PRAGMA user_version).
//
// One connection serves every thread, behind a mutex: SQLite writes one transaction at a
// time anyway, and an upload is one short transaction (write, then both boards), so the
// lock is held for tens of microseconds. Every statement is prepared once, at open.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "score_server/score_store.h"

// The schema version this program writes and reads.
constexpr int kStoreSchemaVersion = 1;
// How long a statement waits for another process's lock before it fails, in ms.
constexpr int kStoreBusyTimeoutMs = 5000;

// The two board queries (parameter 1: the game number); each walks its own index.
extern const char* const kTopByLevelsSql;
extern const char* const kTopByRoundsSql;

class SqliteScoreStore : public ScoreStore {
 public:
  // Opens the store at `path`, creating the file and its schema on first start. Nothing,
  // with `error` set to one line, when the file is not a score database, is read-only or
  // comes from a newer version; such a file is left exactly as it was.
  static std::unique_ptr<SqliteScoreStore> Open(const std::string& path, std::string* error);
  ~SqliteScoreStore() override;

  std::optional<Boards> Submit(const Upload& upload, std::string* error) override;

 private:
  explicit SqliteScoreStore(sqlite3* db) : db_(db) {}
  bool Prepare(std::string* error);
  // A strictly increasing time stamp in microseconds since the epoch, so ties between two
  // uploads of the same score are ordered even within one clock tick or after the clock
  // stepped back.
  int64_t NextStamp();
  bool ReadBoard(sqlite3_stmt* query, int game, std::vector<BoardEntry>* board);

  sqlite3* db_;
  std::mutex mutex_;
  int64_t last_stamp_ = 0;
  sqlite3_stmt* begin_ = nullptr;
  sqlite3_stmt* commit_ = nullptr;
  sqlite3_stmt* rollback_ = nullptr;
  sqlite3_stmt* upsert_ = nullptr;
  sqlite3_stmt* top_levels_ = nullptr;
  sqlite3_stmt* top_rounds_ = nullptr;
};
