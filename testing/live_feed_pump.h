// A stand-in for the terminal's live-feed workers, shared by the tests of the data engine, the
// charts and the terminal: it drains the link's tick and minute subscription queues, sends the
// server the subscription lists, applies the answers and pushes to the quote store (_dataQuote)
// and tells each subscribing window.
// Everything runs on the caller's thread (the test's window thread); nothing is started.
//
//   pump()       pops vexo_popSubscribeHQTickData / vexo_popSubscribeHQMinuteData items and keeps,
//                per (market, code), the set of subscribing windows (item.hwnd): operation 1
//                adds a window, 0 removes it, 2 (empty code) subscribes the market's codes again;
//                version items and other operations are dropped. A code's first window puts an
//                add item on the kind's list, its last one leaving puts a remove item there; at
//                the end of the call each non-empty list goes out through vexoSocketRequest
//                (no answer window: the answers reach the main window), add items whose code has
//                lost its windows since replaced by 31 zero bytes:
//                  cmd_marketsubscribe  int32 n at 0, n tagSubscribeItem from 4, length 4 + 31 n
//                  cmd_minutesubscribe  byte 0, int32 n at 1, items from 5, length 4 + 31 n (the
//                                       last item's final byte is not sent)
//                A window added to a code that already has a record in the ring gets that
//                record's notice (0x20002 / 0x20015) at once.
//   on_answer()  takes WM_VEXO_SOCKET_ANSWER of 0x20002, 0x20003, 0x20015 and 0x20016 (wParam,
//                lParam = the link's pool block): applies the body (apply_body), releases the
//                block and returns true; false for other commands (the block is left alone). A
//                block the link has no length for (vexoSocketAnswerLength -1) is neither read
//                nor released, and true is returned.
//
// Bodies: a subscription answer (0x20002, 0x20015) holds int32 record count at 0, int32 byte
// length of the records at 4, counted from byte 8, records from 8; a push (0x20003, 0x20016)
// holds the byte length at 0 and records from 4. A record is a packed item: tagItemIndex word
// (market, list position, packed length, bit 3 absolute) and its packed bytes. Ticks: answers
// are whole snapshots (markets 0-1 unzip_snapshot_client, 2-6 unzip_future_client, 7 and up
// unzip_commodity_client) decoded into a zeroed record; pushes are changes decoded onto the
// stored snapshot (unzip_snapshot_incre2 with bit 3 / unzip_future_incre / unzip_commodity_incre)
// and skipped when the code has no stored snapshot. Minutes: unzip_minutedata into a zeroed bar
// with the instrument's security type. Every decoded record is stored (SetMarketSnapShotByIndex
// / SetMinuteSnapShotByIndex), appended to the ring (cacheMktSnapshot / cacheMinSnapshot) and
// announced: PostMessageW(window, WM_VEXO_SOCKET_ANSWER, command, ring slot) to each live
// subscriber of the code (dead windows leave the set). An answer record of packed length 0
// stores the zeroed record. Records of an instrument the store does not know, or that do not
// decode, are skipped by their packed length; a stated length past the body, or a record running
// past it, ends the walk. Nothing is read outside the body.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/types.h"
#include "shared/net_records.h"

namespace vexo::testing {

class LiveFeedPump {
 public:
  enum class Kind { ticks, minutes };

  // `main_window`: the window the link hands unsolicited answers to (vexoMainFrameSocketComm);
  // it never gets notices of its own unless it subscribes.
  explicit LiveFeedPump(HWND main_window);

  // Drains both queues and sends the lists (see above).
  void pump();

  // Handles one WM_VEXO_SOCKET_ANSWER; see above.
  bool on_answer(UINT command, LPARAM buffer);

  // What the main frame's window procedure does with the link's messages: answers go to the
  // pump (null: none) and are released when it does not take them; status texts are released.
  // True when the message was one of these.
  static bool serve_frame(LiveFeedPump* pump, UINT msg, WPARAM w, LPARAM l);

  // Applies the body [begin, end) of a command as on_answer does; false for a command that is
  // not one of the four. Returns true also when records were skipped.
  bool apply_body(UINT command, const char* begin, const char* end);

  // The live subscribers of a code, and the ring slot of its newest record (0: none).
  std::vector<HWND> subscribers(Kind kind, int32_t market, const std::string& code) const;
  uint32_t newest_slot(Kind kind, int32_t market, const std::string& code) const;

  // Records skipped since the start (unknown instrument, no stored snapshot, not decodable).
  int skipped() const { return skipped_; }

  HWND main_window() const { return main_; }

 private:
  using Key = std::pair<int32_t, std::string>;
  struct Book {
    std::map<Key, std::set<uint32_t>> windows;  // subscribers per code
    std::map<Key, tagSubscribeItem> first;      // the item of a code's first subscription
    std::map<Key, uint32_t> newest;             // ring slot of the newest record per code
    std::vector<tagSubscribeItem> list;         // the next subscription list
  };

  Book& book(Kind kind) { return kind == Kind::ticks ? ticks_ : minutes_; }
  const Book& book(Kind kind) const { return kind == Kind::ticks ? ticks_ : minutes_; }
  void take(Kind kind, const tagSubscribeItem& item);
  void send(Kind kind);
  void notify(Kind kind, const Key& key, UINT command, uint32_t slot);
  void apply_ticks(bool whole, UINT command, const char* p, const char* end);
  void apply_minutes(bool whole, UINT command, const char* p, const char* end);

  HWND main_;
  Book ticks_;
  Book minutes_;
  int skipped_ = 0;
};

}  // namespace vexo::testing
