// Native threads on POSIX threads.
#include "host/thread.h"

#include <pthread.h>  // pthread_create, detached attributes

#include <cstdio>   // the failure line
#include <cstdlib>  // exit

void QVThread::Start() {
  if (!TryStart()) {
    std::printf("CreateThread failed!\n");
    std::fflush(stdout);
    std::exit(-1);
  }
}

bool QVThread::TryStart() {
  if (state.load(std::memory_order_acquire) == kRunning) return true;
  const int previous = state.load(std::memory_order_relaxed);
  result = nullptr;
  // Stored before the thread exists: if it were set after pthread_create, it could overwrite the
  // kFinished of a body that had already returned, and the thread would then look running forever.
  state.store(kRunning, std::memory_order_release);

  pthread_attr_t attributes;
  bool created = false;
  if (pthread_attr_init(&attributes) == 0) {
    pthread_t thread;
    // A detached thread frees its own resources when it ends, since nothing ever joins it.
    created = pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED) == 0 &&
              pthread_create(&thread, &attributes, &QVThread::run, this) == 0;
    pthread_attr_destroy(&attributes);
  }
  // A failed start puts back the earlier state, kNotStarted or kFinished, so IsRunning never
  // reports a thread that never ran.
  if (!created) state.store(previous, std::memory_order_release);
  return created;
}

bool QVThread::IsRunning() {
  return state.load(std::memory_order_acquire) == kRunning;
}

Object* QVThread::Result() {
  return result;
}

void QVThread::SetResult(Object* value) {
  result = value;
}

void* QVThread::run(void* self) {
  QVThread* thread = static_cast<QVThread*>(self);
  thread->Run__UNSAFE__();
  thread->state.store(kFinished, std::memory_order_release);
  return nullptr;
}

String QVThread::Strdup(const String& text) {
  return String(text.Data(), text.Length());
}
