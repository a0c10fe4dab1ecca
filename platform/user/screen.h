// The screen as the window manager sees it: monitors, their work areas and the system
// parameters the system reads. The display sets the monitors (platform/user/display_port.h);
// without a display there is one 1920 x 1080 monitor with a 1920 x 1040 work area.
#pragma once

#include "platform/window/window.h"
#include "shared/export.h"

struct HMONITOR__;
using HMONITOR = HMONITOR__*;

constexpr UINT SPI_GETWORKAREA = 0x0030;

constexpr DWORD MONITOR_DEFAULTTONULL = 0;
constexpr DWORD MONITOR_DEFAULTTOPRIMARY = 1;
constexpr DWORD MONITOR_DEFAULTTONEAREST = 2;
constexpr DWORD MONITORINFOF_PRIMARY = 1;

struct MONITORINFO {
  DWORD cbSize;  // sizeof(MONITORINFO)
  RECT rcMonitor;
  RECT rcWork;
  DWORD dwFlags;
};

extern "C" {

// SPI_GETWORKAREA: the primary monitor's work area into the RECT at `param`. FALSE for another
// action or a null param.
VEXO_EXPORT BOOL SystemParametersInfoW(UINT action, UINT uparam, void* param, UINT win_ini);
// The monitor holding the point / most of the rectangle / most of the window; when none holds
// it, by `flags`: the nearest, the primary, or nullptr.
VEXO_EXPORT HMONITOR MonitorFromPoint(POINT point, DWORD flags);
VEXO_EXPORT HMONITOR MonitorFromRect(const RECT* rect, DWORD flags);
VEXO_EXPORT HMONITOR MonitorFromWindow(HWND hwnd, DWORD flags);
// The monitor's rectangle and work area. FALSE for an unknown monitor or a cbSize below
// sizeof(MONITORINFO).
VEXO_EXPORT BOOL GetMonitorInfoW(HMONITOR monitor, MONITORINFO* info);

}  // extern "C"
