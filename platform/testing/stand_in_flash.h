// A stand-in for the Flash player control, for the tests of the flash element: registered on
// request under "ShockwaveFlash.ShockwaveFlash", it makes a child window of its host when shown,
// moves it on SetObjectRects, records every request of CallFunction and answers the state
// request with a text the test chooses, keeps its movie and full-screen permission, and
// describes itself through IProvideClassInfo: a class implementing IShockwaveFlash and the
// dispatch event interface (FlashCall, FSCommand, OnReadyStateChange). A second connection point
// serves an interface without type information. Tests fire events at the connected sinks.
//
// The player is a COM object (it frees itself at its last Release, or when its host closes it
// and lets go); its record is shared with the test and outlives it. Only the thread that owns
// the host window uses the player. For tests only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/com/ole.h"
#include "shared/export.h"

namespace vexo::testing {

// The stand-in's class, its event interface and the interface without type information.
inline constexpr CLSID kStandInFlashClass = {0x5A1D3C2B, 0x7E4F, 0x4B6A, {0x9C, 0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD}};
inline constexpr IID kFlashEventsIid = {0xD27CDB6D, 0xAE6D, 0x11CF, {0x96, 0xB8, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
inline constexpr IID kPlainEventsIid = {0x5A1D3C2C, 0x7E4F, 0x4B6A, {0x9C, 0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD}};
// Members of the event interface.
inline constexpr DISPID kFlashCallId = 197;
inline constexpr DISPID kFsCommandId = 150;
inline constexpr DISPID kReadyStateChangeId = -609;

// What the player made last did and was given.
struct StandInFlashRecord {
  std::vector<std::u16string> requests;  // CallFunction requests, in order
  // The answer to "jwGetState" requests; empty: CallFunction fails. Other requests are answered
  // with "<null/>".
  std::u16string state_answer = u"<string>IDLE</string>";
  std::u16string movie;
  std::u16string allow_full_screen;
  HWND host = nullptr;    // the window DoVerb showed the player in
  HWND window = nullptr;  // the player's own child window
  RECT position = {0, 0, 0, 0};  // the last SetObjectRects
  RECT clip = {0, 0, 0, 0};
  int advised = 0;        // sinks connected
  bool closed = false;    // IOleObject::Close came
  bool alive = false;     // the player object exists
};

// Registers the stand-in class under "ShockwaveFlash.ShockwaveFlash"; false when one is
// registered already.
VEXO_EXPORT bool register_stand_in_flash();
VEXO_EXPORT void unregister_stand_in_flash();
// The record of the player made last; null before the first.
VEXO_EXPORT std::shared_ptr<StandInFlashRecord> stand_in_flash_record();
// Invokes `member` with `args` (in the order Invoke receives them; the caller keeps them) on
// every sink connected to the last player's connection point of `iid`. The number of sinks
// invoked (0 when that player is gone).
VEXO_EXPORT int stand_in_flash_fire(REFIID iid, DISPID member, std::vector<VARIANT> args);
// The movie's call that its player is ready: FlashCall with
// <invoke name="playerReady" returntype="xml"><arguments></arguments></invoke>.
VEXO_EXPORT int stand_in_flash_ready();

}  // namespace vexo::testing
