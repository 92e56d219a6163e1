// String: immutable text of 16-bit units behind a reference-counted shared body.
//
// Strings are not collected objects: a body lives while a handle refers to it. Copies
// share the body; operations that would return their receiver unchanged return it
// shared. Every empty string points at the one static body String::nullRep. Strings
// belong to the main thread (counts are plain integers).
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

template <class T>
class Array;

// One UTF-16 code unit. Surrogates are never paired anywhere in the system.
using Char = char16_t;

class String {
 public:
  // The body: count, length, then `length` units; no terminator.
  struct Rep {
    int32_t refs;
    int32_t length;
    Char data[1];  // `length` units; the block is allocated to fit them

    void retain() { ++refs; }
    // Drops one reference; frees the body when none is left (never String::nullRep).
    void release();
    // A new body with refs 1 and room for `length` (>= 1) units.
    static Rep* alloc(int length);
  };

  static Rep nullRep;

  constexpr String() : rep_(&nullRep) {}
  // `count` units copied; 0 gives the empty string.
  String(const Char* units, int count);
  // A zero-terminated run of units (u"..." literals).
  String(const Char* units);
  // The decimal text of the value, as printf's "%i" writes it.
  explicit String(int value);
  // One unit per byte of a zero-terminated narrow text, each byte sign-extended
  // (0xE9 gives 0xFFE9). Callers pass ASCII.
  String(const char* text);
  // Takes over a body whose refs already count this handle.
  explicit String(Rep* rep) : rep_(rep) {}

  String(const String& other) : rep_(other.rep_) { rep_->retain(); }
  String(String&& other) noexcept : rep_(other.rep_) { other.rep_ = &nullRep; }
  String& operator=(const String& other);
  String& operator=(String&& other) noexcept;
  ~String() { rep_->release(); }

  int Length() const { return rep_->length; }
  // The unit at index i; not tested against the length.
  Char operator[](int i) const { return rep_->data[i]; }
  const Char* Data() const { return rep_->data; }
  Rep* GetRep() const { return rep_; }
  bool IsEmpty() const { return rep_->length == 0; }

  String operator+(const String& other) const;
  String& operator+=(const String& other);

  bool operator==(const String& other) const;
  bool operator!=(const String& other) const { return !(*this == other); }

  // Units from..term-1 after clamping (negative indexes count from the end).
  String Slice(int from) const;
  String Slice(int from, int term) const;

  // First index >= max(start, 0) at which text stands, or -1.
  int Find(const String& text, int start = 0) const;
  // Greatest index at which text stands, or -1.
  int FindLast(const String& text) const;
  bool StartsWith(const String& text) const;
  bool EndsWith(const String& text) const;

  // The items joined with this string as the separator.
  String Join(const Array<String>& items) const;
  Array<String> Split(const String& separator) const;
  // Every non-overlapping match of find, left to right, replaced by repl. An empty find
  // text matches nowhere: the receiver is returned.
  String Replace(const String& find, const String& repl) const;

  // The leading decimal integer of the low bytes of the first 63 units; 0 when none.
  // Values beyond the 32-bit range saturate.
  int ToInt() const;

  String ToUpper() const;
  String ToLower() const;

  // Each unit alone as 1, 2 or 3 UTF-8 bytes (surrogates encoded one by one).
  std::string ToUtf8() const;
  // Decodes 1- to 3-byte UTF-8 sequences; any malformed byte fails the whole decode.
  // Overlong forms are accepted as they decode.
  static std::optional<String> FromUtf8(std::string_view bytes);
  // The low 8 bits of each unit (error texts, the debugger, ToInt).
  std::string ToNarrow() const;

  // The rest of an open file decoded as text: UTF-16 with either byte-order mark,
  // UTF-8 with or without its mark, else one unit per byte.
  static String Load(FILE* file);

 private:
  Rep* rep_;
};

String operator+(const char* a, const String& b);
