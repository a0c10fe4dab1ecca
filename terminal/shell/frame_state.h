// The main frame's state that the trading panels read and write beside the frame: the screen-lock
// flags, the keyboard-search flag, the frame's window and the open-API account (PanelFrame), and
// the program-wide choices of the dialogs. The main frame fills one PanelFrame and points
// _panelFrame at it for as long as it exists (null: no frame, so no lock applies); the frame owns
// the object.
//
// Threads: the flags are written on the frame's (UI) thread; prompts on other threads read
// m_locked, hence atomics. The plain globals are read and written on the UI thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "platform/types.h"

struct PanelFrame {
  HWND hwnd = nullptr;                      // the frame's window
  std::atomic<int32_t> m_locked{0};         // 1 while the screen is locked
  std::atomic<int32_t> m_lockAllowed{1};    // 1 when the idle time or the tray may lock now
  std::atomic<int32_t> m_keyboardSearch{0}; // 1 while typed keys go to the search edit
  std::string openApiAccount;               // the open-API account (8-bit, empty when none)
  HWND quoteView = nullptr;                 // the chart view the order section shows its instrument in
};

extern PanelFrame* _panelFrame;

// 0: the close button exits the program (every start); 1: it minimises to the tray.
extern int32_t _closeChoice;
// Minutes without input before the screen lock; 0 or below: no automatic lock.
extern int32_t _lockMinutes;
// The program's local date YYYYMMDD, which the frame's one-second timer keeps; 0 until it first
// runs (readers then take the clock's date: PanelLocalDate).
extern int32_t _localDate;
