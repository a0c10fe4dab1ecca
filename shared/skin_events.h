// The skin engine's element events as the host windows receive them: WM_VEXO_SKIN_EVENT
// (shared/messages.h) is sent to the host window with the element in wParam and a duNotifyInfo
// in lParam. The record lives on the sender's stack and is valid only during the call; params
// that carry a pointer (an element, a tree item, a wide text, a date record) are pointer-sized.
// The host's result goes back to the sender; only DUM_TBBSELECTED with param1 1 uses it (a
// non-zero answer refuses the selection).
//
// Hosts route events with a static table of tagSkinEventEntry rows: the first row whose code
// equals the event's and whose pattern (wildcards of MatchString) matches the element's name is
// called; route_skin_event does that walk.
#pragma once

#include <cstdint>

class duPlugin;

// The second parameter of WM_VEXO_SKIN_EVENT.
struct duNotifyInfo {
  int32_t code;     // a DUM_* value
  intptr_t param1;  // by code (see the table below)
  intptr_t param2;
};

// Notification codes; x and y are client coordinates of the host window.
inline constexpr int32_t DUM_ONSIZE = 1;                   // no sender
inline constexpr int32_t DUM_SHOWCONTROL = 2;              // Plugin_SetVisible changed it: visible, 0
inline constexpr int32_t DUM_MOUSEIN = 3;                  // pointer entered: x, y
inline constexpr int32_t DUM_MOUSELEAVE = 4;               // pointer left: 0, 0
inline constexpr int32_t DUM_MOUSELDOWN = 5;               // x, y
inline constexpr int32_t DUM_MOUSELUP = 6;                 // x, y
inline constexpr int32_t DUM_MOUSERDOWN = 7;               // x, y
inline constexpr int32_t DUM_MOUSERUP = 8;                 // x, y
inline constexpr int32_t DUM_MOUSEHOVER = 9;               // x, y
inline constexpr int32_t DUM_MOUSEDBCLICK = 10;            // x, y
inline constexpr int32_t DUM_KILLFOCUS = 11;               // 0, 0
inline constexpr int32_t DUM_SETFOCUS = 12;                // 0, 0
inline constexpr int32_t DUM_BTNCLICK = 13;                // 0, 0
inline constexpr int32_t DUM_BTNDBCLICK = 14;              // 0, 0
inline constexpr int32_t DUM_CKCLICK = 15;                 // new checked flag, 0
inline constexpr int32_t DUM_COMBOSELCHANGE = 16;          // new index, 0
inline constexpr int32_t DUM_IMPEXPAND = 17;               // expanded flag, 0
inline constexpr int32_t DUM_LBSELCHANGED = 18;            // previous index, new index
inline constexpr int32_t DUM_LBHOVER = 19;                 // item index, 0
inline constexpr int32_t DUM_LBRBUTTONDOWN = 20;           // item index, 0
inline constexpr int32_t DUM_LBLBUTTONDBCLICK = 21;        // item index, 0
inline constexpr int32_t DUM_LBEXSELCHANGED = 22;          // previous item element, new item element
inline constexpr int32_t DUM_LBEXDBCLICK = 23;             // item element, 0
inline constexpr int32_t DUM_LBEXHOVER = 24;               // item element, 0
inline constexpr int32_t DUM_LBEXCONTENTMENU = 25;         // item element or 0, 0
inline constexpr int32_t DUM_MENUPOPUP = 26;               // no sender
inline constexpr int32_t DUM_RADIOCLICK = 27;              // 1 clicked, 0 lost its check; 0
inline constexpr int32_t DUM_VSCROLL = 28;                 // scroll code, position
inline constexpr int32_t DUM_HSCROLL = 29;                 // scroll code, position
inline constexpr int32_t DUM_TBBSELECTED = 30;             // 1 asks the host, 0 lost; 0
inline constexpr int32_t DUM_RESERVED31 = 31;              // no sender
inline constexpr int32_t DUM_SLIDERCHANGED = 32;           // position, maximum position
inline constexpr int32_t DUM_LKCLICK = 33;                 // 0, 0
inline constexpr int32_t DUM_GIFCLICK = 34;                // 0, 0
inline constexpr int32_t DUM_SPINCHANGE = 35;              // value, 0
inline constexpr int32_t DUM_SPLITTERMOVED = 36;           // first element, second element
inline constexpr int32_t DUM_SCROLLCONTAINERSIZE = 37;     // width, height
inline constexpr int32_t DUM_EDITCHANGE = 38;              // 0, 0
inline constexpr int32_t DUM_XMLSTATICHREFCLICK = 39;      // the link's wide text, 0
inline constexpr int32_t DUM_TREEITEMCLICK = 40;           // item, tree value
inline constexpr int32_t DUM_TREEITEMDBCLICK = 41;         // item, 0
inline constexpr int32_t DUM_TREEITEMRBTNCLICK = 42;       // item, tree value
inline constexpr int32_t DUM_TREEITEMHOVER = 43;           // item, tree value
inline constexpr int32_t DUM_PAGECHANGED = 44;             // previous page, new page
inline constexpr int32_t DUM_HEADERSORT = 45;              // column index, its sort value
inline constexpr int32_t DUM_HEADERCKCLICK = 46;           // new check state (1 or 2), 0
inline constexpr int32_t DUM_TREELISTITEMCHECKED = 47;     // no sender
inline constexpr int32_t DUM_MENUITEMINIT = 48;            // 0, 0
inline constexpr int32_t DUM_MENUCLICK = 49;               // 0, 0
inline constexpr int32_t DUM_MENUSIZE = 50;                // 0, 0
inline constexpr int32_t DUM_MENUINIT = 51;                // 0, 0
inline constexpr int32_t DUM_REMOTECTRLSCROLL = 52;        // horizontal position, vertical position
inline constexpr int32_t DUM_LCSELCHANGED = 53;            // row index, previously selected row element
inline constexpr int32_t DUM_LCDBCLICK = 54;               // row index, previously selected row element
inline constexpr int32_t DUM_LBEXKEYSELCHANGED = 55;       // previous item, new item
inline constexpr int32_t DUM_OUTLOOKBAREXSELCHANGED = 56;  // item index, 0
inline constexpr int32_t DUM_CALENDARSELCHANGED = 57;      // the chosen date record, 0

// One row of a host window's event table. A table ends at a row whose pattern is null.
template <class Host>
struct tagSkinEventEntry {
  const char16_t* pattern;  // element-name pattern with the wildcards '*' and '?'
  int32_t code;             // a DUM_* value
  int (Host::*handler)(duPlugin* plugin, intptr_t param1, intptr_t param2);
};

// Calls the first row of `table` whose code is the event's and whose pattern matches `name`
// (the element's GetName) by `match` (MatchString), and returns its result; 0 when no row
// matches or the record is null.
template <class Host, class Match>
int route_skin_event(Host* host, const tagSkinEventEntry<Host>* table, duPlugin* plugin,
                     const char16_t* name, const duNotifyInfo* info, Match match) {
  if (info == nullptr || table == nullptr) return 0;
  for (const tagSkinEventEntry<Host>* row = table; row->pattern != nullptr; ++row) {
    if (row->code == info->code && match(row->pattern, name) != 0) {
      return (host->*row->handler)(plugin, info->param1, info->param2);
    }
  }
  return 0;
}
