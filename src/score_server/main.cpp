// pellory-scores: the score server of Pellory.
//
//   pellory-scores [--listen ADDR:PORT] [--db FILE]
//
// Answers the game's score uploads from a SQLite store (see --help). Exit status: 0 after
// SIGINT or SIGTERM, 1 when the store cannot be used, 2 for a bad command line, a keyword
// setting that is not UTF-8 or an address it cannot listen on.
#include <pthread.h>  // pthread_sigmask: the signals wait for the main thread
#include <signal.h>
#include <sys/resource.h>  // setrlimit: a descriptor per connection
#include <unistd.h>        // STDERR_FILENO

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "score_server/http_server.h"
#include "score_server/log_writer.h"
#include "score_server/options.h"
#include "score_server/sqlite_store.h"
#include "toolkit/score_payload.h"  // ScoreKeywordSetting

namespace {

constexpr int kExitStore = 1;
constexpr int kExitUsage = 2;

// Descriptors beyond the connections: the store, the log, the listening socket, the
// library's own.
constexpr rlim_t kSpareDescriptors = 64;

// Lines written before the server starts or after it stops: nothing is served then, so
// these may wait for the reader.
void LogLine(const std::string& line) {
  const std::string text = line + "\n";
  std::fwrite(text.data(), 1, text.size(), stderr);
}

// "ADDR:PORT" with the port actually bound (the one asked for, or the free one picked
// for port 0).
std::string BoundText(const std::string& asked, uint16_t port) {
  return asked.substr(0, asked.rfind(':')) + ":" + std::to_string(port);
}

}  // namespace

int main(int argc, char** argv) {
  std::string error;
  const std::optional<ServerOptions> options =
      ParseOptions(std::vector<std::string>(argv + 1, argv + argc), &error);
  if (!options) {
    LogLine("pellory-scores: " + error);
    return kExitUsage;
  }
  if (options->help) {
    std::fputs(kUsage, stdout);
    return 0;
  }

  // The library's threads inherit this mask, so SIGINT and SIGTERM reach only sigwait
  // below; a peer that closes early never raises SIGPIPE.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
  signal(SIGPIPE, SIG_IGN);
  // The signal that ends a blocked log write goes to the log's own thread alone.
  sigset_t log_interrupt;
  sigemptyset(&log_interrupt);
  sigaddset(&log_interrupt, kLogInterruptSignal);
  pthread_sigmask(SIG_BLOCK, &log_interrupt, nullptr);

  // A keyword that is not UTF-8 cannot be the games' own: with the built-in one in its
  // place every upload would be refused with no clue why.
  const std::optional<String> keyword = ScoreKeywordSetting();
  if (!keyword) {
    LogLine(std::string("pellory-scores: ") + kScoreKeywordVariable + " is not UTF-8 text");
    return kExitUsage;
  }

  // Every connection holds a descriptor: make room for all the server may keep open. When
  // the hard limit allows fewer, the library is told to hold no more connections than
  // fit, so that it never runs out of descriptors, and the log says so once it listens.
  ServerLimits limits;
  const unsigned connections_wanted = limits.connections;
  rlimit files{};
  const rlim_t wanted = limits.connections + kSpareDescriptors;
  if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < wanted) {
    files.rlim_cur = std::min(wanted, files.rlim_max);
    setrlimit(RLIMIT_NOFILE, &files);
  }
  if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < wanted) {
    // At least one connection per worker thread, each of which takes its share.
    const rlim_t room = files.rlim_cur > kSpareDescriptors ? files.rlim_cur - kSpareDescriptors : 0;
    limits.connections = std::max(limits.threads, static_cast<unsigned>(room));
  }

  std::unique_ptr<SqliteScoreStore> store = SqliteScoreStore::Open(options->store, &error);
  if (!store) {
    LogLine("pellory-scores: " + error);
    return kExitStore;
  }
  // While the server runs, its lines go through the log's own thread: a standard error
  // that nobody reads costs log lines, never answers.
  auto log = std::make_unique<LogWriter>(STDERR_FILENO);
  std::unique_ptr<ScoreServer> server = ScoreServer::Start(
      options->listen, *store,
      std::u16string(keyword->Data(), static_cast<std::size_t>(keyword->Length())),
      [&log](const std::string& line) { log->Write(line); }, limits, &error);
  if (!server) {
    log.reset();
    LogLine("pellory-scores: cannot listen on " + options->listen_text + ": " + error);
    return kExitUsage;
  }
  log->Write("pellory-scores: listening on " + BoundText(options->listen_text, server->Port()) +
             ", store " + options->store);
  if (limits.connections < connections_wanted) {
    log->Write("pellory-scores: the descriptor limit of " + std::to_string(files.rlim_cur) +
               " leaves room for " + std::to_string(limits.connections) + " connections, not " +
               std::to_string(connections_wanted));
  }

  int received = 0;
  sigwait(&stop_signals, &received);
  log->Write("pellory-scores: stopping");
  server->Stop();
  server.reset();
  store.reset();
  log->Write("pellory-scores: stopped");
  log.reset();
  return 0;
}
