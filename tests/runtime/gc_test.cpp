// The collector: allocation accounting, the barrier, cycle boundaries, sweeping.
#include "runtime/gc.h"

#include <gtest/gtest.h>

#include <cstring>

#include "runtime/array.h"
#include "support/gc_support.h"

namespace {

int destroyed = 0;

// A collected object with one reference field and a destructor we can observe.
class Node : public Object {
 public:
  Node* m_next = nullptr;
  Node() {}
  ~Node() override { ++destroyed; }
  void mark() override { gc_mark_q(m_next); }
};

Node* root_node = nullptr;

class Interface : public virtual gc_interface {
 public:
  virtual int Value() = 0;
};

class Implementor : public Object, public virtual Interface {
 public:
  Implementor() {}
  int Value() override { return 7; }
};

// Ends the current cycle at the next step.
void force_cycle_end() {
  gc_ext_malloced(gc_cycle_bytes + 1);
}

class CollectorTest : public GcTest {
 protected:
  void SetUp() override {
    GcTest::SetUp();
    destroyed = 0;
    root_node = nullptr;
    gc_root(root_node);
  }
};

TEST_F(CollectorTest, SizesRoundUpToEightAndSmallBlocksAreRecycled) {
  // The smallest object is the bare header; a request 4 bytes above it rounds up to 8.
  const int request = sizeof(gc_object) + 4;
  const uint32_t rounded = sizeof(gc_object) + 8;
  gc_object* p = new (gc_object_alloc(request)) gc_object();
  EXPECT_EQ(p->gc_size(), rounded);
  EXPECT_EQ(p->gc_colour(), 1u);
  EXPECT_EQ(gc_new_bytes, static_cast<int32_t>(rounded));
  EXPECT_EQ(gc_alloced_bytes, static_cast<int32_t>(rounded));
  EXPECT_EQ(gc_unmarked_list.pred, p);

  // Destroy it as the collector would, then ask for the same size class again.
  gc_unlink(p);
  gc_alloced_bytes -= rounded;
  gc_free_bytes += rounded;
  gc_destroy(p);
  EXPECT_EQ(gc_free_bytes, 0);
  ASSERT_EQ(gc_cache[rounded / 8], p);
  gc_object* below = nullptr;  // free blocks are linked through their first word
  std::memcpy(&below, static_cast<void*>(p), sizeof below);
  gc_object* q = new (gc_object_alloc(request - 3)) gc_object();
  EXPECT_EQ(q, p) << "a small block is reused for the next object of its size";
  EXPECT_EQ(gc_cache[rounded / 8], below);
}

// A class with an implicit constructor: `new Plain()` zero-fills it before construction.
class Plain : public Object {
 public:
  Object* m_ref = nullptr;
  void mark() override { gc_mark_q(m_ref); }
};

// Holds an object made while its own constructor's arguments were evaluated.
class Holder : public Object {
 public:
  Object* m_held;
  explicit Holder(Object* held) : m_held(held) {}
  void mark() override { gc_mark_q(m_held); }
};

TEST_F(CollectorTest, HeadersAreSoundForValueInitialisedAndNestedObjects) {
  Plain* plain = new Plain();
  EXPECT_EQ(plain->gc_size(), (sizeof(Plain) + 7) & ~7u);
  EXPECT_EQ(plain->gc_colour(), 1u);
  EXPECT_TRUE(gc_ring_holds(gc_unmarked_list, plain));

  Holder* holder = new Holder(new Plain());  // allocated first, constructed last
  EXPECT_TRUE(gc_ring_holds(gc_unmarked_list, holder));
  EXPECT_TRUE(gc_ring_holds(gc_unmarked_list, holder->m_held));
  EXPECT_EQ(gc_ring_count(gc_unmarked_list), 3);
  gc_validate_list(gc_unmarked_list, "unmarked ring");
}

TEST_F(CollectorTest, UnreachableObjectIsSweptThenDestroyedByALaterAllocation) {
  Node* lost = new Node();
  (void)lost;
  gc_mark();
  force_cycle_end();
  gc_collect();
  EXPECT_TRUE(gc_ring_holds(gc_free_list, lost));
  EXPECT_EQ(destroyed, 0) << "sweeping does not destroy";
  EXPECT_EQ(gc_free_bytes, static_cast<int32_t>(sizeof(Node)));

  new Node();
  EXPECT_EQ(destroyed, 1) << "the allocation destroyed the swept object";
  EXPECT_EQ(gc_free_bytes, 0);
}

TEST_F(CollectorTest, ReachableObjectsSurviveAndSweepAccountsForThem) {
  gc_assign(root_node, new Node());
  gc_assign(root_node->m_next, new Node());
  new Node();  // garbage
  gc_mark();
  force_cycle_end();
  gc_collect();

  const int32_t node = sizeof(Node);
  EXPECT_EQ(gc_alloced_bytes, 2 * node) << "only the survivors count";
  EXPECT_EQ(gc_marked_bytes, 0);
  EXPECT_EQ(gc_free_bytes, node);
  // The root is queued again for the next cycle; the node behind it waits unreached.
  EXPECT_EQ(gc_ring_count(gc_queued_list), 1);
  EXPECT_EQ(gc_ring_count(gc_unmarked_list), 1);
  EXPECT_EQ(gc_markbit, 0);
  // The survivors' colour now means "unreached": the next cycle can collect them.
  EXPECT_EQ(root_node->m_next->gc_colour(), 0u);
}

TEST_F(CollectorTest, BarrierKeepsObjectStoredIntoScannedObject) {
  gc_assign(root_node, new Node());
  gc_mark();
  gc_mark_queued(INT32_MAX);  // root_node is now scanned
  ASSERT_TRUE(gc_ring_holds(gc_marked_list, root_node));

  Node* late = new Node();
  gc_assign(root_node->m_next, late);
  EXPECT_TRUE(gc_ring_holds(gc_queued_list, late));
  force_cycle_end();
  gc_collect();
  EXPECT_FALSE(gc_ring_holds(gc_free_list, late));
  EXPECT_EQ(root_node->m_next, late);
}

TEST_F(CollectorTest, StoreWithoutBarrierIntoScannedObjectIsLost) {
  // The counterpart of the barrier test: it shows what the barrier protects against.
  gc_assign(root_node, new Node());
  gc_mark();
  gc_mark_queued(INT32_MAX);
  Node* late = new Node();
  root_node->m_next = late;  // no barrier
  force_cycle_end();
  gc_collect();
  EXPECT_TRUE(gc_ring_holds(gc_free_list, late));
  root_node->m_next = nullptr;
}

TEST_F(CollectorTest, ExactlyEightMebibytesIsStillIncremental) {
  gc_mark();
  gc_ext_malloced(gc_cycle_bytes);
  gc_collect();
  EXPECT_EQ(gc_markbit, 1) << "no sweep at exactly 8 MiB";
  EXPECT_EQ(gc_ext_new_bytes.load(), gc_cycle_bytes);
  gc_ext_malloced(1);
  gc_collect();
  EXPECT_EQ(gc_markbit, 0) << "one byte more ends the cycle";
  EXPECT_EQ(gc_ext_new_bytes.load(), 0);
  EXPECT_EQ(gc_new_bytes, 0);
}

// Collecting only with gc_collect_all never resets the count of new bytes: it stops at
// the largest int instead of overflowing, and the next step still ends the cycle.
TEST_F(CollectorTest, NewBytesCountSaturatesAndStillEndsTheCycle) {
  gc_new_bytes = INT32_MAX - 8;
  new Node();
  EXPECT_EQ(gc_new_bytes, INT32_MAX);
  new Node();
  EXPECT_EQ(gc_new_bytes, INT32_MAX);
  const int32_t markbit = gc_markbit;
  gc_collect();
  EXPECT_NE(gc_markbit, markbit) << "the cycle ended";
  EXPECT_EQ(gc_new_bytes, 0);
}

TEST_F(CollectorTest, StepWithEmptyQueueChangesNothing) {
  new Node();
  const int32_t alloced = gc_alloced_bytes, fresh = gc_new_bytes, markbit = gc_markbit;
  gc_collect();
  EXPECT_EQ(gc_alloced_bytes, alloced);
  EXPECT_EQ(gc_new_bytes, fresh);
  EXPECT_EQ(gc_marked_bytes, 0);
  EXPECT_EQ(gc_markbit, markbit);
  EXPECT_EQ(gc_ring_count(gc_unmarked_list), 1);
}

TEST_F(CollectorTest, IncrementalStepMarksInProportionToAllocation) {
  // About 2 MiB of objects alive before the cycle, as one chain from the root.
  constexpr int count = 50000;
  const int32_t node = sizeof(Node);
  Node* tail = gc_assign(root_node, new Node());
  for (int i = 1; i < count; ++i) tail = gc_assign(tail->m_next, new Node());
  gc_new_bytes = 0;  // as if they were made in an earlier cycle
  gc_mark();

  // Allocating an eighth of the cycle's bytes makes the step scan the new bytes' worth
  // plus an eighth of the old heap.
  Array<int> fresh(gc_cycle_bytes / 8 / 4);
  const int64_t old_bytes = gc_alloced_bytes - gc_new_bytes;
  const int64_t target = gc_new_bytes + old_bytes * gc_new_bytes / gc_cycle_bytes;
  ASSERT_LT(target, int64_t{count} * node) << "the fixture must leave objects unscanned";
  gc_collect();
  EXPECT_GE(gc_marked_bytes, target);
  EXPECT_LT(gc_marked_bytes, target + node) << "scanning stops at the target";
  EXPECT_GT(gc_ring_count(gc_queued_list), 0);
}

TEST_F(CollectorTest, AllocationDestroysEverySweptObjectWhenFreeBytesAreShort) {
  for (int i = 0; i < 3; ++i) new Node();
  gc_mark();
  force_cycle_end();
  gc_collect();
  ASSERT_EQ(gc_ring_count(gc_free_list), 3);
  // A request larger than all swept bytes destroys them all.
  Array<int> big(64);
  EXPECT_EQ(destroyed, 3);
  EXPECT_EQ(gc_ring_count(gc_free_list), 0);
  EXPECT_EQ(gc_free_bytes, 0);
}

TEST_F(CollectorTest, StaticEmptyBodiesNeverMove) {
  Array<int> empty;
  Array<Node*> empty_nodes;
  auto* body = empty.GetRep();
  for (int cycle = 0; cycle < 3; ++cycle) {
    gc_mark_q(empty);
    gc_mark(empty_nodes);
    gc_mark();
    force_cycle_end();
    gc_collect();
    EXPECT_EQ(body->flags, 3u);
    EXPECT_EQ(body->succ, nullptr);
    EXPECT_EQ(empty_nodes.GetRep()->flags, 3u);
  }
  EXPECT_EQ(Array<int>(0).GetRep(), body);
}

TEST_F(CollectorTest, InterfaceReferencesReachTheirObject) {
  Implementor* object = new Implementor();
  Interface* as_interface = object;
  gc_mark_q(as_interface);
  EXPECT_TRUE(gc_ring_holds(gc_queued_list, object));
  EXPECT_EQ(as_interface->Value(), 7);
}

TEST_F(CollectorTest, LivenessLookupOnlyNamesObjectsInTheLiveRings) {
  Node* live = new Node();
  int on_stack = 0;
  EXPECT_TRUE(gc_is_live(live));
  EXPECT_FALSE(gc_is_live(&on_stack));
  EXPECT_FALSE(gc_is_live(nullptr));
  gc_mark();
  force_cycle_end();
  gc_collect();
  EXPECT_FALSE(gc_is_live(live)) << "a swept object is no longer live";
}

TEST_F(CollectorTest, CompareGivesTheSignOfTheAddressDifference) {
  Node* a = new Node();
  Node* b = new Node();
  const int expected = a < b ? -1 : 1;
  EXPECT_EQ(a->Compare(b), expected);
  EXPECT_EQ(b->Compare(a), -expected);
  EXPECT_EQ(a->Compare(a), 0);
  EXPECT_TRUE(a->Equals(a));
  EXPECT_FALSE(a->Equals(b));
}

TEST_F(CollectorTest, CollectAllFinishesTheCycleWithoutTouchingAllocationCounts) {
  gc_assign(root_node, new Node());
  new Node();
  gc_mark();
  const int32_t fresh = gc_new_bytes;
  gc_collect_all();
  EXPECT_EQ(gc_ring_count(gc_free_list), 1);
  EXPECT_EQ(gc_new_bytes, fresh);
  gc_flush_free(1);
  EXPECT_EQ(destroyed, 1);
}

}  // namespace
