// The runtime's console: program output, runtime errors, fatal signals and the small
// line-based debugger that a runtime error enters (stop line on standard error,
// commands on standard input).
#pragma once

#include "runtime/string.h"

// Position text of the current source line; nothing in the system sets it.
extern const char* dbg_info;
// The stack text recorded by dbg_throw.
extern String dbg_exstack;

// The text's UTF-8 bytes and a newline on standard output, flushed. Returns 0.
int qvPrint(const String& text);
int qvDebugLog(const String& text);
// Enters the debugger stop. Returns 0.
int qvDebugStop();

// Ends the program: an empty text with exit code 0; otherwise the runtime error report.
void qvError(const String& text);

// The runtime error report: prints, stops for the debugger, repeats. Never returns.
[[noreturn]] void dbg_error(const char* message);
// The stop protocol; returns when the debugger asks to go on ("e", "l", "r", "s").
void dbg_stop();
// The low byte of each unit and a newline on standard error, flushed. Returns 0.
int dbg_print(const String& text);
String dbg_stacktrace();
[[noreturn]] void dbg_throw(const char* message);
void dbg_callstack();

// The handler installed for SIGSEGV, SIGILL and SIGFPE.
[[noreturn]] void sighandler(int signal);

// Debugger value formatting.
String dbg_type(const bool*);
String dbg_type(const int*);
String dbg_type(const float*);
String dbg_type(const String*);
String dbg_value(const bool* value);
String dbg_value(const int* value);
String dbg_value(const float* value);
String dbg_value(const String* value);
String dbg_ptr_value(const void* pointer);

// The heap could not satisfy a request: one line on standard error, exit code -1.
[[noreturn]] void qv_out_of_memory(long long bytes);
