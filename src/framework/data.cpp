// Data buffers and data-folder paths.
#include "framework/data.h"

#include <cstring>

namespace {

// Clamps count so that [address, address + count) stays within `limit` bytes.
int clamp_count(int address, int count, int limit) {
  // Only the end is clamped. Address 10, count 8 and limit 16 give 6, and a range already inside
  // is unchanged. An address at or past the limit gives a count of 0 or below, which callers treat
  // as nothing to do.
  if (address + count > limit) count = limit - address;
  return count;
}

// Raises the runtime error for an encoding other than "utf8" and "ascii".
void check_encoding(const String& encoding, bool* utf8) {
  // Any other encoding is an error before any byte is read or written.
  if (encoding == String("utf8")) {
    *utf8 = true;
  } else if (encoding == String("ascii")) {
    *utf8 = false;
  } else {
    qvError(String("Invalid string encoding:") + encoding);
  }
}

// The bytes as one unit each, sign-extended (bytes 128..255 give 65408..65535).
String signed_units(const unsigned char* bytes, int count) {
  std::u16string units(static_cast<std::size_t>(count), u'\0');
  for (int i = 0; i < count; ++i) {
    // The byte goes through signed char and int16_t, so byte 200 becomes -56 and then unit 65480.
    units[i] = static_cast<Char>(static_cast<int16_t>(static_cast<signed char>(bytes[i])));
  }
  return String(units.data(), count);
}

}  // namespace

c_DataBuffer* c_DataBuffer::m_new(int size, bool /*direct*/) {
  if (!_New(size, nullptr)) qvError(String("Allocate DataBuffer failed"));
  return this;
}

c_DataBuffer* c_DataBuffer::m_new2() {
  return this;
}

void c_DataBuffer::p_PokeBytes(int address, const Array<int>& bytes, int offset, int count) {
  // The count is clamped twice, against the buffer and then the array. Buffer 16, address 12,
  // array 10, offset 8 and count 5 give 4, then 2.
  count = clamp_count(address, count, length);
  count = clamp_count(offset, count, bytes.Length());
  // Only the low 8 bits of each int are stored, so 300 writes 44.
  for (int i = 0; i < count; ++i) data[address + i] = static_cast<unsigned char>(bytes[offset + i]);
}

void c_DataBuffer::p_PeekBytes(int address, Array<int> bytes, int offset, int count) {
  count = clamp_count(address, count, length);
  count = clamp_count(offset, count, bytes.Length());
  // Bytes come back signed: a poked 200 reads back as -56.
  for (int i = 0; i < count; ++i) bytes[offset + i] = static_cast<signed char>(data[address + i]);
}

Array<int> c_DataBuffer::p_PeekBytes2(int address, int count) {
  count = clamp_count(address, count, length);
  // A count with nothing to read gives an empty array.
  if (count < 1) return Array<int>();
  Array<int> bytes(count);
  p_PeekBytes(address, bytes, 0, count);
  return bytes;
}

void c_DataBuffer::p_CopyBytes(int address, c_DataBuffer* dst, int dstAddress, int count) {
  count = clamp_count(address, count, length);
  count = clamp_count(dstAddress, count, dst->length);
  if (count < 1) return;
  // Copying forward when the source is at or after the destination, and backward otherwise, keeps
  // an overlapping copy from reading bytes it has already overwritten. Moving 4 bytes from 0 to 2
  // copies bytes 3, 2, 1, 0 in that order.
  if (address >= dstAddress) {
    for (int i = 0; i < count; ++i) dst->data[dstAddress + i] = data[address + i];
  } else {
    for (int i = count - 1; i >= 0; --i) dst->data[dstAddress + i] = data[address + i];
  }
}

int c_DataBuffer::p_PokeString(int address, const String& text, const String& encoding) {
  bool utf8 = false;
  check_encoding(encoding, &utf8);
  if (utf8) {
    const std::string bytes = text.ToUtf8();
    const int count = clamp_count(address, static_cast<int>(bytes.size()), length);
    if (count > 0) std::memcpy(data + address, bytes.data(), static_cast<std::size_t>(count));
    // The full UTF-8 length is returned even when only part of it fit, so a result larger than
    // length - address tells the caller the text was cut.
    return static_cast<int>(bytes.size());
  }
  const int count = clamp_count(address, text.Length(), length);
  // Each unit keeps only its low byte, so unit 0x20AC writes 0xAC.
  for (int i = 0; i < count; ++i) data[address + i] = static_cast<unsigned char>(text[i] & 0xFF);
  return text.Length();
}

String c_DataBuffer::p_PeekString(int address, int count, const String& encoding) {
  bool utf8 = false;
  check_encoding(encoding, &utf8);
  count = clamp_count(address, count, length);
  if (count < 1) return String();
  const unsigned char* bytes = data + address;
  if (utf8) {
    const std::string_view view(reinterpret_cast<const char*>(bytes),
                                static_cast<std::size_t>(count));
    if (std::optional<String> text = String::FromUtf8(view)) return *text;
    // Invalid UTF-8 falls back to one sign-extended unit per byte instead of failing.
    return signed_units(bytes, count);
  }
  std::u16string units(static_cast<std::size_t>(count), u'\0');
  // ASCII reads give units 0 to 255, unlike the signed fallback. Byte 200 is unit 200 here but
  // 65480 there.
  for (int i = 0; i < count; ++i) units[i] = bytes[i];
  return String(units.data(), count);
}

String c_DataBuffer::p_PeekString2(int address, const String& encoding) {
  // Reads from the address to the end of the buffer.
  return p_PeekString(address, length - address, encoding);
}

String qv_data_FixDataPath(const String& path) {
  const int scheme = path.Find(String(":/"));
  if (scheme >= 0 && path.Find(String("/")) == scheme + 1) return path;
  if (path.StartsWith(String("./")) || path.StartsWith(String("/"))) return path;
  return String("velmo://data/") + path;
}
