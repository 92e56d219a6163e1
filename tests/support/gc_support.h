// Test support for the collector: a fixture that starts every test from an empty heap.
#pragma once

#include <gtest/gtest.h>

#include "runtime/gc.h"
#include "support/gc_heap.h"  // gc_reset_heap, ring helpers

class GcTest : public ::testing::Test {
 protected:
  void SetUp() override { gc_reset_heap(); }
  void TearDown() override { gc_reset_heap(); }
};
