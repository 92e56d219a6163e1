// Helpers over the collector's rings for tests and benchmarks (no test framework needed).
#pragma once

#include "runtime/gc.h"

// Destroys every object in the four rings and resets the collector to its start state
// (rings empty, counters 0, colour 1, no roots). Blocks in the size caches are kept.
inline void gc_reset_heap() {
  for (gc_object* ring : {&gc_queued_list, &gc_unmarked_list, &gc_marked_list, &gc_free_list}) {
    while (ring->succ != ring) {
      gc_object* p = ring->succ;
      gc_unlink(p);
      gc_destroy(p);
    }
  }
  gc_init1();
  gc_clear_roots();
  gc_markbit = 1;
  gc_new_bytes = 0;
  gc_alloced_bytes = 0;
  gc_marked_bytes = 0;
  gc_free_bytes = 0;
  gc_ext_new_bytes = 0;
}

// Number of objects in a ring.
inline int gc_ring_count(const gc_object& ring) {
  int n = 0;
  for (const gc_object* p = ring.succ; p != &ring; p = p->succ) ++n;
  return n;
}

inline bool gc_ring_holds(const gc_object& ring, const gc_object* target) {
  for (const gc_object* p = ring.succ; p != &ring; p = p->succ) {
    if (p == target) return true;
  }
  return false;
}
