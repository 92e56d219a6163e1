// Async sockets and their worker queues.
//
// c_Socket wraps a host socket and offers connect, send and receive that never block the
// main thread: each operation is put on one of the socket's two queues (connect and
// receive on the read queue, send on the write queue), the queue's worker thread runs
// the blocking host call, and the completion is delivered on the main thread by the
// pump. An operation that the socket's state refuses is dropped and gets no callback.
//
// A queue is a 256-slot ring with three indexes, each written by one side only: put and
// get by the main thread, run by the worker. The main thread stores a slot before it
// publishes put; the worker writes an operation's results before it publishes run
// (release stores, acquire loads), so each side sees a slot complete when it sees the
// index that covers it.
#pragma once

#include <atomic>    // the queue indexes
#include <chrono>    // operation deadlines
#include <optional>  // a socket without a deadline
#include <string>    // host text kept as bytes for the worker

#include "framework/data.h"  // c_DataBuffer
#include "host/socket.h"     // QVSocket, setsockaddr
#include "host/thread.h"     // c_Thread
#include "net/async_event.h"

class c_AsyncQueue;

// A point in time by which an operation must be over (monotonic clock).
using AsyncDeadline = std::chrono::steady_clock::time_point;

// ---------------------------------------------------------------------------
// Operations
// ---------------------------------------------------------------------------

class c_AsyncOp : public Object {
 public:
  c_AsyncOp() {}
  c_AsyncOp* m_new() { return this; }
  // Tells the callback; main thread.
  virtual void p_Complete(c_Socket* source) = 0;
  // Runs the blocking call; worker thread: no collected allocation, no reference stores.
  virtual void p_Execute__UNSAFE__(c_Socket* source) = 0;
  // Records the result of an operation that never ran (its worker could not be started):
  // a connect that failed, a send or receive that reported -1. Main thread.
  virtual void Abandon() = 0;

  // Bounds the operation's blocking call by `deadline` as well as by the socket's own
  // time-out; set on the main thread before the operation is enqueued.
  void LimitTo(AsyncDeadline deadline, int io_timeout_ms) {
    deadline_ = deadline;
    io_timeout_ms_ = io_timeout_ms;
  }

 protected:
  // Milliseconds the blocking call may wait (worker thread): 0 when only the socket's own
  // time-out bounds it, -1 when the deadline has passed and the call must not be made.
  int WaitMs() const;

 private:
  std::optional<AsyncDeadline> deadline_;
  int io_timeout_ms_ = 0;
};

class c_AsyncConnectOp : public c_AsyncOp {
 public:
  QVSocket* m_socket = nullptr;
  String m_host;
  int m_port = 0;
  c_IOnConnectComplete* m_onComplete = nullptr;
  bool m_connected = false;

  c_AsyncConnectOp() {}
  c_AsyncConnectOp* m_new(QVSocket* socket, const String& host, int port,
                          c_IOnConnectComplete* onComplete);
  void mark() override;
  void p_Complete(c_Socket* source) override;
  void p_Execute__UNSAFE__(c_Socket* source) override;
  void Abandon() override { m_connected = false; }

 private:
  // The host text as bytes (each unit's low byte), copied on the main thread, so the
  // worker never touches the shared string body.
  std::string host_bytes_;
  int host_units_ = 0;
};

class c_AsyncSocketIoOp : public c_AsyncOp {
 public:
  QVSocket* m_socket = nullptr;
  c_DataBuffer* m_data = nullptr;
  int m_offset = 0;
  int m_count = 0;

  c_AsyncSocketIoOp() {}
  c_AsyncSocketIoOp* m_new(QVSocket* socket, c_DataBuffer* data, int offset, int count);
  void mark() override;
  void Abandon() override { m_count = -1; }
};

class c_AsyncSendOp : public c_AsyncSocketIoOp {
 public:
  c_IOnSendComplete* m_onComplete = nullptr;

  c_AsyncSendOp() {}
  c_AsyncSendOp* m_new(QVSocket* socket, c_DataBuffer* data, int offset, int count,
                       c_IOnSendComplete* onComplete);
  void mark() override;
  void p_Complete(c_Socket* source) override;
  void p_Execute__UNSAFE__(c_Socket* source) override;
};

class c_AsyncReceiveOp : public c_AsyncSocketIoOp {
 public:
  c_IOnReceiveComplete* m_onComplete = nullptr;

  c_AsyncReceiveOp() {}
  c_AsyncReceiveOp* m_new(QVSocket* socket, c_DataBuffer* data, int offset, int count,
                          c_IOnReceiveComplete* onComplete);
  void mark() override;
  void p_Complete(c_Socket* source) override;
  void p_Execute__UNSAFE__(c_Socket* source) override;
};

// ---------------------------------------------------------------------------
// The worker queue
// ---------------------------------------------------------------------------

class c_AsyncQueue : public c_Thread, public virtual c_IAsyncEventSource {
 public:
  static constexpr int kSlots = 256;

  c_Socket* m_owner = nullptr;
  Array<c_AsyncOp*> m_queue;  // the ring; a slot is cleared once its completion is told
  std::atomic<int> m_put{0};  // next free slot; main thread only
  std::atomic<int> m_get{0};  // next operation to complete; main thread only
  std::atomic<int> m_run{0};  // next operation to execute; the worker only

  c_AsyncQueue() {}
  c_AsyncQueue* m_new(c_Socket* owner);
  void mark() override;

  // Puts an operation in the ring and starts the worker unless it runs; the 256th
  // operation waiting is the runtime error "AsyncQueue queue overflow!".
  void p_Enqueue(c_AsyncOp* op);
  // The worker body: executes operations until run reaches put.
  void Run__UNSAFE__() override;
  // Restarts a worker that ended just as work was added, then completes what ran and
  // clears each completed slot, so a finished operation (and what its callback holds)
  // can be collected.
  void p_UpdateAsyncEvents() override;

  // True when no worker runs and nothing waits to execute; then no thread touches the
  // owner's handle.
  bool Idle();

 private:
  // Starts the worker; when no thread can be made, every waiting operation completes as
  // failed instead (no worker exists then, so the main thread may advance run).
  void StartOrAbandon();
};

// ---------------------------------------------------------------------------
// The socket
// ---------------------------------------------------------------------------

class c_Socket : public Object, public virtual c_IAsyncEventSource {
 public:
  // State bits.
  static constexpr int kOpen = 1;
  static constexpr int kConnectedBit = 2;  // set together with kConnected
  static constexpr int kConnected = 4;
  static constexpr int kListening = 8;

  QVSocket* m_socket = nullptr;
  int m_protocol = 0;
  int m_state = 0;
  c_AsyncQueue* m_readQueue = nullptr;
  c_AsyncQueue* m_writeQueue = nullptr;

  c_Socket() { QVSocket::InitSockets(); }
  // "stream", "server" or "datagram"; any other text is the runtime error "Illegal socket
  // protocol", a socket that cannot be opened "Socket open failed".
  c_Socket* m_new(const String& protocol);
  c_Socket* m_new2(QVSocket* socket, int protocol, int state);
  // As m_new for a caller that survives a failure: a socket that cannot be opened (out of
  // descriptors) is still made, open and registered, but without a handle, so its connect
  // completes as failed. Returns the socket.
  c_Socket* OpenOrFailLater(const String& protocol);
  ~c_Socket() override;
  void mark() override;

  void p_Start();
  void p_ConnectAsync(const String& host, int port, c_IOnConnectComplete* onComplete);
  void p_SendAsync(c_DataBuffer* data, int offset, int count, c_IOnSendComplete* onComplete);
  void p_ReceiveAsync(c_DataBuffer* data, int offset, int count, c_IOnReceiveComplete* onComplete);
  // Shuts the connection down and forgets the handle; the state becomes 0.
  int p_Close();
  bool p_IsOpen() const { return (m_state & kOpen) != 0; }
  bool p_IsConnected() const { return (m_state & kConnected) != 0; }
  bool p_IsListening() const { return (m_state & kListening) != 0; }
  void p_OnConnectComplete2() { m_state |= kConnectedBit | kConnected; }
  void p_UpdateAsyncEvents() override;

  // Every operation enqueued from now on must be over by `deadline`: its blocking call
  // waits no longer than the time left (nor than the host socket's own time-out), and
  // fails at once when none is left.
  void LimitTo(AsyncDeadline deadline) { deadline_ = deadline; }

 private:
  std::optional<AsyncDeadline> deadline_;
  // Enqueues an operation on a queue, bounded by the deadline when there is one.
  void Enqueue(c_AsyncQueue* queue, c_AsyncOp* op);
  // A handle shut down by p_Close while a worker may still use it; it is closed once both
  // queues are idle, so no worker ever calls into a descriptor number that the process
  // may already have reused. -1 when none.
  int closing_handle_ = -1;
  void CloseWhenIdle();
  // Makes the host socket for a protocol name ("Illegal socket protocol" for any other
  // text) and opens it; false when it could not be opened.
  bool OpenHost(const String& protocol);
};
