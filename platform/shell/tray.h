// Notification-area (tray) icons: Shell_NotifyIconW keeps each icon's state, which tests read
// with vexo::testing::tray_icons and click with vexo::testing::click_tray_icon. A click posts the
// icon's callback message to its window with (icon id, mouse message), as a click on a tray icon
// does. On a display that shows a desktop (SDL) each icon is also a small topmost tool window of
// its own at the work area's bottom-right (shell/internal/tray_window.h), whose clicks post the
// same messages.
//
// An icon is named by its window and id. Any thread may call these functions.
#pragma once

#include <string>
#include <vector>

#include "platform/types.h"
#include "platform/window/window.h"
#include "shared/export.h"

constexpr DWORD NIM_ADD = 0x0;
constexpr DWORD NIM_MODIFY = 0x1;
constexpr DWORD NIM_DELETE = 0x2;

constexpr UINT NIF_MESSAGE = 0x1;
constexpr UINT NIF_ICON = 0x2;
constexpr UINT NIF_TIP = 0x4;

// The fields of an icon the system sets; uFlags says which of the last three a call carries.
struct NOTIFYICONDATAW {
  DWORD cbSize;
  HWND hWnd;              // receives the callback message
  UINT uID;               // the icon's id within that window
  UINT uFlags;            // NIF_*
  UINT uCallbackMessage;  // NIF_MESSAGE
  HICON hIcon;            // NIF_ICON
  WCHAR szTip[128];       // NIF_TIP, null-terminated (the first 127 characters count)
};
using PNOTIFYICONDATAW = NOTIFYICONDATAW*;

extern "C" {

// NIM_ADD adds an icon (FALSE when the window already has one with that id, or the window is not
// alive); NIM_MODIFY changes the fields uFlags names; NIM_DELETE removes it. FALSE for an icon
// that does not exist, a null `data` or another message.
VEXO_EXPORT BOOL Shell_NotifyIconW(DWORD message, PNOTIFYICONDATAW data);

}  // extern "C"

namespace vexo::testing {

struct TrayIcon {
  HWND window = nullptr;
  UINT id = 0;
  UINT callback_message = 0;  // 0 when it was never given
  HICON icon = nullptr;
  std::u16string tip;
};

// The icons there are now, in the order they were added.
VEXO_EXPORT std::vector<TrayIcon> tray_icons();

// Posts (icon id, mouse_message) with the icon's callback message to its window, as a click on
// it does. FALSE when there is no such icon, it has no callback message, or its window is gone.
VEXO_EXPORT BOOL click_tray_icon(HWND window, UINT id, UINT mouse_message);

}  // namespace vexo::testing
