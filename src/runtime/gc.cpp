// The incremental collector: allocation, the write barrier, scanning, sweeping, roots.
#include "runtime/gc.h"

#include <cassert>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "runtime/errors.h"
#include "runtime/string.h"

// ---------------------------------------------------------------------------
// State
// ---------------------------------------------------------------------------

int32_t gc_markbit = 1;
int32_t gc_new_bytes = 0;
int32_t gc_alloced_bytes = 0;
int32_t gc_marked_bytes = 0;
int32_t gc_free_bytes = 0;
std::atomic<int32_t> gc_ext_new_bytes{0};

gc_object gc_queued_list{gc_ring_tag{}};
gc_object gc_unmarked_list{gc_ring_tag{}};
gc_object gc_marked_list{gc_ring_tag{}};
gc_object gc_free_list{gc_ring_tag{}};

gc_object* gc_cache[8];

namespace {

struct Root {
  void* slot;
  gc_root_marker marker;
};

std::vector<Root>& roots() {
  static std::vector<Root> list;
  return list;
}

// A block handed out by gc_object_alloc whose constructor has not run yet.
struct PendingObject {
  gc_object* object;
  uint32_t flags;
};

std::vector<PendingObject>& pending_objects() {
  static std::vector<PendingObject> list;
  return list;
}

void empty_ring(gc_object& ring) {
  ring.succ = &ring;
  ring.pred = &ring;
}

bool ring_empty(const gc_object& ring) {
  return ring.succ == &ring;
}

// Moves every object of `from` to the tail of `to`, leaving `from` empty.
void splice_ring(gc_object& from, gc_object& to) {
  if (ring_empty(from)) return;
  gc_object* first = from.succ;
  gc_object* last = from.pred;
  first->pred = to.pred;
  to.pred->succ = first;
  last->succ = &to;
  to.pred = last;
  empty_ring(from);
}

bool ring_holds(const gc_object& ring, const void* p) {
  for (const gc_object* o = ring.succ; o != &ring; o = o->succ) {
    if (o == p) return true;
  }
  return false;
}

}  // namespace

// ---------------------------------------------------------------------------
// Allocation and release
// ---------------------------------------------------------------------------

void* gc_object::operator new(std::size_t size) {
  return gc_object_alloc(static_cast<int>(size));
}

void gc_object::operator delete(void*) noexcept {
  std::fputs("collected objects are destroyed only by the collector\n", stderr);
  std::abort();
}

namespace {

gc_object* alloc_block(int size, bool zeroed) {
  assert(size >= static_cast<int>(sizeof(gc_object)));
  // Sizes are whole multiples of 8; bits 0-2 of flags hold the colour.
  size = (size + 7) & ~7;
  // Saturates rather than wraps: a program that only ever collects with gc_collect_all
  // (which leaves the count alone) would otherwise overflow it. Any count above the
  // cycle size ends the cycle at the next step, so the stepping is the same.
  gc_new_bytes = size > INT32_MAX - gc_new_bytes ? INT32_MAX : gc_new_bytes + size;

  // Destroy swept objects worth `size` bytes: their destructors run here.
  int32_t limit = gc_free_bytes - size;
  if (limit < 0) limit = 0;
  while (gc_free_bytes > limit && !ring_empty(gc_free_list)) {
    gc_object* dead = gc_free_list.succ;
    gc_unlink(dead);
    gc_destroy(dead);
  }

  void* block = nullptr;
  if (size < 64 && gc_cache[size / 8] != nullptr) {
    block = gc_cache[size / 8];
    std::memcpy(&gc_cache[size / 8], block, sizeof(gc_object*));
    if (zeroed) std::memset(block, 0, static_cast<std::size_t>(size));
  } else {
    // calloc leaves fresh pages untouched: a large table stays out of memory until used.
    block = zeroed ? std::calloc(1, static_cast<std::size_t>(size))
                   : std::malloc(static_cast<std::size_t>(size));
    if (block == nullptr) qv_out_of_memory(size);
  }

  // The new object counts as unreached; its constructor writes these flags and links it.
  gc_object* p = static_cast<gc_object*>(block);
  pending_objects().push_back(
      PendingObject{p, static_cast<uint32_t>(gc_markbit) | static_cast<uint32_t>(size)});
  gc_alloced_bytes += size;
  return p;
}

}  // namespace

gc_object* gc_object_alloc(int size) {
  return alloc_block(size, false);
}

gc_object* gc_object_alloc_zeroed(int size) {
  return alloc_block(size, true);
}

void gc_object_adopt(gc_object* p) {
  // Allocations nest (an argument of a constructor may allocate), and constructors finish
  // innermost first, so the object is almost always the last one pending.
  std::vector<PendingObject>& pending = pending_objects();
  for (std::size_t i = pending.size(); i-- > 0;) {
    if (pending[i].object == p) {
      p->flags = pending[i].flags;
      gc_append(p, gc_unmarked_list);
      pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(i));
      return;
    }
  }
  std::fputs("collected object not made by gc_object_alloc\n", stderr);
  std::abort();
}

void gc_object_free(void* block, uint32_t size) {
  gc_free_bytes -= static_cast<int32_t>(size);
  if (size < 64) {
    // The block holds no object any more: the cache links free blocks through their first
    // word.
    std::memcpy(block, &gc_cache[size / 8], sizeof(gc_object*));
    gc_cache[size / 8] = static_cast<gc_object*>(block);
  } else {
    std::free(block);
  }
}

void gc_destroy(gc_object* p) {
  // The size is read before the destructor ends the object's lifetime.
  const uint32_t size = p->gc_size();
  p->~gc_object();
  gc_object_free(p, size);
}

// ---------------------------------------------------------------------------
// Marking and sweeping
// ---------------------------------------------------------------------------

void gc_mark_queued(int32_t target) {
  while (gc_marked_bytes < target && !ring_empty(gc_queued_list)) {
    gc_object* p = gc_queued_list.succ;
    gc_unlink(p);
    gc_append(p, gc_marked_list);
    gc_marked_bytes += static_cast<int32_t>(p->gc_size());
    p->mark();
  }
}

void gc_collect() {
  if (static_cast<int64_t>(gc_new_bytes) + gc_ext_new_bytes.load(std::memory_order_relaxed) >
      gc_cycle_bytes) {
    // End of the cycle. Additions made by a loader thread after the read survive.
    const int32_t ext = gc_ext_new_bytes.load(std::memory_order_relaxed);
    gc_ext_new_bytes.fetch_sub(ext, std::memory_order_relaxed);
    gc_mark_queued(INT32_MAX);
    gc_sweep();
    gc_mark();
    gc_new_bytes = 0;
  } else {
    // Keep marking in step with allocation: everything alive when the cycle began is
    // due to be scanned by the time gc_new_bytes reaches the cycle size.
    const int64_t product =
        static_cast<int64_t>(gc_alloced_bytes - gc_new_bytes) * static_cast<int64_t>(gc_new_bytes);
    // Low 32 bits of the quotient, added with wrap-around.
    const int32_t target = static_cast<int32_t>(static_cast<uint32_t>(gc_new_bytes) +
                                                static_cast<uint32_t>(product / gc_cycle_bytes));
    gc_mark_queued(target);
  }
}

void gc_sweep() {
  if (gc_alloced_bytes != gc_marked_bytes) {
    gc_free_bytes += gc_alloced_bytes - gc_marked_bytes;
    splice_ring(gc_unmarked_list, gc_free_list);
  }
  // Survivors become the unreached objects of the next cycle; the colour flip below
  // makes their current colour mean "unreached" without touching them.
  empty_ring(gc_unmarked_list);
  splice_ring(gc_marked_list, gc_unmarked_list);
  gc_alloced_bytes = gc_marked_bytes;
  gc_marked_bytes = 0;
  gc_markbit ^= 1;
}

void gc_mark() {
  for (const Root& root : roots()) root.marker(root.slot);
}

void gc_collect_all() {
  gc_mark_queued(INT32_MAX);
  gc_sweep();
  gc_mark();
}

void gc_flush_free(int bytes) {
  int32_t limit = gc_free_bytes - bytes;
  if (limit < 0) limit = 0;
  while (gc_free_bytes > limit && !ring_empty(gc_free_list)) {
    gc_object* dead = gc_free_list.succ;
    gc_unlink(dead);
    gc_destroy(dead);
  }
}

void gc_init1() {
  empty_ring(gc_queued_list);
  empty_ring(gc_unmarked_list);
  empty_ring(gc_marked_list);
  empty_ring(gc_free_list);
}

void gc_init2() {
  gc_mark();
}

// ---------------------------------------------------------------------------
// Roots
// ---------------------------------------------------------------------------

void gc_register_root(void* slot, gc_root_marker marker) {
  roots().push_back(Root{slot, marker});
}

void gc_clear_roots() {
  roots().clear();
}

// ---------------------------------------------------------------------------
// Diagnostics
// ---------------------------------------------------------------------------

int64_t gc_micros() {
  using namespace std::chrono;
  return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

void gc_validate_list(gc_object& ring, const char* text) {
  gc_object* p = &ring;
  do {
    if (p->succ == nullptr || p->pred == nullptr || p->succ->pred != p) {
      if (text != nullptr) std::printf("%s", text);
      std::printf("LIST ERROR!\n");
      std::fflush(stdout);
      std::exit(-1);
    }
    p = p->succ;
  } while (p != &ring);
}

bool gc_is_live(const void* p) {
  if (p == nullptr) return false;
  return ring_holds(gc_queued_list, p) || ring_holds(gc_unmarked_list, p) ||
         ring_holds(gc_marked_list, p);
}

// ---------------------------------------------------------------------------
// Object
// ---------------------------------------------------------------------------

int Object::Compare(Object* other) {
  // Compare pointers as integers: a 64-bit difference truncated to int could flip sign.
  const auto a = reinterpret_cast<std::uintptr_t>(this);
  const auto b = reinterpret_cast<std::uintptr_t>(other);
  return a < b ? -1 : (a > b ? 1 : 0);
}

String Object::debug() {
  return String("+Object\n");
}
