// What the window library does when it is loaded, and the drawing objects it shares with the
// popup menu, the grid lists and the chart modules.
//
// Load (a static object of the library): the library's own instance is noted, the window class
// "@VexoMenu" is registered, the shared cursors are loaded, the folder of the library's file
// (with its trailing '/') is written into __main_home__ and made the current folder, and the
// font table is built from section "sysfont" of the file __iniSysConfig__ names (at load that
// path is usually still empty, so every face is the default "微软雅黑").
//
// Start and exit: the terminal calls vexoui_InitInstance once its main window exists (and
// __iniSysConfig__ is set) and vexoui_ExitInstance at teardown. Between them the menu, list and
// chart images and the menu pen exist; vexoui_InitInstance also rebuilds the font table, so the
// configured faces apply.
//
// Ownership: the library owns every object here; users draw with them and never delete them.
// Fonts and cursors live until the process ends. Threads: the UI thread only; no lock.
#pragma once

#include <cstdint>

#include "platform/gdi/dc.h"
#include "shared/export.h"

// The heights of the font table's two rows, in pixels.
inline constexpr int kSharedFontSizes[9] = {16, 18, 20, 24, 28, 32, 36, 40, 44};

struct tagSharedFonts {
  HFONT menuFont;   // the popup menu's: face of key font18, 18 pixels, weight 400
  HFONT normal[9];  // weight 400, keys font16 … font44, sizes kSharedFontSizes
  HFONT medium[9];  // weight 500, keys font16b … font44b

  // The normal (weight 400) or medium (500) font of a height of kSharedFontSizes; null for
  // another height.
  HFONT font(int pixels, bool medium_weight = false) const {
    for (int i = 0; i < 9; ++i) {
      if (kSharedFontSizes[i] == pixels) return medium_weight ? medium[i] : normal[i];
    }
    return nullptr;
  }
};

struct tagSharedCursors {
  HCURSOR hand;    // IDC_HAND
  HCURSOR sizeWE;  // IDC_SIZEWE
  HCURSOR sizeNS;  // IDC_SIZENS
  HCURSOR arrow;   // IDC_ARROW
};

// Built by vexoui_InitInstance, freed by vexoui_ExitInstance; null outside that span or when a
// resource cannot be loaded.
struct tagSharedImages {
  HBITMAP menuHotBitmap;        // item highlight frame (16 x 23 nine-grid source)
  HBITMAP menuSeparatorBitmap;  // separator strip (8 x 2)
  HBITMAP menuArrowBitmaps[2];  // sub-menu arrows (5 x 9): normal, highlighted
  HPEN menuBorderPen;           // solid 1 pixel 0x8A8A8A
  COLORREF menuTextColor;       // black
  HBITMAP listHeaderBitmaps[3]; // sort arrow up, sort arrow down (9 x 12), header grip (2 x 19)
  HICON listIcons[3];           // cell markers up, down, flat (8 x 9)
  HICON chartIcons[3];          // signal marks of types 1, 2, 3 (23 x 23)
};

VEXO_EXPORT extern tagSharedFonts SharedFonts;
VEXO_EXPORT extern tagSharedCursors SharedCursors;
VEXO_EXPORT extern tagSharedImages SharedImages;

// The library's own module handle (its resources: bitmaps and icons of res/vexowindowbase).
VEXO_EXPORT HINSTANCE vexoWindowBaseInstance();

// Builds the shared images of the table above and the menu colours of uwpEnv (0xE0E0E0), after
// freeing what an earlier call built, and rebuilds the font table from the current
// __iniSysConfig__.
VEXO_EXPORT void vexoui_InitInstance();
// Deletes every bitmap, pen and icon vexoui_InitInstance made and clears SharedImages.
VEXO_EXPORT void vexoui_ExitInstance();

// Deletes the fonts of the table and creates them again: the menu font, then the normal row
// 16 … 44, then the medium row, each face read from key "font%d%s" of section "sysfont" of
// __iniSysConfig__ (at most 31 characters, default "微软雅黑").
VEXO_EXPORT void vexoBuildFontTable();
