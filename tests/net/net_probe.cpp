// The networking paths that end the program, run as a real process: `net_probe MODE`.
#include <cstdio>
#include <cstring>

#include "net/async_event.h"
#include "net/socket.h"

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
  } else {
    return 2;
  }
  std::printf("still running\n");
  return 0;
}
