// Speed of the runtime core: collected allocation, a full cycle over a large live heap,
// the write barrier, one incremental step, and Join/Split/Replace on long texts.
//
//   build/default/bin/runtime_bench [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include "runtime/runtime.h"
#include "support/gc_heap.h"  // gc_reset_heap

namespace {

class Cell : public Object {
 public:
  Cell* m_next = nullptr;
  Cell() {}
  void mark() override { gc_mark_q(m_next); }
};

Cell* bench_root = nullptr;

// Drops every object and returns the collector to its start state, with the bench's root.
void reset_heap() {
  gc_reset_heap();
  bench_root = nullptr;
  gc_root(bench_root);
}

// A chain of n live cells from the root.
void build_chain(int n) {
  Cell* tail = gc_assign(bench_root, new Cell());
  for (int i = 1; i < n; ++i) tail = gc_assign(tail->m_next, new Cell());
}

void BM_Allocate(benchmark::State& state) {
  reset_heap();
  gc_mark();
  int since_step = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(new Cell());
    // Steps as the host makes them, so garbage is swept and recycled.
    if (++since_step == 1000) {
      gc_collect();
      since_step = 0;
    }
  }
  reset_heap();
}
BENCHMARK(BM_Allocate);

void BM_FullCycle100kLive(benchmark::State& state) {
  reset_heap();
  build_chain(100000);
  gc_mark();
  for (auto _ : state) {
    gc_ext_malloced(gc_cycle_bytes + 1);
    gc_collect();  // finishes marking the whole chain and sweeps
  }
  state.counters["live"] = 100000;
  reset_heap();
}
BENCHMARK(BM_FullCycle100kLive)->Unit(benchmark::kMillisecond);

void BM_IncrementalStep(benchmark::State& state) {
  // One step after 16 KiB of allocation over a 100k-object heap: bounded work.
  reset_heap();
  build_chain(100000);
  gc_new_bytes = 0;
  gc_mark();
  for (auto _ : state) {
    state.PauseTiming();
    if (gc_queued_list.succ == &gc_queued_list) {
      gc_ext_malloced(gc_cycle_bytes + 1);
      gc_collect();
    }
    for (int i = 0; i < 400; ++i) new Cell();
    state.ResumeTiming();
    gc_collect();
  }
  reset_heap();
}
BENCHMARK(BM_IncrementalStep)->Unit(benchmark::kMicrosecond);

void BM_Barrier(benchmark::State& state) {
  reset_heap();
  build_chain(2);
  gc_mark();
  Cell* target = new Cell();
  for (auto _ : state) {
    gc_assign(bench_root->m_next, target);  // queued once, then a colour test
    benchmark::ClobberMemory();
  }
  reset_heap();
}
BENCHMARK(BM_Barrier);

String long_text(int units) {
  std::u16string text;
  for (int i = 0; i < units; ++i)
    text += (i % 10 == 9) ? u',' : static_cast<char16_t>(u'a' + i % 7);
  return String(text.data(), units);
}

void BM_Split10k(benchmark::State& state) {
  const String text = long_text(10000);
  const String comma(u",");
  for (auto _ : state) {
    benchmark::DoNotOptimize(text.Split(comma));
    state.PauseTiming();
    reset_heap();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_Split10k)->Unit(benchmark::kMicrosecond);

void BM_Join10k(benchmark::State& state) {
  reset_heap();
  const Array<String> pieces = long_text(10000).Split(String(u","));
  const String separator(u"--");
  for (auto _ : state) benchmark::DoNotOptimize(separator.Join(pieces));
  reset_heap();
}
BENCHMARK(BM_Join10k)->Unit(benchmark::kMicrosecond);

void BM_Replace10k(benchmark::State& state) {
  const String text = long_text(10000);
  const String find(u","), repl(u"*!C!*");
  for (auto _ : state) benchmark::DoNotOptimize(text.Replace(find, repl));
}
BENCHMARK(BM_Replace10k)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
