// The server's log lines, written by a thread of their own.
#include "score_server/log_writer.h"

#include <limits.h>  // PIPE_BUF
#include <poll.h>
#include <pthread.h>  // pthread_kill, pthread_sigmask
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace {

// How often a writer waiting for the descriptor looks at the drain time, and how often a
// stop past the drain time interrupts the writer, in ms.
constexpr int kPollMs = 100;

int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Installs, once per process, a handler that does nothing for the interrupt signal, so
// that the signal ends a blocked call instead of being ignored. Without SA_RESTART: the
// interrupted write returns what it wrote, or EINTR.
void InstallInterruptHandler() {
  static const bool installed = [] {
    struct sigaction action {};
    action.sa_handler = [](int) {};
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    return sigaction(kLogInterruptSignal, &action, nullptr) == 0;
  }();
  (void)installed;
}

}  // namespace

LogWriter::LogWriter(int fd, std::size_t capacity) : fd_(fd), capacity_(capacity) {
  InstallInterruptHandler();
  thread_ = std::thread([this] { Run(); });
}

// The drain time is checked between writes, but a write the descriptor does not take
// blocks where no check reaches it: once the time is over, the thread is interrupted until
// it has noticed and ended. A signal that comes just before its write starts is lost, so
// it is sent again every kPollMs.
LogWriter::~LogWriter() {
  std::unique_lock<std::mutex> lock(mutex_);
  stopping_ = true;
  give_up_at_ms_ = NowMs() + kLogDrainMs;
  wake_.notify_one();
  while (!finished_signal_.wait_for(lock, std::chrono::milliseconds(kPollMs),
                                    [this] { return finished_; })) {
    if (NowMs() >= give_up_at_ms_) pthread_kill(thread_.native_handle(), kLogInterruptSignal);
  }
  lock.unlock();
  thread_.join();
}

void LogWriter::Write(std::string line) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (queue_.size() >= capacity_) {
      ++dropped_;
      return;
    }
    queue_.push_back(std::move(line));
  }
  wake_.notify_one();
}

void LogWriter::Run() {
  sigset_t interrupt;
  sigemptyset(&interrupt);
  sigaddset(&interrupt, kLogInterruptSignal);
  pthread_sigmask(SIG_UNBLOCK, &interrupt, nullptr);

  std::unique_lock<std::mutex> lock(mutex_);
  while (true) {
    wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    if (queue_.empty()) break;  // stopping, and everything is written
    std::deque<std::string> batch;
    batch.swap(queue_);
    lock.unlock();
    bool written = WriteLines(batch) == batch.size();
    lock.lock();
    if (queue_.empty() && dropped_ > 0 && written) {
      const std::deque<std::string> report = {
          "pellory-scores: " + std::to_string(dropped_) +
          " log lines dropped: the log was not read fast enough"};
      dropped_ = 0;
      lock.unlock();
      written = WriteLines(report) == 1;
      lock.lock();
    }
    if (!written && stopping_) break;  // the drain time is over: the rest is dropped
  }
  finished_ = true;
  finished_signal_.notify_all();
}

// Each write holds whole lines and at most PIPE_BUF bytes (unless one line alone is
// longer): a pipe takes such a write whole, so a reader never sees a line cut off by a
// writer that gave up.
std::size_t LogWriter::WriteLines(const std::deque<std::string>& lines) {
  std::size_t written = 0;
  std::string chunk;
  while (written < lines.size()) {
    chunk.clear();
    std::size_t count = 0;
    while (written + count < lines.size()) {
      const std::string& line = lines[written + count];
      if (count > 0 && chunk.size() + line.size() + 1 > PIPE_BUF) break;
      chunk += line;
      chunk += '\n';
      ++count;
    }
    if (!WriteAll(chunk)) break;
    written += count;
  }
  return written;
}

bool LogWriter::WriteAll(const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    if (NowMs() >= give_up_at_ms_) return false;
    pollfd p{fd_, POLLOUT, 0};
    const int ready = poll(&p, 1, kPollMs);
    if (ready < 0 && errno != EINTR) return false;
    if (ready <= 0) continue;
    if (p.revents & (POLLERR | POLLNVAL)) return false;
    // A pipe that polls writable takes PIPE_BUF bytes without blocking; a terminal may
    // still block for as long as nobody reads it, until the stop interrupts this thread.
    const ssize_t n = write(fd_, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}
