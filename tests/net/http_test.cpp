// The HTTP client against real servers on 127.0.0.1: replies cut in every way the network
// may cut them, bad heads, refused and stalled servers, and the bounds on what it keeps.
#include <sys/socket.h>

#include <functional>
#include <string>
#include <vector>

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
  // Header lines of 1000 bytes up to 60000 bytes: a head near, but within, its bound.
  std::string long_head;
  while (long_head.size() < 60000) long_head += "X-Pad: " + std::string(991, 'p') + "\r\n";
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
      {"long head within its bound", "HTTP/1.0 200 OK\r\n" + long_head + "\r\nabc", 0, 200, "abc"},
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

// Servers that keep a request alive by sending: each request still ends by itself, long
// before the stream socket's 30 s time-out, and fails.
TEST_F(HttpTest, HeadsWithoutEndFailTheRequest) {
  struct Case {
    const char* name;
    std::function<void(LoopbackServer&, int)> serve;
  };
  const Case cases[] = {
      {"header lines without end",
       [](LoopbackServer& s, int fd) {
         s.ReadHead(fd);
         LoopbackServer::SendAll(fd, "HTTP/1.0 200 OK\r\n");
         // 4 KiB of lines a millisecond until the client hangs up or the server stops.
         std::string block;
         while (block.size() < 4096) block += "X-More: " + std::string(54, 'h') + "\r\n";
         while (!s.stopping() && LoopbackServer::SendAll(fd, block)) {
           std::this_thread::sleep_for(1ms);
         }
       }},
      {"a head line that fills the receive buffer, then silence",
       [](LoopbackServer& s, int fd) {
         s.ReadHead(fd);
         LoopbackServer::SendAll(fd, "HTTP/1.0 200 OK\r\n" + std::string(16384, 'x'));
         s.Stall();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    recorder->calls = 0;
    LoopbackServer server(c.serve);
    ASSERT_TRUE(Get(Url(server.port()), 10s)) << "the request never ended";
    EXPECT_EQ(recorder->status, -1);
    EXPECT_EQ(recorder->response.ToUtf8(), "");
    EXPECT_LT(recorder->last->m_socket->m_socket->handle, 0) << "the connection stays open";
    PumpUntil([] { return false; }, 20ms);
    EXPECT_EQ(recorder->calls, 1);
  }
}

// A request ends at its whole-request deadline with what it kept, however the server
// keeps it waiting: a body that drips, or one that stops while the socket's own
// time-out (30 s) is far away.
TEST_F(HttpTest, WholeRequestDeadlineEndsSlowReplies) {
  c_HttpRequest::request_deadline_ms = 1500;
  struct Case {
    const char* name;
    std::function<void(LoopbackServer&, int)> serve;
    std::string body;  // the body the server sends, in all
    bool whole;        // all of it comes well before the deadline
  };
  const std::string drip = "dripping slowly one byte per second";
  const Case cases[] = {
      {"one body byte per second",
       [&](LoopbackServer& s, int fd) {
         s.ReadHead(fd);
         LoopbackServer::SendAll(fd, "HTTP/1.0 200 OK\r\n\r\n");
         for (char c : drip) {
           if (s.stopping() || !LoopbackServer::SendAll(fd, std::string(1, c))) break;
           for (int i = 0; i < 100 && !s.stopping(); ++i) std::this_thread::sleep_for(10ms);
         }
       },
       drip, false},
      {"a body that stops",
       [](LoopbackServer& s, int fd) {
         s.ReadHead(fd);
         LoopbackServer::SendAll(fd, "HTTP/1.0 200 OK\r\n\r\npartial");
         s.Stall();
       },
       "partial", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    recorder->calls = 0;
    LoopbackServer server(c.serve);
    ASSERT_TRUE(Get(Url(server.port()), 10s)) << "the request outlived its deadline";
    EXPECT_EQ(recorder->calls, 1);
    EXPECT_EQ(recorder->status, 200);
    // What came before the deadline is kept.
    const std::string response = recorder->response.ToUtf8();
    EXPECT_FALSE(response.empty());
    EXPECT_EQ(response, c.body.substr(0, response.size()));
    if (c.whole) {
      EXPECT_EQ(response, c.body);
    }
    EXPECT_LT(recorder->last->m_socket->m_socket->handle, 0) << "the connection stays open";
  }
}

// A body cut at the bound inside a multi-byte character keeps the characters before it
// and still decodes as text.
TEST_F(HttpTest, BodyBoundCutsBeforeASplitCharacter) {
  struct Case {
    const char* name;
    std::string character;  // UTF-8
    int kept_bytes;         // of the character, inside the bound
  };
  const Case cases[] = {
      {"euro sign, two of three bytes kept", "\xE2\x82\xAC", 2},
      {"euro sign, one of three bytes kept", "\xE2\x82\xAC", 1},
      {"u umlaut, one of two bytes kept", "\xC3\xBC", 1},
  };
  const std::string start = "N\xC3\xBCrnberg ";  // Nürnberg: the body is not plain ASCII
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    recorder->calls = 0;
    const std::size_t before = c_HttpRequest::kReplyBodyLimit - c.kept_bytes;
    std::string body = start + std::string(before - start.size(), 'a');
    const std::string expected = body;
    body += c.character + "tail";
    LoopbackServer server([&](LoopbackServer& s, int fd) {
      s.ReadHead(fd);
      LoopbackServer::SendAll(fd, "HTTP/1.0 200 OK\r\n\r\n" + body);
    });
    ASSERT_TRUE(Get(Url(server.port())));
    EXPECT_EQ(recorder->status, 200);
    EXPECT_TRUE(recorder->response.ToUtf8() == expected)
        << "kept " << recorder->response.Length() << " units, starting "
        << recorder->response.ToUtf8().substr(0, 12);
  }
}

// Every finished request, with its buffers, can be collected: N requests in a row keep
// no more collected bytes than one, apart from the sockets, which stay registered.
TEST_F(HttpTest, FinishedRequestsAreReleased) {
  constexpr int kRequests = 9;
  LoopbackServer server(
      [](LoopbackServer& s, int fd) {
        s.ReadHead(fd);
        LoopbackServer::SendAll(fd, "HTTP/1.0 200 OK\r\n\r\nok");
      },
      kRequests);
  // Bytes that stay by design: each registered socket with its host socket, its two
  // queues and their rings, and the array of the registered sources.
  const auto registered_bytes = [] {
    int32_t bytes = static_cast<int32_t>(qv_asyncevent__sources->m_data.GetRep()->gc_size());
    for (int i = 0; i < qv_asyncevent__sources->p_Length2(); ++i) {
      auto* socket = dynamic_cast<c_Socket*>(qv_asyncevent__sources->p_Get(i));
      bytes += static_cast<int32_t>(socket->gc_size() + socket->m_socket->gc_size());
      for (c_AsyncQueue* queue : {socket->m_readQueue, socket->m_writeQueue}) {
        bytes += static_cast<int32_t>(queue->gc_size() + queue->m_queue.GetRep()->gc_size());
      }
    }
    return bytes;
  };
  // Collected bytes alive after full collections, less the registered sockets'.
  const auto live_bytes = [&] {
    PumpUntil([] { return network_idle(); });
    qv_asyncevent_UpdateAsyncEvents();
    gc_collect_all();
    gc_collect_all();
    return gc_alloced_bytes - registered_bytes();
  };
  std::vector<int32_t> live;
  for (int i = 0; i < kRequests; ++i) {
    recorder->calls = 0;
    ASSERT_TRUE(Get(Url(server.port())));
    ASSERT_EQ(recorder->response.ToUtf8(), "ok");
    live.push_back(live_bytes());
  }
  // The last request stays reachable from the recorder; nothing else of any request does.
  for (int i = 1; i < kRequests; ++i) EXPECT_EQ(live[i], live[0]) << "after request " << i + 1;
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
