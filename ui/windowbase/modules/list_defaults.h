// The process-wide defaults of the grid lists: the colours and heights every new grid starts with
// (set by the vexoListWnd_Default_* functions before any grid exists), and the two shared sets of
// default pens and fonts made when the library loads: one for the grid list windows (replaceable
// by the vexoListWnd_Default_* functions) and one for the window-less grids (never replaced).
//
// Ownership: the library owns every shared object. A grid draws with them and never deletes them
// (vexo::windowbase::list_is_shared tells). A replaced shared object is kept until the library
// unloads, because grids made before the replacement may still hold it.
// Threads: the UI thread only; no lock.
#pragma once

#include <cstdint>

#include "platform/gdi/dc.h"
#include "shared/export.h"

// Colours and heights a grid takes when it is constructed.
struct tagListDefaults {
  COLORREF colorBk = 0x020202;        // RGB(2,2,2)
  COLORREF colorBkAlt = 0x0C0C0C;     // RGB(12,12,12)
  COLORREF colorTitle = 0x535353;     // RGB(83,83,83)
  COLORREF colorTitle2 = 0x535353;
  COLORREF colorCutapart = 0x636363;  // RGB(99,99,99)
  int32_t heightTitle = 24;
  int32_t heightData = 22;
};

// One set of shared default pens and fonts.
struct tagListSharedObjects {
  HPEN penBorder;    // 1 pixel RGB(140,140,140)
  HPEN penCutapart;  // 1 pixel in the grid line colour
  HFONT fontTitle;   // "宋体", 16 pixels, weight 400
  HFONT fontData;    // "System", 14 pixels, weight 700
};

VEXO_EXPORT void vexoListWnd_Default_SetBkColor(COLORREF background, COLORREF alternate);
VEXO_EXPORT void vexoListWnd_Default_SetBorderColor(COLORREF color);
VEXO_EXPORT void vexoListWnd_Default_SetCutapartColor(COLORREF color);
VEXO_EXPORT void vexoListWnd_Default_SetTitleColor(COLORREF first, COLORREF second);
// Heights below 1 are refused.
VEXO_EXPORT void vexoListWnd_Default_SetColumnHeight(int height);
VEXO_EXPORT void vexoListWnd_Default_SetDataHeight(int height);
// A replacement font has weight 400 and the default character set.
VEXO_EXPORT void vexoListWnd_Default_SetTitleFont(const WCHAR* face, int height);
VEXO_EXPORT void vexoListWnd_Default_SetFont(const WCHAR* face, int height);

namespace vexo::windowbase {

// The current defaults.
VEXO_EXPORT const tagListDefaults& list_defaults();
// The shared set of the grid list windows, or of the window-less grids.
VEXO_EXPORT const tagListSharedObjects& list_shared_objects(bool windowless);
// Whether a pen or font is (or was) one of the shared default objects.
VEXO_EXPORT bool list_is_shared(HGDIOBJ object);

}  // namespace vexo::windowbase
