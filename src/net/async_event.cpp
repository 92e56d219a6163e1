// The completion pump.
#include "net/async_event.h"

// ---------------------------------------------------------------------------
// Module globals
// ---------------------------------------------------------------------------

c_Stack3* qv_asyncevent__sources = nullptr;
c_IAsyncEventSource* qv_asyncevent__current = nullptr;
c_IAsyncEventSource* c_Stack3::m_NIL = nullptr;

// ---------------------------------------------------------------------------
// Public functions
// ---------------------------------------------------------------------------

void qv_asyncevent_Init() {
  c_Stack3::m_NIL = nullptr;
  gc_assign(qv_asyncevent__sources, (new c_Stack3())->m_new());
  qv_asyncevent__current = nullptr;
  gc_root(qv_asyncevent__current);
  gc_root(c_Stack3::m_NIL);
}

int qv_asyncevent_AddAsyncEventSource(c_IAsyncEventSource* source) {
  if (qv_asyncevent__sources->p_Contains2(source)) {
    qvError(String("Async event source is already active"));
  }
  qv_asyncevent__sources->p_Push7(source);
  return 0;
}

int qv_asyncevent_UpdateAsyncEvents() {
  if (qv_asyncevent__current != nullptr) return 0;
  // The count is read afresh at each pass, so a source registered by a callback is polled
  // in this same poll. A source that takes itself out sets the current source to null;
  // the source that moved into its place is polled next.
  int i = 0;
  while (i < qv_asyncevent__sources->p_Length2()) {
    gc_assign(qv_asyncevent__current, qv_asyncevent__sources->p_Get(i));
    qv_asyncevent__current->p_UpdateAsyncEvents();
    if (qv_asyncevent__current != nullptr) ++i;
  }
  qv_asyncevent__current = nullptr;
  return 0;
}
