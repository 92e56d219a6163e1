// The completion pump and native threads.
#include <atomic>
#include <thread>
#include <vector>

#include "host/thread.h"
#include "net_fixture.h"

namespace {

using namespace std::chrono_literals;

// A source that logs its polls and runs an action from inside its poll.
class LoggingSource : public Object, public virtual c_IAsyncEventSource {
 public:
  int id;
  std::vector<int>* log;
  std::function<void()> action;

  LoggingSource(int source_id, std::vector<int>* poll_log) : id(source_id), log(poll_log) {}
  void p_UpdateAsyncEvents() override {
    log->push_back(id);
    if (action) {
      auto run = std::move(action);
      action = nullptr;
      run();
    }
  }
};

// The polls of every test's sources; it outlives the sources, which the teardown polls
// once more.
std::vector<int> log;

class PumpTest : public NetTest {
 protected:
  void SetUp() override {
    NetTest::SetUp();
    log.clear();
  }
};

TEST_F(PumpTest, PollsInOrderAndSourcesAddedDuringAPollJoinIt) {
  auto* a = new LoggingSource(1, &log);
  auto* b = new LoggingSource(2, &log);
  qv_asyncevent_AddAsyncEventSource(a);
  qv_asyncevent_AddAsyncEventSource(b);
  a->action = [&] { qv_asyncevent_AddAsyncEventSource(new LoggingSource(3, &log)); };
  qv_asyncevent_UpdateAsyncEvents();
  EXPECT_EQ(log, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(qv_asyncevent__current, nullptr);
}

TEST_F(PumpTest, ACallFromInsideAPollDeliversNothing) {
  auto* a = new LoggingSource(1, &log);
  qv_asyncevent_AddAsyncEventSource(a);
  a->action = [] { qv_asyncevent_UpdateAsyncEvents(); };
  qv_asyncevent_UpdateAsyncEvents();
  EXPECT_EQ(log, std::vector<int>{1});
}

TEST_F(PumpTest, ASourceThatTakesItselfOutLetsTheNextOneBePolled) {
  auto* a = new LoggingSource(1, &log);
  auto* b = new LoggingSource(2, &log);
  qv_asyncevent_AddAsyncEventSource(a);
  qv_asyncevent_AddAsyncEventSource(b);
  a->action = [] {
    // Removes source 0 by moving the rest down, and says so.
    c_Stack3* sources = qv_asyncevent__sources;
    const int n = sources->p_Length2();
    for (int i = 1; i < n; ++i) gc_assign(sources->m_data[i - 1], sources->p_Get(i));
    sources->p_Length(n - 1);
    qv_asyncevent__current = nullptr;
  };
  qv_asyncevent_UpdateAsyncEvents();
  EXPECT_EQ(log, (std::vector<int>{1, 2}));
  EXPECT_EQ(qv_asyncevent__sources->p_Length2(), 1);
}

TEST_F(PumpTest, NoSourcesReturnsAtOnce) {
  qv_asyncevent_UpdateAsyncEvents();
  EXPECT_EQ(qv_asyncevent__current, nullptr);
}

// A thread whose body waits for a release and counts its runs.
class GateThread : public c_Thread {
 public:
  std::atomic<bool> open{false};
  std::atomic<int> runs{0};
  void Run__UNSAFE__() override {
    ++runs;
    for (int i = 0; i < 5000 && !open.load(); ++i) std::this_thread::sleep_for(1ms);
  }
};

TEST(ThreadTest, StartRunsTheBodyOncePerRun) {
  gc_reset_heap();
  auto* thread = new GateThread();
  auto* result = new GateThread();
  EXPECT_FALSE(thread->IsRunning()) << "before the first start";

  thread->Start();
  EXPECT_TRUE(thread->IsRunning());
  thread->SetResult(result);
  thread->Start();  // running: nothing happens, the result stays
  EXPECT_EQ(thread->Result(), result);

  thread->open = true;
  for (int i = 0; i < 5000 && thread->IsRunning(); ++i) std::this_thread::sleep_for(1ms);
  EXPECT_FALSE(thread->IsRunning()) << "after the body ended";
  EXPECT_EQ(thread->state.load(), QVThread::kFinished);
  EXPECT_EQ(thread->runs.load(), 1);

  thread->Start();  // after the end: runs again, the result cleared first
  EXPECT_EQ(thread->Result(), nullptr);
  for (int i = 0; i < 5000 && thread->IsRunning(); ++i) std::this_thread::sleep_for(1ms);
  EXPECT_EQ(thread->runs.load(), 2);
  EXPECT_FALSE(thread->IsRunning());
  gc_reset_heap();
}

TEST(ThreadTest, StrdupGivesABodyOfItsOwn) {
  const String shared("host.example");
  const String copy = QVThread::Strdup(shared);
  EXPECT_EQ(copy, shared);
  EXPECT_NE(copy.GetRep(), shared.GetRep());
  EXPECT_EQ(copy.GetRep()->refs, 1);
  EXPECT_EQ(QVThread::Strdup(String()).GetRep(), &String::nullRep);
}

}  // namespace
