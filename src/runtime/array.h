// Array<T>: a fixed-length run of elements behind a handle to one collected body.
//
// The handle is one pointer and is never null: every empty array of an element type
// is that type's one static body (colour 3, never queued, marked or freed). Arrays are
// shared by reference; a resize makes a new body. Storing a collected reference into
// an element must pass the write barrier: use gc_assign(array[i], value). Storing an
// array handle into a field or global: gc_assign(field, array).
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <new>
#include <type_traits>

#include "runtime/errors.h"
#include "runtime/gc.h"
#include "runtime/string.h"

template <class T>
class Array {
 public:
  class Rep : public gc_object {
   public:
    int32_t length;

    explicit Rep(int n) : length(n) {}
    constexpr explicit Rep(gc_static_tag tag) : gc_object(tag), length(0) {}
    ~Rep() override {
      if constexpr (!std::is_trivially_destructible_v<T>) {
        for (int i = 0; i < length; ++i) elements()[i].~T();
      }
    }

    // The elements follow the body's fields in the same block.
    T* elements() {
      return std::launder(reinterpret_cast<T*>(reinterpret_cast<char*>(this) + sizeof(Rep)));
    }

    // Arrays of references mark each element at once; arrays of values hold nothing.
    void mark() override {
      if constexpr (std::is_pointer_v<T>) {
        T* e = elements();
        for (int i = 0; i < length; ++i) {
          if (e[i] != nullptr) gc_mark(e[i]);
        }
      }
    }

    // A new body of n (>= 1) elements, each the type's NIL value.
    static Rep* make(int n) {
      static_assert(alignof(T) <= alignof(Rep), "element alignment");
      // Object sizes are 32-bit: a body that cannot be described is as good as no memory.
      const std::size_t bytes = sizeof(Rep) + sizeof(T) * static_cast<std::size_t>(n);
      if (bytes > static_cast<std::size_t>(INT32_MAX - 7))
        qv_out_of_memory(static_cast<long long>(bytes));
      if constexpr (std::is_arithmetic_v<T> || std::is_pointer_v<T>) {
        // Zero bytes are the NIL value: the elements are not written, so the pages of a
        // large table that is never used in full stay untouched.
        return new (gc_object_alloc_zeroed(static_cast<int>(bytes))) Rep(n);
      } else {
        void* block = gc_object_alloc(static_cast<int>(bytes));
        Rep* rep = new (block) Rep(n);
        T* e = rep->elements();
        for (int i = 0; i < n; ++i) new (&e[i]) T();
        return rep;
      }
    }

    static Rep nullRep;
  };

  // The empty array (the shared static body).
  constexpr Array() : rep_(&Rep::nullRep) {}
  // n NIL elements; n <= 0 gives the shared empty body.
  explicit Array(int n) : rep_(n > 0 ? Rep::make(n) : &Rep::nullRep) {}
  // A copy of n elements (strings shared).
  Array(const T* source, int n) : Array(n) {
    for (int i = 0; i < n; ++i) rep_->elements()[i] = source[i];
  }
  explicit Array(Rep* rep) : rep_(rep) {}

  int Length() const { return rep_->length; }
  // Element i; not tested against the length.
  T& operator[](int i) { return rep_->elements()[i]; }
  const T& operator[](int i) const { return rep_->elements()[i]; }
  T* Data() const { return rep_->elements(); }
  T* begin() const { return rep_->elements(); }
  T* end() const { return rep_->elements() + rep_->length; }
  Rep* GetRep() const { return rep_; }

  // A new body of length n holding the first min(n, length) elements, the rest NIL.
  Array Resize(int n) const {
    Array out(n);
    const int keep = n < Length() ? n : Length();
    for (int i = 0; i < keep; ++i) out[i] = (*this)[i];
    return out;
  }

  // A new body holding elements [offset, offset + count).
  Array Slice(int offset, int count) const { return Array(rep_->elements() + offset, count); }

  bool operator==(const Array& other) const { return rep_ == other.rep_; }
  bool operator!=(const Array& other) const { return rep_ != other.rep_; }

 private:
  Rep* rep_;
};

template <class T>
constinit typename Array<T>::Rep Array<T>::Rep::nullRep{gc_static_tag{}};

// A new array holding the given elements. (Array has no list constructor on purpose:
// `Array<float> a{2}` would otherwise be one element 2, not two zeros.)
template <class T>
Array<T> MakeArray(std::initializer_list<T> items) {
  return Array<T>(items.begin(), static_cast<int>(items.size()));
}

// Sets elements 0..count-1 (count <= the length) of an array of numbers to zero, writing
// only the memory pages that are not all zero already: a large table whose far end was
// never used keeps that end out of memory.
template <class T>
void ZeroFill(Array<T>& array, int count) {
  static_assert(std::is_arithmetic_v<T>, "numbers only");
  constexpr std::uintptr_t kPage = 4096;
  static const unsigned char zeros[kPage] = {};
  unsigned char* at = reinterpret_cast<unsigned char*>(array.Data());
  unsigned char* const end = at + sizeof(T) * static_cast<std::size_t>(count > 0 ? count : 0);
  while (at < end) {
    // Up to the next page boundary, or the end.
    const std::uintptr_t next = (reinterpret_cast<std::uintptr_t>(at) + kPage) & ~(kPage - 1);
    const std::size_t n = std::min<std::size_t>(next - reinterpret_cast<std::uintptr_t>(at),
                                                static_cast<std::size_t>(end - at));
    if (std::memcmp(at, zeros, n) != 0) std::memset(at, 0, n);
    at += n;
  }
}

// Stores an array handle into a field or global through the write barrier.
template <class T>
inline Array<T>& gc_assign(Array<T>& slot, const Array<T>& value) {
  gc_queue_object(value.GetRep());
  slot = value;
  return slot;
}

template <class T>
inline void gc_mark_q(const Array<T>& array) {
  gc_queue_object(array.GetRep());
}

template <class T>
inline void gc_mark(const Array<T>& array) {
  gc_mark_object(array.GetRep());
}

// Registers a global array handle as a root.
template <class T>
inline void gc_root(Array<T>& global) {
  gc_register_root(&global, [](void* slot) { gc_mark_q(*static_cast<Array<T>*>(slot)); });
}
