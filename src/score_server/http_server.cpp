// The score server's HTTP side on GNU libmicrohttpd.
#include "score_server/http_server.h"

#include <arpa/inet.h>   // inet_ntop: client addresses for the log
#include <sys/socket.h>  // socket, bind, listen: the listening socket is made here
#include <unistd.h>      // close

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "score_server/reply.h"
#include "score_server/upload.h"

// ---------------------------------------------------------------------------
// Constants and types
// ---------------------------------------------------------------------------

namespace {

constexpr const char* kRoute = "/Scores.php";
constexpr int kListenBacklog = 512;
// Every reply: an HTTP/1.0 status line and the connection closed after the body.
constexpr MHD_ResponseFlags kReplyFlags =
    static_cast<MHD_ResponseFlags>(MHD_RF_HTTP_1_0_COMPATIBLE_STRICT | MHD_RF_HTTP_1_0_SERVER);

// How often the sweep looks for connections past their deadline.
constexpr auto kSweepInterval = std::chrono::milliseconds(250);

using Clock = std::chrono::steady_clock;

}  // namespace

// What the log and the sweep need of one connection, kept from accept to close.
struct ConnectionState {
  Clock::time_point start;
  unsigned status = 0;
  char address[INET6_ADDRSTRLEN] = "?";
  // The socket and its peer: the sweep shuts the socket down only while it still leads
  // to that peer.
  int fd = -1;
  sockaddr_storage peer{};
  socklen_t peer_length = 0;
  bool cut = false;                              // shut down by the sweep
  std::list<ConnectionState*>::iterator listed;  // its place among the open connections
};

namespace {

// ---------------------------------------------------------------------------
// Helpers
// ---------------------------------------------------------------------------

// The query text is taken as it came: the payload's own escapes are the only coding, and
// "%" never appears raw in an upload.
size_t KeepAsIs(void*, MHD_Connection*, char* text) {
  return std::strlen(text);
}

MHD_Response* TextResponse(std::string_view text) {
  MHD_Response* response = MHD_create_response_from_buffer(
      text.size(), const_cast<char*>(text.data()), MHD_RESPMEM_MUST_COPY);
  if (response == nullptr) return nullptr;
  MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, "text/plain");
  MHD_set_response_options(response, kReplyFlags, MHD_RO_END);
  return response;
}

std::string AddressText(const sockaddr* address) {
  char text[INET6_ADDRSTRLEN] = "?";
  if (address == nullptr) return text;
  if (address->sa_family == AF_INET) {
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, text, sizeof text);
  } else if (address->sa_family == AF_INET6) {
    inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr, text,
              sizeof text);
  }
  return text;
}

// True while `state`'s socket is still connected to the peer it was accepted from: a
// descriptor number is reused as soon as the library closes it.
bool StillConnected(const ConnectionState& state) {
  sockaddr_storage peer{};
  socklen_t length = sizeof peer;
  return state.fd >= 0 && getpeername(state.fd, reinterpret_cast<sockaddr*>(&peer), &length) == 0 &&
         length == state.peer_length && std::memcmp(&peer, &state.peer, length) == 0;
}

ConnectionState* StateOf(MHD_Connection* connection) {
  const MHD_ConnectionInfo* info =
      MHD_get_connection_info(connection, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
  return info != nullptr ? static_cast<ConnectionState*>(info->socket_context) : nullptr;
}

// A bound, listening TCP socket on `address`, or -1 with `error` set.
int ListenOn(const sockaddr_storage& address, std::string* error) {
  const int fd = socket(address.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    *error = std::string("cannot make a socket: ") + std::strerror(errno);
    return -1;
  }
  // A restart may bind while the last run's connections linger in TIME_WAIT; two live
  // listeners on one port are still refused.
  const int on = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  const socklen_t length =
      address.ss_family == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
  if (bind(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0 ||
      listen(fd, kListenBacklog) != 0) {
    const int code = errno;
    close(fd);
    *error = code == EADDRINUSE ? std::string("the address is already in use")
                                : std::string("cannot listen: ") + std::strerror(code);
    return -1;
  }
  return fd;
}

}  // namespace

// ---------------------------------------------------------------------------
// Start and stop
// ---------------------------------------------------------------------------

std::unique_ptr<ScoreServer> ScoreServer::Start(const sockaddr_storage& address, ScoreStore& store,
                                                std::u16string keyword, LogSink log,
                                                const ServerLimits& limits, std::string* error) {
  std::unique_ptr<ScoreServer> server(new ScoreServer(store, std::move(keyword), std::move(log)));
  server->bad_request_ = TextResponse("Bad upload\n");
  server->not_found_ = TextResponse("Not found\n");
  server->bad_method_ = TextResponse("Only GET\n");
  server->too_long_ = TextResponse("Request too long\n");
  server->unavailable_ = TextResponse("Score store unavailable\n");
  if (server->bad_method_ != nullptr) MHD_add_response_header(server->bad_method_, "Allow", "GET");

  server->listen_fd_ = ListenOn(address, error);
  if (server->listen_fd_ < 0) return nullptr;
  sockaddr_storage bound{};
  socklen_t length = sizeof bound;
  getsockname(server->listen_fd_, reinterpret_cast<sockaddr*>(&bound), &length);
  server->port_ =
      ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port
                                        : reinterpret_cast<sockaddr_in*>(&bound)->sin_port);

  const unsigned flags = MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL | MHD_USE_ITC;
  server->daemon_ = MHD_start_daemon(
      flags, 0, nullptr, nullptr, &ScoreServer::OnRequest, server.get(), MHD_OPTION_LISTEN_SOCKET,
      server->listen_fd_, MHD_OPTION_THREAD_POOL_SIZE, limits.threads, MHD_OPTION_CONNECTION_LIMIT,
      limits.connections, MHD_OPTION_PER_IP_CONNECTION_LIMIT, limits.connections_per_address,
      MHD_OPTION_CONNECTION_TIMEOUT, limits.timeout_seconds, MHD_OPTION_CONNECTION_MEMORY_LIMIT,
      limits.connection_memory, MHD_OPTION_NOTIFY_CONNECTION, &ScoreServer::OnConnection,
      server.get(), MHD_OPTION_UNESCAPE_CALLBACK, &KeepAsIs, nullptr, MHD_OPTION_END);
  if (server->daemon_ == nullptr) {
    *error = "the HTTP library did not start";
    return nullptr;
  }
  server->request_deadline_ = std::chrono::seconds(limits.request_seconds);
  server->sweeping_ = true;
  server->sweeper_ = std::thread([s = server.get()] { s->RunSweeps(); });
  return server;
}

ScoreServer::~ScoreServer() {
  Stop();
  for (MHD_Response* r : {bad_request_, not_found_, bad_method_, too_long_, unavailable_}) {
    if (r != nullptr) MHD_destroy_response(r);
  }
  if (listen_fd_ >= 0) close(listen_fd_);
}

void ScoreServer::Stop(int grace_ms) {
  if (daemon_ == nullptr) return;
  // From here no connection is accepted; the listening socket stays ours to close (when
  // quiescing fails the library keeps it and closes it itself).
  if (MHD_quiesce_daemon(daemon_) == MHD_INVALID_SOCKET) listen_fd_ = -1;
  const auto deadline = Clock::now() + std::chrono::milliseconds(grace_ms);
  while (Clock::now() < deadline) {
    const MHD_DaemonInfo* info = MHD_get_daemon_info(daemon_, MHD_DAEMON_INFO_CURRENT_CONNECTIONS);
    if (info == nullptr || info->num_connections == 0) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  MHD_stop_daemon(daemon_);
  daemon_ = nullptr;
  {
    std::lock_guard<std::mutex> lock(connections_mutex_);
    sweeping_ = false;
  }
  sweep_signal_.notify_all();
  if (sweeper_.joinable()) sweeper_.join();
  if (listen_fd_ >= 0) {
    close(listen_fd_);
    listen_fd_ = -1;
  }
}

// ---------------------------------------------------------------------------
// Connections and requests
// ---------------------------------------------------------------------------

void ScoreServer::OnConnection(void* self, MHD_Connection* connection, void** socket_context,
                               MHD_ConnectionNotificationCode code) {
  auto* server = static_cast<ScoreServer*>(self);
  if (code == MHD_CONNECTION_NOTIFY_STARTED) {
    auto* state = new ConnectionState;
    const MHD_ConnectionInfo* info =
        MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
    const sockaddr* peer = info != nullptr ? info->client_addr : nullptr;
    const std::string address = AddressText(peer);
    std::snprintf(state->address, sizeof state->address, "%s", address.c_str());
    if (peer != nullptr) {
      state->peer_length = peer->sa_family == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
      std::memcpy(&state->peer, peer, state->peer_length);
    }
    info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
    if (info != nullptr) state->fd = info->connect_fd;
    *socket_context = state;
    // Stamped under the lock, so the list stays in the order of the stamps.
    std::lock_guard<std::mutex> lock(server->connections_mutex_);
    state->start = Clock::now();
    state->listed = server->open_.insert(server->open_.end(), state);
    return;
  }
  auto* state = static_cast<ConnectionState*>(*socket_context);
  if (state == nullptr) return;
  *socket_context = nullptr;
  {
    std::lock_guard<std::mutex> lock(server->connections_mutex_);
    server->open_.erase(state->listed);
  }
  if (server->log_) {
    const double ms =
        std::chrono::duration<double, std::milli>(Clock::now() - state->start).count();
    char line[128];
    if (state->status != 0) {
      std::snprintf(line, sizeof line, "%s %u %.3f ms", state->address, state->status, ms);
    } else {
      std::snprintf(line, sizeof line, "%s - %.3f ms", state->address, ms);
    }
    server->log_(line);
  }
  delete state;
}

void ScoreServer::RunSweeps() {
  std::unique_lock<std::mutex> lock(connections_mutex_);
  while (sweeping_) {
    sweep_signal_.wait_for(lock, kSweepInterval);
    const Clock::time_point late = Clock::now() - request_deadline_;
    for (ConnectionState* state : open_) {
      if (state->start > late) break;  // and so are all that follow
      // The library closes the connection when it reads the end of the stream; until it
      // has, the descriptor is still its own.
      if (!state->cut && StillConnected(*state)) shutdown(state->fd, SHUT_RDWR);
      state->cut = true;
    }
  }
}

MHD_Result ScoreServer::OnRequest(void* self, MHD_Connection* connection, const char* url,
                                  const char* method, const char*, const char*,
                                  size_t* upload_data_size, void**) {
  // A body is never read: whatever a client sends after the headers is refused below,
  // and the connection closes after the reply.
  *upload_data_size = 0;
  return static_cast<ScoreServer*>(self)->Answer(connection, url, method);
}

MHD_Result ScoreServer::Reply(MHD_Connection* connection, unsigned status, MHD_Response* response) {
  if (ConnectionState* state = StateOf(connection)) state->status = status;
  if (response == nullptr) return MHD_NO;
  return MHD_queue_response(connection, status, response);
}

MHD_Result ScoreServer::Answer(MHD_Connection* connection, const char* url, const char* method) {
  if (std::strcmp(method, MHD_HTTP_METHOD_GET) != 0) {
    return Reply(connection, MHD_HTTP_METHOD_NOT_ALLOWED, bad_method_);
  }
  if (std::strcmp(url, kRoute) != 0) return Reply(connection, MHD_HTTP_NOT_FOUND, not_found_);
  const char* game = MHD_lookup_connection_value(connection, MHD_GET_ARGUMENT_KIND, "Game");
  const char* score = MHD_lookup_connection_value(connection, MHD_GET_ARGUMENT_KIND, "Score");
  if (game == nullptr || score == nullptr) {
    return Reply(connection, MHD_HTTP_BAD_REQUEST, bad_request_);
  }
  if (std::strlen(score) > kMaxScoreText) {
    return Reply(connection, MHD_HTTP_URI_TOO_LONG, too_long_);
  }
  const std::optional<Upload> upload = DecodeUpload(game, score, keyword_);
  if (!upload) return Reply(connection, MHD_HTTP_BAD_REQUEST, bad_request_);

  std::string why;
  const std::optional<Boards> boards = store_.Submit(*upload, &why);
  if (!boards) {
    if (log_) log_("store failed: " + why);
    return Reply(connection, MHD_HTTP_SERVICE_UNAVAILABLE, unavailable_);
  }
  MHD_Response* response = TextResponse(BuildReply(*boards));
  const MHD_Result queued = Reply(connection, MHD_HTTP_OK, response);
  if (response != nullptr) MHD_destroy_response(response);
  return queued;
}
