// The collector: collected objects and the incremental three-colour mark-and-sweep.
//
// Every object of the game's code derives gc_object (through Object), is created with
// `new` (which goes through gc_object_alloc) and lives while it is reachable from a
// registered root. The collector never scans the machine stack: it runs only in
// collector steps (gc_collect) that the host calls between events, when no game code
// is active. Every store of a collected reference into a field, array element or
// global must pass the write barrier (gc_mark_q, or gc_assign which wraps it), except
// stores a constructor makes into the object it is constructing.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <type_traits>

class String;

// Tags for the two kinds of gc_object that are not made by gc_object_alloc.
struct gc_static_tag {};  // static objects of colour 3 (the shared empty arrays)
struct gc_ring_tag {};    // ring sentinels

// ---------------------------------------------------------------------------
// Collected objects
// ---------------------------------------------------------------------------

// Root of every collected object. gc_object_alloc reserves and accounts the block; the
// gc_object constructor then writes the header (the flags of that allocation, and the
// object's place at the tail of the unmarked ring). Writing it in the constructor keeps it
// sound even when the object is value-initialised (`new T()` of a class without a
// user-provided constructor zero-fills the storage before the constructors run).
// flags: bits 0-1 colour, bit 2 zero, bits 3-31 the allocated size in bytes.
class gc_object {
 public:
  gc_object* succ;
  gc_object* pred;
  uint32_t flags;

  gc_object();
  constexpr explicit gc_object(gc_static_tag) : succ(nullptr), pred(nullptr), flags(3) {}
  constexpr explicit gc_object(gc_ring_tag) : succ(this), pred(this), flags(3) {}
  gc_object(const gc_object&) = delete;
  gc_object& operator=(const gc_object&) = delete;
  virtual ~gc_object() {}

  // Queues every collected reference this object holds (gc_mark_q on each field).
  virtual void mark() {}

  uint32_t gc_size() const { return flags & ~7u; }
  uint32_t gc_colour() const { return flags & 3u; }

  static void* operator new(std::size_t size);
  static void* operator new(std::size_t, void* where) noexcept { return where; }
  // Collected objects are destroyed only by the collector (gc_destroy); a delete
  // expression would bypass the rings, so it is a fatal error.
  static void operator delete(void* p) noexcept;
  static void operator delete(void*, void*) noexcept {}
};

// Root of every interface class; inherited as a virtual base. An interface reference
// reaches its object through a dynamic cast to gc_object.
class gc_interface {
 public:
  virtual ~gc_interface() {}
};

// Writes the header of an object whose constructor is running, from the allocation
// gc_object_alloc made for it. An object not made by gc_object_alloc is a fatal error.
void gc_object_adopt(gc_object* p);

inline gc_object::gc_object() {
  gc_object_adopt(this);
}

// ---------------------------------------------------------------------------
// Collector state (main thread only, except gc_ext_new_bytes)
// ---------------------------------------------------------------------------

extern int32_t gc_markbit;                     // colour of objects not yet reached in this cycle
extern int32_t gc_new_bytes;                   // allocated since the last completed cycle
extern int32_t gc_alloced_bytes;               // bytes in the queued, unmarked and marked rings
extern int32_t gc_marked_bytes;                // bytes in the marked ring
extern int32_t gc_free_bytes;                  // bytes in the free ring
extern std::atomic<int32_t> gc_ext_new_bytes;  // bytes allocated outside the collector

extern gc_object gc_queued_list;    // reached, not yet scanned; scanned from the head
extern gc_object gc_unmarked_list;  // unreached in this cycle; new objects go here
extern gc_object gc_marked_list;    // reached and scanned
extern gc_object gc_free_list;      // swept, waiting to be destroyed, oldest first

extern gc_object* gc_cache[8];  // free blocks below 64 bytes, by size / 8, linked through
                                // their first word

// Bytes allocated (collected plus external) after which a collector step ends the cycle.
constexpr int32_t gc_cycle_bytes = 8 * 1024 * 1024;

// ---------------------------------------------------------------------------
// Ring operations (constant time)
// ---------------------------------------------------------------------------

inline void gc_unlink(gc_object* p) {
  p->pred->succ = p->succ;
  p->succ->pred = p->pred;
}

inline void gc_append(gc_object* p, gc_object& ring) {
  p->succ = &ring;
  p->pred = ring.pred;
  ring.pred->succ = p;
  ring.pred = p;
}

// ---------------------------------------------------------------------------
// Allocation and release
// ---------------------------------------------------------------------------

// Memory for a new collected object of `size` bytes, counted as allocated; its
// constructor links it at the tail of the unmarked ring (gc_object_adopt). Destroys swept
// objects worth `size` bytes first.
gc_object* gc_object_alloc(int size);
// gc_object_alloc with every byte of the block zero.
gc_object* gc_object_alloc_zeroed(int size);

// Returns the block of a destroyed object of `size` bytes to its size cache or the heap.
void gc_object_free(void* block, uint32_t size);

// Runs an object's destructor and returns its block (the collector's deleting destructor).
void gc_destroy(gc_object* p);

// ---------------------------------------------------------------------------
// Marking
// ---------------------------------------------------------------------------

// Queues an object not yet reached in this cycle: the write barrier.
inline void gc_queue_object(gc_object* p) {
  if (p->gc_colour() == static_cast<uint32_t>(gc_markbit)) {
    p->flags ^= 1;
    gc_unlink(p);
    gc_append(p, gc_queued_list);
  }
}

// Marks an object at once: moves it to the marked ring and queues its references.
inline void gc_mark_object(gc_object* p) {
  if (p->gc_colour() == static_cast<uint32_t>(gc_markbit)) {
    p->flags ^= 1;
    gc_marked_bytes += static_cast<int32_t>(p->gc_size());
    gc_unlink(p);
    gc_append(p, gc_marked_list);
    p->mark();
  }
}

// The collected object behind a reference of any collected or interface type.
template <class T>
inline gc_object* gc_object_of(T* p) {
  if constexpr (std::is_base_of_v<gc_object, T>) {
    return p;
  } else {
    static_assert(std::is_base_of_v<gc_interface, T>, "not a collected or interface type");
    return p ? dynamic_cast<gc_object*>(p) : nullptr;
  }
}

// The write barrier and the body of every mark override.
template <class T>
inline void gc_mark_q(T* p) {
  if (gc_object* o = gc_object_of(p)) gc_queue_object(o);
}

// Immediate mark of one reference.
template <class T>
inline void gc_mark(T* p) {
  if (gc_object* o = gc_object_of(p)) gc_mark_object(o);
}

// Stores a collected reference through the write barrier; returns the value.
template <class T, class U>
inline U* gc_assign(T*& slot, U* value) {
  gc_mark_q(value);
  slot = value;
  return value;
}

// Scans queued objects until gc_marked_bytes reaches target.
void gc_mark_queued(int32_t target);

// One collector step: ends the cycle after 8 MiB of allocation, else marks in proportion.
void gc_collect();

// Ends a cycle: unreached objects go to the free ring, survivors become unreached.
void gc_sweep();

// Queues the roots: every registered global, in registration order.
void gc_mark();

// Locals are never scanned.
inline void gc_mark_locals() {}

// Atomically adds bytes allocated outside the collector (pixel, sample and file buffers).
inline void gc_ext_malloced(int bytes) {
  gc_ext_new_bytes.fetch_add(bytes, std::memory_order_relaxed);
}

// Finishes marking and sweeping at once, then queues the roots.
void gc_collect_all();

// Destroys swept objects until `bytes` of the free ring are gone (or the ring is empty).
void gc_flush_free(int bytes);

// Empties the four rings / queues the roots.
void gc_init1();
void gc_init2();

// Microseconds from a monotonic clock; 0 if the clock is unavailable.
int64_t gc_micros();

// Checks a ring's links; on a fault prints text and "LIST ERROR!" and ends with -1.
void gc_validate_list(gc_object& ring, const char* text);

// True when p is the address of a live collected object (one in the queued, unmarked
// or marked ring). Walks the rings: for the debugger, not for hot paths.
bool gc_is_live(const void* p);

// ---------------------------------------------------------------------------
// Roots
// ---------------------------------------------------------------------------

// The one list of roots: each module registers the globals that hold collected
// references, once, in its initialisation; gc_mark() queues them in registration order.
using gc_root_marker = void (*)(void* slot);
void gc_register_root(void* slot, gc_root_marker marker);

// Registers a global holding a collected or interface reference.
template <class T>
inline void gc_root(T*& global) {
  gc_register_root(&global, [](void* slot) { gc_mark_q(*static_cast<T**>(slot)); });
}

// Forgets every registered root (the program's start-up empties the list before the
// modules register theirs; tests use it between cases).
void gc_clear_roots();

// ---------------------------------------------------------------------------
// The base of the game's classes
// ---------------------------------------------------------------------------

class Object : public gc_object {
 public:
  Object() {}
  virtual bool Equals(Object* other) { return this == other; }
  // The sign of the address difference: -1, 0 or 1.
  virtual int Compare(Object* other);
  virtual String debug();
};

// Base of the language's exceptions (thrown as pointers).
class ThrowableObject : public Object {
 public:
  ThrowableObject() {}
};
