// The server's log lines, written by a thread of their own.
#include "score_server/log_writer.h"

#include <limits.h>  // PIPE_BUF
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

namespace {

// How often a writer waiting for the descriptor looks at the drain time, in ms.
constexpr int kPollMs = 100;

int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

LogWriter::LogWriter(int fd, std::size_t capacity) : fd_(fd), capacity_(capacity) {
  thread_ = std::thread([this] { Run(); });
}

LogWriter::~LogWriter() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    give_up_at_ms_ = NowMs() + kLogDrainMs;
  }
  wake_.notify_one();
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
  std::unique_lock<std::mutex> lock(mutex_);
  while (true) {
    wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    if (queue_.empty()) return;  // stopping, and everything is written
    std::deque<std::string> batch;
    batch.swap(queue_);
    lock.unlock();
    std::string text;
    for (const std::string& line : batch) {
      text += line;
      text += '\n';
    }
    bool written = WriteOut(text);
    lock.lock();
    if (queue_.empty() && dropped_ > 0 && written) {
      const std::string report = "pellory-scores: " + std::to_string(dropped_) +
                                 " log lines dropped: the log was not read fast enough\n";
      dropped_ = 0;
      lock.unlock();
      written = WriteOut(report);
      lock.lock();
    }
    if (!written && stopping_) return;
  }
}

bool LogWriter::WriteOut(const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    pollfd p{fd_, POLLOUT, 0};
    const int ready = poll(&p, 1, kPollMs);
    if (ready < 0 && errno != EINTR) return false;
    if (ready <= 0) {
      if (NowMs() >= give_up_at_ms_) return false;
      continue;
    }
    if (p.revents & (POLLERR | POLLNVAL)) return false;
    // A pipe that polls writable has room for PIPE_BUF bytes, so a write of at most that
    // many does not block.
    const std::size_t chunk = std::min<std::size_t>(text.size() - done, PIPE_BUF);
    const ssize_t n = write(fd_, text.data() + done, chunk);
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}
