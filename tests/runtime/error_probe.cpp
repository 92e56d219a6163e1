// A small program on the runtime for the error-path tests. The first argument picks
// what it does:
//   error TEXT    qvError(TEXT)
//   empty         qvError of the empty text
//   print         qvPrint of a text holding U+00E9 and U+0000
//   signal N      installs the fatal-signal handler and raises signal N
//   oom           limits its address space, then asks for more than that
//   live          queues "@<address of a live object>" and "@0x1234" then "q" as its own
//                 debugger input, then qvError
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "runtime/runtime.h"

namespace {

class Described : public Object {
 public:
  Described() {}
  String debug() override { return String("+Described\nvalue=7\n"); }
};

// Replaces standard input with a pipe already holding `commands`.
void feed_stdin(const std::string& commands) {
  int fds[2];
  if (pipe(fds) != 0) std::exit(3);
  if (write(fds[1], commands.data(), commands.size()) != static_cast<ssize_t>(commands.size())) {
    std::exit(3);
  }
  close(fds[1]);
  dup2(fds[0], 0);
  close(fds[0]);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const std::string mode = argv[1];
  if (mode == "error" && argc > 2) {
    qvError(String(argv[2]));
  } else if (mode == "empty") {
    qvError(String());
  } else if (mode == "print") {
    const Char text[] = {u'a', 0x00E9, 0, u'b'};
    qvPrint(String(text, 4));
    return 0;
  } else if (mode == "signal" && argc > 2) {
    std::signal(SIGSEGV, sighandler);
    std::signal(SIGILL, sighandler);
    std::signal(SIGFPE, sighandler);
    std::raise(std::atoi(argv[2]));
  } else if (mode == "oom") {
    const rlimit limit{512u << 20, 512u << 20};
    setrlimit(RLIMIT_AS, &limit);
    Array<int> huge(256 << 20);  // 1 GiB of elements
    return huge.Length() == 0 ? 3 : 4;
  } else if (mode == "live") {
    Object* plain = new Object();
    Object* described = new Described();
    char commands[128];
    std::snprintf(commands, sizeof commands, "@%p\n@%p\n@0x1234\nq\n", static_cast<void*>(plain),
                  static_cast<void*>(described));
    feed_stdin(commands);
    qvError(String("live"));
  }
  return 2;
}
