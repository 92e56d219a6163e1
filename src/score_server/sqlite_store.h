// The score store in one SQLite file (WAL journal, schema version in PRAGMA user_version).
//
// One connection serves every thread, behind a mutex: SQLite writes one transaction at a
// time anyway, and an upload is one short transaction (write, then both boards), so the
// lock is held for tens of microseconds. Every statement is prepared once, at open.
//
// Checkpoints (copying the write-ahead log back into the file, with its syncs) run on a
// thread of their own with a second connection, so an upload never waits for a large one:
// the thread runs every kCheckpointIntervalMs, and at once whenever the log has grown by
// kCheckpointStepFrames since it was last woken, so the main file catches up within a
// moment of the last upload. When the thread has copied the whole log, the next write starts the
// log from its beginning again. It cannot catch up with a writer that never pauses, so
// once the log passes kWalCheckpointFrames the writer finishes the (by then short)
// checkpoint itself.
#pragma once

#include <sqlite3.h>

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "score_server/score_store.h"

// The schema version this program writes and reads.
constexpr int kStoreSchemaVersion = 1;
// How long a statement waits for another process's lock before it fails, in ms.
constexpr int kStoreBusyTimeoutMs = 5000;

// Log frames (pages) after which the writer checkpoints itself: about 32 MB.
constexpr int kWalCheckpointFrames = 8192;
// How often the checkpoint thread runs when the log grows slowly, in ms.
constexpr int kCheckpointIntervalMs = 200;
// Log frames written since the checkpoint thread's last pass that wake it at once.
constexpr int kCheckpointStepFrames = 256;

// The two board queries (parameter 1: the game number); each walks its own index.
extern const char* const kTopByLevelsSql;
extern const char* const kTopByRoundsSql;

class SqliteScoreStore : public ScoreStore {
 public:
  // Opens the store at `path`, creating the file and its schema on first start (also in
  // an empty file). Nothing, with `error` set to one line, when the file is not a score
  // database, is read-only or comes from a newer version; such a file, and whatever lies
  // beside it (a journal or log of its own), is left exactly as it was: a file with a
  // journal or log beside it is checked in a private copy under the temporary folder.
  static std::unique_ptr<SqliteScoreStore> Open(const std::string& path, std::string* error);
  ~SqliteScoreStore() override;

  std::optional<Boards> Submit(const Upload& upload, std::string* error) override;

 private:
  explicit SqliteScoreStore(sqlite3* db) : db_(db) {}
  bool Prepare(std::string* error);
  bool StartCheckpoints(const std::string& path, std::string* error);
  void RunCheckpoints();
  static int OnWalCommit(void* self, sqlite3* db, const char* name, int frames);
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

  int wal_frames_ = 0;     // frames in the log after the last commit (under mutex_)
  int nudged_frames_ = 0;  // wal_frames_ when the checkpoint thread was last woken (under mutex_)
  sqlite3* checkpoint_db_ = nullptr;
  std::thread checkpointer_;
  std::mutex checkpoint_mutex_;
  std::condition_variable checkpoint_signal_;
  bool checkpoint_due_ = false;  // under checkpoint_mutex_
  bool stopping_ = false;        // under checkpoint_mutex_
};
