// A client of the score server for tests and the load benchmark: builds an upload the way
// the game does (payload text, shared scramble, escape tokens) and sends raw HTTP/1.0
// requests over loopback, reading the reply until the server closes.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/score_payload.h"

// The fields of one upload, as the game fills them.
struct TestUpload {
  std::string user_id = "12345678123456789";  // 17 digits
  std::string name = "Tester       ";         // 13 characters
  int game = 516;
  int version = 1;
  int mode = 0;
  int levels = 0;               // KESP_Score[20]
  int rounds = 0;               // KESP_Score[21]
  int extra[4] = {0, 0, 0, 0};  // KESP_Score[30], [50], [22], [70]
};

inline std::string Pad4(int n) {
  const std::string text = "0000" + std::to_string(n);
  return text.substr(text.size() - 4);
}

// The plain payload text: id{name{game{version{mode{ six scores each with "{", "KESP{".
inline std::string UploadPayload(const TestUpload& u) {
  std::string p = u.user_id + "{" + u.name + "{" + Pad4(u.game) + "{" + Pad4(u.version) + "{" +
                  Pad4(u.mode) + "{";
  const int scores[6] = {u.levels, u.extra[0], u.rounds, u.extra[1], u.extra[2], u.extra[3]};
  for (int s : scores) p += std::to_string(s) + "{";
  return p + "KESP{";
}

// Scrambles `text` with the keyword and game number, then escapes it for the query.
inline std::string ScrambleAndEscape(const std::string& text, std::u16string_view keyword,
                                     int game) {
  const std::optional<ScrambleTable> table = DeriveScrambleTable(keyword, game);
  ScrambleCursor cursor(*table);
  std::string scrambled;
  for (unsigned char c : text) scrambled += static_cast<char>(cursor.Scramble(c));
  return EscapeScorePayload(scrambled);
}

inline std::u16string DefaultScoreKeyword() {
  std::u16string keyword;
  for (const char* p = kDefaultScoreKeyword; *p != '\0'; ++p) keyword += static_cast<char16_t>(*p);
  return keyword;
}

// The request line and headers of one GET with the given query values.
inline std::string ScoreRequest(const std::string& game, const std::string& score) {
  return "GET /Scores.php?Game=" + game + "&Score=" + score +
         " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
}

// The request the game sends for `u`, scrambled with `keyword`.
inline std::string UploadRequest(const TestUpload& u,
                                 std::u16string_view keyword = DefaultScoreKeyword()) {
  return ScoreRequest(Pad4(u.game), ScrambleAndEscape(UploadPayload(u), keyword, u.game));
}

struct HttpReply {
  bool answered = false;  // a status line came back before the close
  int status = 0;
  std::string head;  // status line and headers
  std::string body;
};

// A TCP connection to 127.0.0.1:port, from `source` when given (any 127.x.y.z is
// loopback). -1 when it cannot connect.
inline int ConnectLoopback(uint16_t port, const char* source = nullptr) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  const int on = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  if (source != nullptr) {
    sockaddr_in from{};
    from.sin_family = AF_INET;
    inet_pton(AF_INET, source, &from.sin_addr);
    if (bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0) {
      close(fd);
      return -1;
    }
  }
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
  if (connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

inline bool SendAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Reads until the peer closes (or `timeout_ms` passes) and splits the reply.
inline HttpReply ReadReply(int fd, int timeout_ms = 5000) {
  std::string raw;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  char buffer[4096];
  while (true) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          deadline - std::chrono::steady_clock::now())
                          .count();
    pollfd p{fd, POLLIN, 0};
    if (left <= 0 || poll(&p, 1, static_cast<int>(left)) <= 0) break;
    const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    raw.append(buffer, static_cast<std::size_t>(n));
  }
  HttpReply reply;
  const std::size_t end = raw.find("\r\n\r\n");
  if (raw.rfind("HTTP/", 0) != 0 || end == std::string::npos) return reply;
  reply.answered = true;
  reply.head = raw.substr(0, end);
  reply.body = raw.substr(end + 4);
  const std::size_t space = raw.find(' ');
  reply.status = std::atoi(raw.c_str() + space + 1);
  return reply;
}

// Sends one request on a fresh connection and reads the reply until the close.
inline HttpReply SendRequest(uint16_t port, std::string_view request,
                             const char* source = nullptr) {
  const int fd = ConnectLoopback(port, source);
  if (fd < 0) return {};
  HttpReply reply;
  if (SendAll(fd, request)) reply = ReadReply(fd);
  close(fd);
  return reply;
}

// A reply body split at every "{".
inline std::vector<std::string> ReplyFields(const std::string& body) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  while (true) {
    const std::size_t at = body.find('{', start);
    fields.push_back(body.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) return fields;
    start = at + 1;
  }
}
