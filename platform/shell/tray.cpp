#include "platform/shell/tray.h"

#include <algorithm>
#include <mutex>

namespace vexo::testing {

namespace {

struct TrayState {
  std::mutex mu;
  std::vector<TrayIcon> icons;
};

TrayState& tray() {
  static TrayState* s = new TrayState;
  return *s;
}

std::vector<TrayIcon>::iterator find_icon(std::vector<TrayIcon>& icons, HWND window, UINT id) {
  return std::find_if(icons.begin(), icons.end(),
                      [&](const TrayIcon& i) { return i.window == window && i.id == id; });
}

void apply(TrayIcon& icon, const NOTIFYICONDATAW& data) {
  if (data.uFlags & NIF_MESSAGE) icon.callback_message = data.uCallbackMessage;
  if (data.uFlags & NIF_ICON) icon.icon = data.hIcon;
  if (data.uFlags & NIF_TIP) {
    size_t n = 0;
    while (n < std::size(data.szTip) - 1 && data.szTip[n]) ++n;
    icon.tip.assign(data.szTip, n);
  }
}

}  // namespace

std::vector<TrayIcon> tray_icons() {
  std::lock_guard<std::mutex> lock(tray().mu);
  return tray().icons;
}

BOOL click_tray_icon(HWND window, UINT id, UINT mouse_message) {
  UINT message;
  {
    std::lock_guard<std::mutex> lock(tray().mu);
    auto it = find_icon(tray().icons, window, id);
    if (it == tray().icons.end() || it->callback_message == 0) return FALSE;
    message = it->callback_message;
  }
  return PostMessageW(window, message, id, static_cast<LPARAM>(mouse_message));
}

}  // namespace vexo::testing

extern "C" BOOL Shell_NotifyIconW(DWORD message, PNOTIFYICONDATAW data) {
  using namespace vexo::testing;
  if (!data) return FALSE;
  std::lock_guard<std::mutex> lock(tray().mu);
  std::vector<TrayIcon>& icons = tray().icons;
  auto it = find_icon(icons, data->hWnd, data->uID);
  switch (message) {
    case NIM_ADD: {
      if (it != icons.end() || !IsWindow(data->hWnd)) return FALSE;
      TrayIcon icon;
      icon.window = data->hWnd;
      icon.id = data->uID;
      apply(icon, *data);
      icons.push_back(std::move(icon));
      return TRUE;
    }
    case NIM_MODIFY:
      if (it == icons.end()) return FALSE;
      apply(*it, *data);
      return TRUE;
    case NIM_DELETE:
      if (it == icons.end()) return FALSE;
      icons.erase(it);
      return TRUE;
    default:
      return FALSE;
  }
}
