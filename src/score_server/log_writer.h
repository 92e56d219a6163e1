// The server's log lines on their way to a descriptor (standard error): queued by the
// threads that serve requests and written by a thread of its own, so that serving never
// waits for whoever reads the log. A reader that stops reading costs log lines, never
// answers: when the queue is full a line is dropped and counted, and once the queue has
// drained the writer says how many were lost. Lines are written whole, never cut by the
// writer, and a stop ends the writer within about kLogDrainMs whatever the descriptor is.
#pragma once

#include <signal.h>  // SIGURG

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
// The signal that ends a write the descriptor does not take once the drain time is over
// (a terminal nobody reads blocks a writer however little it asks to write). Ignored by
// default, so one sent from outside does no harm; nothing else here uses it. A program
// may block it in its other threads: the writer thread unblocks it for itself.
constexpr int kLogInterruptSignal = SIGURG;

class LogWriter {
 public:
  // Starts the writer thread for `fd`, which stays the caller's: it is never closed, and
  // its flags (blocking or not) are left as they are, since the description may be
  // shared with whatever started the program.
  explicit LogWriter(int fd, std::size_t capacity = kLogQueueLines);
  // Writes what is queued, giving up after kLogDrainMs (the lines not written by then are
  // dropped), then stops the thread.
  ~LogWriter();

  LogWriter(const LogWriter&) = delete;
  LogWriter& operator=(const LogWriter&) = delete;

  // Queues one line (without its newline). Never waits for the descriptor: with the queue
  // full the line is dropped. Safe from any thread.
  void Write(std::string line);

 private:
  void Run();
  // Writes `lines` in order, each with its newline, in writes of whole lines; the number
  // written before the descriptor failed or, once stopping, the drain time was over.
  std::size_t WriteLines(const std::deque<std::string>& lines);
  // Writes all of `text`; false when the descriptor failed or the drain time is over.
  bool WriteAll(const std::string& text);

  const int fd_;
  const std::size_t capacity_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable finished_signal_;
  std::deque<std::string> queue_;                  // under mutex_
  uint64_t dropped_ = 0;                           // under mutex_: lines lost since the last report
  bool stopping_ = false;                          // under mutex_
  bool finished_ = false;                          // under mutex_: the thread's loop has ended
  std::atomic<int64_t> give_up_at_ms_{INT64_MAX};  // steady-clock ms, set on stop
  std::thread thread_;
};
