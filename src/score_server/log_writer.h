// The server's log lines on their way to a descriptor (standard error): queued by the
// threads that serve requests and written by a thread of its own, so that serving never
// waits for whoever reads the log. A reader that stops reading costs log lines, never
// answers: when the queue is full a line is dropped and counted, and once the queue has
// drained the writer says how many were lost.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

// Lines waiting for the writer; the writer holds at most as many again while it writes.
constexpr std::size_t kLogQueueLines = 1024;
// On stop, how long the writer keeps trying to write what is queued, in ms.
constexpr int kLogDrainMs = 1000;

class LogWriter {
 public:
  // Starts the writer thread for `fd`, which stays the caller's (it is never closed).
  explicit LogWriter(int fd, std::size_t capacity = kLogQueueLines);
  // Writes what is queued (giving up after kLogDrainMs when the descriptor takes no more),
  // then stops the thread.
  ~LogWriter();

  LogWriter(const LogWriter&) = delete;
  LogWriter& operator=(const LogWriter&) = delete;

  // Queues one line (without its newline). Never waits for the descriptor: with the queue
  // full the line is dropped. Safe from any thread.
  void Write(std::string line);

 private:
  void Run();
  // Writes all of `text` unless the descriptor fails or, once stopping, the drain time is
  // over. False when it gave up.
  bool WriteOut(const std::string& text);

  const int fd_;
  const std::size_t capacity_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::string> queue_;                  // under mutex_
  uint64_t dropped_ = 0;                           // under mutex_: lines lost since the last report
  bool stopping_ = false;                          // under mutex_
  std::atomic<int64_t> give_up_at_ms_{INT64_MAX};  // steady-clock ms, set on stop
  std::thread thread_;
};
