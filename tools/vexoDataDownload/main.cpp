// vexoDataDownload: our stand-in for the outside history download program. The terminal's
// pre-handler starts it as "vexoDataDownload <user> <digest>" and hands it, by WM_COPYDATA to its
// top-level window "历史数据下载", the missing-data blocks of old trading days that the server's
// collector commands do not serve. The program checks each block, answers the consumer window
// named in wParam with a WM_COPYDATA of its own, and exits once it has been idle for kIdleSeconds.
//
// It has no server link of its own yet, so it cannot fetch the days: every block is answered with
// kDownloadFailedData (logged), never with kDownloadDoneData. The user name and the password
// digest of its command line are not used (and never logged).
#include <deque>

#include "base/memoryfactory/vexo_log.h"
#include "data/dataengine/data_prehandle.h"
#include "platform/kernel.h"
#include "platform/window.h"
#include "tools/vexoDataDownload/missing_block.h"

namespace {

constexpr int kIdleSeconds = 30;
constexpr UINT_PTR kIdleTimer = 1;
constexpr UINT kWorkMessage = WM_APP + 1;

struct Pending {
  HWND consumer;
  vexo::download::MissingRequest request;
};

std::deque<Pending> g_pending;
int g_idle_seconds = 0;

void answer(HWND consumer, ULONG_PTR result) {
  COPYDATASTRUCT data{result, 0, nullptr};
  DWORD_PTR ignored = 0;
  if (!SendMessageTimeoutW(consumer, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_ABORTIFHUNG,
                           vexoDataPreHandle::kCopyDataWaitMs, &ignored))
    write_log(u"vexoDataDownload: the consumer window did not take the answer");
}

void work() {
  while (!g_pending.empty()) {
    Pending p = g_pending.front();
    g_pending.pop_front();
    write_log(u"vexoDataDownload: %d to %d cannot be fetched: no server link in this program",
              p.request.from, p.request.to);
    answer(p.consumer, vexo::kDownloadFailedData);
  }
}

LRESULT CALLBACK window_proc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
  switch (msg) {
    case WM_COPYDATA: {
      const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(l);
      if (data == nullptr || data->dwData != vexo::kMissingBlockData) return FALSE;
      auto request = vexo::download::parse_missing_block(data->lpData, data->cbData);
      if (!request || w == 0) return FALSE;
      // Answered later, from the loop: the consumer is still inside its send.
      g_pending.push_back(Pending{reinterpret_cast<HWND>(w), *request});
      PostMessageW(hwnd, kWorkMessage, 0, 0);
      g_idle_seconds = 0;
      return TRUE;
    }
    case kWorkMessage:
      work();
      return 0;
    case WM_TIMER:
      if (++g_idle_seconds >= kIdleSeconds && g_pending.empty()) PostQuitMessage(0);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(hwnd, msg, w, l);
  }
}

}  // namespace

int main() {
  WNDCLASSW wc{};
  wc.lpfnWndProc = window_proc;
  wc.lpszClassName = vexo::kDownloadWindowClass;
  if (RegisterClassW(&wc) == 0) return 1;
  HWND window = CreateWindowExW(0, vexo::kDownloadWindowClass, vexo::kDownloadWindowTitle, 0, 0, 0, 400,
                                120, nullptr, nullptr, nullptr, nullptr);
  if (window == nullptr) return 1;
  SetTimer(window, kIdleTimer, 1000, nullptr);
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0)) DispatchMessageW(&msg);
  DestroyWindow(window);
  return 0;
}
