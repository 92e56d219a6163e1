// Runtime errors and the debugger as a real process; value texts in process.
#include "runtime/errors.h"

#include <gtest/gtest.h>

#include <string>

#include "support/process.h"

namespace {

// The probe program's path comes first, then the test's arguments; input is written to the child's
// standard input.
ProcessResult probe(const std::vector<std::string>& args, const std::string& input = "") {
  std::vector<std::string> argv{ERROR_PROBE};
  argv.insert(argv.end(), args.begin(), args.end());
  return run_process(argv, input);
}

// qvError prints this report on standard output, and the debugger prints kStop on standard error
// each time it stops.
const std::string kReport = "Velmo Runtime Error : boom\n\n";
const std::string kStop = "{{~~(null)~~}}\n\n";

TEST(ErrorPathTest, EmptyTextEndsCleanly) {
  const ProcessResult r = probe({"empty"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
}

TEST(ErrorPathTest, DebuggerCommands) {
  struct Case {
    std::string input;
    int exit_code;
    std::string out;
    std::string err;
  };
  const Case cases[] = {
      {"", 255, kReport, kStop},                       // no debugger attached
      {"s\n", 255, kReport + kReport, kStop + kStop},  // report again, stop again
      {"e\nl\n", 255, kReport + kReport + kReport, kStop + kStop + kStop},
      {"q\n", 0, kReport, kStop},
      {"x\n", 255, kReport + "????? x ?????", kStop},
      {"\n", 255, kReport + "?????  ?????", kStop},
      {"?\n", 255, kReport, kStop},  // ignored, then end of input
      {"@0\n", 255, kReport, kStop + "\n"},
      {"@\n", 255, kReport, kStop + "\n"},
      {std::string(300, 's') + "\n", 255, kReport, kStop},  // no newline within 255 bytes
      {std::string(254, 's') + "\nq\n", 0, kReport + kReport, kStop + kStop},
  };
  for (const Case& c : cases) {
    // Only the first 20 characters are traced, so the 300-byte case stays readable.
    SCOPED_TRACE(testing::PrintToString(c.input.substr(0, 20)));
    const ProcessResult r = probe({"error", "boom"}, c.input);
    EXPECT_EQ(r.exit_code, c.exit_code);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
  }
}

TEST(ErrorPathTest, ErrorTextIsNarrowedAndWidenedBytewise) {
  // The byte 0xE9 is widened sign-extended to the unit 0xFFE9, printed as UTF-8.
  const ProcessResult r = probe({"error", "caf\xE9"});
  EXPECT_EQ(r.out, "Velmo Runtime Error : caf\xEF\xBF\xA9\n\n");
}

// Signals 11, 4 and 8 are SIGSEGV, SIGILL and SIGFPE. The handler turns each into a runtime error
// with its own text, then stops in the debugger and exits with 255 when input ends.
TEST(ErrorPathTest, FatalSignalsBecomeRuntimeErrors) {
  struct Case {
    int signal;
    const char* message;
  };
  for (const Case& c : {Case{11, "Memory access violation"}, Case{4, "Illegal instruction"},
                        Case{8, "Floating point exception"}}) {
    SCOPED_TRACE(c.message);
    const ProcessResult r = probe({"signal", std::to_string(c.signal)});
    EXPECT_EQ(r.exit_code, 255);
    EXPECT_EQ(r.out, std::string("Velmo Runtime Error : ") + c.message + "\n\n");
    EXPECT_EQ(r.err, kStop);
  }
}

TEST(ErrorPathTest, DebugCommandOnlyFollowsLiveObjects) {
  const ProcessResult r = probe({"live"});
  // The probe's queued q ends the session, hence exit code 0.
  EXPECT_EQ(r.exit_code, 0);
  // A plain object, an object with its own debug text, then an address that names no
  // object (the empty line), each followed by the newline of the debugger's print.
  EXPECT_EQ(r.err, kStop + "+Object\n\n" + "+Described\nvalue=7\n\n" + "\n");
}

TEST(ErrorPathTest, HeapExhaustionEndsWithAClearMessage) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer reserves more address space than the limit allows";
#else
  const ProcessResult r = probe({"oom"});
  EXPECT_EQ(r.exit_code, 255);
  EXPECT_EQ(r.out, "");
  // The reported request is the 1073741824 bytes of 256 Mi ints plus 32 more; a 512 MiB
  // address-space limit cannot meet it.
  EXPECT_NE(r.err.find("Out of memory: a request of 1073741856 bytes could not be met"),
            std::string::npos)
      << r.err;
#endif
}

TEST(ErrorPathTest, PrintWritesTheWholeTextAndNewline) {
  const ProcessResult r = probe({"print"});
  EXPECT_EQ(r.exit_code, 0);
  // é becomes two UTF-8 bytes, and the zero unit is written as a zero byte rather than ending the
  // text. A newline follows, so the expected result is 6 bytes.
  EXPECT_EQ(r.out, std::string("a\xC3\xA9\0b\n", 6));
}

TEST(DebugValueTest, Texts) {
  const bool yes = true;
  const int minus = -12;
  EXPECT_EQ(dbg_value(&yes), String("True"));
  EXPECT_EQ(dbg_value(&minus), String("-12"));
  EXPECT_EQ(dbg_type(&yes), String("Bool"));
  EXPECT_EQ(dbg_type(&minus), String("Int"));

  struct FloatCase {
    float value;
    const char* text;
  };
  // Whole values get a trailing .0, and others print with 17 significant digits of the float
  // widened to double, as 0.1f shows.
  for (const FloatCase& c :
       {FloatCase{1.0f, "1.0"}, FloatCase{2.0f, "2.0"}, FloatCase{0.5f, "0.5"},
        FloatCase{0.1f, "0.10000000149011612"}, FloatCase{1e20f, "1.0000000200408773e+20"}}) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(dbg_value(&c.value), String(c.text));
  }

  const String quoted(u"say \"hi\"\t\r\n~");
  // A quote becomes ~q, and tab, CR and LF become ~t, ~r and ~n. A tilde stays as it is.
  EXPECT_EQ(dbg_value(&quoted), String("\"say ~qhi~q~t~r~n~\""));
  std::u16string long_text(150, u'x');
  long_text[10] = u'"';
  const String long_string(long_text.data(), 150);
  const String shown = dbg_value(&long_string);
  // The text is cut to 100 units. The escaped quote adds one more unit, then ... and the two
  // quotes, so the result is 106 units.
  EXPECT_EQ(shown.Length(), 1 + 100 + 1 + 3 + 1) << "100 units, one quote escaped, ...";
  EXPECT_TRUE(shown.EndsWith(String("xxx...\"")));
  EXPECT_EQ(dbg_type(&long_string), String("String"));
  EXPECT_FALSE(dbg_ptr_value(&yes).StartsWith(String("0x")));
}

TEST(DebugValueTest, DebugPrintWritesLowBytes) {
  testing::internal::CaptureStderr();
  dbg_print(String(u"A\u0142"));
  std::string long_line(500, 'z');
  dbg_print(String(long_line.c_str()));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "A\x42\n" + long_line + "\n");
}

}  // namespace
