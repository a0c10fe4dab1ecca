// vexoDataDownload: our stand-in for the outside history download program. The terminal's
// pre-handler starts it as "vexoDataDownload <user> <digest>" and hands it, by WM_COPYDATA to its
// top-level window "历史数据下载", the missing-data blocks of old trading days, which the terminal's
// collectors leave to it. The program checks each block, answers the consumer window
// named in wParam with a WM_COPYDATA of its own, and exits once it has been idle for kIdleSeconds.
//
// Each block is fetched from the server named in the program folder's config/vexotrader.conf
// ([remote] url and port), logged on with the user name and password digest of the command line
// (never logged), and the bar files are written under the program folder, the terminal's home.
// The answer is kDownloadDoneData when every missing day was fetched and written, else
// kDownloadFailedData.
#include <cstring>
#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "base/memoryfactory/vexo_log.h"
#include "data/datacache/datacache_globals.h"
#include "data/datacache/quote_data.h"
#include "data/dataengine/data_prehandle.h"
#include "platform/files/files.h"
#include "platform/kernel/kernel.h"
#include "platform/text/text.h"
#include "platform/window/window.h"
#include "tools/vexoDataDownload/history_fetch.h"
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
std::u16string g_folder;  // the program folder, without a trailing separator
std::optional<vexo::download::Credentials> g_who;
std::unique_ptr<vexoQuoteData> g_quotes;  // the instruments of the blocks (_dataQuote)

// The folder of the running program; empty when unknown.
std::u16string program_folder() {
  char16_t path[4096];
  const DWORD n = GetModuleFileNameW(nullptr, path, 4096);
  if (n == 0 || n >= 4096) return {};
  const std::u16string text(path, n);
  const size_t cut = text.rfind(u'/');
  return cut == std::u16string::npos ? std::u16string() : text.substr(0, cut);
}

// The user name and digest of the command line, as 8-bit text that fits the log-on record.
std::optional<vexo::download::Credentials> credentials(int argc, char** argv) {
  if (argc != 3) return std::nullopt;
  vexo::download::Credentials who{argv[1], argv[2]};
  if (who.user.empty() || who.user.size() > 15 || who.digest.empty() || who.digest.size() > 79)
    return std::nullopt;
  return who;
}

bool fetch(const vexo::download::MissingRequest& request) {
  if (!g_who) {
    write_log(u"vexoDataDownload: started without a usable user name and digest");
    return false;
  }
  const auto address = vexo::download::read_server_address(g_folder);
  if (!address) return false;
  // Built with the first block, not at the start: the window has to take blocks at once.
  if (!g_quotes) {
    g_quotes = std::make_unique<vexoQuoteData>();
    _dataQuote = g_quotes.get();
  }
  return vexo::download::fetch_missing(request, *address, *g_who);
}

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
    const bool done = fetch(p.request);
    if (!done) write_log(u"vexoDataDownload: %d to %d could not be fetched", p.request.from, p.request.to);
    answer(p.consumer, done ? vexo::kDownloadDoneData : vexo::kDownloadFailedData);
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
      g_idle_seconds = 0;  // idle counts from the end of the last fetch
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

int main(int argc, char** argv) {
  g_folder = program_folder();
  if (g_folder.empty() || g_folder.size() + 1 >= MAX_PATH) return 1;
  // The bar files go under the program folder, the terminal's home.
  const std::u16string home = g_folder + u"/";
  std::memcpy(__main_home__, home.c_str(), (home.size() + 1) * sizeof(char16_t));
  g_who = credentials(argc, argv);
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
  _dataQuote = nullptr;
  g_quotes.reset();
  return 0;
}
