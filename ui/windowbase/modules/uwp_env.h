// The window library's UI environment: the one colour and metric table (uwpEnv) that the chart
// modules, the owner-drawn popup menu and the terminal read, and the flag the modules raise while
// their right-button popup menu is open.
//
// Ownership and threads: process globals of the library, statically initialised, read and written
// on the UI thread only (no lock). Colours are COLORREF values 0x00BBGGRR.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/types.h"
#include "shared/export.h"

#pragma pack(push, 1)
// 55 colour words followed by the nine words of the popup menu's metrics: 256 bytes. Readers take
// a colour by its field, or by its word number with color()/set_color().
struct tagUWPEnvConfig {
  COLORREF chartTextColor;       // word 0: chart texts, frame of the active pane
  COLORREF codeTextColor;        // 1: instrument code
  COLORREF nameTextColor;        // 2: instrument name
  COLORREF colorUp;              // 3: price above its reference
  COLORREF colorDown;            // 4: price below its reference
  COLORREF colorFlat;            // 5: price equal to its reference; chart tool tips
  COLORREF volumeTextColor;      // 6
  COLORREF amountTextColor;      // 7
  COLORREF chartColors[9];       // 8 … 16 (word 10: frame of the inactive panes)
  COLORREF lineColors[25];       // 17 … 41: indicator and overlay line palette
  COLORREF historyColors[10];    // 42 … 51: history chart
  COLORREF listTextColor;        // 52: default cell text of the account lists
  COLORREF listColumnTextColor;  // 53: text of one account-list column
  COLORREF cursorLabelColor;     // 54: cursor label boxes of the charts
  // Popup menu metrics (the owner-drawn menu reads them).
  int32_t menuSeparatorHeight;   // 5
  int32_t menuTextHeight;        // last measured caption height; every layout overwrites it
  int32_t menuOpenSteps;         // steps of the opening effect
  int32_t menuItemSteps;         // steps of the item effect
  int32_t menuOpenDuration;      // ms of the opening effect
  int32_t menuItemDuration;      // ms of the item effect
  uint32_t menuFlagMask;         // item flags a menu accepts (0x813)
  COLORREF menuColor2;           // a further menu colour nothing reads
  COLORREF menuBkColor;          // menu background

  static constexpr int kColorCount = 55;

  // Colour word `index` (0 … 54); 0 for another index.
  COLORREF color(int index) const {
    if (index < 0 || index >= kColorCount) return 0;
    COLORREF c;
    std::memcpy(&c, reinterpret_cast<const unsigned char*>(this) + index * sizeof(COLORREF), sizeof c);
    return c;
  }
  // Sets colour word `index` (0 … 54); another index changes nothing.
  void set_color(int index, COLORREF c) {
    if (index < 0 || index >= kColorCount) return;
    std::memcpy(reinterpret_cast<unsigned char*>(this) + index * sizeof(COLORREF), &c, sizeof c);
  }
};
#pragma pack(pop)

static_assert(sizeof(tagUWPEnvConfig) == 256);
static_assert(offsetof(tagUWPEnvConfig, colorUp) == 3 * 4);
static_assert(offsetof(tagUWPEnvConfig, chartColors) == 8 * 4);
static_assert(offsetof(tagUWPEnvConfig, lineColors) == 17 * 4);
static_assert(offsetof(tagUWPEnvConfig, historyColors) == 42 * 4);
static_assert(offsetof(tagUWPEnvConfig, listTextColor) == 52 * 4);
static_assert(offsetof(tagUWPEnvConfig, cursorLabelColor) == 54 * 4);
static_assert(offsetof(tagUWPEnvConfig, menuSeparatorHeight) == 55 * 4);
static_assert(offsetof(tagUWPEnvConfig, menuBkColor) == 63 * 4);

// The process's environment table, with the defaults below until someone changes it
// (vexoui_InitInstance sets both menu colours to 0xE0E0E0).
VEXO_EXPORT extern tagUWPEnvConfig uwpEnv;

// 1 while a module's right-button popup menu is open (the modules set and clear it around
// vexoMenu::TrackPopMenu); 0 at start.
VEXO_EXPORT extern int32_t __in_menu_pop__;
