// The HTTP client against real servers on 127.0.0.1: replies cut in every way the network
// may cut them, bad heads, refused and stalled servers, and the bounds on what it keeps.
#include <sys/socket.h>

#include <string>

#include "net_fixture.h"
#include "support/loopback_server.h"

namespace {

using namespace std::chrono_literals;

constexpr const char* kRequest =
    "GET /Scores.php?Game=0516&Score=x HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";

class HttpTest : public NetTest {};

TEST_F(HttpTest, RepliesAsTheServerCutsThem) {
  struct Case {
    const char* name;
    std::string reply;
    std::size_t piece;  // bytes per segment; 0 sends the reply at once
    int status;
    std::string response;  // UTF-8
  };
  const std::string utf8_body = "N\xC3\xBCrnberg \xE2\x82\xAC";  // Nürnberg €
  const Case cases[] = {
      {"normal", "HTTP/1.0 200 OK\r\nServer: t\r\n\r\nabc", 0, 200, "abc"},
      {"one byte per packet", "HTTP/1.0 200 OK\r\nServer: t\r\n\r\nabc", 1, 200, "abc"},
      {"LF-only head", "HTTP/1.0 200 OK\nServer: t\n\nabc", 0, 200, "abc"},
      {"404 keeps its body", "HTTP/1.0 404 Not Found\r\n\r\nmissing", 0, 404, "missing"},
      {"status line in any case", "http/1.1 201 created\r\n\r\nok", 0, 201, "ok"},
      {"empty body", "HTTP/1.0 204 No Content\r\n\r\n", 0, 204, ""},
      {"UTF-8 split across packets", "HTTP/1.0 200 OK\r\n\r\n" + utf8_body, 1, 200, utf8_body},
      {"two-part status line", "HTTP/1.0 200\r\n\r\nabc", 0, -1, ""},
      {"not a status line", "FTP/1.0 200 OK\r\n\r\nabc", 0, -1, ""},
      {"blank line first", "\r\nHTTP/1.0 200 OK\r\n\r\nabc", 0, -1, ""},
      {"close during the head", "HTTP/1.0 200 OK\r\nServer", 0, -1, ""},
      {"head line longer than the buffer",
       "HTTP/1.0 200 OK\r\nX: " + std::string(20000, 'x') + "\r\n\r\nabc", 0, -1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    recorder->calls = 0;
    LoopbackServer server([&](LoopbackServer& s, int fd) {
      s.ReadHead(fd);
      if (c.piece == 0) {
        LoopbackServer::SendAll(fd, c.reply);
      } else {
        LoopbackServer::SendPieces(fd, c.reply, c.piece);
      }
    });
    ASSERT_TRUE(Get(Url(server.port())));
    EXPECT_EQ(recorder->status, c.status);
    EXPECT_EQ(recorder->response.ToUtf8(), c.response);
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0], kRequest);
    // The request ends once, whatever arrives later.
    PumpUntil([] { return false; }, 20ms);
    EXPECT_EQ(recorder->calls, 1);
  }
}

TEST_F(HttpTest, ConnectFailuresEndTheRequestOnce) {
  // A port nobody listens on: bound, then closed.
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t size = sizeof address;
  getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size);
  const int closed_port = ntohs(address.sin_port);
  ::close(listener);

  const std::string cases[] = {
      Url(closed_port),
      // No host, and a host too long to be looked up: never the any-address (this
      // machine's own services), the connect fails.
      "http://:" + std::to_string(closed_port) + "/x",
      "http://" + std::string(1024, 'a') + "/x",
  };
  for (const std::string& url : cases) {
    SCOPED_TRACE(url.substr(0, 40));
    recorder->calls = 0;
    ASSERT_TRUE(Get(url));
    PumpUntil([] { return false; }, 20ms);
    EXPECT_EQ(recorder->calls, 1);
    EXPECT_EQ(recorder->status, -1);
    EXPECT_EQ(recorder->response.ToUtf8(), "");
  }
}

TEST_F(HttpTest, StalledServerEndsAtTheDeadline) {
  QVSocket::io_timeout_ms = 300;
  LoopbackServer server([](LoopbackServer& s, int fd) {
    s.ReadHead(fd);
    s.Stall();
  });
  ASSERT_TRUE(Get(Url(server.port()), 10s)) << "no end without an answer";
  EXPECT_EQ(recorder->calls, 1);
  EXPECT_EQ(recorder->status, -1);
  EXPECT_EQ(recorder->response.ToUtf8(), "");
}

TEST_F(HttpTest, StalledBodyKeepsWhatCame) {
  QVSocket::io_timeout_ms = 300;
  LoopbackServer server([](LoopbackServer& s, int fd) {
    s.ReadHead(fd);
    LoopbackServer::SendAll(fd, "HTTP/1.0 200 OK\r\n\r\npartial");
    s.Stall();
  });
  ASSERT_TRUE(Get(Url(server.port())));
  EXPECT_EQ(recorder->status, 200);
  EXPECT_EQ(recorder->response.ToUtf8(), "partial");
}

TEST_F(HttpTest, FloodIsCutAtTheBound) {
  LoopbackServer server([](LoopbackServer& s, int fd) {
    s.ReadHead(fd);
    LoopbackServer::SendAll(fd, "HTTP/1.0 200 OK\r\n\r\n");
    const std::string block(64 * 1024, 'f');
    // Up to 4 MiB, or until the client hangs up.
    for (int i = 0; i < 64 && !s.stopping(); ++i) {
      if (!LoopbackServer::SendAll(fd, block)) break;
    }
  });
  ASSERT_TRUE(Get(Url(server.port())));
  EXPECT_EQ(recorder->status, 200);
  EXPECT_EQ(recorder->response.Length(), c_HttpRequest::kReplyBodyLimit);
  EXPECT_EQ(recorder->last->m_received, c_HttpRequest::kReplyBodyLimit);
}

TEST_F(HttpTest, HeadThatDoesNotFitIsNeverSent) {
  LoopbackServer server([](LoopbackServer& s, int fd) { s.ReadHead(fd); });
  ASSERT_TRUE(Get(Url(server.port(), "/" + std::string(5000, 'p'))));
  EXPECT_EQ(recorder->calls, 1);
  EXPECT_EQ(recorder->response.ToUtf8(), "");
  PumpUntil([&] { return !server.requests().empty(); }, 2s);
  for (const std::string& head : server.requests()) EXPECT_EQ(head, "");
}

}  // namespace
