// String: bodies, construction, slicing, searching, joining, conversions, file decoding.
#include "runtime/string.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <vector>

#include "runtime/array.h"
#include "runtime/errors.h"

// The shared empty body. Its count carries no meaning: empty results point at it
// without adding to it, and release still subtracts from it.
constinit String::Rep String::nullRep = {0, 0, {0}};

// ---------------------------------------------------------------------------
// Bodies
// ---------------------------------------------------------------------------

void String::Rep::release() {
  const int32_t left = refs - 1;
  // Only a body whose last reference is going and that is not nullRep is freed; nullRep lives in
  // static storage, so it never reaches free and its count just keeps falling.
  if (left == 0 && this != &nullRep) {
    std::free(this);
  } else {
    refs = left;
  }
}

String::Rep* String::Rep::alloc(int length) {
  // Header up to data plus the units, e.g. offsetof(Rep, data) + 3 * sizeof(Char) for length 3;
  // the units are left unset for the caller to fill, and refs starts at 1 for the String that will
  // wrap the body.
  const std::size_t bytes = offsetof(Rep, data) + sizeof(Char) * static_cast<std::size_t>(length);
  Rep* rep = static_cast<Rep*>(std::malloc(bytes));
  if (rep == nullptr) qv_out_of_memory(static_cast<long long>(bytes));
  rep->refs = 1;
  rep->length = length;
  return rep;
}

namespace {

// A new string holding `count` units copied from `units` (the empty string for 0).
String copy_units(const Char* units, int count) {
  // Negative counts also give the shared empty body, so this never allocates a zero-length Rep.
  if (count <= 0) return String();
  String::Rep* rep = String::Rep::alloc(count);
  std::memcpy(rep->data, units, sizeof(Char) * static_cast<std::size_t>(count));
  return String(rep);
}

bool units_equal(const Char* a, const Char* b, int count) {
  return std::memcmp(a, b, sizeof(Char) * static_cast<std::size_t>(count)) == 0;
}

// Index of the first match of `find` at or after `start`, or -1 (find not empty).
int find_from(const String& s, const String& find, int start) {
  // Last start where find still fits: for s "abcab" and find "ab", last is 5 - 2 = 3, so a search
  // from 1 matches at 3; a find longer than s makes last negative and gives -1.
  const int last = s.Length() - find.Length();
  for (int i = start; i <= last; ++i) {
    if (units_equal(s.Data() + i, find.Data(), find.Length())) return i;
  }
  return -1;
}

}  // namespace

// ---------------------------------------------------------------------------
// Construction
// ---------------------------------------------------------------------------

String::String(const Char* units, int count) : rep_(&nullRep) {
  if (count > 0) *this = copy_units(units, count);
}

String::String(const Char* units) : rep_(&nullRep) {
  // units must end with a 0 unit, which is counted up to but not copied.
  int count = 0;
  while (units[count] != 0) ++count;
  if (count > 0) *this = copy_units(units, count);
}

String::String(int value) : rep_(&nullRep) {
  char text[16];
  // "%i" of the most negative int is 11 characters, so 16 bytes always fit, and n is at least 1
  // ("0"), so the body is never empty.
  const int n = std::snprintf(text, sizeof text, "%i", value);
  Rep* rep = Rep::alloc(n);
  for (int i = 0; i < n; ++i) rep->data[i] = static_cast<Char>(text[i]);
  rep_ = rep;
}

String::String(const char* text) : rep_(&nullRep) {
  const int n = static_cast<int>(std::strlen(text));
  if (n == 0) return;
  Rep* rep = Rep::alloc(n);
  // The byte 0xE9 becomes the unit 0xFFE9 here, while Load's fallback turns the same byte into
  // 0x00E9.
  for (int i = 0; i < n; ++i) {
    // Each byte is a signed 8-bit value, sign-extended to 16 bits.
    rep->data[i] = static_cast<Char>(static_cast<int16_t>(static_cast<signed char>(text[i])));
  }
  rep_ = rep;
}

String& String::operator=(const String& other) {
  // Retain before release: in a self-assignment with refs 1, releasing first would free the body
  // that is then shared.
  other.rep_->retain();
  rep_->release();
  rep_ = other.rep_;
  return *this;
}

String& String::operator=(String&& other) noexcept {
  if (this != &other) {
    // No retain is needed since the reference moves; the source is left on nullRep, a valid empty
    // string.
    rep_->release();
    rep_ = other.rep_;
    other.rep_ = &nullRep;
  }
  return *this;
}

// ---------------------------------------------------------------------------
// Operations
// ---------------------------------------------------------------------------

String String::operator+(const String& other) const {
  // With one side empty the other is returned, sharing its body without allocating.
  if (Length() == 0) return other;
  if (other.Length() == 0) return *this;
  Rep* rep = Rep::alloc(Length() + other.Length());
  std::memcpy(rep->data, Data(), sizeof(Char) * Length());
  std::memcpy(rep->data + Length(), other.Data(), sizeof(Char) * other.Length());
  return String(rep);
}

String& String::operator+=(const String& other) {
  // The sum is a new temporary moved in, so the old body is released only after it has been read,
  // even when other is *this.
  return *this = *this + other;
}

String operator+(const char* a, const String& b) {
  return String(a) + b;
}

bool String::operator==(const String& other) const {
  return Length() == other.Length() && units_equal(Data(), other.Data(), Length());
}

String String::Slice(int from) const {
  return Slice(from, Length());
}

String String::Slice(int from, int term) const {
  const int n = Length();
  // Negative bounds count from the end: for n = 5, Slice(-2) takes units 3-4 and Slice(1, -1)
  // takes units 1-3.
  if (from < 0) {
    from += n;
    if (from < 0) from = 0;
  } else if (from > n) {
    from = n;
  }
  if (term < 0) {
    term += n;  // not clamped: a term still below 0 gives the empty string
  } else if (term > n) {
    term = n;
  }
  // Covers a term still negative after adding n, e.g. Slice(0, -7) on 5 units gives term -2; from
  // == term reaches copy_units with count 0 and also gives the empty string.
  if (from > term) return String();
  // The whole range shares this body instead of copying it.
  if (from == 0 && term == n) return *this;
  return copy_units(Data() + from, term - from);
}

int String::Find(const String& text, int start) const {
  if (start < 0) start = 0;
  // An empty text matches at the clamped start itself, or nowhere once start passes the end.
  if (text.Length() == 0) return start <= Length() ? start : -1;
  return find_from(*this, text, start);
}

int String::FindLast(const String& text) const {
  // An empty text matches at Length(), since comparing zero units is always equal; a text longer
  // than this string starts i below 0 and gives -1.
  for (int i = Length() - text.Length(); i >= 0; --i) {
    if (units_equal(Data() + i, text.Data(), text.Length())) return i;
  }
  return -1;
}

bool String::StartsWith(const String& text) const {
  // The length test comes first so the compare never reads past this string; an empty text always
  // gives true.
  return text.Length() <= Length() && units_equal(Data(), text.Data(), text.Length());
}

bool String::EndsWith(const String& text) const {
  return text.Length() <= Length() &&
         units_equal(Data() + Length() - text.Length(), text.Data(), text.Length());
}

String String::Join(const Array<String>& items) const {
  const int count = items.Length();
  if (count == 0) return String();
  // A single item is returned sharing its body; the separator is not used.
  if (count == 1) return items[0];
  // Separators go only between items: ", " joining "a", "bc", "d" gives 2 * 2 + 4 = 8 units, "a,
  // bc, d".
  int total = (count - 1) * Length();
  for (int i = 0; i < count; ++i) total += items[i].Length();
  if (total == 0) return String();
  Rep* rep = Rep::alloc(total);
  Char* out = rep->data;
  for (int i = 0; i < count; ++i) {
    if (i > 0) {
      std::memcpy(out, Data(), sizeof(Char) * Length());
      out += Length();
    }
    std::memcpy(out, items[i].Data(), sizeof(Char) * items[i].Length());
    out += items[i].Length();
  }
  return String(rep);
}

Array<String> String::Split(const String& separator) const {
  const int n = Length();
  // An empty separator splits into one-unit strings; an empty string then gives an empty array.
  if (separator.Length() == 0) {
    Array<String> units(n);
    for (int i = 0; i < n; ++i) units[i] = copy_units(Data() + i, 1);
    return units;
  }
  int matches = 0;
  // First pass only counts, so the array can be sized before the second pass fills it; each search
  // resumes after the separator, so matches never overlap.
  for (int at = find_from(*this, separator, 0); at >= 0;
       at = find_from(*this, separator, at + separator.Length())) {
    ++matches;
  }
  // "a,,b" split by "," has 2 matches and gives 3 pieces: "a", "" and "b".
  Array<String> pieces(1 + matches);
  if (matches == 0) {
    pieces[0] = *this;
    return pieces;
  }
  int begin = 0;
  int k = 0;
  for (int at = find_from(*this, separator, 0); at >= 0;
       at = find_from(*this, separator, at + separator.Length())) {
    pieces[k++] = Slice(begin, at);
    begin = at + separator.Length();
  }
  pieces[k] = Slice(begin, n);
  return pieces;
}

String String::Replace(const String& find, const String& repl) const {
  // An empty find text would match everywhere without advancing: treat it as no match.
  if (find.Length() == 0) return *this;
  int matches = 0;
  for (int at = find_from(*this, find, 0); at >= 0;
       at = find_from(*this, find, at + find.Length())) {
    ++matches;
  }
  if (matches == 0) return *this;
  // "aXbX" with "X" replaced by "yy" has 2 matches: 4 - 2 + 4 = 6 units, "ayybyy".
  const int total = Length() - matches * find.Length() + matches * repl.Length();
  // Every unit removed, e.g. all of "aa" replaced by "", so no zero-length body is made.
  if (total == 0) return String();
  Rep* rep = Rep::alloc(total);
  Char* out = rep->data;
  int begin = 0;
  for (int at = find_from(*this, find, 0); at >= 0;
       at = find_from(*this, find, at + find.Length())) {
    std::memcpy(out, Data() + begin, sizeof(Char) * (at - begin));
    out += at - begin;
    std::memcpy(out, repl.Data(), sizeof(Char) * repl.Length());
    out += repl.Length();
    begin = at + find.Length();
  }
  // Copies whatever follows the last match; begin is Length() when the string ends in a match.
  std::memcpy(out, Data() + begin, sizeof(Char) * (Length() - begin));
  return String(rep);
}

int String::ToInt() const {
  char text[64];
  // At most 63 units are read, each cut to its low byte; strtoll skips leading space, stops at the
  // first non-digit and gives 0 when no digit comes.
  const int n = Length() < 63 ? Length() : 63;
  for (int i = 0; i < n; ++i) text[i] = static_cast<char>(Data()[i] & 0xFF);
  text[n] = 0;
  // Saturate outside the 32-bit range, as a 32-bit atoi does.
  const long long value = std::strtoll(text, nullptr, 10);
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

namespace {

template <class Map>
String map_units(const String& s, Map map) {
  const int n = s.Length();
  int first = 0;
  while (first < n && static_cast<Char>(map(s[first])) == s[first]) ++first;
  if (first == n) return s;
  String::Rep* rep = String::Rep::alloc(n);
  // The unchanged prefix is copied as is: lowering "abC" copies "ab" and maps only "C".
  std::memcpy(rep->data, s.Data(), sizeof(Char) * first);
  for (int i = first; i < n; ++i) rep->data[i] = static_cast<Char>(map(s[i]));
  return String(rep);
}

}  // namespace

String String::ToUpper() const {
  // towupper and towlower follow the current C locale.
  return map_units(*this, [](Char c) { return std::towupper(static_cast<wint_t>(c)); });
}

String String::ToLower() const {
  return map_units(*this, [](Char c) { return std::towlower(static_cast<wint_t>(c)); });
}

// ---------------------------------------------------------------------------
// Encodings
// ---------------------------------------------------------------------------

std::string String::ToUtf8() const {
  std::string out;
  out.reserve(static_cast<std::size_t>(Length()));
  for (int i = 0; i < Length(); ++i) {
    const unsigned u = Data()[i];
    // One, two or three bytes by value: 0xE9 gives C3 A9 and 0x20AC gives E2 82 AC.
    if (u < 0x80) {
      out += static_cast<char>(u);
    } else if (u < 0x800) {
      out += static_cast<char>(0xC0 | (u >> 6));
      out += static_cast<char>(0x80 | (u & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (u >> 12));
      out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (u & 0x3F));
    }
  }
  return out;
}

std::optional<String> String::FromUtf8(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto* e = p + bytes.size();
  std::vector<Char> units;
  units.reserve(bytes.size());
  // Sequences of one to three bytes are accepted; a four-byte lead, a stray continuation byte or a
  // sequence cut short by the end returns nullopt.
  auto continuation = [](unsigned char c) { return (c & 0xC0) == 0x80; };
  while (p < e) {
    const unsigned b = *p;
    if (b < 0x80) {
      units.push_back(static_cast<Char>(b));
      p += 1;
    } else if ((b & 0xE0) == 0xC0 && e - p >= 2 && continuation(p[1])) {
      // C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
      units.push_back(static_cast<Char>(((b & 0x1F) << 6) | (p[1] & 0x3F)));
      p += 2;
    } else if ((b & 0xF0) == 0xE0 && e - p >= 3 && continuation(p[1]) && continuation(p[2])) {
      units.push_back(static_cast<Char>(((b & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F)));
      p += 3;
    } else {
      return std::nullopt;
    }
  }
  return String(units.data(), static_cast<int>(units.size()));
}

std::string String::ToNarrow() const {
  std::string out(static_cast<std::size_t>(Length()), '\0');
  // Each unit keeps only its low byte, so any unit above 0xFF loses its high byte.
  for (int i = 0; i < Length(); ++i) out[i] = static_cast<char>(Data()[i] & 0xFF);
  return out;
}

// ---------------------------------------------------------------------------
// Text files
// ---------------------------------------------------------------------------

namespace {

// UTF-16 units from byte pairs after the byte-order mark; an odd last byte is dropped.
String decode_utf16(const std::vector<unsigned char>& bytes, bool big_endian) {
  // Callers pass at least the two mark bytes; big-endian FE FF 00 41 gives one unit, 0x0041.
  const int count = static_cast<int>((bytes.size() - 2) / 2);
  if (count == 0) return String();
  String::Rep* rep = String::Rep::alloc(count);
  for (int i = 0; i < count; ++i) {
    const unsigned a = bytes[2 + 2 * i];
    const unsigned b = bytes[3 + 2 * i];
    rep->data[i] = static_cast<Char>(big_endian ? (a << 8) | b : (b << 8) | a);
  }
  return String(rep);
}

}  // namespace

String String::Load(FILE* file) {
  std::vector<unsigned char> bytes;
  unsigned char block[4096];
  for (;;) {
    // Reads 4096-byte blocks until a short read, which ends the loop at end of file or on a read
    // error alike.
    const std::size_t got = std::fread(block, 1, sizeof block, file);
    bytes.insert(bytes.end(), block, block + got);
    if (got != sizeof block) break;
  }
  const std::size_t n = bytes.size();
  if (n == 0) return String();
  // A UTF-16 byte-order mark decides the byte order; both checks come before the UTF-8 one.
  if (n >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) return decode_utf16(bytes, true);
  if (n >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) return decode_utf16(bytes, false);

  std::size_t start = 0;
  // A UTF-8 mark is skipped; a file that is only the mark decodes to the empty string.
  if (n > 2 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) start = 3;
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()) + start, n - start);
  // The byte-per-unit fallback below runs only when UTF-8 decoding fails, which needs at least one
  // byte, so count is never 0 there.
  if (std::optional<String> decoded = FromUtf8(text)) return *decoded;

  // Not UTF-8: one unit per byte, zero-extended.
  const int count = static_cast<int>(n - start);
  Rep* rep = Rep::alloc(count);
  for (int i = 0; i < count; ++i) rep->data[i] = bytes[start + i];
  return String(rep);
}
