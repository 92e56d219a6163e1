// The HTTP client's reply reader fed a byte stream cut at arbitrary points: the input is
// the reply; its length and bytes choose where the stream is cut. Each piece is written to
// one end of a real socket pair and delivered through the client's own receive
// operations (real worker threads, the real pump), then the peer closes. The request must
// end exactly once, never read past a buffer, and keep at most its body bound.
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "net/http.h"
#include "support/gc_heap.h"

namespace {

class Ends : public Object, public virtual c_IOnHttpRequestComplete {
 public:
  int calls = 0;
  void p_OnHttpRequestComplete(c_HttpRequest*) override { ++calls; }
};

Ends* ends = nullptr;
c_HttpRequest* request = nullptr;

// Pumps until `done` or a second passes.
template <class Done>
void pump_until(Done done) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  while (!done() && std::chrono::steady_clock::now() < until) {
    qv_asyncevent_UpdateAsyncEvents();
    std::this_thread::yield();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  gc_reset_heap();
  qv_asyncevent__sources = nullptr;
  ends = nullptr;
  request = nullptr;
  gc_root(qv_asyncevent__sources);
  gc_root(ends);
  gc_root(request);
  qv_asyncevent_Init();

  int pair[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return 0;
  gc_assign(ends, new Ends());
  gc_assign(request, (new c_HttpRequest())->m_new2(String("GET"), String("http://h/"), ends));
  c_Socket* socket = (new c_Socket())
                         ->m_new2(new QVSocket(pair[0]), QVSocket::kStream,
                                  c_Socket::kOpen | c_Socket::kConnected);
  gc_assign(request->m_socket, socket);
  request->p_OnConnectComplete(true, socket);

  // Cut sizes from a small generator seeded by the input.
  uint32_t seed = static_cast<uint32_t>(size) * 2654435761u;
  for (size_t i = 0; i < size && i < 8; ++i) seed = seed * 31 + data[i];
  size_t at = 0;
  while (at < size && ends->calls == 0) {
    seed = seed * 1664525u + 1013904223u;
    const size_t piece = 1 + (seed >> 24) % 97;
    const size_t n = piece < size - at ? piece : size - at;
    if (write(pair[1], data + at, n) != static_cast<ssize_t>(n)) break;
    at += n;
    // Until the client has taken every byte written and its receive is completed.
    c_AsyncQueue* reads = socket->m_readQueue;
    pump_until([&] {
      int unread = 0;
      ioctl(pair[0], FIONREAD, &unread);
      return ends->calls > 0 || (unread == 0 && reads->m_get.load() == reads->m_run.load());
    });
  }
  shutdown(pair[1], SHUT_WR);
  pump_until([] { return ends->calls > 0; });
  if (ends->calls != 1) std::abort();
  if (request->m_received > c_HttpRequest::kReplyBodyLimit) std::abort();
  if (request->p_ResponseText().Length() > request->m_received) std::abort();

  pump_until([&] { return socket->m_readQueue->Idle() && socket->m_writeQueue->Idle(); });
  for (int i = 0; i < 3; ++i) qv_asyncevent_UpdateAsyncEvents();  // no second end
  if (ends->calls != 1) std::abort();
  close(pair[1]);
  gc_reset_heap();
  return 0;
}
