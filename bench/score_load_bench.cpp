// Load benchmark of the score server: starts pellory-scores' server in this process on an
// ephemeral loopback port over a fresh SQLite file, then runs N client threads that send
// valid uploads from many user ids, one connection each (as the game does), for T seconds.
// The clients connect from 16 loopback addresses (127.0.0.1 to 127.0.0.16), as players
// come from many addresses; each address stays within the server's per-address limit.
// Prints uploads per second, the latency percentiles and the largest latency (a stall of
// the store shows there first), then stops the server and removes its files.
//
//   score_load_bench [--clients N] [--seconds T] [--players P] [--threads W]
//
// Defaults: 32 clients, 5 seconds, 20000 players, the server's own thread count. Bounded: N <= 256,
// T <= 60, and at most 5,000,000 uploads in all.
#include <fcntl.h>   // open: the log's sink
#include <stdlib.h>  // mkdtemp
#include <unistd.h>  // close

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "score_server/http_server.h"
#include "score_server/log_writer.h"
#include "score_server/options.h"
#include "score_server/sqlite_store.h"
#include "support/score_client.h"

namespace {

constexpr long kMaxUploads = 5'000'000;

using Clock = std::chrono::steady_clock;

struct ClientResult {
  std::vector<double> latencies_ms;
  long failures = 0;
};

int IntOption(int argc, char** argv, const char* name, int fallback, int low, int high) {
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], name) == 0) return std::clamp(std::atoi(argv[i + 1]), low, high);
  }
  return fallback;
}

// One upload per player, with varied totals: the requests are built before the clock
// starts, so the clients spend their time on the server.
std::vector<std::string> MakeRequests(int players) {
  std::mt19937 random(20261212);
  std::vector<std::string> requests;
  requests.reserve(static_cast<std::size_t>(players));
  for (int p = 0; p < players; ++p) {
    TestUpload u;
    u.user_id = std::to_string(30000000000000000LL + p * 7919LL);
    u.name = ("Player " + std::to_string(p) + "             ").substr(0, 13);
    u.levels = static_cast<int>(random() % 501);
    u.rounds = static_cast<int>(random() % (u.levels / 5 + 1));
    requests.push_back(UploadRequest(u));
  }
  return requests;
}

double Percentile(const std::vector<double>& sorted, double p) {
  if (sorted.empty()) return 0;
  const std::size_t at = static_cast<std::size_t>(p * static_cast<double>(sorted.size() - 1));
  return sorted[at];
}

}  // namespace

int main(int argc, char** argv) {
  const int clients = IntOption(argc, argv, "--clients", 32, 1, 256);
  const int seconds = IntOption(argc, argv, "--seconds", 5, 1, 60);
  const int players = IntOption(argc, argv, "--players", 20000, 1, 1'000'000);
  ServerLimits limits;
  limits.threads = static_cast<unsigned>(
      IntOption(argc, argv, "--threads", static_cast<int>(limits.threads), 1, 64));

  char pattern[] = "/tmp/pellory-scores-bench-XXXXXX";
  if (mkdtemp(pattern) == nullptr) {
    std::perror("score_load_bench: temp folder");
    return 1;
  }
  const std::string dir = pattern;
  std::string error;
  std::unique_ptr<SqliteScoreStore> store = SqliteScoreStore::Open(dir + "/scores.db", &error);
  if (!store) {
    std::fprintf(stderr, "score_load_bench: %s\n", error.c_str());
    return 1;
  }
  // The server's log lines are written as the program writes them, to nowhere.
  const int sink = open("/dev/null", O_WRONLY | O_CLOEXEC);
  auto log = std::make_unique<LogWriter>(sink);
  std::unique_ptr<ScoreServer> server = ScoreServer::Start(
      *ParseListenAddress("127.0.0.1:0"), *store, DefaultScoreKeyword(),
      [&log](const std::string& line) { log->Write(line); }, limits, &error);
  if (!server) {
    std::fprintf(stderr, "score_load_bench: %s\n", error.c_str());
    return 1;
  }
  const uint16_t port = server->Port();
  const std::vector<std::string> requests = MakeRequests(players);

  std::printf("score_load_bench: %d clients, %d s, %d players, %u server threads, port %u\n",
              clients, seconds, players, limits.threads, port);
  std::atomic<long> sent{0};
  std::vector<ClientResult> results(static_cast<std::size_t>(clients));
  std::vector<std::thread> threads;
  const Clock::time_point start = Clock::now();
  const Clock::time_point deadline = start + std::chrono::seconds(seconds);
  for (int c = 0; c < clients; ++c) {
    threads.emplace_back([&, c] {
      ClientResult& result = results[static_cast<std::size_t>(c)];
      std::size_t next = static_cast<std::size_t>(c) * requests.size() / clients;
      const std::string source = "127.0.0." + std::to_string(1 + c % 16);
      while (Clock::now() < deadline && sent.fetch_add(1) < kMaxUploads) {
        const Clock::time_point t0 = Clock::now();
        const HttpReply reply = SendRequest(port, requests[next], source.c_str());
        result.latencies_ms.push_back(
            std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        if (reply.status != 200 || reply.body.rfind("OnlineScores{", 0) != 0) ++result.failures;
        next = (next + 1) % requests.size();
      }
    });
  }
  for (std::thread& t : threads) t.join();
  const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();

  std::vector<double> all;
  long failures = 0;
  for (const ClientResult& r : results) {
    all.insert(all.end(), r.latencies_ms.begin(), r.latencies_ms.end());
    failures += r.failures;
  }
  std::sort(all.begin(), all.end());
  std::printf("uploads: %zu in %.2f s, failed: %ld\n", all.size(), elapsed, failures);
  std::printf("uploads/s: %.0f\n", static_cast<double>(all.size()) / elapsed);
  std::printf("latency ms: p50 %.3f  p90 %.3f  p99 %.3f  max %.3f\n", Percentile(all, 0.50),
              Percentile(all, 0.90), Percentile(all, 0.99), all.empty() ? 0.0 : all.back());

  server.reset();
  store.reset();
  log.reset();
  close(sink);
  std::filesystem::remove_all(dir);
  return failures == 0 ? 0 : 1;
}
