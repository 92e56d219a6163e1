// Host sockets and async sockets with their worker queues, on real loopback connections.
#include <fcntl.h>
#include <netinet/tcp.h>
#include <sys/resource.h>

#include <cstdint>  // INT32_MAX
#include <string>
#include <vector>

#include "net_fixture.h"
#include "support/loopback_server.h"

namespace {

using namespace std::chrono_literals;

// Records socket completions.
class SocketRecorder : public Object,
                       public virtual c_IOnConnectComplete,
                       public virtual c_IOnReceiveComplete {
 public:
  int connects = 0;
  bool connected = false;
  std::vector<int> received;  // the count of each receive completion, in order

  void p_OnConnectComplete(bool ok, c_Socket*) override {
    ++connects;
    connected = ok;
  }
  void p_OnReceiveComplete(c_DataBuffer*, int, int count, c_Socket*) override {
    received.push_back(count);
  }
};

class SocketTest : public NetTest {
 protected:
  static inline SocketRecorder* events = nullptr;
  static inline c_DataBuffer* buffer = nullptr;

  void SetUp() override {
    NetTest::SetUp();
    events = nullptr;
    buffer = nullptr;
    gc_root(events);
    gc_root(buffer);
    gc_assign(events, new SocketRecorder());
    gc_assign(buffer, (new c_DataBuffer())->m_new(64, false));
  }

  // A stream socket connected to `port` (the connect completion delivered).
  static c_Socket* Connected(int port) {
    c_Socket* socket = (new c_Socket())->m_new(String("stream"));
    socket->p_ConnectAsync(String("127.0.0.1"), port, events);
    EXPECT_TRUE(PumpUntil([] { return events->connects > 0; }));
    EXPECT_TRUE(events->connected);
    return socket;
  }
};

TEST_F(SocketTest, HostSocketOpenCloseAndAddresses) {
  QVSocket* socket = new QVSocket();
  ASSERT_TRUE(socket->Open(QVSocket::kStream));
  const int handle = socket->handle;
  EXPECT_FALSE(socket->Open(QVSocket::kStream)) << "a second open";
  EXPECT_EQ(socket->handle, handle);
  EXPECT_FALSE((new QVSocket())->Open(4));
  EXPECT_FALSE((new QVSocket())->Open(0));
  EXPECT_EQ(socket->Close(), 0);
  EXPECT_EQ(socket->Close(), -1) << "nothing left to close";
  EXPECT_EQ(fcntl(handle, F_GETFD), -1);

  QVSocketAddress* address = new QVSocketAddress();
  address->Set(String("10.0.0.1"), 80);
  address->Validate();
  EXPECT_EQ(address->host.ToUtf8(), "10.0.0.1");
  EXPECT_EQ(address->port, 80);
}

TEST_F(SocketTest, HostSocketsTalkOverTcpAndUdp) {
  c_DataBuffer* out = (new c_DataBuffer())->m_new(8, false);
  out->p_PokeString(0, String("pellory!"), String("ascii"));

  // TCP: a server socket, a client with no-delay, a round trip both ways.
  QVSocket* server = new QVSocket();
  ASSERT_TRUE(server->Open(QVSocket::kServer));
  ASSERT_TRUE(server->Bind(String("127.0.0.1"), 0));
  ASSERT_TRUE(server->Listen(1));
  QVSocketAddress* local = new QVSocketAddress();
  server->GetLocalAddress(local);
  local->Validate();
  EXPECT_EQ(local->host.ToUtf8(), "127.0.0.1");
  ASSERT_GT(local->port, 0);

  QVSocket* client = new QVSocket();
  ASSERT_TRUE(client->Open(QVSocket::kStream));
  int nodelay = 0;
  socklen_t size = sizeof nodelay;
  getsockopt(client->handle, IPPROTO_TCP, TCP_NODELAY, &nodelay, &size);
  EXPECT_EQ(nodelay, 1);
  ASSERT_TRUE(client->Connect(String("127.0.0.1"), local->port));
  ASSERT_TRUE(server->Accept());
  QVSocket* peer = server->Accepted();
  ASSERT_NE(peer, nullptr);
  QVSocketAddress* remote = new QVSocketAddress();
  peer->GetRemoteAddress(remote);
  remote->Validate();
  EXPECT_EQ(remote->host.ToUtf8(), "127.0.0.1");

  EXPECT_EQ(client->Send(out, 0, 8), 8);
  EXPECT_EQ(peer->Receive(buffer, 0, 64), 8);
  EXPECT_EQ(buffer->p_PeekString(0, 8, String("ascii")).ToUtf8(), "pellory!");
  EXPECT_EQ(peer->Send(out, 2, 100), 6) << "a count past the buffer's end is cut";
  EXPECT_EQ(client->Receive(buffer, 0, 64), 6);
  peer->Close();
  EXPECT_EQ(client->Receive(buffer, 0, 64), 0) << "the peer closed";
  client->Close();
  server->Close();

  // UDP: a datagram and its sender's address.
  QVSocket* a = new QVSocket();
  QVSocket* b = new QVSocket();
  ASSERT_TRUE(a->Open(QVSocket::kDatagram));
  ASSERT_TRUE(b->Open(QVSocket::kDatagram));
  ASSERT_TRUE(b->Bind(String("127.0.0.1"), 0));
  QVSocketAddress* to = new QVSocketAddress();
  b->GetLocalAddress(to);
  EXPECT_EQ(a->SendTo(out, 0, 4, to), 4);
  QVSocketAddress* from = new QVSocketAddress();
  EXPECT_EQ(b->ReceiveFrom(buffer, 0, 64, from), 4);
  EXPECT_EQ(buffer->p_PeekString(0, 4, String("ascii")).ToUtf8(), "pell");
  from->Validate();
  EXPECT_EQ(from->host.ToUtf8(), "127.0.0.1");
  a->Close();
  b->Close();
}

TEST_F(SocketTest, HostTextOf1023UnitsIsLookedUpButNot1024) {
  LoopbackServer server([](LoopbackServer&, int) {}, 2);
  // The text is cut at its first zero unit for the lookup, so a long text can still name
  // the loopback address.
  for (const int units : {1023, 1024}) {
    SCOPED_TRACE(units);
    std::u16string text = u"127.0.0.1";
    text.push_back(u'\0');
    text.resize(static_cast<std::size_t>(units), u'x');
    QVSocket* socket = new QVSocket();
    ASSERT_TRUE(socket->Open(QVSocket::kStream));
    EXPECT_EQ(socket->Connect(String(text.data(), units), server.port()), units == 1023);
    socket->Close();
  }
}

TEST_F(SocketTest, OperationsTheStateRefusesGetNoCallback) {
  LoopbackServer server([](LoopbackServer& s, int fd) {
    LoopbackServer::SendAll(fd, "x");
    s.Stall();
  });
  c_Socket* socket = (new c_Socket())->m_new(String("stream"));
  socket->p_ConnectAsync(String("127.0.0.1"), server.port(), events);
  // Asked before the connect completion was delivered: dropped.
  socket->p_ReceiveAsync(buffer, 0, 64, events);
  ASSERT_TRUE(PumpUntil([] { return events->connects > 0; }));
  EXPECT_TRUE(socket->p_IsConnected());
  EXPECT_EQ(socket->m_state, c_Socket::kOpen | c_Socket::kConnectedBit | c_Socket::kConnected);
  // A second connect on a connected socket is ignored.
  socket->p_ConnectAsync(String("127.0.0.1"), server.port(), events);
  PumpUntil([] { return false; }, 50ms);
  EXPECT_EQ(events->connects, 1);
  EXPECT_TRUE(events->received.empty());

  socket->p_ReceiveAsync(buffer, 0, 64, events);
  ASSERT_TRUE(PumpUntil([] { return !events->received.empty(); }));
  EXPECT_EQ(events->received, std::vector<int>{1});
}

TEST_F(SocketTest, PeerCloseCompletesAPendingReceiveWithZero) {
  LoopbackServer server([](LoopbackServer&, int) {});
  c_Socket* socket = Connected(server.port());
  socket->p_ReceiveAsync(buffer, 0, 64, events);
  ASSERT_TRUE(PumpUntil([] { return !events->received.empty(); }));
  EXPECT_EQ(events->received, std::vector<int>{0});
}

TEST_F(SocketTest, CloseWakesABlockedWorkerAndClosesTheHandleOnlyOnceIdle) {
  LoopbackServer server([](LoopbackServer& s, int) { s.Stall(); });
  c_Socket* socket = Connected(server.port());
  socket->p_ReceiveAsync(buffer, 0, 64, events);
  PumpUntil([] { return false; }, 50ms);  // the worker blocks in its receive
  const int handle = socket->m_socket->handle;
  socket->p_Close();
  EXPECT_FALSE(socket->p_IsOpen());
  // The worker was inside its receive: its descriptor stays open (its number cannot be
  // given to another file) until a pump finds the queue idle.
  EXPECT_NE(fcntl(handle, F_GETFD), -1) << "closed while a worker may still use it";
  // The worker returns at once, long before the 30 s deadline, and only then is the
  // descriptor closed.
  ASSERT_TRUE(PumpUntil([] { return !events->received.empty(); }, 5s));
  EXPECT_LE(events->received[0], 0);
  ASSERT_TRUE(PumpUntil([&] { return fcntl(handle, F_GETFD) == -1; }, 2s));
}

TEST_F(SocketTest, Queue255WaitingOperationsAreAccepted) {
  LoopbackServer server([](LoopbackServer& s, int) { s.Stall(); });
  c_Socket* socket = Connected(server.port());
  for (int i = 0; i < 255; ++i) socket->p_ReceiveAsync(buffer, 0, 64, events);
  socket->p_Close();
  ASSERT_TRUE(PumpUntil([] { return events->received.size() == 255; }));
  for (int count : events->received) EXPECT_LE(count, 0);
}

TEST_F(SocketTest, AWorkerThatEndedJustAsWorkWasAddedIsRestartedByThePoll) {
  LoopbackServer server([](LoopbackServer& s, int fd) {
    LoopbackServer::SendAll(fd, "y");
    s.Stall();
  });
  c_Socket* socket = Connected(server.port());
  ASSERT_TRUE(PumpUntil([] { return network_idle(); }));
  c_AsyncQueue* queue = socket->m_readQueue;
  // The worker has seen run reach put but not yet marked itself finished: the enqueue
  // finds it running and starts nothing.
  queue->state = QVThread::kRunning;
  socket->p_ReceiveAsync(buffer, 0, 64, events);
  queue->state = QVThread::kFinished;
  EXPECT_NE(queue->m_run.load(), queue->m_put.load());
  ASSERT_TRUE(PumpUntil([] { return !events->received.empty(); }));
  EXPECT_EQ(events->received, std::vector<int>{1});
}

TEST_F(SocketTest, NoDescriptorLeftFailsTheRequestInsteadOfTheGame) {
  // One request to a closed port first: it fails the ordinary way, and it lets the
  // sanitizer runtimes (which need descriptors of their own the first time they check a
  // type) see every class involved while descriptors are still to be had. Its finished
  // operations are destroyed now too: the collector runs a swept object's destructor
  // only when a later allocation reuses its bytes, and that destructor checks types.
  ASSERT_TRUE(Get("http://127.0.0.1:9/"));
  gc_flush_free(INT32_MAX);
  recorder->calls = 0;

  rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  // Use up every descriptor below a low limit.
  rlimit low = saved;
  low.rlim_cur = 64;
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
  std::vector<int> held;
  for (int fd; (fd = open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) held.push_back(fd);
  ASSERT_FALSE(held.empty());

  c_HttpRequest* request =
      (new c_HttpRequest())->m_new2(String("GET"), String("http://127.0.0.1:9/"), recorder);
  gc_assign(recorder->last, request);
  request->p_Send();
  const bool no_handle = request->m_socket->m_socket->handle < 0;
  const bool ended = PumpUntil([] { return recorder->calls > 0; });

  for (int fd : held) close(fd);
  setrlimit(RLIMIT_NOFILE, &saved);
  ASSERT_TRUE(ended);
  EXPECT_TRUE(no_handle) << "the socket could not be opened";
  EXPECT_EQ(recorder->calls, 1);
  EXPECT_EQ(recorder->response.ToUtf8(), "");
}

}  // namespace
