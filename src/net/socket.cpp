// Async sockets and their worker queues.
#include "net/socket.h"

#include <sys/socket.h>  // shutdown
#include <unistd.h>      // close

// ---------------------------------------------------------------------------
// Operations
// ---------------------------------------------------------------------------

int c_AsyncOp::WaitMs() const {
  if (!deadline_) return 0;
  using namespace std::chrono;
  const auto left = duration_cast<milliseconds>(*deadline_ - steady_clock::now()).count();
  // Less than a millisecond left counts as none: a time-out of 0 would wait for ever.
  if (left < 1) return -1;
  if (io_timeout_ms_ > 0 && io_timeout_ms_ < left) return io_timeout_ms_;
  return static_cast<int>(left);
}

c_AsyncConnectOp* c_AsyncConnectOp::m_new(QVSocket* socket, const String& host, int port,
                                          c_IOnConnectComplete* onComplete) {
  c_AsyncOp::m_new();
  gc_assign(m_socket, socket);
  m_host = host;
  m_port = port;
  gc_assign(m_onComplete, onComplete);
  m_connected = false;
  // Texts of kHostTextLimit units or more are never looked up; don't copy them either.
  host_units_ = host.Length();
  if (host_units_ > 0 && host_units_ < kHostTextLimit) host_bytes_ = host.ToNarrow();
  return this;
}

void c_AsyncConnectOp::mark() {
  gc_mark_q(m_socket);
  gc_mark_q(m_onComplete);
}

void c_AsyncConnectOp::p_Execute__UNSAFE__(c_Socket*) {
  const int wait = WaitMs();
  sockaddr_in address;
  m_connected = wait >= 0 && setsockaddr(&address, host_bytes_.data(), host_units_, m_port) &&
                QVSocket::ConnectHandle(m_socket->handle.load(), address, wait);
}

void c_AsyncConnectOp::p_Complete(c_Socket* source) {
  // A socket closed while its connect ran stays closed, whatever the connect did.
  const bool connected = m_connected && source->p_IsOpen();
  if (connected) source->m_state |= c_Socket::kConnectedBit | c_Socket::kConnected;
  m_onComplete->p_OnConnectComplete(connected, source);
}

c_AsyncSocketIoOp* c_AsyncSocketIoOp::m_new(QVSocket* socket, c_DataBuffer* data, int offset,
                                            int count) {
  c_AsyncOp::m_new();
  gc_assign(m_socket, socket);
  gc_assign(m_data, data);
  m_offset = offset;
  m_count = count;
  return this;
}

void c_AsyncSocketIoOp::mark() {
  gc_mark_q(m_socket);
  gc_mark_q(m_data);
}

c_AsyncSendOp* c_AsyncSendOp::m_new(QVSocket* socket, c_DataBuffer* data, int offset, int count,
                                    c_IOnSendComplete* onComplete) {
  c_AsyncSocketIoOp::m_new(socket, data, offset, count);
  gc_assign(m_onComplete, onComplete);
  return this;
}

void c_AsyncSendOp::mark() {
  c_AsyncSocketIoOp::mark();
  gc_mark_q(m_onComplete);
}

void c_AsyncSendOp::p_Execute__UNSAFE__(c_Socket*) {
  const int wait = WaitMs();
  m_count = wait < 0 ? -1 : m_socket->Send(m_data, m_offset, m_count, wait);
}

void c_AsyncSendOp::p_Complete(c_Socket* source) {
  m_onComplete->p_OnSendComplete(m_data, m_offset, m_count, source);
}

c_AsyncReceiveOp* c_AsyncReceiveOp::m_new(QVSocket* socket, c_DataBuffer* data, int offset,
                                          int count, c_IOnReceiveComplete* onComplete) {
  c_AsyncSocketIoOp::m_new(socket, data, offset, count);
  gc_assign(m_onComplete, onComplete);
  return this;
}

void c_AsyncReceiveOp::mark() {
  c_AsyncSocketIoOp::mark();
  gc_mark_q(m_onComplete);
}

void c_AsyncReceiveOp::p_Execute__UNSAFE__(c_Socket*) {
  const int wait = WaitMs();
  m_count = wait < 0 ? -1 : m_socket->Receive(m_data, m_offset, m_count, wait);
}

void c_AsyncReceiveOp::p_Complete(c_Socket* source) {
  m_onComplete->p_OnReceiveComplete(m_data, m_offset, m_count, source);
}

// ---------------------------------------------------------------------------
// The worker queue
// ---------------------------------------------------------------------------

c_AsyncQueue* c_AsyncQueue::m_new(c_Socket* owner) {
  c_Thread::m_new();
  gc_assign(m_owner, owner);
  Array<c_AsyncOp*> ring(kSlots);
  gc_assign(m_queue, ring);
  m_put.store(0);
  m_get.store(0);
  m_run.store(0);
  return this;
}

void c_AsyncQueue::mark() {
  gc_mark_q(m_owner);
  gc_mark_q(m_queue);
}

void c_AsyncQueue::p_Enqueue(c_AsyncOp* op) {
  const int put = m_put.load(std::memory_order_relaxed);
  gc_assign(m_queue[put], op);
  const int next = (put + 1) % kSlots;
  // Publishes the slot: the worker reads put with an acquire load before the slot.
  m_put.store(next, std::memory_order_release);
  if (next == m_get.load(std::memory_order_relaxed)) {
    qvError(String("AsyncQueue queue overflow!"));
    return;
  }
  StartOrAbandon();
}

void c_AsyncQueue::Run__UNSAFE__() {
  int run = m_run.load(std::memory_order_relaxed);
  while (run != m_put.load(std::memory_order_acquire)) {
    m_queue[run]->p_Execute__UNSAFE__(m_owner);
    run = (run + 1) % kSlots;
    // Publishes the operation's results before the index that covers them.
    m_run.store(run, std::memory_order_release);
  }
}

void c_AsyncQueue::p_UpdateAsyncEvents() {
  if (m_run.load(std::memory_order_acquire) != m_put.load(std::memory_order_relaxed)) {
    StartOrAbandon();
  }
  int get = m_get.load(std::memory_order_relaxed);
  while (get != m_run.load(std::memory_order_acquire)) {
    // The worker is past this slot (run covers it) and reads it no more; clearing it lets
    // the finished operation go, with the buffers and callback it holds. The local keeps
    // it for the call: the collector runs only between events.
    c_AsyncOp* op = m_queue[get];
    m_queue[get] = nullptr;
    get = (get + 1) % kSlots;
    m_get.store(get, std::memory_order_relaxed);
    op->p_Complete(m_owner);
  }
}

bool c_AsyncQueue::Idle() {
  return !IsRunning() &&
         m_run.load(std::memory_order_acquire) == m_put.load(std::memory_order_relaxed);
}

void c_AsyncQueue::StartOrAbandon() {
  if (TryStart()) return;
  int run = m_run.load(std::memory_order_relaxed);
  const int put = m_put.load(std::memory_order_relaxed);
  while (run != put) {
    m_queue[run]->Abandon();
    run = (run + 1) % kSlots;
  }
  m_run.store(run, std::memory_order_release);
}

// ---------------------------------------------------------------------------
// The socket
// ---------------------------------------------------------------------------

namespace {

// The protocol number of a protocol name; 0 for any other text.
int protocol_of(const String& name) {
  if (name == String("stream")) return QVSocket::kStream;
  if (name == String("server")) return QVSocket::kServer;
  if (name == String("datagram")) return QVSocket::kDatagram;
  return 0;
}

}  // namespace

c_Socket* c_Socket::m_new(const String& protocol) {
  if (!OpenHost(protocol)) qvError(String("Socket open failed"));
  m_state = kOpen;
  p_Start();
  return this;
}

c_Socket* c_Socket::OpenOrFailLater(const String& protocol) {
  OpenHost(protocol);
  m_state = kOpen;
  p_Start();
  return this;
}

bool c_Socket::OpenHost(const String& protocol) {
  const int kind = protocol_of(protocol);
  if (kind == 0) qvError(String("Illegal socket protocol"));
  gc_assign(m_socket, new QVSocket());
  m_protocol = kind;
  return m_socket->Open(kind);
}

c_Socket* c_Socket::m_new2(QVSocket* socket, int protocol, int state) {
  gc_assign(m_socket, socket);
  m_protocol = protocol;
  m_state = state;
  p_Start();
  return this;
}

c_Socket::~c_Socket() {
  if (closing_handle_ >= 0) ::close(closing_handle_);
}

void c_Socket::mark() {
  gc_mark_q(m_socket);
  gc_mark_q(m_readQueue);
  gc_mark_q(m_writeQueue);
}

void c_Socket::p_Start() {
  gc_assign(m_readQueue, (new c_AsyncQueue())->m_new(this));
  gc_assign(m_writeQueue, (new c_AsyncQueue())->m_new(this));
  qv_asyncevent_AddAsyncEventSource(this);
}

void c_Socket::p_ConnectAsync(const String& host, int port, c_IOnConnectComplete* onComplete) {
  if ((m_state & kOpen) == 0 || (m_state & (kConnected | kListening)) != 0) return;
  Enqueue(m_readQueue, (new c_AsyncConnectOp())->m_new(m_socket, host, port, onComplete));
}

void c_Socket::p_SendAsync(c_DataBuffer* data, int offset, int count,
                           c_IOnSendComplete* onComplete) {
  if (!p_IsConnected()) return;
  Enqueue(m_writeQueue, (new c_AsyncSendOp())->m_new(m_socket, data, offset, count, onComplete));
}

void c_Socket::p_ReceiveAsync(c_DataBuffer* data, int offset, int count,
                              c_IOnReceiveComplete* onComplete) {
  if (!p_IsConnected()) return;
  Enqueue(m_readQueue, (new c_AsyncReceiveOp())->m_new(m_socket, data, offset, count, onComplete));
}

void c_Socket::Enqueue(c_AsyncQueue* queue, c_AsyncOp* op) {
  if (deadline_) op->LimitTo(*deadline_, QVSocket::io_timeout_ms);
  queue->p_Enqueue(op);
}

int c_Socket::p_Close() {
  m_state = 0;
  const int handle = m_socket->handle.load();
  if (handle < 0) return handle;
  // Whether a worker may still use the handle is settled before the shutdown wakes it:
  // only the main thread adds work, so queues idle now stay idle. A worker woken below
  // may end at once, but its socket is closed only by a later pump, never under it.
  const bool idle = m_readQueue->Idle() && m_writeQueue->Idle();
  // Workers read the handle afresh before each call: from here on they find none. The
  // shutdown wakes a worker blocked in connect or receive on this socket at once.
  m_socket->handle.store(-1);
  ::shutdown(handle, SHUT_RDWR);
  if (idle) return ::close(handle);
  closing_handle_ = handle;
  return 0;
}

void c_Socket::p_UpdateAsyncEvents() {
  m_readQueue->p_UpdateAsyncEvents();
  m_writeQueue->p_UpdateAsyncEvents();
  CloseWhenIdle();
}

void c_Socket::CloseWhenIdle() {
  if (closing_handle_ < 0 || !m_readQueue->Idle() || !m_writeQueue->Idle()) return;
  ::close(closing_handle_);
  closing_handle_ = -1;
}
