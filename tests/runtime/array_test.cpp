// Arrays: shared empty bodies, NIL elements, resizing, marking of reference arrays.
#include "runtime/array.h"

#include <gtest/gtest.h>
#include <unistd.h>  // sysconf

#include <cmath>   // signbit
#include <cstdio>  // /proc/self/statm

#include "support/gc_support.h"

namespace {

class Leaf : public Object {
 public:
  Leaf() {}
};

class Source : public virtual gc_interface {};

// An interface implemented by something that is not a collected object.
class Foreign : public Source {};

class ArrayTest : public GcTest {};

TEST_F(ArrayTest, EmptyArraysShareOneStaticBody) {
  EXPECT_EQ(Array<int>(0).GetRep(), Array<int>(0).GetRep());
  EXPECT_EQ(Array<int>(-4).GetRep(), Array<int>().GetRep());
  EXPECT_EQ(Array<String>().GetRep()->flags, 3u);
  EXPECT_EQ(Array<int>().Length(), 0);
  EXPECT_EQ(gc_alloced_bytes, 0) << "length 0 never allocates";
}

TEST_F(ArrayTest, NewElementsAreNil) {
  Array<int> ints(3);
  Array<float> floats(2);
  Array<bool> flags(2);
  Array<Leaf*> leaves(2);
  Array<String> texts(2);
  EXPECT_EQ(ints[0] + ints[1] + ints[2], 0);
  EXPECT_EQ(floats[1], 0.0f);
  EXPECT_FALSE(flags[1]);
  EXPECT_EQ(leaves[0], nullptr);
  EXPECT_EQ(texts[1].GetRep(), &String::nullRep);
  // One block: header, length, then the elements.
  EXPECT_EQ(ints.GetRep()->gc_size(), (sizeof(Array<int>::Rep) + 3 * sizeof(int) + 7) & ~7u);
}

TEST_F(ArrayTest, ArraysOfNumbersAreNilInARecycledBlock) {
  const void* block = nullptr;
  {
    Array<int> used(3);
    for (int i = 0; i < 3; ++i) used[i] = -1;
    block = used.GetRep();
  }
  gc_mark();
  gc_ext_malloced(gc_cycle_bytes + 1);
  gc_collect();
  gc_flush_free(1);  // the small block goes back to its size cache
  Array<int> fresh(3);
  ASSERT_EQ(fresh.GetRep(), block) << "the block is reused";
  EXPECT_EQ(fresh[0], 0);
  EXPECT_EQ(fresh[1], 0);
  EXPECT_EQ(fresh[2], 0);
}

TEST_F(ArrayTest, ZeroFillClearsTheCountAcrossPagesAndNothingBeyond) {
  Array<float> table(5000);  // about five pages
  for (int i = 0; i < 5000; ++i) table[i] = (i % 1500 == 7) ? 2.5f : 0.0f;
  table[3000] = -0.0f;  // a zero that is not zero bytes
  table[4100] = 9.0f;
  ZeroFill(table, 4100);
  for (int i = 0; i < 4100; ++i) {
    ASSERT_EQ(std::signbit(table[i]), false) << i;
    ASSERT_EQ(table[i], 0.0f) << i;
  }
  EXPECT_EQ(table[4100], 9.0f) << "past the count";
  ZeroFill(table, 0);
  EXPECT_EQ(table[4100], 9.0f);
}

// Resident pages of this process, in KiB.
long ResidentKib() {
  long pages = 0, resident = 0;
  FILE* statm = std::fopen("/proc/self/statm", "r");
  if (statm == nullptr) return -1;
  const int read = std::fscanf(statm, "%ld %ld", &pages, &resident);
  std::fclose(statm);
  return read == 2 ? resident * (sysconf(_SC_PAGESIZE) / 1024) : -1;
}

TEST_F(ArrayTest, ALargeTableNeverUsedStaysOutOfMemory) {
  const long before = ResidentKib();
  ASSERT_GT(before, 0);
  Array<float> table(16 << 20);  // 64 MiB
  table[5] = 1.0f;
  ZeroFill(table, table.Length());
  const long after = ResidentKib();
  EXPECT_EQ(table[5], 0.0f);
  EXPECT_LT(after - before, 16 * 1024) << "KiB made resident by a 64 MiB table";
}

TEST_F(ArrayTest, StringArraysReleaseTheirElementsWhenDestroyed) {
  String text(u"kept");
  {
    Array<String> texts(2);
    texts[0] = text;
    texts[1] = text;
    EXPECT_EQ(text.GetRep()->refs, 3);
  }
  gc_mark();
  gc_ext_malloced(gc_cycle_bytes + 1);
  gc_collect();      // the array is unreachable: swept
  gc_flush_free(1);  // and destroyed
  EXPECT_EQ(text.GetRep()->refs, 1);
}

TEST_F(ArrayTest, ResizeKeepsElementsAndPadsWithNil) {
  Array<int> a = MakeArray<int>({1, 2, 3});
  Array<int> grown = a.Resize(5);
  ASSERT_EQ(grown.Length(), 5);
  EXPECT_EQ(grown[2], 3);
  EXPECT_EQ(grown[3], 0);
  EXPECT_EQ(grown[4], 0);
  EXPECT_NE(grown.GetRep(), a.GetRep());
  EXPECT_EQ(a.Resize(0).GetRep(), Array<int>().GetRep());
  EXPECT_EQ(a.Resize(2)[1], 2);
  Array<String> texts = MakeArray<String>({String(u"x"), String(u"y")});
  EXPECT_EQ(texts.Resize(3)[0].GetRep(), texts[0].GetRep()) << "strings are shared";
  EXPECT_EQ(a.Slice(1, 2)[0], 2);
  EXPECT_EQ(a.Slice(1, 0).GetRep(), Array<int>().GetRep());
}

TEST_F(ArrayTest, MarkingReachesElementsAndSkipsNulls) {
  Array<Leaf*> leaves(3);
  Leaf* leaf = new Leaf();
  leaves[1] = leaf;  // a plain store, so the leaf is still unreached here
  gc_mark(leaves);   // elements 0 and 2 are null
  EXPECT_TRUE(gc_ring_holds(gc_marked_list, leaf)) << "elements are marked at once";

  Array<Source*> sources(2);
  Foreign foreign;
  sources[0] = &foreign;  // converts to no collected object: skipped
  gc_mark(sources);
  EXPECT_TRUE(gc_ring_holds(gc_marked_list, sources.GetRep()));
}

TEST_F(ArrayTest, ElementStoresPassTheBarrier) {
  Array<Leaf*> leaves(1);
  gc_mark(leaves);  // the array is scanned
  Leaf* late = new Leaf();
  gc_assign(leaves[0], late);
  EXPECT_TRUE(gc_ring_holds(gc_queued_list, late));
}

}  // namespace
