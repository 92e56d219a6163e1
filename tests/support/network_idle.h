// Waits for the network workers: before a test throws its heap away, every socket must be
// closed and its worker threads ended, or a worker would run on freed objects.
#pragma once

#include <chrono>
#include <thread>

#include "net/async_event.h"
#include "net/socket.h"

// True when no registered socket has a worker running or work waiting.
inline bool network_idle() {
  if (qv_asyncevent__sources == nullptr) return true;
  for (int i = 0; i < qv_asyncevent__sources->p_Length2(); ++i) {
    auto* socket = dynamic_cast<c_Socket*>(qv_asyncevent__sources->p_Get(i));
    if (socket != nullptr && (!socket->m_readQueue->Idle() || !socket->m_writeQueue->Idle())) {
      return false;
    }
  }
  return true;
}

// Closes every registered socket and pumps until their workers are done (10 s at most).
// False when a worker is still running then.
inline bool close_network() {
  if (qv_asyncevent__sources == nullptr) return true;
  for (int i = 0; i < qv_asyncevent__sources->p_Length2(); ++i) {
    if (auto* socket = dynamic_cast<c_Socket*>(qv_asyncevent__sources->p_Get(i))) {
      socket->p_Close();
    }
  }
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!network_idle() && std::chrono::steady_clock::now() < until) {
    if (qv_asyncevent__current == nullptr) qv_asyncevent_UpdateAsyncEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (qv_asyncevent__current == nullptr) qv_asyncevent_UpdateAsyncEvents();
  return network_idle();
}
