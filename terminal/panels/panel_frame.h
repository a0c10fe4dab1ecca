// The main frame as the trading panels see it: the screen-lock flags, the keyboard-search flag
// and the window that receives what the panels hand over. The frame that hosts the panels fills
// one PanelFrame and points _panelFrame at it for as long as it exists (null: no frame, so no
// lock applies). The frame owns the object.
//
// Threads: the flags are written on the frame's (UI) thread; prompts on other threads read
// m_locked, hence atomics.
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

// Whether the frame exists and its screen is locked.
bool PanelFrameLocked();

// Program-wide choices of the dialogs (they live for the run).
// 0: the close button exits the program (every start); 1: it minimises to the tray.
extern int32_t _closeChoice;
// Minutes without input before the screen lock; 0: no automatic lock.
extern int32_t _lockMinutes;
// The program's local date YYYYMMDD, which the frame's one-second timer keeps; 0 until it first
// runs (readers then take the clock's date: PanelLocalDate).
extern int32_t _localDate;

// _localDate, or the clock's local date while it is 0.
int32_t PanelLocalDate();
