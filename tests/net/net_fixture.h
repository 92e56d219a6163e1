// A fixture for network tests: an empty heap with the pump's globals as roots, a pump
// loop that takes a collector cycle on every pass (as the host steps the collector after
// every event, so a reference the network code forgets to mark is caught), and a
// teardown that closes every socket and waits for its workers before the heap goes.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "net/async_event.h"
#include "net/http.h"
#include "net/socket.h"
#include "support/gc_heap.h"
#include "support/network_idle.h"

// Records the end of HTTP requests.
class RequestRecorder : public Object, public virtual c_IOnHttpRequestComplete {
 public:
  int calls = 0;
  c_HttpRequest* last = nullptr;
  int status = 0;
  String response;

  void mark() override { gc_mark_q(last); }
  void p_OnHttpRequestComplete(c_HttpRequest* request) override {
    ++calls;
    gc_assign(last, request);
    status = request->m_status;
    response = request->p_ResponseText();
  }
};

class NetTest : public ::testing::Test {
 protected:
  static inline RequestRecorder* recorder = nullptr;

  void SetUp() override {
    gc_reset_heap();
    qv_asyncevent__sources = nullptr;
    recorder = nullptr;
    gc_root(qv_asyncevent__sources);
    gc_root(recorder);
    qv_asyncevent_Init();
    gc_assign(recorder, new RequestRecorder());
  }

  void TearDown() override {
    EXPECT_TRUE(close_network()) << "a worker outlived its socket";
    gc_reset_heap();
    QVSocket::io_timeout_ms = 30000;
    c_HttpRequest::request_deadline_ms = 60000;
  }

  // Pumps until `done` holds or `bound` passes; false on the bound.
  static bool PumpUntil(const std::function<bool()>& done,
                        std::chrono::milliseconds bound = std::chrono::seconds(10)) {
    const auto until = std::chrono::steady_clock::now() + bound;
    while (std::chrono::steady_clock::now() < until) {
      qv_asyncevent_UpdateAsyncEvents();
      gc_collect_all();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }

  // Sends a GET of `url` and pumps until it ends; false when it did not end in time.
  static bool Get(const std::string& url,
                  std::chrono::milliseconds bound = std::chrono::seconds(10)) {
    c_HttpRequest* request =
        (new c_HttpRequest())->m_new2(String("GET"), String(url.c_str()), recorder);
    gc_assign(recorder->last, request);
    request->p_Send();
    return PumpUntil([] { return recorder->calls > 0; }, bound);
  }

  static std::string Url(int port, const std::string& path = "/Scores.php?Game=0516&Score=x") {
    return "http://127.0.0.1:" + std::to_string(port) + path;
  }
};
