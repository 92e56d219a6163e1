// The host's socket layer: a thin blocking layer over POSIX sockets. QVSocket holds one
// IPv4 TCP or UDP socket, QVSocketAddress one IPv4 address with its port, and setsockaddr
// fills an address from host text and a port (name lookup through getaddrinfo, IPv4, the
// first address).
//
// Every call blocks the calling thread. The async layer opens and closes sockets on the
// main thread and connects, sends and receives on its workers, one thread per object and
// direction at a time; the handle is atomic so a worker reads what the main thread last
// stored.
#pragma once

#include <netinet/in.h>  // sockaddr_in

#include <atomic>  // the handle, read by workers

#include "host/data_buffer.h"  // QVDataBuffer
#include "runtime/runtime.h"   // Object, String

// Host texts of this many units or more are never looked up.
constexpr int kHostTextLimit = 1024;

// Fills `address` with family IPv4, `port` and the first IPv4 address of `host`. Returns
// false, leaving the any-address 0.0.0.0 in place, when the host text is empty, has
// kHostTextLimit units or more, or cannot be resolved. Safe on any thread.
bool setsockaddr(sockaddr_in* address, const String& host, int port);
// The same for host text already cut to bytes (one byte per unit, its low byte), for
// threads that must not touch a shared string body.
bool setsockaddr(sockaddr_in* address, const char* host, int units, int port);

class QVSocketAddress : public Object {
 public:
  sockaddr_in address;
  bool valid = false;  // host and port below were derived from address
  String host;         // dotted-quad text; valid only when valid is true
  int port = 0;        // host byte order; valid only when valid is true

  QVSocketAddress();

  // Looks the host up (setsockaddr); valid becomes false.
  void Set(const String& host, int port);
  void Set(QVSocketAddress* other);
  void Set(const sockaddr_in& other);
  // Derives host text and port from the address once.
  void Validate();
};

class QVSocket : public Object {
 public:
  // Protocols, as stored by Open.
  static constexpr int kStream = 1;
  static constexpr int kServer = 2;
  static constexpr int kDatagram = 3;

  // A blocking connect, send or receive on a stream socket gives up after this many
  // milliseconds without progress (a connect then fails, a send or receive reports -1).
  // A setting of the process; 0 waits for ever.
  static int io_timeout_ms;

  std::atomic<int> handle{-1};  // the platform socket, -1 when none
  int protocol = 0;             // kStream, kServer or kDatagram once opened
  int accepted = -1;            // handle from the last Accept (negative when it failed)

  QVSocket();
  explicit QVSocket(int handle);
  ~QVSocket() override;

  // Starts the platform's socket library once; POSIX sockets need no start, so only the
  // flag is kept.
  static void InitSockets();
  static bool started;

  bool Open(int protocol);
  // Closes the handle; the platform's result, or the (negative) handle when none is open.
  int Close();
  bool Bind(const String& host, int port);
  // False without calling the platform when the host cannot be resolved.
  bool Connect(const String& host, int port);
  bool Listen(int backlog);
  bool Accept();
  QVSocket* Accepted();
  // Bytes sent or received, 0 when the peer closed (Receive), -1 on error. A stream
  // socket's call waits at most `wait_ms` milliseconds when that is above 0 (the limit
  // stays set for later calls in that direction).
  int Send(QVDataBuffer* buffer, int offset, int count, int wait_ms = 0);
  int Receive(QVDataBuffer* buffer, int offset, int count, int wait_ms = 0);
  int SendTo(QVDataBuffer* buffer, int offset, int count, QVSocketAddress* to);
  int ReceiveFrom(QVDataBuffer* buffer, int offset, int count, QVSocketAddress* from);
  void GetLocalAddress(QVSocketAddress* address);
  void GetRemoteAddress(QVSocketAddress* address);

  // The same calls on a bare handle, for the async layer's workers; `wait_ms` as above
  // (a connect's wait is the send limit).
  static bool ConnectHandle(int handle, const sockaddr_in& address, int wait_ms = 0);
  static int SendHandle(int handle, const unsigned char* bytes, int count, int wait_ms = 0);
  static int ReceiveHandle(int handle, unsigned char* bytes, int count, int wait_ms = 0);
};
