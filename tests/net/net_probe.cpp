// The networking paths that end the program, run as a real process: `net_probe MODE`.
#include <sys/resource.h>

#include <cstdio>
#include <cstring>

#include "net/async_event.h"
#include "net/http.h"
#include "net/socket.h"

namespace {

// Counts the ends of requests.
class Ends : public Object, public virtual c_IOnHttpRequestComplete {
 public:
  int calls = 0;
  void p_OnHttpRequestComplete(c_HttpRequest*) override { ++calls; }
};

// Leaves the process too little address space for another thread's stack.
bool limit_address_space() {
  FILE* statm = std::fopen("/proc/self/statm", "r");
  unsigned long pages = 0;
  if (statm == nullptr || std::fscanf(statm, "%lu", &pages) != 1) return false;
  std::fclose(statm);
  const rlim_t limit = pages * 4096 + (4u << 20);
  const rlimit low{limit, limit};
  return setrlimit(RLIMIT_AS, &low) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  gc_root(qv_asyncevent__sources);
  qv_asyncevent_Init();
  const char* mode = argv[1];
  if (std::strcmp(mode, "twice") == 0) {
    c_Socket* socket = (new c_Socket())->m_new(String("stream"));
    qv_asyncevent_AddAsyncEventSource(socket);
  } else if (std::strcmp(mode, "protocol") == 0) {
    (new c_Socket())->m_new(String("Stream"));
  } else if (std::strcmp(mode, "overflow") == 0 || std::strcmp(mode, "full") == 0) {
    // A connected-looking socket without a handle: every receive fails at once on the
    // worker, but none is completed, since nothing pumps.
    c_Socket* socket = (new c_Socket())->m_new2(new QVSocket(), 1, 7);
    c_DataBuffer* buffer = (new c_DataBuffer())->m_new(16, false);
    const int count = std::strcmp(mode, "overflow") == 0 ? 256 : 255;
    for (int i = 0; i < count; ++i) socket->p_ReceiveAsync(buffer, 0, 16, nullptr);
  } else if (std::strcmp(mode, "nothread") == 0) {
    // No worker thread can be made: the request fails through its end, the program goes
    // on.
    static Ends* ends = nullptr;
    gc_root(ends);
    gc_assign(ends, new Ends());
    c_HttpRequest* request =
        (new c_HttpRequest())->m_new2(String("GET"), String("http://127.0.0.1:9/"), ends);
    if (!limit_address_space()) return 3;
    if ((new c_Thread())->TryStart()) return 4;  // the limit must stop threads
    request->p_Send();
    for (int i = 0; i < 3; ++i) qv_asyncevent_UpdateAsyncEvents();
    std::printf("ended %d time(s), response \"%s\"\n", ends->calls,
                request->p_ResponseText().ToUtf8().c_str());
  } else {
    return 2;
  }
  std::printf("still running\n");
  return 0;
}
