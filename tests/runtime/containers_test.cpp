// Stacks and the red-black map.
#include "runtime/containers.h"

#include <gtest/gtest.h>

#include <functional>

#include "support/gc_support.h"

namespace {

class Mode : public Object {
 public:
  int id = 0;
  Mode() {}
  explicit Mode(int i) : id(i) {}
};

using ModeStack = c_StackOf<Mode*>;
using ModeMap = c_IntMapOf<Mode>;
using ModeNode = c_NodeOf<Mode>;

class ContainersTest : public GcTest {};

// Each new capacity is twice the old length plus ten: the first push allocates 10, the 11th push
// grows 10 to 2 * 10 + 10 = 30, and the 31st grows 30 to 70. Each check runs after the pushes
// listed in pushes_before.
TEST_F(ContainersTest, StackCapacityGrowsTenThirtySeventy) {
  auto* stack = (new c_Stack2())->m_new();
  // A fresh stack starts on the shared empty array body, so no storage exists until the first
  // push.
  EXPECT_EQ(stack->m_data.GetRep(), Array<String>().GetRep());
  const int expected_capacity[] = {10, 10, 30, 30, 70};
  const int pushes_before[] = {1, 10, 11, 30, 31};
  int pushed = 0;
  for (int i = 0; i < 5; ++i) {
    while (pushed < pushes_before[i]) stack->p_Push4(String(pushed++));
    SCOPED_TRACE(pushed);
    EXPECT_EQ(stack->m_data.Length(), expected_capacity[i]);
  }
  EXPECT_EQ(stack->p_Length2(), 31);
  EXPECT_EQ(stack->p_Get(30).ToInt(), 30);
  EXPECT_EQ(stack->p_Get(0).ToInt(), 0);
}

// An array made by growth while a cycle is marking goes straight onto the marked ring, so this
// cycle does not collect it even though nothing has scanned it yet.
TEST_F(ContainersTest, GrownArrayCountsAsReachedAtOnce) {
  auto* stack = (new c_Stack2())->m_new();
  gc_mark();
  stack->p_Push4(String(u"x"));
  EXPECT_TRUE(gc_ring_holds(gc_marked_list, stack->m_data.GetRep()));
}

// Shrinking writes m_NIL into the vacated slots, so they no longer refer to the strings they held.
// Growing past capacity takes the larger of 2 * length + 10 and the requested length. Here the
// length is 8, so max(26, 25) gives 26.
TEST_F(ContainersTest, LengthShrinksWithNilAndGrowsWithinCapacity) {
  auto* stack = (new c_Stack2())->m_new();
  for (int i = 0; i < 5; ++i) stack->p_Push4(String(u"s"));
  stack->p_Length(3);
  EXPECT_EQ(stack->p_Length2(), 3);
  EXPECT_EQ(stack->m_data.Length(), 10) << "shrinking keeps the capacity";
  EXPECT_EQ(stack->m_data[3].GetRep(), c_Stack2::m_NIL.GetRep());
  EXPECT_EQ(stack->m_data[4].GetRep(), c_Stack2::m_NIL.GetRep());
  stack->p_Length(8);
  EXPECT_EQ(stack->m_data.Length(), 10);
  stack->p_Length(25);
  EXPECT_EQ(stack->m_data.Length(), 26) << "max(2 * 8 + 10, 25)";
  stack->p_Clear();
  EXPECT_EQ(stack->p_Length2(), 0);
  EXPECT_EQ(stack->m_data.Length(), 26);
}

// Push5 takes an offset and a count, and Push6 takes everything from an offset to the end. So (1,
// 2) adds b and c, (0, 0) adds nothing, and offset 3 adds d.
TEST_F(ContainersTest, PushRunsAndArrays) {
  Array<String> source =
      MakeArray<String>({String(u"a"), String(u"b"), String(u"c"), String(u"d")});
  auto* stack = (new c_StringStack())->m_new2();
  EXPECT_EQ(stack->p_ToArray().GetRep(), Array<String>().GetRep());
  stack->p_Push5(source, 1, 2);
  stack->p_Push5(source, 0, 0);
  stack->p_Push6(source, 3);
  EXPECT_EQ(stack->p_Join(String(u"-")), String(u"b-c-d"));

  auto* copy = (new c_StringStack())->m_new(source);
  EXPECT_EQ(copy->p_Length2(), 4);
  EXPECT_NE(copy->m_data.GetRep(), source.GetRep()) << "the stack copies the array";
  EXPECT_EQ(copy->p_Join(String(u"")), String(u"abcd"));

  auto* one = (new c_StringStack())->m_new2();
  one->p_Push4(source[2]);
  // Joining a single element returns that element's own body, not a copy.
  EXPECT_EQ(one->p_Join(String(u"-")).GetRep(), source[2].GetRep());
}

TEST_F(ContainersTest, ObjectStacksKeepTheirElementsAlive) {
  // gc_root keeps the address of this pointer, so it is static to outlive the test body, and it is
  // reset to nullptr because the static survives repeated runs.
  static ModeStack* root = nullptr;
  root = nullptr;
  gc_root(root);
  gc_assign(root, new ModeStack());
  // The 11th push outgrows the first 10-slot array and moves to a 30-slot one.
  for (int i = 0; i < 12; ++i) root->PushValue(new Mode(i));
  // Grown arrays are marked at once, so the outgrown first array floats through the
  // current cycle and is garbage in the next one; nothing else is.
  for (int cycle = 0; cycle < 2; ++cycle) {
    gc_mark();
    // Reporting more external bytes than one cycle allows makes the following gc_collect end the
    // cycle and sweep.
    gc_ext_malloced(gc_cycle_bytes + 1);
    gc_collect();
  }
  // The single free object is the outgrown 10-slot array, which shows the twelve Modes are reached
  // through the stack's current array.
  EXPECT_EQ(gc_ring_count(gc_free_list), 1);
  EXPECT_EQ(root->ToArray()[11]->id, 11);
}

// Checks the red-black invariants below a node; returns its black height.
int black_height(ModeNode* node, ModeNode* parent) {
  // Empty links count as one black leaf, so every path's count includes them.
  if (node == nullptr) return 1;
  EXPECT_EQ(node->m_parent, parent);
  if (node->m_color == ModeNode::RED) {
    EXPECT_TRUE(node->m_left == nullptr || node->m_left->m_color == ModeNode::BLACK);
    EXPECT_TRUE(node->m_right == nullptr || node->m_right->m_color == ModeNode::BLACK);
  }
  if (node->m_left) {
    // Both key checks are strict, so a repeated key anywhere in the tree fails here.
    EXPECT_LT(node->m_left->m_key, node->m_key);
  }
  if (node->m_right) {
    EXPECT_GT(node->m_right->m_key, node->m_key);
  }
  const int left = black_height(node->m_left, node);
  const int right = black_height(node->m_right, node);
  // Equal counts on both sides at every node are the balance rule; a tree that was not rebalanced
  // would fail here.
  EXPECT_EQ(left, right);
  return left + (node->m_color == ModeNode::BLACK ? 1 : 0);
}

TEST_F(ContainersTest, MapStaysBalancedUnderRisingAndFallingInserts) {
  // Inserting 1..7 in order and then -1..-7 in order feeds the tree sorted runs in both
  // directions. Without rotations, either run would build a seven-deep chain.
  for (int direction : {1, -1}) {
    auto* map = (new ModeMap())->m_new();
    for (int k = 1; k <= 7; ++k) EXPECT_TRUE(map->p_Set(direction * k, new Mode(k)));
    ASSERT_NE(map->m_root, nullptr);
    // Once rebalancing has happened the root is black, unlike the lone red root in the next test.
    EXPECT_EQ(map->m_root->m_color, ModeNode::BLACK);
    black_height(map->m_root, nullptr);
    for (int k = 1; k <= 7; ++k) EXPECT_EQ(map->p_FindNode(direction * k)->m_value->id, k);
  }
}

TEST_F(ContainersTest, MapSetReplacesAndReportsNewKeys) {
  auto* map = (new ModeMap())->m_new();
  Mode* first = new Mode(1);
  Mode* second = new Mode(2);
  EXPECT_TRUE(map->p_Set(640, first));
  EXPECT_EQ(map->m_root->m_color, ModeNode::RED) << "a single node keeps its red root";
  // Insert on an existing key reports false, and the next line shows it still replaced the value.
  EXPECT_FALSE(map->p_Insert(640, second));
  EXPECT_EQ(map->p_FindNode(640)->m_value, second);
  EXPECT_FALSE(map->p_Contains(480));
  // Keys far apart compare with wrap-around, as the map has always done.
  EXPECT_TRUE(map->p_Set(-5, first));
  EXPECT_TRUE(map->p_Contains(-5));
}

TEST_F(ContainersTest, MapOfManyKeysKeepsInvariants) {
  auto* map = (new ModeMap())->m_new();
  // A fixed linear congruential sequence gives the same 500 keys on every run, in 0..9999. Repeats
  // are likely, so Set also overwrites existing nodes with nullptr values.
  uint32_t x = 12345;
  for (int i = 0; i < 500; ++i) {
    x = x * 1103515245u + 12345u;
    map->p_Set(static_cast<int>((x >> 8) % 10000), nullptr);
  }
  black_height(map->m_root, nullptr);
}

}  // namespace
