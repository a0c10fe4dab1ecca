// The subscription pumps of the main frame's workers. Windows put subscription items on the
// server link's queues; a pump keeps, per instrument (or order-return key), the windows that
// subscribe, sends the server one subscription list per batch, asks for today's series on behalf
// of the windows that want it, and turns the appliers' version items into notices to the windows.
//
// Request bodies (sent with no answer window and flags 0):
//   0x20002 cmd_marketsubscribe  int32 n at 0, n 31-byte tagSubscribeItem from 4 (4 + 31n)
//   0x20015 cmd_minutesubscribe  byte 0 at 0, int32 n at 1, items from 5; the stated length is
//                                4 + 31n, one byte short of the last item, as the server expects
//   0x20031 cmd_marketserial     tagMarketSerialRequest, 224 bytes
//   0x20032 cmd_minuteserial     tagMinuteSerialRequest, 226 bytes
//   0x10000063 order returns     int32 n at 0, n 26-byte tagSubscribeOrderItem from 4
//
// Threads: a pump object belongs to its worker thread (or to a test that drives pass()). It pops
// from the link's queues under their locks and posts or sends to windows; it holds no lock of its
// own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/types.h"
#include "shared/net_records.h"

#pragma pack(push, 1)
// Today's snapshot series for the named windows, 224 bytes.
struct tagMarketSerialRequest {
  uint8_t market;          // 0
  char code[15];           // 1: the code's characters, the rest zero
  int32_t version;         // 16: the stored item's version + 1
  int32_t count;           // 20: windows named, at most 50
  uint32_t windows[50];    // 24
};
// Today's minute series for the named windows, 226 bytes.
struct tagMinuteSerialRequest {
  uint8_t market;          // 0
  char code[15];           // 1
  int32_t version;         // 16
  uint8_t zero20;          // 20
  uint8_t zero21;          // 21
  int32_t count;           // 22
  uint32_t windows[50];    // 26
};
#pragma pack(pop)
static_assert(sizeof(tagMarketSerialRequest) == 224);
static_assert(offsetof(tagMarketSerialRequest, version) == 16);
static_assert(offsetof(tagMarketSerialRequest, count) == 20);
static_assert(offsetof(tagMarketSerialRequest, windows) == 24);
static_assert(sizeof(tagMinuteSerialRequest) == 226);
static_assert(offsetof(tagMinuteSerialRequest, count) == 22);
static_assert(offsetof(tagMinuteSerialRequest, windows) == 26);

namespace vexo::shell {

inline constexpr int32_t kSerialWindows = 50;     // windows named by one series request
inline constexpr size_t kPumpBatchItems = 5000;   // items of one subscription list
inline constexpr int32_t kPumpPassItems = 300;    // items other than version items per pass
inline constexpr int32_t kPumpBatchAge = 99;      // batch age (ms units of pump_clock) before it goes

// How a pump reaches the server and the windows; the defaults are vexoSocketRequest, IsWindow,
// PostMessageW and SendMessageW. Tests replace them.
struct PumpIo {
  std::function<void(uint32_t command, const void* body, uint32_t length)> send;
  std::function<bool(uint32_t window)> is_window;
  std::function<void(uint32_t window, UINT message, WPARAM w, LPARAM l)> post;
  std::function<void(uint32_t window, UINT message, WPARAM w, LPARAM l)> send_message;
};
PumpIo default_pump_io();

// The local time as minute x 100,000 + second x 1,000 + millisecond (the platform clock).
int32_t pump_clock();

// The tick or the minute pump.
class MarketPump {
 public:
  enum class Kind { tick, minute };
  // `frame` is the main frame's window (it gets WM_VEXO_MAINFRAME_QUOTE_UPDATE).
  MarketPump(Kind kind, uint32_t frame, PumpIo io);

  // One pass: take items from the queue, handle them, send the batch when it is due.
  void pass();
  // Empties the maps (on stop).
  void clear();

  // State, for tests.
  size_t pending() const { return pending_.size(); }
  size_t subscribers(const std::string& key) const;
  bool stored(const std::string& key) const { return stored_.count(key) != 0; }

 private:
  bool pop(tagSubscribeItem& item);
  void on_version(const tagSubscribeItem& item);
  void handle(const tagSubscribeItem& item);
  void resubscribe_market(uint8_t market, uint8_t operation);
  void add(const tagSubscribeItem& item);
  void remove(const tagSubscribeItem& item);
  bool window_candidate(uint32_t window) const;
  void notify(uint32_t window, uint32_t code, uint32_t slot);
  // Asks for the series of the first 50 windows that want it; false when none does.
  bool send_series(const tagSubscribeItem& item, const std::map<uint32_t, uint8_t>& windows);
  // Sends the pending batch without the add items of `skip_market` (-1: none), zeroing the add
  // items whose key has no subscriber any more, and empties it.
  void send_batch(int32_t skip_market);
  void queue(const tagSubscribeItem& item);

  Kind kind_;
  uint32_t frame_;
  PumpIo io_;
  std::map<std::string, tagSubscribeItem> stored_;
  std::map<std::string, std::map<uint32_t, uint8_t>> subscribers_;
  std::vector<tagSubscribeItem> pending_;
  int32_t batch_start_ = 0;
  std::vector<tagSubscribeItem> work_;
};

// The order-return pump.
class OrderReturnPump {
 public:
  explicit OrderReturnPump(PumpIo io);
  void pass();
  void clear();
  size_t pending() const { return pending_.size(); }

 private:
  void on_version(const tagSubscribeOrderItem& item);
  void handle(const tagSubscribeOrderItem& item);
  void send_batch();

  PumpIo io_;
  std::map<std::string, tagSubscribeOrderItem> stored_;
  std::map<std::string, std::map<uint32_t, uint8_t>> subscribers_;
  std::vector<tagSubscribeOrderItem> pending_;
  std::vector<tagSubscribeOrderItem> work_;
};

}  // namespace vexo::shell
