// A TCP server on 127.0.0.1 for network tests: one thread accepts connections on an
// ephemeral port and hands each to a handler, one after another. It stops by itself:
// after `max_connections`, after `lifetime`, or when the object is destroyed, whichever
// comes first; every wait inside it is bounded.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class LoopbackServer {
 public:
  using Clock = std::chrono::steady_clock;
  // Runs on the server thread with the accepted connection; the server closes it after.
  using Handler = std::function<void(LoopbackServer& server, int fd)>;

  explicit LoopbackServer(Handler handler, int max_connections = 1,
                          std::chrono::milliseconds lifetime = std::chrono::seconds(20))
      : handler_(std::move(handler)), deadline_(Clock::now() + lifetime) {
    listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    ::bind(listen_fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listen_fd_, 16);
    socklen_t size = sizeof address;
    getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this, max_connections] { Serve(max_connections); });
  }

  ~LoopbackServer() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    ::close(listen_fd_);
  }

  int port() const { return port_; }
  int accepted() const { return accepted_; }
  bool stopping() const { return stop_ || Clock::now() >= deadline_; }

  // The request heads read by ReadHead, in order.
  std::vector<std::string> requests() {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
  }

  // Reads until the empty line that ends a request head (or the peer closes, or 5 s
  // pass) and records what came.
  std::string ReadHead(int fd) {
    std::string head;
    const auto until = Clock::now() + std::chrono::seconds(5);
    char buffer[4096];
    while (head.find("\r\n\r\n") == std::string::npos && Clock::now() < until && !stopping()) {
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      head.append(buffer, static_cast<std::size_t>(n));
    }
    std::lock_guard<std::mutex> lock(mutex_);
    requests_.push_back(head);
    return head;
  }

  // Sends all bytes (false when the peer went away).
  static bool SendAll(int fd, const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
      const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) return false;
      sent += static_cast<std::size_t>(n);
    }
    return true;
  }

  // Sends the bytes in pieces of `piece` bytes with a pause between them, so each piece
  // travels in a segment of its own.
  static bool SendPieces(int fd, const std::string& bytes, std::size_t piece,
                         std::chrono::milliseconds pause = std::chrono::milliseconds(2)) {
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
      if (!SendAll(fd, bytes.substr(at, piece))) return false;
      std::this_thread::sleep_for(pause);
    }
    return true;
  }

  // Holds the connection open without answering until the server stops.
  void Stall() {
    while (!stopping()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }

 private:
  void Serve(int max_connections) {
    while (accepted_ < max_connections && !stopping()) {
      pollfd p{listen_fd_, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      ++accepted_;
      handler_(*this, fd);
      ::close(fd);
    }
  }

  Handler handler_;
  Clock::time_point deadline_;
  int listen_fd_ = -1;
  int port_ = 0;
  std::atomic<int> accepted_{0};
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::vector<std::string> requests_;
  std::thread thread_;
};
