// The score server's HTTP side on GNU libmicrohttpd: one route, GET /Scores.php with the
// query Game=NNNN&Score=..., answered with the boards or a short refusal, and the
// connection closed after every reply (the game reads the body until the close).
//
// Bounds: a thread pool, a total and a per-address connection limit, an idle time-out,
// and a per-connection memory pool that caps the request line and headers (a longer
// request is answered 414 by the library), all enforced by libmicrohttpd; and a deadline
// for the whole request, which the library has no option for: a sweep shuts down the
// socket of every connection open longer (never closing it: the library sees the end of
// the stream and closes the connection itself).
#pragma once

#include <microhttpd.h>
#include <netinet/in.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "score_server/score_store.h"

// The server's bounds. Uploads are one short request per connection, so 64 at once from
// one address leaves room for players behind one shared address while one client cannot
// take the whole server; filling all connections takes 128 addresses, and with the
// request deadline even a client that trickles bytes must reconnect every 10 s to hold
// its share.
struct ServerLimits {
  // Worker threads, each with its own poll loop (each takes its share of `connections`).
  unsigned threads = 4;
  // Open connections in all, and from one client address.
  unsigned connections = 8192;
  unsigned connections_per_address = 64;
  // An idle connection is closed after this many seconds.
  unsigned timeout_seconds = 10;
  // Any connection is shut down this many seconds after it was accepted, however it
  // keeps sending.
  unsigned request_seconds = 10;
  // Bytes per connection for the request line and headers (and the reply's headers).
  std::size_t connection_memory = 8192;
};

// Receives the server's log lines (no newline): one per connection when it closes,
// "ADDRESS STATUS LATENCY" with the latency from accept to close and the status "-" when
// this server sent no reply (no complete request, or one the library itself refused as
// too long); and a line for each store failure. Called on the worker threads, never with
// any part of a request's payload.
using LogSink = std::function<void(const std::string& line)>;

// What the server keeps of one connection from accept to close.
struct ConnectionState;

class ScoreServer {
 public:
  // Starts listening on `address` (IPv4 or IPv6; port 0 picks a free one). Nothing, with
  // `error` set to one line, when the address cannot be bound.
  static std::unique_ptr<ScoreServer> Start(const sockaddr_storage& address, ScoreStore& store,
                                            std::u16string keyword, LogSink log,
                                            const ServerLimits& limits, std::string* error);
  // Stops as Stop() does.
  ~ScoreServer();

  // The port actually bound.
  uint16_t Port() const { return port_; }

  // Stops accepting, lets the requests in flight finish (waiting at most `grace_ms`),
  // then closes every connection and joins the threads. Safe to call twice.
  void Stop(int grace_ms = 5000);

 private:
  ScoreServer(ScoreStore& store, std::u16string keyword, LogSink log)
      : store_(store), keyword_(std::move(keyword)), log_(std::move(log)) {}

  // Shuts down every connection older than its deadline until Stop.
  void RunSweeps();

  static MHD_Result OnRequest(void* self, MHD_Connection* connection, const char* url,
                              const char* method, const char* version, const char* upload_data,
                              size_t* upload_data_size, void** request_context);
  static void OnConnection(void* self, MHD_Connection* connection, void** socket_context,
                           MHD_ConnectionNotificationCode code);
  MHD_Result Answer(MHD_Connection* connection, const char* url, const char* method);
  MHD_Result Reply(MHD_Connection* connection, unsigned status, MHD_Response* response);

  ScoreStore& store_;
  std::u16string keyword_;
  LogSink log_;
  MHD_Daemon* daemon_ = nullptr;
  int listen_fd_ = -1;
  uint16_t port_ = 0;
  // Refusals are the same bytes every time: built once, queued on many connections.
  MHD_Response* bad_request_ = nullptr;
  MHD_Response* not_found_ = nullptr;
  MHD_Response* bad_method_ = nullptr;
  MHD_Response* too_long_ = nullptr;
  MHD_Response* unavailable_ = nullptr;

  std::chrono::steady_clock::duration request_deadline_{};
  std::mutex connections_mutex_;
  // The open connections in the order they were accepted, so the oldest come first.
  std::list<ConnectionState*> open_;  // under connections_mutex_
  std::thread sweeper_;
  std::condition_variable sweep_signal_;
  bool sweeping_ = false;  // under connections_mutex_
};
