// String: slicing, searching, splitting, joining, replacing, numbers and encodings.
#include "runtime/string.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "runtime/array.h"
#include "support/gc_support.h"

namespace {

std::u16string units(const String& s) {
  return std::u16string(s.Data(), s.Length());
}

std::vector<std::u16string> units(const Array<String>& a) {
  std::vector<std::u16string> out;
  for (int i = 0; i < a.Length(); ++i) out.push_back(units(a[i]));
  return out;
}

// A negative index counts back from the length and is then clamped to 0..length. So -3 on "hello"
// is 2, and -100 is 0. A start at or past the end gives the empty text.
TEST(StringTest, SliceClampsAndShares) {
  const String hello(u"hello");
  struct Case {
    int from, term;
    std::u16string expected;
  };
  const Case cases[] = {
      {-3, 5, u"llo"}, {1, -1, u"ell"}, {4, 2, u""},        {-100, 2, u"he"},
      {2, -100, u""},  {5, 5, u""},     {0, 100, u"hello"}, {3, 3, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "Slice(" << c.from << ", " << c.term << ")");
    EXPECT_EQ(units(hello.Slice(c.from, c.term)), c.expected);
  }
  EXPECT_EQ(units(hello.Slice(-3)), u"llo");
  EXPECT_EQ(hello.Slice(0, 100).GetRep(), hello.GetRep()) << "a whole slice shares the body";
  EXPECT_EQ(hello.Slice(4, 2).GetRep(), &String::nullRep);
}

TEST(StringTest, ConstructorsAndConcatenation) {
  EXPECT_EQ(units(String(-42)), u"-42");
  EXPECT_EQ(units(String(INT_MIN)), u"-2147483648");
  // The byte 0xE9 as a signed char is -23, and widening it gives the unit 0xFFE9.
  EXPECT_EQ(String("\xE9")[0], 0xFFE9) << "narrow bytes are sign-extended";
  EXPECT_EQ(String("").GetRep(), &String::nullRep);
  const Char two[] = {0x41, 0x20AC};
  EXPECT_EQ(units(String(two, 2)), u"A\u20AC");
  EXPECT_EQ(String(two, 0).GetRep(), &String::nullRep);

  const String a(u"ab");
  // Concatenating with an empty text returns the other operand's body unchanged.
  EXPECT_EQ((a + String()).GetRep(), a.GetRep());
  EXPECT_EQ((String() + a).GetRep(), a.GetRep());
  EXPECT_EQ(units(a + String(u"cd")), u"abcd");
  EXPECT_TRUE(String(u"ab") == a);
  EXPECT_FALSE(String(u"abc") == a);
}

// Copies and assignments raise refs, and leaving the scope drops it back to 1. Self-assignment
// must not release the body before taking it.
TEST(StringTest, CountsShareAndReleaseBodies) {
  String a(u"shared");
  String::Rep* body = a.GetRep();
  {
    String b = a;
    EXPECT_EQ(body->refs, 2);
    String c;
    c = b;
    EXPECT_EQ(body->refs, 3);
  }
  EXPECT_EQ(body->refs, 1);
  a = a;  // self-assignment keeps the body alive
  EXPECT_EQ(a.GetRep(), body);
  EXPECT_EQ(body->refs, 1);
}

TEST(StringTest, FindAndAffixes) {
  const String s(u"abcabc");
  EXPECT_EQ(s.Find(String(u"bc")), 1);
  EXPECT_EQ(s.Find(String(u"bc"), 2), 4);
  // A negative start is treated as 0, so the match at 1 is found.
  EXPECT_EQ(s.Find(String(u"bc"), -5), 1);
  EXPECT_EQ(s.Find(String(u"x")), -1);
  // The empty text matches at any start from 0 to the length, so 6 on a 6-unit text gives 6 and 7
  // gives -1.
  EXPECT_EQ(s.Find(String(), 6), 6) << "an empty text is found up to the end";
  EXPECT_EQ(s.Find(String(), 7), -1);
  EXPECT_EQ(s.FindLast(String(u"abc")), 3);
  EXPECT_EQ(s.FindLast(String(u"abcabcx")), -1);
  EXPECT_TRUE(s.StartsWith(String(u"abc")));
  EXPECT_TRUE(s.EndsWith(String(u"cabc")));
  EXPECT_FALSE(s.EndsWith(String(u"xabcabc")));
}

TEST(StringTest, SplitCases) {
  struct Case {
    std::u16string text, separator;
    std::vector<std::u16string> expected;
  };
  // An empty separator splits into single units. Matches do not overlap, so "aaa" split by "aa"
  // leaves "" and "a". Empty text gives one empty element.
  const Case cases[] = {
      {u"a,,b", u",", {u"a", u"", u"b"}},    {u",a,", u",", {u"", u"a", u""}},
      {u"abc", u"", {u"a", u"b", u"c"}},     {u"", u",", {u""}},
      {u"a--b--", u"--", {u"a", u"b", u""}}, {u"aaa", u"aa", {u"", u"a"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
    const String text(c.text.data(), static_cast<int>(c.text.size()));
    const String sep(c.separator.data(), static_cast<int>(c.separator.size()));
    EXPECT_EQ(units(text.Split(sep)), c.expected);
  }
  EXPECT_EQ(String().Split(String()).GetRep(), Array<String>().GetRep());
  const String whole(u"no match");
  EXPECT_EQ(whole.Split(String(u",")).Length(), 1);
  // With no match, the one element is the receiver's own body.
  EXPECT_EQ(whole.Split(String(u","))[0].GetRep(), whole.GetRep());
}

TEST(StringTest, JoinCases) {
  const String dash(u"-");
  EXPECT_EQ(dash.Join(Array<String>()).GetRep(), &String::nullRep);
  const String only(u"only");
  EXPECT_EQ(dash.Join(MakeArray<String>({only})).GetRep(), only.GetRep());
  EXPECT_EQ(units(dash.Join(MakeArray<String>({String(u"a"), String()}))), u"a-");
  EXPECT_EQ(
      units(String(u", ").Join(MakeArray<String>({String(u"a"), String(u"b"), String(u"c")}))),
      u"a, b, c");
  // Joining only empty texts with an empty separator yields the shared empty body.
  EXPECT_EQ(String().Join(MakeArray<String>({String(), String()})).GetRep(), &String::nullRep);
}

TEST(StringTest, ReplaceCases) {
  // Matches are taken left to right without overlap, so "aaa" gives b for the first "aa" and keeps
  // the last a.
  EXPECT_EQ(units(String(u"aaa").Replace(String(u"aa"), String(u"b"))), u"ba");
  EXPECT_EQ(units(String(u"a.b.c").Replace(String(u"."), String(u"::"))), u"a::b::c");
  EXPECT_EQ(String(u"xx").Replace(String(u"x"), String()).GetRep(), &String::nullRep);
  const String text(u"unchanged");
  EXPECT_EQ(text.Replace(String(u"q"), String(u"z")).GetRep(), text.GetRep());
  EXPECT_EQ(text.Replace(String(), String(u"z")).GetRep(), text.GetRep())
      << "an empty find text leaves the receiver as it is";
}

TEST(StringTest, ToIntCases) {
  struct Case {
    std::u16string text;
    int expected;
  };
  // Leading spaces are skipped and digits are read up to the first other unit. Out-of-range values
  // stop at INT_MAX or INT_MIN. Only the first 63 units are read, so 60 spaces leave room for just
  // 123 of the number.
  const Case cases[] = {
      {u" 42abc", 42},
      {u"-7", -7},
      {u"", 0},
      {std::u16string(60, u' ') + u"12345", 123},
      {u"x1", 0},
      {u"99999999999", INT_MAX},
      {u"-99999999999", INT_MIN},
      {u"\u0131"
       u"5",
       15},  // units are narrowed first: 0x0131 reads as '1'
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
    EXPECT_EQ(String(c.text.data(), static_cast<int>(c.text.size())).ToInt(), c.expected);
  }
}

TEST(StringTest, CaseMappingSharesUnchangedText) {
  const String upper(u"ABC 1");
  EXPECT_EQ(upper.ToUpper().GetRep(), upper.GetRep());
  EXPECT_EQ(units(upper.ToLower()), u"abc 1");
  EXPECT_EQ(units(String(u"Data/Sfx.WAV").ToLower()), u"data/sfx.wav");
}

TEST(StringTest, Utf8EncodesEachUnitAlone) {
  struct Case {
    std::u16string text;
    std::string bytes;
  };
  // Each unit is encoded alone, so a lone surrogate gets three bytes and a zero unit one zero
  // byte. Both round-trip through FromUtf8.
  const Case cases[] = {
      {u"A", "A"},
      {u"\u00E9", "\xC3\xA9"},
      {u"\u20AC", "\xE2\x82\xAC"},
      {std::u16string(1, char16_t(0xD83D)), "\xED\xA0\xBD"},
      {std::u16string(1, char16_t(0)), std::string(1, '\0')},
  };
  for (const Case& c : cases) {
    const String s(c.text.data(), static_cast<int>(c.text.size()));
    EXPECT_EQ(s.ToUtf8(), c.bytes);
    auto back = String::FromUtf8(c.bytes);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(units(*back), c.text);
  }
}

TEST(StringTest, Utf8DecodeFailures) {
  // Truncated sequences, a stray continuation byte, a bad continuation, 0xFF and any four-byte
  // sequence are all rejected.
  for (const char* bad : {"\xC3", "\x80", "\xF0\x9F\x98\x80", "\xE2\x82", "\xC3\x41", "a\xFF"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(String::FromUtf8(bad).has_value());
  }
  auto overlong = String::FromUtf8("\xC0\x80");
  ASSERT_TRUE(overlong.has_value()) << "overlong forms decode as they are";
  EXPECT_EQ(units(*overlong), std::u16string(1, char16_t(0)));
  EXPECT_EQ(String::FromUtf8("")->GetRep(), &String::nullRep);
}

String load_bytes(const std::string& bytes) {
  FILE* f = std::tmpfile();
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::rewind(f);
  String s = String::Load(f);
  std::fclose(f);
  return s;
}

TEST(StringTest, LoadDetectsEncodings) {
  struct Case {
    std::string bytes;
    std::u16string expected;
  };
  // A FE FF or FF FE mark selects big-endian or little-endian UTF-16, and a trailing odd byte is
  // dropped. EF BB BF marks UTF-8. Without a mark, valid UTF-8 is decoded and anything else maps
  // each byte to one unit, which includes four-byte sequences. After a UTF-8 mark, an invalid rest
  // also falls back to bytes.
  const Case cases[] = {
      {"", u""},
      {"\xE9", u"\u00E9"},
      {std::string("\xFE\xFF\x00\x41\x00", 5), u"A"},
      {std::string("\xFF\xFE\x41\x00", 4), u"A"},
      {"\xFE\xFF", u""},
      {"\xEF\xBB\xBF\x41", u"A"},
      {"\xEF\xBB\xBF", u""},
      {"\xC3\xA9", u"\u00E9"},
      {"\xC3", u"\u00C3"},
      {"\xF0\x9F\x98\x80", u"\u00F0\u009F\u0098\u0080"},
      {"\xEF\xBB\xBF\x41\xC3", u"A\u00C3"},
      {"\xEF\xBB", u"\u00EF\u00BB"},
      {"KESP_v2.0|1|", u"KESP_v2.0|1|"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    EXPECT_EQ(units(load_bytes(c.bytes)), c.expected);
  }
}

TEST(StringTest, LoadReadsFilesLongerThanOneBlock) {
  std::string text;
  for (int i = 0; i < 3000; ++i) text += "\xC3\xA9";  // 6000 bytes, a block boundary mid-unit
  const String s = load_bytes(text);
  ASSERT_EQ(s.Length(), 3000);
  // Unit 2047 is the pair of bytes ending at byte 4096; it decodes whole even though the encoding
  // splits there.
  EXPECT_EQ(s[2047], 0x00E9);
  EXPECT_EQ(s[2999], 0x00E9);
}

}  // namespace
