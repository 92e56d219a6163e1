// The score store in one SQLite file.
#include "score_server/sqlite_store.h"

#include <fcntl.h>     // open: the file's first bytes, read before SQLite sees it
#include <sys/stat.h>  // stat: does the store file exist yet
#include <unistd.h>    // access, read, close

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>  // the private copy of a file that has a journal or log beside it
#include <system_error>

namespace {

// Per game and user id: the latest name, the best levels total and best complete rounds,
// each with the stamp at which it was first reached (ties rank the earlier first), and
// the first and last stamps at which the player was seen.
constexpr const char* kSchemaSql = R"sql(
CREATE TABLE players (
  game INTEGER NOT NULL,
  user_id TEXT NOT NULL,
  name TEXT NOT NULL,
  levels INTEGER NOT NULL,
  levels_at INTEGER NOT NULL,
  rounds INTEGER NOT NULL,
  rounds_at INTEGER NOT NULL,
  first_seen INTEGER NOT NULL,
  last_seen INTEGER NOT NULL,
  PRIMARY KEY (game, user_id)
) WITHOUT ROWID;
CREATE INDEX players_by_levels ON players (game, levels DESC, levels_at);
CREATE INDEX players_by_rounds ON players (game, rounds DESC, rounds_at);
PRAGMA user_version = 1;
)sql";

// In an UPDATE every right-hand side reads the row as it was, so the order of the
// assignments does not matter.
constexpr const char* kUpsertSql = R"sql(
INSERT INTO players (game, user_id, name, levels, levels_at, rounds, rounds_at, first_seen,
                     last_seen)
VALUES (?1, ?2, ?3, ?4, ?6, ?5, ?6, ?6, ?6)
ON CONFLICT (game, user_id) DO UPDATE SET
  name = excluded.name,
  levels = max(levels, excluded.levels),
  levels_at = CASE WHEN excluded.levels > levels THEN excluded.levels_at ELSE levels_at END,
  rounds = max(rounds, excluded.rounds),
  rounds_at = CASE WHEN excluded.rounds > rounds THEN excluded.rounds_at ELSE rounds_at END,
  last_seen = excluded.last_seen
RETURNING levels, rounds
)sql";

std::string SqliteMessage(sqlite3* db) {
  return db != nullptr ? sqlite3_errmsg(db) : "out of memory";
}

// Runs one statement that returns at most one int (PRAGMA reads); false on an error.
bool QueryInt(sqlite3* db, const char* sql, int64_t* value) {
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) return false;
  const int rc = sqlite3_step(stmt);
  if (rc == SQLITE_ROW) *value = sqlite3_column_int64(stmt, 0);
  sqlite3_finalize(stmt);
  return rc == SQLITE_ROW || rc == SQLITE_DONE;
}

// The columns of `table` in `db`, one "name type notnull pk" line each in their order;
// empty when there is no such table or the schema cannot be read.
std::string TableShape(sqlite3* db, const char* table) {
  std::string shape;
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT name, type, \"notnull\", pk FROM pragma_table_info(?1)", -1,
                         &stmt, nullptr) != SQLITE_OK) {
    return shape;
  }
  sqlite3_bind_text(stmt, 1, table, -1, SQLITE_STATIC);
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    for (int column = 0; column < 4; ++column) {
      const unsigned char* text = sqlite3_column_text(stmt, column);
      shape += text != nullptr ? reinterpret_cast<const char*>(text) : "";
      shape += column < 3 ? ' ' : '\n';
    }
  }
  sqlite3_finalize(stmt);
  return shape;
}

// True when `db` holds this program's table with exactly the columns it creates. Only
// reads `db`: the reference is built in memory from the same schema text.
bool HasOwnSchema(sqlite3* db) {
  sqlite3* reference = nullptr;
  std::string expected;
  if (sqlite3_open(":memory:", &reference) == SQLITE_OK &&
      sqlite3_exec(reference, kSchemaSql, nullptr, nullptr, nullptr) == SQLITE_OK) {
    expected = TableShape(reference, "players");
  }
  sqlite3_close(reference);
  return !expected.empty() && TableShape(db, "players") == expected;
}

// What the checks found in a store file: a refusal (one line), or a store to use, either
// new (no schema yet) or this program's own.
struct StoreCheck {
  std::string refusal;  // empty when the store may be used
  bool fresh = false;   // may be used, and has no schema yet
};

// Decides from what `db` reads whether its store is new, this program's own or something
// else. Only reads.
StoreCheck CheckContents(sqlite3* db) {
  StoreCheck check;
  int64_t version = 0;
  if (!QueryInt(db, "PRAGMA user_version", &version)) {
    const int code = sqlite3_errcode(db) & 0xFF;
    if (code == SQLITE_NOTADB) {
      check.refusal = "is not a database";
    } else if (code == SQLITE_READONLY) {
      check.refusal = "is read-only";  // a WAL store needs its shared-memory file to be read
    } else {
      check.refusal = "cannot read: " + SqliteMessage(db);
    }
    return check;
  }
  int64_t tables = 0;
  if (!QueryInt(db, "SELECT count(*) FROM sqlite_schema", &tables)) {
    check.refusal = "cannot read: " + SqliteMessage(db);
    return check;
  }
  if (version > kStoreSchemaVersion && !TableShape(db, "players").empty()) {
    check.refusal =
        "was written by a newer pellory-scores (schema " + std::to_string(version) + ")";
    return check;
  }
  check.fresh = version == 0 && tables == 0;
  if (!check.fresh && (version != kStoreSchemaVersion || !HasOwnSchema(db))) {
    check.refusal = "is a database of something else";
  }
  return check;
}

// The contents check on a database that SQLite opens from `name` with `flags`.
StoreCheck CheckDatabase(const std::string& name, int flags) {
  StoreCheck check;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(name.c_str(), &db, flags, nullptr) != SQLITE_OK) {
    check.refusal = "cannot read: " + SqliteMessage(db);
  } else {
    check = CheckContents(db);
  }
  sqlite3_close(db);
  return check;
}

bool Exists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

// `path` as a SQLite URI that opens it immutable: read-only, with no locks and no files of
// SQLite's own beside it. Absolute, with every byte but the plain path characters
// percent-encoded, so that no character of the name is read as part of the URI.
std::string ImmutableUri(const std::string& path) {
  std::error_code failed;
  std::string absolute = std::filesystem::absolute(path, failed).string();
  if (failed) absolute = path;
  std::string uri = "file://";
  for (const unsigned char c : absolute) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       std::strchr("/-._~", c) != nullptr;
    if (plain) {
      uri += static_cast<char>(c);
    } else {
      static const char kHex[] = "0123456789ABCDEF";
      uri += '%';
      uri += kHex[c >> 4];
      uri += kHex[c & 15];
    }
  }
  return uri + "?immutable=1";
}

// The contents check on a private copy of the store and of the journal or log beside it,
// in a folder of its own under the temporary folder, removed afterwards.
StoreCheck CheckPrivateCopy(const std::string& path) {
  namespace fs = std::filesystem;
  StoreCheck check;
  std::error_code failed;
  std::string folder = (fs::temp_directory_path(failed) / "pellory-scores-check-XXXXXX").string();
  if (failed || mkdtemp(folder.data()) == nullptr) {
    check.refusal = "cannot make a private copy to check: " +
                    (failed ? failed.message() : std::string(std::strerror(errno)));
    return check;
  }
  const std::string copy = folder + "/store.db";
  for (const char* suffix : {"", "-wal", "-journal"}) {
    if (!Exists(path + suffix)) continue;
    // The copy is this process's to recover, whatever the mode of the original.
    if (fs::copy_file(path + suffix, copy + suffix, failed)) {
      fs::permissions(copy + suffix, fs::perms::owner_read | fs::perms::owner_write, failed);
    }
    if (failed) {
      check.refusal = "cannot make a private copy to check: " + failed.message();
      break;
    }
  }
  if (check.refusal.empty()) check = CheckDatabase(copy, SQLITE_OPEN_READWRITE);
  fs::remove_all(folder, failed);
  return check;
}

// The first bytes of every SQLite database file.
constexpr char kSqliteHeader[] = "SQLite format 3";  // 16 bytes with its terminating zero

// Checks the existing regular file at `path` of `size` bytes without changing it or
// anything beside it. SQLite's first read of a database recovers it in place: it rolls a
// journal left by a writer that died back into the file, and it folds a write-ahead log
// into the file when the last connection closes (making a log and a shared-memory file
// first when there is none). So a file with neither beside it is read as it stands,
// immutable, and one with either is checked in a private copy.
StoreCheck CheckUntouched(const std::string& path, off_t size) {
  StoreCheck check;
  if (size == 0) {
    check.fresh = true;
    return check;
  }
  // SQLite reads a file shorter than its header as an empty database: a file that does
  // not begin with the header is never taken for a new store.
  char header[sizeof kSqliteHeader] = {};
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    check.refusal = std::string("cannot open: ") + std::strerror(errno);
    return check;
  }
  const ssize_t got = read(fd, header, sizeof header);
  const int read_error = errno;
  close(fd);
  if (got < 0) {
    check.refusal = std::string("cannot read: ") + std::strerror(read_error);
    return check;
  }
  if (got != static_cast<ssize_t>(sizeof header) ||
      std::memcmp(header, kSqliteHeader, sizeof header) != 0) {
    check.refusal = "is not a database";
    return check;
  }
  if (Exists(path + "-wal") || Exists(path + "-journal")) return CheckPrivateCopy(path);
  return CheckDatabase(ImmutableUri(path), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI);
}

// Resets a statement when the scope ends, whatever path leaves it.
struct StatementReset {
  sqlite3_stmt* stmt;
  ~StatementReset() {
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
  }
};

}  // namespace

const char* const kTopByLevelsSql =
    "SELECT name, levels, rounds FROM players WHERE game = ?1 "
    "ORDER BY levels DESC, levels_at LIMIT 5";
const char* const kTopByRoundsSql =
    "SELECT name, rounds, levels FROM players WHERE game = ?1 "
    "ORDER BY rounds DESC, rounds_at LIMIT 5";

std::unique_ptr<SqliteScoreStore> SqliteScoreStore::Open(const std::string& path,
                                                         std::string* error) {
  auto fail = [&](sqlite3* db, const std::string& what) {
    *error = "score store " + path + ": " + what;
    if (db != nullptr) sqlite3_close_v2(db);
    return nullptr;
  };
  struct stat info;
  const bool exists = stat(path.c_str(), &info) == 0;
  if (exists) {
    if (!S_ISREG(info.st_mode)) return fail(nullptr, "not a regular file");
    // Nothing of SQLite's touches the file until it is known to be new or this program's
    // own.
    const StoreCheck check = CheckUntouched(path, info.st_size);
    if (!check.refusal.empty()) return fail(nullptr, check.refusal);
    // SQLite would open a file it may not write read-only, and a read of a store in WAL
    // mode then leaves a log and a shared-memory file beside it.
    if (access(path.c_str(), W_OK) != 0) return fail(nullptr, "is read-only");
  }
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX;
  if (!exists) flags |= SQLITE_OPEN_CREATE;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
    return fail(db, "cannot open: " + SqliteMessage(db));
  }
  sqlite3_busy_timeout(db, kStoreBusyTimeoutMs);
  sqlite3_extended_result_codes(db, 1);

  // The first read recovers what a crash of this program left in the log. The contents
  // are checked once more on this connection before anything is written.
  const StoreCheck check = CheckContents(db);
  if (!check.refusal.empty()) return fail(db, check.refusal);
  const bool fresh = check.fresh;
  if (sqlite3_db_readonly(db, "main") == 1) return fail(db, "is read-only");

  // WAL: readers never wait for the writer, and a commit needs no sync of the main file.
  // NORMAL synchronous keeps every commit through a crash of this program, but syncs the
  // log only at a checkpoint: a power loss may drop the uploads since the last one (the
  // checkpoint thread runs within kCheckpointIntervalMs of a write), which the next
  // upload of each player restores.
  int64_t ignored = 0;
  char* message = nullptr;
  if (sqlite3_exec(db, "PRAGMA journal_mode = WAL", nullptr, nullptr, &message) != SQLITE_OK ||
      !QueryInt(db, "PRAGMA synchronous = NORMAL", &ignored)) {
    std::string what = message != nullptr ? message : SqliteMessage(db);
    sqlite3_free(message);
    if ((sqlite3_errcode(db) & 0xFF) == SQLITE_READONLY) return fail(db, "is read-only");
    return fail(db, "cannot write: " + what);
  }
  if (fresh) {
    const std::string schema = std::string("BEGIN IMMEDIATE;") + kSchemaSql + "COMMIT;";
    if (sqlite3_exec(db, schema.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
      std::string what = message != nullptr ? message : SqliteMessage(db);
      sqlite3_free(message);
      return fail(db, "cannot create the schema: " + what);
    }
  }

  std::unique_ptr<SqliteScoreStore> store(new SqliteScoreStore(db));
  std::string why;
  if (!store->Prepare(&why) || !store->StartCheckpoints(path, &why)) {
    store.reset();
    *error = "score store " + path + ": " + why;
    return nullptr;
  }
  int64_t last = 0;
  QueryInt(db, "SELECT max(last_seen) FROM players", &last);
  store->last_stamp_ = last;
  return store;
}

bool SqliteScoreStore::Prepare(std::string* error) {
  const std::pair<sqlite3_stmt**, const char*> statements[] = {
      {&begin_, "BEGIN IMMEDIATE"},    {&commit_, "COMMIT"},
      {&rollback_, "ROLLBACK"},        {&upsert_, kUpsertSql},
      {&top_levels_, kTopByLevelsSql}, {&top_rounds_, kTopByRoundsSql},
  };
  for (const auto& [stmt, sql] : statements) {
    if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, stmt, nullptr) != SQLITE_OK) {
      *error = "cannot prepare a statement: " + SqliteMessage(db_);
      return false;
    }
  }
  return true;
}

bool SqliteScoreStore::StartCheckpoints(const std::string& path, std::string* error) {
  // The hook replaces the automatic checkpoint of every commit.
  sqlite3_wal_hook(db_, &SqliteScoreStore::OnWalCommit, this);
  // After a restart of the log its file is cut back to this size.
  sqlite3_exec(db_, "PRAGMA journal_size_limit = 33554432", nullptr, nullptr, nullptr);
  if (sqlite3_open_v2(path.c_str(), &checkpoint_db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                      nullptr) != SQLITE_OK) {
    *error = "cannot open a second connection: " + SqliteMessage(checkpoint_db_);
    return false;
  }
  sqlite3_busy_timeout(checkpoint_db_, kStoreBusyTimeoutMs);
  // A connection opens the write-ahead log only when it first reads; until then a
  // checkpoint through it finds no log, copies nothing and still returns OK.
  int64_t ignored = 0;
  if (!QueryInt(checkpoint_db_, "PRAGMA user_version", &ignored)) {
    *error = "cannot read through a second connection: " + SqliteMessage(checkpoint_db_);
    return false;
  }
  checkpointer_ = std::thread([this] { RunCheckpoints(); });
  return true;
}

int SqliteScoreStore::OnWalCommit(void* self, sqlite3*, const char*, int frames) {
  auto* store = static_cast<SqliteScoreStore*>(self);
  store->wal_frames_ = frames;
  // A restarted log counts from zero again.
  if (frames < store->nudged_frames_) store->nudged_frames_ = 0;
  if (frames - store->nudged_frames_ >= kCheckpointStepFrames) {
    store->nudged_frames_ = frames;
    {
      std::lock_guard<std::mutex> lock(store->checkpoint_mutex_);
      store->checkpoint_due_ = true;
    }
    store->checkpoint_signal_.notify_one();
  }
  return SQLITE_OK;
}

void SqliteScoreStore::RunCheckpoints() {
  std::unique_lock<std::mutex> lock(checkpoint_mutex_);
  while (!stopping_) {
    checkpoint_signal_.wait_for(lock, std::chrono::milliseconds(kCheckpointIntervalMs),
                                [this] { return stopping_ || checkpoint_due_; });
    if (stopping_) break;
    checkpoint_due_ = false;
    lock.unlock();
    // Passive: copies what it can without waiting for or blocking the writer.
    sqlite3_wal_checkpoint_v2(checkpoint_db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    lock.lock();
  }
}

SqliteScoreStore::~SqliteScoreStore() {
  if (checkpointer_.joinable()) {
    {
      std::lock_guard<std::mutex> lock(checkpoint_mutex_);
      stopping_ = true;
    }
    checkpoint_signal_.notify_all();
    checkpointer_.join();
  }
  sqlite3_close_v2(checkpoint_db_);
  for (sqlite3_stmt* stmt : {begin_, commit_, rollback_, upsert_, top_levels_, top_rounds_}) {
    sqlite3_finalize(stmt);
  }
  // The last connection to close checkpoints the WAL into the main file.
  sqlite3_close_v2(db_);
}

int64_t SqliteScoreStore::NextStamp() {
  const int64_t now = std::chrono::duration_cast<std::chrono::microseconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count();
  last_stamp_ = now > last_stamp_ ? now : last_stamp_ + 1;
  return last_stamp_;
}

bool SqliteScoreStore::ReadBoard(sqlite3_stmt* query, int game, std::vector<BoardEntry>* board) {
  StatementReset reset{query};
  sqlite3_bind_int(query, 1, game);
  int rc;
  while ((rc = sqlite3_step(query)) == SQLITE_ROW) {
    BoardEntry entry;
    const unsigned char* name = sqlite3_column_text(query, 0);
    entry.name = name != nullptr ? reinterpret_cast<const char*>(name) : "";
    entry.score = sqlite3_column_int(query, 1);
    entry.other = sqlite3_column_int(query, 2);
    board->push_back(std::move(entry));
  }
  return rc == SQLITE_DONE;
}

std::optional<Boards> SqliteScoreStore::Submit(const Upload& upload, std::string* error) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto fail = [&]() -> std::optional<Boards> {
    *error = SqliteMessage(db_);
    if (!sqlite3_get_autocommit(db_)) {
      sqlite3_step(rollback_);
      sqlite3_reset(rollback_);
    }
    return std::nullopt;
  };
  {
    StatementReset reset{begin_};
    if (sqlite3_step(begin_) != SQLITE_DONE) return fail();
  }
  Boards boards;
  {
    StatementReset reset{upsert_};
    sqlite3_bind_int(upsert_, 1, upload.game);
    sqlite3_bind_text(upsert_, 2, upload.user_id.data(), static_cast<int>(upload.user_id.size()),
                      SQLITE_STATIC);
    sqlite3_bind_text(upsert_, 3, upload.name.data(), static_cast<int>(upload.name.size()),
                      SQLITE_STATIC);
    sqlite3_bind_int(upsert_, 4, upload.levels);
    sqlite3_bind_int(upsert_, 5, upload.rounds);
    sqlite3_bind_int64(upsert_, 6, NextStamp());
    if (sqlite3_step(upsert_) != SQLITE_ROW) return fail();
    boards.own_levels = sqlite3_column_int(upsert_, 0);
    boards.own_rounds = sqlite3_column_int(upsert_, 1);
    if (sqlite3_step(upsert_) != SQLITE_DONE) return fail();
  }
  if (!ReadBoard(top_levels_, upload.game, &boards.levels) ||
      !ReadBoard(top_rounds_, upload.game, &boards.rounds)) {
    return fail();
  }
  {
    StatementReset reset{commit_};
    if (sqlite3_step(commit_) != SQLITE_DONE) return fail();
  }
  if (wal_frames_ >= kWalCheckpointFrames) {
    // Busy (the checkpoint thread is at it) is fine: the next commit tries again.
    if (sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr) ==
        SQLITE_OK) {
      wal_frames_ = 0;
    }
  }
  return boards;
}
