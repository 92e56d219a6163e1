// The host's socket layer on POSIX sockets.
#include "host/socket.h"

#include <arpa/inet.h>    // htons, ntohs
#include <netdb.h>        // getaddrinfo
#include <netinet/tcp.h>  // TCP_NODELAY
#include <sys/socket.h>   // socket, connect, send, recv
#include <sys/time.h>     // timeval for the time-outs
#include <unistd.h>       // close

#include <cstring>  // memset, memcpy
#include <string>   // the host text as bytes

// ---------------------------------------------------------------------------
// Module globals
// ---------------------------------------------------------------------------

bool QVSocket::started = false;
// Open reads this only when it creates a stream socket, so a new value applies to sockets opened
// afterwards. 30000 ms is 30 seconds.
int QVSocket::io_timeout_ms = 30000;

// ---------------------------------------------------------------------------
// Internal helpers
// ---------------------------------------------------------------------------

namespace {

// A byte range inside a buffer: the count cut so that it never passes the buffer's end;
// an offset outside the buffer gives no bytes.
int clamp_to_buffer(const QVDataBuffer* buffer, int offset, int count) {
  // A null buffer or data, a negative count, or an offset outside 0 to length gives 0 bytes. An
  // offset equal to the length is allowed and also yields 0.
  if (buffer == nullptr || buffer->data == nullptr || offset < 0 || offset > buffer->length ||
      count < 0) {
    return 0;
  }
  // The count is cut to what remains after the offset: length 100, offset 90, count 20 gives 10.
  return count < buffer->length - offset ? count : buffer->length - offset;
}

// The milliseconds are split into whole seconds and leftover microseconds: 2500 gives 2 s and
// 500000 µs. The setsockopt result is ignored.
void set_timeout(int handle, int option, int ms) {
  timeval tv{};
  tv.tv_sec = ms / 1000;
  tv.tv_usec = (ms % 1000) * 1000;
  setsockopt(handle, SOL_SOCKET, option, &tv, sizeof tv);
}

// Raw copy of the address. Clearing valid makes the next Validate derive host text and port again.
// A null target is skipped.
void copy_out(const sockaddr_in& from, QVSocketAddress* to) {
  if (to == nullptr) return;
  std::memcpy(&to->address, &from, sizeof from);
  to->valid = false;
}

}  // namespace

// ---------------------------------------------------------------------------
// Addresses
// ---------------------------------------------------------------------------

bool setsockaddr(sockaddr_in* address, const char* host, int units, int port) {
  std::memset(address, 0, sizeof *address);
  address->sin_family = AF_INET;
  address->sin_port = htons(static_cast<uint16_t>(port));
  address->sin_addr.s_addr = htonl(INADDR_ANY);
  // Zero units, the empty-host path of the String overload, ends here with false.
  if (units <= 0 || units >= kHostTextLimit) return false;

  // The name as the resolver wants it: the bytes up to the first zero.
  const std::string name(host, static_cast<std::size_t>(units));
  addrinfo hints{};
  hints.ai_family = AF_INET;
  addrinfo* found = nullptr;
  // AF_INET hints limit the results to IPv4. Only the first result is used, and the list is freed
  // before returning.
  if (getaddrinfo(name.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) return false;
  const sockaddr_in* first = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
  address->sin_addr = first->sin_addr;
  freeaddrinfo(found);
  return true;
}

bool setsockaddr(sockaddr_in* address, const String& host, int port) {
  const int units = host.Length();
  // An empty or over-long host still gets its port filled through the byte overload with 0 units,
  // which returns false.
  if (units <= 0 || units >= kHostTextLimit) return setsockaddr(address, "", 0, port);
  const std::string bytes = host.ToNarrow();
  return setsockaddr(address, bytes.data(), units, port);
}

// Sockets are started here as well, so an address can be built before any socket.
QVSocketAddress::QVSocketAddress() {
  QVSocket::InitSockets();
  std::memset(&address, 0, sizeof address);
  address.sin_family = AF_INET;
}

void QVSocketAddress::Set(const String& text, int number) {
  setsockaddr(&address, text, number);
  valid = false;
}

void QVSocketAddress::Set(QVSocketAddress* other) {
  Set(other->address);
}

void QVSocketAddress::Set(const sockaddr_in& other) {
  std::memcpy(&address, &other, sizeof address);
  valid = false;
}

void QVSocketAddress::Validate() {
  if (valid) return;
  // The bytes of s_addr sit in network order, so b[0] is the first dotted part, as in 192.168.0.1.
  const unsigned char* b = reinterpret_cast<const unsigned char*>(&address.sin_addr.s_addr);
  host = String(b[0]) + String(".") + String(b[1]) + String(".") + String(b[2]) + String(".") +
         String(b[3]);
  port = ntohs(address.sin_port);
  valid = true;
}

// ---------------------------------------------------------------------------
// Sockets
// ---------------------------------------------------------------------------

void QVSocket::InitSockets() {
  // No platform start is needed, so only the flag changes.
  if (!started) started = true;
}

QVSocket::QVSocket() {
  InitSockets();
}

// Takes ownership of an existing handle; the destructor closes it.
QVSocket::QVSocket(int adopted) : handle(adopted) {}

QVSocket::~QVSocket() {
  // Close stores -1, so a socket already closed is not closed again here.
  const int h = handle.load();
  if (h >= 0) ::close(h);
}

bool QVSocket::Open(int kind) {
  // An open handle must be closed before Open is called again. Kinds below 1 are refused at once.
  if (handle.load() >= 0 || kind < 1) return false;
  int h = -1;
  if (kind == kStream || kind == kServer) {
    h = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    if (h >= 0) {
      const int on = 1;
      // Disables Nagle's algorithm so small writes go out without waiting to coalesce; the result
      // is not checked.
      setsockopt(h, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
      // A peer that stalls must not hold a worker for good: connect, send and receive of
      // a stream socket give up after the time-out without progress. A server socket
      // waits for its peers as long as it takes.
      if (kind == kStream && io_timeout_ms > 0) {
        set_timeout(h, SO_SNDTIMEO, io_timeout_ms);
        set_timeout(h, SO_RCVTIMEO, io_timeout_ms);
      }
    }
  } else if (kind == kDatagram) {
    h = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
  } else {
    return false;
  }
  // Stored even when socket() failed, so the handle reads -1 rather than a stale value.
  handle.store(h);
  if (h < 0) return false;
  protocol = kind;
  return true;
}

int QVSocket::Close() {
  const int h = handle.load();
  if (h < 0) return h;
  // The handle is cleared before the close, so later calls on this object find no handle.
  handle.store(-1);
  return ::close(h);
}

bool QVSocket::Bind(const String& host, int port) {
  sockaddr_in address;
  // The lookup result is ignored: an empty or unresolvable host binds to the any-address on
  // `port`.
  setsockaddr(&address, host, port);
  return ::bind(handle.load(), reinterpret_cast<const sockaddr*>(&address), sizeof address) >= 0;
}

bool QVSocket::Connect(const String& host, int port) {
  sockaddr_in address;
  if (!setsockaddr(&address, host, port)) return false;
  return ConnectHandle(handle.load(), address);
}

bool QVSocket::Listen(int backlog) {
  return ::listen(handle.load(), backlog) >= 0;
}

bool QVSocket::Accept() {
  // The peer address is not collected. The new handle waits in `accepted` until Accepted wraps it.
  accepted = ::accept4(handle.load(), nullptr, nullptr, SOCK_CLOEXEC);
  return accepted >= 0;
}

QVSocket* QVSocket::Accepted() {
  if (accepted < 0) return nullptr;
  // The returned object owns the handle and closes it when destroyed. Open's time-outs are not
  // applied to it.
  QVSocket* socket = new QVSocket(accepted);
  socket->protocol = kStream;
  return socket;
}

int QVSocket::Send(QVDataBuffer* buffer, int offset, int count, int wait_ms) {
  count = clamp_to_buffer(buffer, offset, count);
  // When the clamp leaves nothing, a zero-byte call goes to the platform with a null pointer.
  return SendHandle(handle.load(), count > 0 ? buffer->data + offset : nullptr, count, wait_ms);
}

int QVSocket::Receive(QVDataBuffer* buffer, int offset, int count, int wait_ms) {
  count = clamp_to_buffer(buffer, offset, count);
  return ReceiveHandle(handle.load(), count > 0 ? buffer->data + offset : nullptr, count, wait_ms);
}

int QVSocket::SendTo(QVDataBuffer* buffer, int offset, int count, QVSocketAddress* to) {
  count = clamp_to_buffer(buffer, offset, count);
  const ssize_t sent = ::sendto(
      handle.load(), count > 0 ? buffer->data + offset : nullptr, static_cast<std::size_t>(count),
      MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&to->address), sizeof to->address);
  return static_cast<int>(sent);
}

int QVSocket::ReceiveFrom(QVDataBuffer* buffer, int offset, int count, QVSocketAddress* from) {
  count = clamp_to_buffer(buffer, offset, count);
  sockaddr_in sender{};
  socklen_t size = sizeof sender;
  const ssize_t got =
      ::recvfrom(handle.load(), count > 0 ? buffer->data + offset : nullptr,
                 static_cast<std::size_t>(count), 0, reinterpret_cast<sockaddr*>(&sender), &size);
  copy_out(sender, from);
  return static_cast<int>(got);
}

void QVSocket::GetLocalAddress(QVSocketAddress* out) {
  sockaddr_in name{};
  socklen_t size = sizeof name;
  const int h = handle.load();
  // Without a handle the zeroed name is copied out.
  if (h >= 0) getsockname(h, reinterpret_cast<sockaddr*>(&name), &size);
  copy_out(name, out);
}

void QVSocket::GetRemoteAddress(QVSocketAddress* out) {
  sockaddr_in name{};
  socklen_t size = sizeof name;
  const int h = handle.load();
  if (h >= 0) getpeername(h, reinterpret_cast<sockaddr*>(&name), &size);
  copy_out(name, out);
}

bool QVSocket::ConnectHandle(int h, const sockaddr_in& address, int wait_ms) {
  if (h < 0) return false;
  // A blocking connect gives up after the send time-out.
  if (wait_ms > 0) set_timeout(h, SO_SNDTIMEO, wait_ms);
  return ::connect(h, reinterpret_cast<const sockaddr*>(&address), sizeof address) >= 0;
}

int QVSocket::SendHandle(int h, const unsigned char* bytes, int count, int wait_ms) {
  if (h < 0) return -1;
  if (wait_ms > 0) set_timeout(h, SO_SNDTIMEO, wait_ms);
  // A peer that hung up gives an error here, never SIGPIPE.
  return static_cast<int>(::send(h, bytes, static_cast<std::size_t>(count), MSG_NOSIGNAL));
}

int QVSocket::ReceiveHandle(int h, unsigned char* bytes, int count, int wait_ms) {
  if (h < 0) return -1;
  // The receive limit likewise stays for later receives on this handle.
  if (wait_ms > 0) set_timeout(h, SO_RCVTIMEO, wait_ms);
  return static_cast<int>(::recv(h, bytes, static_cast<std::size_t>(count), 0));
}
