// The tooltip control's messages and tool record as the control manager sends them to its
// "tooltips_class32" window. The platform's standard controls bring the class itself; until that
// class is registered, the tooltip window is not made and every tooltip operation does nothing.
// The names stay in this namespace so that they never collide with the platform's own.
#pragma once

#include <cstddef>

#include "platform/window/window.h"

namespace vexo::guibase {

inline constexpr char16_t kTooltipClass[] = u"tooltips_class32";

inline constexpr UINT kTtmActivate = WM_USER + 1;
inline constexpr UINT kTtmRelayEvent = WM_USER + 7;
inline constexpr UINT kTtmTrackActivate = WM_USER + 17;
inline constexpr UINT kTtmTrackPosition = WM_USER + 18;
inline constexpr UINT kTtmSetMaxTipWidth = WM_USER + 24;
inline constexpr UINT kTtmPop = WM_USER + 28;
inline constexpr UINT kTtmAddToolW = WM_USER + 50;
inline constexpr UINT kTtmDelToolW = WM_USER + 51;

inline constexpr UINT kTtfIdIsHwnd = 0x0001;
inline constexpr UINT kTtfTrack = 0x0020;
inline constexpr UINT kTtfAbsolute = 0x0080;

// The tool record (TOOLINFOW). The control manager passes the short size: the fields up to
// lpszText.
struct ToolInfo {
  UINT cbSize;
  UINT uFlags;
  HWND hwnd;
  UINT_PTR uId;
  RECT rect;
  HINSTANCE hinst;
  LPWSTR lpszText;
  LPARAM lParam;
  void* lpReserved;
};
inline constexpr UINT kToolInfoShortSize = offsetof(ToolInfo, lParam);

}  // namespace vexo::guibase
