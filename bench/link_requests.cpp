// The server link under load, against tools/simserver on 127.0.0.1:
// - LinkQueueOnly: vexoSocketRequest alone, with the replace flag, so each call also takes the
//   previous node off the queue and releases it (copy, queue, remove, release);
// - LinkRoundTrip/N: N requests queued at once go through the queue, the link thread and the
//   server; the benchmark waits until all N answers have been delivered to a window and
//   handled there. items_per_second counts requests sent, which equals answers delivered.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "base/memoryfactory/vexo_memory.h"
#include "link/socketcomm/request_queue.h"
#include "link/socketcomm/socket_answers.h"
#include "link/socketcomm/socket_worker.h"
#include "link/socketcomm/tests/demo_logon.h"
#include "link/socketcomm/vexo_socket.h"
#include "platform/window/window.h"
#include "shared/command_codes.h"
#include "shared/messages.h"
#include "testing/simserver_child.h"

namespace {

int g_answers = 0;

LRESULT count_answers(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
  if (msg != WM_VEXO_SOCKET_ANSWER) return DefWindowProcW(hwnd, msg, w, l);
  void* block = reinterpret_cast<void*>(l);
  if (vexoSocketAnswerLength(block) >= 0) ++g_answers;
  vexoSocketAnswerRelease(block);
  return 0;
}

HWND make_window() {
  WNDCLASSW wc{};
  wc.lpfnWndProc = count_answers;
  wc.lpszClassName = u"vexoLinkBenchWnd";
  RegisterClassW(&wc);
  return CreateWindowExW(0, u"vexoLinkBenchWnd", u"", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
}

void BM_LinkQueueOnly(benchmark::State& state) {
  HWND window = make_window();
  const uint8_t body[27] = {};
  for (auto _ : state) {
    vexoSocketRequest(window, cmd_historydata, body, sizeof body, kSocketRequestReplace);
  }
  state.SetItemsProcessed(state.iterations());
  DestroyWindow(window);
}
BENCHMARK(BM_LinkQueueOnly);

void BM_LinkRoundTrip(benchmark::State& state) {
  vexo::testing::SimServerChild server;
  if (server.port() == 0) {
    state.SkipWithError("simserver did not start");
    return;
  }
  static vexoSocket socket;
  if (!linktest::log_on_demo(socket, server.port())) {
    std::fprintf(stderr, "log-on failed: %s\n", socket.m_lastError);
    state.SkipWithError("log-on failed");
    return;
  }
  HWND window = make_window();
  vexoMainFrameSocketComm(window);
  vexoSocketInit(&socket);
  const int batch = static_cast<int>(state.range(0));
  const uint8_t ping[4] = {};
  for (auto _ : state) {
    g_answers = 0;
    for (int i = 0; i < batch; ++i) vexoSocketRequest(window, cmd_activeping, ping, sizeof ping, 0);
    MSG m;
    while (g_answers < batch && GetMessageW(&m, nullptr, 0, 0)) DispatchMessageW(&m);
  }
  state.SetItemsProcessed(state.iterations() * batch);
  vexoSocketExit();
  vexoMainFrameSocketComm(nullptr);
  DestroyWindow(window);
}
BENCHMARK(BM_LinkRoundTrip)->Arg(1)->Arg(100)->Arg(1000)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
