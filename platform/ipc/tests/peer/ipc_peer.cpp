// The other process of the cross-process window tests. Usage: vexo_ipc_peer <mode> <title>
// It creates a top-level window titled <title> (ASCII), prints "ready" and then:
//   echo: answers the first WM_COPYDATA with (size << 32 | byte sum), then sends a WM_COPYDATA
//         {dwData 0x5354, "status"} with wParam 1 back to the window named by the sender's
//         wParam, prints "reply <result>" and ends with status 0.
//   hang: never runs its message loop; ends when its standard input closes.
// Either mode gives up after 20 s (status 3).
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/window/window.h"

namespace {

constexpr UINT kReplyNow = WM_USER + 1;
HWND g_sender = nullptr;

LRESULT CALLBACK peer_proc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  if (msg == WM_COPYDATA) {
    const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(l);
    uint64_t sum = 0;
    for (DWORD i = 0; i < cds->cbData; ++i) sum += static_cast<const uint8_t*>(cds->lpData)[i];
    g_sender = reinterpret_cast<HWND>(w);
    PostMessageW(h, kReplyNow, 0, 0);
    return static_cast<LRESULT>((static_cast<uint64_t>(cds->cbData) << 32) | sum);
  }
  if (msg == kReplyNow) {
    char text[] = "status";
    COPYDATASTRUCT reply{0x5354, sizeof text, text};
    LRESULT r = SendMessageW(g_sender, WM_COPYDATA, 1, reinterpret_cast<LPARAM>(&reply));
    printf("reply %lld\n", static_cast<long long>(r));
    fflush(stdout);
    PostQuitMessage(0);
    return 0;
  }
  if (msg == WM_TIMER) {
    fprintf(stderr, "vexo_ipc_peer: gave up\n");
    _exit(3);
  }
  return DefWindowProcW(h, msg, w, l);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  std::string mode = argv[1];
  std::u16string title(argv[2], argv[2] + strlen(argv[2]));
  WNDCLASSW wc{};
  wc.lpfnWndProc = peer_proc;
  wc.lpszClassName = u"VexoIpcPeer";
  RegisterClassW(&wc);
  HWND h = CreateWindowExW(0, u"VexoIpcPeer", title.c_str(), 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  if (h == nullptr) return 2;
  SetTimer(h, 1, 20000, nullptr);
  printf("ready\n");
  fflush(stdout);
  if (mode == "hang") {
    char c;
    while (read(0, &c, 1) > 0) {
    }
    return 0;
  }
  MSG m;
  while (GetMessageW(&m, nullptr, 0, 0)) DispatchMessageW(&m);
  return 0;
}
