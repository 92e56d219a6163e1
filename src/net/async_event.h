// Async event sources and the completion pump.
//
// Work that runs on worker threads is finished on the main thread only: the game calls
// qv_asyncevent_UpdateAsyncEvents once at the end of each update, and every registered
// source delivers what has completed. Every networking callback therefore runs on the
// main thread, inside the game's update, and may allocate freely. Sources are never
// removed: a source stays registered, and reachable, for the rest of the run.
#pragma once

#include "runtime/runtime.h"  // gc_interface, c_StackOf, Array

class c_DataBuffer;
class c_Socket;
class c_HttpRequest;

// ---------------------------------------------------------------------------
// Callback interfaces (each a virtual base of its implementers)
// ---------------------------------------------------------------------------

class c_IAsyncEventSource : public virtual gc_interface {
 public:
  // Delivers the completions that are ready.
  virtual void p_UpdateAsyncEvents() = 0;
};

class c_IOnConnectComplete : public virtual gc_interface {
 public:
  virtual void p_OnConnectComplete(bool connected, c_Socket* source) = 0;
};

class c_IOnSendComplete : public virtual gc_interface {
 public:
  virtual void p_OnSendComplete(c_DataBuffer* buffer, int offset, int count, c_Socket* source) = 0;
};

class c_IOnReceiveComplete : public virtual gc_interface {
 public:
  virtual void p_OnReceiveComplete(c_DataBuffer* buffer, int offset, int count,
                                   c_Socket* source) = 0;
};

class c_IOnHttpRequestComplete : public virtual gc_interface {
 public:
  virtual void p_OnHttpRequestComplete(c_HttpRequest* request) = 0;
};

// ---------------------------------------------------------------------------
// The stack of sources
// ---------------------------------------------------------------------------

class c_Stack3 : public c_StackOf<c_IAsyncEventSource*> {
 public:
  // The value written into cleared slots.
  static c_IAsyncEventSource* m_NIL;

  c_Stack3() {}
  c_Stack3* m_new() { return this; }
  c_Stack3* m_new2(const Array<c_IAsyncEventSource*>& data) {
    InitFrom(data);
    return this;
  }
  void p_Push7(c_IAsyncEventSource* value) { PushValue(value); }
  void p_Push8(const Array<c_IAsyncEventSource*>& values, int offset, int count) {
    PushRun(values, offset, count);
  }
  void p_Push9(const Array<c_IAsyncEventSource*>& values, int offset) { PushTail(values, offset); }
  // Identity.
  bool p_Equals(c_IAsyncEventSource* a, c_IAsyncEventSource* b) { return a == b; }
  // True when a live element is the same object as value, searching from index 0.
  bool p_Contains2(c_IAsyncEventSource* value) {
    for (int i = 0; i < m_length; ++i) {
      if (p_Equals(m_data[i], value)) return true;
    }
    return false;
  }
  int p_Length2() const { return m_length; }
  void p_Length(int n) { SetLength(n, m_NIL); }
  // Element i of the data; not tested against the length.
  c_IAsyncEventSource* p_Get(int index) const { return m_data[index]; }
};

// ---------------------------------------------------------------------------
// The pump
// ---------------------------------------------------------------------------

// The registered sources, in order of registration (a collector root).
extern c_Stack3* qv_asyncevent__sources;
// The source being polled; not null exactly while a poll runs.
extern c_IAsyncEventSource* qv_asyncevent__current;

// Start values of the module's globals, and the collector roots that close the root list
// (qv_asyncevent__current, c_Stack3::m_NIL). qv_asyncevent__sources is registered by the
// toolkit, at its place among the toolkit's tables in the collector's order.
void qv_asyncevent_Init();

// Registers a source; registering one twice is the runtime error "Async event source is
// already active".
int qv_asyncevent_AddAsyncEventSource(c_IAsyncEventSource* source);
// Polls every registered source once; a call made from inside a poll returns at once.
int qv_asyncevent_UpdateAsyncEvents();
