// vexoCommonData: user-level data shared by the libraries and programs of the process, published
// through _commonData (datacache_globals.h): the drawing-tool state the chart panes share and the
// ring of status messages for the terminal's main frame. The terminal creates the one object at
// log-on and deletes it when its main frame is destroyed.
//
// Status ring: 300 entries of a code, a title (at most 49 characters) and a text (at most 99).
// postMainframeStatusMessage fills the next entry and posts WM_VEXO_STATUS_NOTICE (wParam the
// code, lParam the entry) to the main-frame window registered with vexoMainFrameDataCache; the
// main frame reads the entry back with getMainframeStatusMessage. An entry is reused after 300
// further messages, so a reader has 299 messages' time to read it.
//
// Threads: any thread posts; the ring's lock guards every entry, so posting and reading never
// race. The drawing-tool fields have no lock: the chart panes use them on the UI thread only.
#pragma once

#include <cstdint>
#include <string>

#include "platform/kernel.h"
#include "platform/types.h"
#include "shared/export.h"

namespace vexo {
inline constexpr int32_t kStatusRingSlots = 300;
inline constexpr int32_t kStatusTextChars = 100;   // a text holds at most 99 characters
inline constexpr int32_t kStatusTitleChars = 50;   // a title holds at most 49 characters
inline constexpr int32_t kGuidTextBytes = 39;      // "{8-4-4-4-12}" and a NUL
}  // namespace vexo

class VEXO_EXPORT vexoCommonData {
 public:
  // Drawing-tool state 0, 0, -1, 0xFFFF00; ring position 0 with every entry empty; ring lock
  // initialised. Reads no file.
  vexoCommonData();
  // Deletes the ring lock.
  ~vexoCommonData();
  // The object owns a lock: it is never copied.
  vexoCommonData(const vexoCommonData&) = delete;
  vexoCommonData& operator=(const vexoCommonData&) = delete;

  // Drawing-tool state shared by all chart panes of the process; the panes read them when a click
  // may create or delete a tool and clear m_drawArmed and m_drawDelete when a tool is placed,
  // deleted or cancelled.
  int32_t m_drawArmed;    // 1: a tool is armed for the next click in any pane
  int32_t m_drawDelete;   // 1 (with m_drawArmed): the next click on a tool deletes it
  int32_t m_drawType;     // tool type to create, -1 none
  COLORREF m_drawColor;   // colour of the next tool

  // Puts a message into the next ring entry: the code, the title (cut to 49 characters; null or
  // empty gives "系统提示") and the text (cut to 99 characters; null gives an empty text), then
  // posts WM_VEXO_STATUS_NOTICE (code, entry) to the main-frame window. A failed post (no window
  // registered, or a dead one) is ignored. Any thread.
  void postMainframeStatusMessage(uint32_t code, LPCWSTR title, LPCWSTR text);

  // Copies ring entry `slot` (0 to 299, the lParam of the notice): true, or false for a slot
  // outside the ring (outputs untouched). Any thread.
  bool getMainframeStatusMessage(int32_t slot, uint32_t& code, std::u16string& title,
                                 std::u16string& text);

  // Writes a new random GUID as "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}" (upper-case,
  // 38 characters and a NUL) into `out` of `size` bytes and returns 38; -1 (nothing written)
  // when out is null, size is below kGuidTextBytes or no GUID can be made.
  static int32_t GenerateGUID(char* out, int32_t size);

 private:
  CRITICAL_SECTION m_statusLock;                                    // guards the ring
  int32_t m_statusPosition;                                         // the entry the next message takes
  WCHAR m_statusText[vexo::kStatusRingSlots][vexo::kStatusTextChars];
  WCHAR m_statusTitle[vexo::kStatusRingSlots][vexo::kStatusTitleChars];
  uint32_t m_statusCode[vexo::kStatusRingSlots];
};
