#include "platform/shell/tray.h"

#include <algorithm>
#include <mutex>

#include "platform/shell/internal/tray_state.h"
#include "platform/shell/internal/tray_window.h"

namespace vexo::shell {
namespace {

struct Entry {
  testing::TrayIcon icon;
  HWND shown_by = nullptr;  // its window on a desktop display, or null
};

struct TrayState {
  std::mutex mu;
  std::vector<Entry> entries;  // in the order added
};

TrayState& tray() {
  static TrayState* s = new TrayState;  // used by threads during exit, never destroyed
  return *s;
}

std::vector<Entry>::iterator find_entry(std::vector<Entry>& entries, HWND window, UINT id) {
  return std::find_if(entries.begin(), entries.end(),
                      [&](const Entry& e) { return e.icon.window == window && e.icon.id == id; });
}

void apply(testing::TrayIcon& icon, const NOTIFYICONDATAW& data) {
  if (data.uFlags & NIF_MESSAGE) icon.callback_message = data.uCallbackMessage;
  if (data.uFlags & NIF_ICON) icon.icon = data.hIcon;
  if (data.uFlags & NIF_TIP) {
    size_t n = 0;
    while (n < std::size(data.szTip) - 1 && data.szTip[n]) ++n;
    icon.tip.assign(data.szTip, n);
  }
}

std::vector<HWND> tray_windows() {
  std::lock_guard<std::mutex> lock(tray().mu);
  std::vector<HWND> windows;
  for (const Entry& e : tray().entries) {
    if (e.shown_by) windows.push_back(e.shown_by);
  }
  return windows;
}

// The state change of one call, under the lock. The icon's window to refresh or destroy goes
// to *shown_by.
BOOL change_state(DWORD message, const NOTIFYICONDATAW& data, HWND* shown_by) {
  std::lock_guard<std::mutex> lock(tray().mu);
  std::vector<Entry>& entries = tray().entries;
  auto it = find_entry(entries, data.hWnd, data.uID);
  switch (message) {
    case NIM_ADD: {
      if (it != entries.end() || !IsWindow(data.hWnd)) return FALSE;
      Entry e;
      e.icon.window = data.hWnd;
      e.icon.id = data.uID;
      apply(e.icon, data);
      entries.push_back(std::move(e));
      return TRUE;
    }
    case NIM_MODIFY:
      if (it == entries.end()) return FALSE;
      apply(it->icon, data);
      *shown_by = it->shown_by;
      return TRUE;
    case NIM_DELETE:
      if (it == entries.end()) return FALSE;
      *shown_by = it->shown_by;
      entries.erase(it);
      return TRUE;
    default:
      return FALSE;
  }
}

// Gives a newly added icon its window on a desktop display.
void show_added(HWND owner, UINT id) {
  HWND window = make_tray_window();
  if (!window) return;
  bool kept = false;
  {
    std::lock_guard<std::mutex> lock(tray().mu);
    auto it = find_entry(tray().entries, owner, id);
    if (it != tray().entries.end()) {
      it->shown_by = window;
      kept = true;
    }
  }
  if (!kept) {
    DestroyWindow(window);  // the icon went away meanwhile
    return;
  }
  refresh_tray_window(window);
}

}  // namespace

std::optional<testing::TrayIcon> tray_icon_of_window(HWND window) {
  if (!window) return std::nullopt;
  std::lock_guard<std::mutex> lock(tray().mu);
  for (const Entry& e : tray().entries) {
    if (e.shown_by == window) return e.icon;
  }
  return std::nullopt;
}

}  // namespace vexo::shell

namespace vexo::testing {

std::vector<TrayIcon> tray_icons() {
  std::lock_guard<std::mutex> lock(shell::tray().mu);
  std::vector<TrayIcon> icons;
  for (const shell::Entry& e : shell::tray().entries) icons.push_back(e.icon);
  return icons;
}

BOOL click_tray_icon(HWND window, UINT id, UINT mouse_message) {
  UINT message;
  {
    std::lock_guard<std::mutex> lock(shell::tray().mu);
    auto it = shell::find_entry(shell::tray().entries, window, id);
    if (it == shell::tray().entries.end() || it->icon.callback_message == 0) return FALSE;
    message = it->icon.callback_message;
  }
  return PostMessageW(window, message, id, static_cast<LPARAM>(mouse_message));
}

}  // namespace vexo::testing

extern "C" BOOL Shell_NotifyIconW(DWORD message, PNOTIFYICONDATAW data) {
  using namespace vexo::shell;
  if (!data) return FALSE;
  HWND shown_by = nullptr;
  if (!change_state(message, *data, &shown_by)) return FALSE;
  // The windows are made, changed and destroyed without the lock: that sends them messages.
  if (message == NIM_ADD) {
    show_added(data->hWnd, data->uID);
    place_tray_windows(tray_windows());
  } else if (message == NIM_MODIFY && shown_by) {
    refresh_tray_window(shown_by);
  } else if (message == NIM_DELETE && shown_by) {
    DestroyWindow(shown_by);
    place_tray_windows(tray_windows());
  }
  return TRUE;
}
