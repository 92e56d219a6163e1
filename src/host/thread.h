// Native threads: a collected object whose Run__UNSAFE__ body runs once on a new POSIX
// thread each time Start is called while it is not running.
//
// The thread is created detached and never joined; a running thread does not keep its
// object alive, so the owner must stay reachable while it runs. Run__UNSAFE__ runs on
// the new thread: it must not allocate collected objects, store collected references or
// touch shared string bodies.
#pragma once

#include <atomic>  // the run state, written by both sides

#include "runtime/runtime.h"  // Object, String

class QVThread : public Object {
 public:
  // Run states.
  static constexpr int kNotStarted = 0;
  static constexpr int kRunning = 1;
  static constexpr int kFinished = 2;

  // Set to kRunning by the starting thread, to kFinished by the thread itself once its
  // body has returned (a release store: everything the body wrote is visible to whoever
  // reads kFinished with an acquire load).
  std::atomic<int> state{kNotStarted};
  // The last run's result; set to null by Start. Not marked: whoever stores a result
  // keeps it reachable elsewhere.
  Object* result = nullptr;

  QVThread() {}

  // Runs the body on a fresh native thread unless it is running; the result is cleared
  // first. A thread that cannot be created ends the program ("CreateThread failed!").
  virtual void Start();
  virtual bool IsRunning();
  virtual Object* Result();
  virtual void SetResult(Object* result);
  // The thread body; empty here.
  virtual void Run__UNSAFE__() {}

  // Start for callers that can survive without a thread: false (and the state as it was)
  // when the native thread could not be created; true when it runs or already ran.
  bool TryStart();

  // The native start routine: runs the body, then marks the thread finished.
  static void* run(void* self);
  // A copy of the text in a body of its own (count 1), so another thread can hold it
  // without touching a shared body; the empty string stays the shared empty body.
  static String Strdup(const String& text);
};

// The language-level thread class.
class c_Thread : public QVThread {
 public:
  c_Thread() {}
  c_Thread* m_new() { return this; }
  void mark() override {}
};
