// Data buffers (encodings, clamping, overlapping copies) and data-folder paths.
#include "framework/data.h"

#include <gtest/gtest.h>

#include "support/gc_support.h"

namespace {

class DataBufferTest : public GcTest {
 protected:
  // Each call makes a new buffer of `length` bytes, and the tests read and write its `data` bytes
  // directly.
  c_DataBuffer* make(int length) { return (new c_DataBuffer())->m_new(length, false); }
};

TEST_F(DataBufferTest, Utf8AndAsciiPokes) {
  c_DataBuffer* b = make(8);
  // é is encoded as the two UTF-8 bytes 195 and 169, and the return value is the number of bytes
  // encoded.
  EXPECT_EQ(b->p_PokeString(0, String(u"\u00E9"), String("utf8")), 2);
  EXPECT_EQ(b->data[0], 195);
  EXPECT_EQ(b->data[1], 169);
  // € needs three bytes but only offsets 6 and 7 remain, so only its first two bytes are stored,
  // while the count of 3 is still returned.
  EXPECT_EQ(b->p_PokeString(6, String(u"\u20AC"), String("utf8")), 3) << "full length returned";
  EXPECT_EQ(b->data[6], 0xE2);
  EXPECT_EQ(b->data[7], 0x82);

  c_DataBuffer* big = make(4096);
  std::string text(5000, 'x');
  // All 5000 characters are counted, but writing stops at the last byte, index 4095.
  EXPECT_EQ(big->p_PokeString(0, String(text.c_str()), String("ascii")), 5000);
  EXPECT_EQ(big->data[4095], 'x');
  // Ł is U+0141, so ASCII stores only its low byte, 0x41.
  EXPECT_EQ(big->p_PokeString(0, String(u"\u0141"), String("ascii")), 1);
  EXPECT_EQ(big->data[0], 0x41) << "ascii keeps the low byte";
}

TEST_F(DataBufferTest, PeekStrings) {
  struct Case {
    std::vector<int> bytes;
    const char* encoding;
    std::u16string expected;
  };
  // A lone lead byte decodes to its value sign-extended to 16 bits, so 195 gives 65475 and 0xF0
  // gives 0xFFF0, and decoding goes on with the next byte. ASCII maps 233 straight to U+00E9.
  const Case cases[] = {
      {{104, 105}, "utf8", u"hi"},
      {{195}, "utf8", std::u16string(1, char16_t(65475))},
      {{195, 169}, "utf8", u"\u00E9"},
      {{104, 0xF0, 0x41}, "utf8", std::u16string{u'h', char16_t(0xFFF0), u'A'}},
      {{233, 65}, "ascii", u"\u00E9A"},
      {{}, "utf8", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.encoding);
    // The buffer is exactly as long as the bytes, so reading from 0 takes them all, and the empty
    // case makes a buffer of length 0.
    c_DataBuffer* b = make(static_cast<int>(c.bytes.size()));
    for (std::size_t i = 0; i < c.bytes.size(); ++i)
      b->data[i] = static_cast<unsigned char>(c.bytes[i]);
    const String got = b->p_PeekString2(0, String(c.encoding));
    EXPECT_EQ(std::u16string(got.Data(), got.Length()), c.expected);
  }
}

TEST_F(DataBufferTest, BytesAreClampedAndSigned) {
  c_DataBuffer* b = make(4);
  // PokeBytes takes the buffer offset 1, the array start 2 and the count 10; only 255, 300 and 7
  // fit.
  Array<int> in = MakeArray<int>({1, 2, 255, 300, 7, 8});
  b->p_PokeBytes(1, in, 2, 10);  // clamped to the 3 bytes left in the buffer
  EXPECT_EQ(b->data[1], 255);
  EXPECT_EQ(b->data[2], 300 & 0xFF);
  EXPECT_EQ(b->data[3], 7);
  // Reading back is signed: 255 becomes -1, and 300 stored as 44 stays 44.
  Array<int> out = b->p_PeekBytes2(1, 100);
  ASSERT_EQ(out.Length(), 3);
  EXPECT_EQ(out[0], -1);
  EXPECT_EQ(out[1], 44);
  // Offset 4 is the buffer's end, so the result is an empty array with the same representation as
  // a default-constructed one.
  EXPECT_EQ(b->p_PeekBytes2(4, 1).GetRep(), Array<int>().GetRep());
  Array<int> small(2);
  b->p_PeekBytes(0, small, 1, 4);  // clamped to the array
  EXPECT_EQ(small[1], static_cast<int>(static_cast<signed char>(b->data[0])));
}

TEST_F(DataBufferTest, OverlappingCopiesWithinOneBuffer) {
  c_DataBuffer* b = make(5);
  for (int i = 0; i < 5; ++i) b->data[i] = static_cast<unsigned char>(i + 1);
  // This copies 4 bytes from offset 0 to offset 1 of the same buffer. The expected 1,1,2,3,4 is
  // only correct if the copy behaves like memmove and not like a forward byte loop, which would
  // give 1,1,1,1,1.
  b->p_CopyBytes(0, b, 1, 4);
  EXPECT_EQ(std::vector<int>(b->data, b->data + 5), (std::vector<int>{1, 1, 2, 3, 4}));
  b->p_CopyBytes(1, b, 0, 4);
  EXPECT_EQ(std::vector<int>(b->data, b->data + 5), (std::vector<int>{1, 2, 3, 4, 4}));
  c_DataBuffer* other = make(2);
  // The target `other` has 2 bytes, so a copy to its offset 1 writes only b[0], which is 1.
  b->p_CopyBytes(0, other, 1, 5);  // clamped to one byte
  EXPECT_EQ(other->data[1], 1);
}

TEST(DataPathTest, FixDataPath) {
  struct Case {
    const char* path;
    const char* expected;
  };
  // Bare relative paths get the data-folder prefix. Paths starting with "./" or "/", a scheme or a
  // drive letter are left unchanged, a ":/" found after a slash does not count, and a leading
  // digit is still prefixed.
  const Case cases[] = {
      {"Logo.png", "velmo://data/Logo.png"},
      {"./Logo.png", "./Logo.png"},
      {"/tmp/a", "/tmp/a"},
      {"velmo://internal/a", "velmo://internal/a"},
      {"C:/x", "C:/x"},
      {"a/b:/c", "velmo://data/a/b:/c"},
      {"516/sfx/001.wav", "velmo://data/516/sfx/001.wav"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(qv_data_FixDataPath(String(c.path)), String(c.expected)) << c.path;
  }
}

}  // namespace
