// Console output, runtime errors, fatal signals and the debugger stop protocol.
#include "runtime/errors.h"

#include <cinttypes>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "runtime/gc.h"

const char* dbg_info = nullptr;
String dbg_exstack;

namespace {

// Reused by every qvPrint so printing stops allocating once the buffer is large enough.
std::string print_buffer;

// The dbg_print buffer: grown to length + 100 whenever length + 99 reaches the capacity.
char* debug_buffer = nullptr;
std::size_t debug_capacity = 0;

// The stop line names the current position; with none recorded the marker holds "(null)",
// as the C library prints a null text.
const char* position_text() {
  return dbg_info != nullptr ? dbg_info : "(null)";
}

// Reads one debugger line of at most 255 bytes; ends the program with -1 at the end of
// input, on a read error, or when the line does not fit.
std::string read_command() {
  char line[256];
  if (std::fgets(line, sizeof line, stdin) == nullptr) std::exit(-1);
  char* newline = std::strchr(line, '\n');
  if (newline == nullptr) std::exit(-1);
  *newline = 0;
  return std::string(line);
}

// The "@" command: the debug text of a live collected object named by its address.
// Anything that is not the address of a live object prints the empty text: an arbitrary
// pointer is never dereferenced.
String debug_text_at(const char* rest) {
  void* address = nullptr;
  if (std::sscanf(rest, "%p", &address) != 1) address = nullptr;
  if (address == nullptr || !gc_is_live(address)) return String();
  auto* object = dynamic_cast<Object*>(static_cast<gc_object*>(address));
  if (object == nullptr) return String();
  return object->debug();
}

}  // namespace

// ---------------------------------------------------------------------------
// Output
// ---------------------------------------------------------------------------

int qvPrint(const String& text) {
  // Written whole, so a unit U+0000 is printed too and the newline is never lost.
  print_buffer = text.ToUtf8();
  print_buffer += '\n';
  std::fwrite(print_buffer.data(), 1, print_buffer.size(), stdout);
  std::fflush(stdout);
  return 0;
}

int qvDebugLog(const String& text) {
  return qvPrint(text);
}

int qvDebugStop() {
  dbg_stop();
  return 0;
}

int dbg_print(const String& text) {
  const std::size_t length = static_cast<std::size_t>(text.Length());
  if (length + 99 >= debug_capacity) {
    std::free(debug_buffer);
    debug_capacity = length + 100;
    debug_buffer = static_cast<char*>(std::malloc(debug_capacity));
    if (debug_buffer == nullptr) qv_out_of_memory(static_cast<long long>(debug_capacity));
  }
  for (std::size_t i = 0; i < length; ++i) debug_buffer[i] = static_cast<char>(text[i] & 0xFF);
  debug_buffer[length] = '\n';
  std::fwrite(debug_buffer, length + 1, 1, stderr);
  std::fflush(stderr);
  return 0;
}

// ---------------------------------------------------------------------------
// Errors and the debugger
// ---------------------------------------------------------------------------

void qvError(const String& text) {
  if (text.Length() == 0) {
    std::fflush(stdout);
    std::exit(0);
  }
  const std::string narrow = text.ToNarrow();
  dbg_error(narrow.c_str());
}

void dbg_error(const char* message) {
  for (;;) {
    qvPrint(String("Velmo Runtime Error : ") + String(message));
    qvPrint(dbg_stacktrace());
    dbg_stop();
  }
}

void dbg_stop() {
  std::fprintf(stderr, "{{~~%s~~}}\n", position_text());
  dbg_print(String());
  for (;;) {
    const std::string line = read_command();
    switch (line.empty() ? 0 : line[0]) {
      case '?':
        continue;
      case 'e':
      case 'l':
      case 'r':
      case 's':
        return;
      case 'q':
        std::exit(0);
      case '@':
        dbg_print(debug_text_at(line.c_str() + 1));
        continue;
      default:
        std::printf("????? %s ?????", line.c_str());
        std::fflush(stdout);
        std::exit(-1);
    }
  }
}

String dbg_stacktrace() {
  if (dbg_info != nullptr && dbg_info[0] != 0) return String(dbg_info) + String("\n");
  return String();
}

void dbg_throw(const char* message) {
  dbg_exstack = dbg_stacktrace();
  throw message;
}

void dbg_callstack() {}

void sighandler(int signal) {
  const char* message = "Unknown signal";
  switch (signal) {
    case SIGSEGV:
      message = "Memory access violation";
      break;
    case SIGILL:
      message = "Illegal instruction";
      break;
    case SIGFPE:
      message = "Floating point exception";
      break;
  }
  dbg_error(message);
}

void qv_out_of_memory(long long bytes) {
  std::fprintf(stderr, "Out of memory: a request of %lld bytes could not be met\n", bytes);
  std::fflush(stderr);
  std::_Exit(-1);
}

// ---------------------------------------------------------------------------
// Value texts
// ---------------------------------------------------------------------------

String dbg_type(const bool*) {
  return String("Bool");
}
String dbg_type(const int*) {
  return String("Int");
}
String dbg_type(const float*) {
  return String("Float");
}
String dbg_type(const String*) {
  return String("String");
}

String dbg_value(const bool* value) {
  return String(*value ? "True" : "False");
}

String dbg_value(const int* value) {
  return String(*value);
}

String dbg_value(const float* value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.17lg", static_cast<double>(*value));
  if (std::strchr(text, '.') == nullptr && std::strchr(text, 'e') == nullptr) {
    std::strcat(text, ".0");
  }
  return String(text);
}

String dbg_value(const String* value) {
  String text = *value;
  if (text.Length() > 100) text = text.Slice(0, 100) + String("...");
  text = text.Replace(String("\""), String("~q"));
  text = text.Replace(String("\t"), String("~t"));
  text = text.Replace(String("\n"), String("~n"));
  text = text.Replace(String("\r"), String("~r"));
  return String("\"") + text + String("\"");
}

String dbg_ptr_value(const void* pointer) {
  char text[32];
  std::snprintf(text, sizeof text, "%p", pointer);
  const char* digits = (text[0] == '0' && text[1] == 'x') ? text + 2 : text;
  return String(digits);
}
