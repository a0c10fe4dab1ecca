// What the main frame's answer handler and account code ask of the world around them: the
// elements of the skin window "mainframe" (texts, icons, styles, redraws) and the trading panels
// (trade cost, buyable quantity, list refills, the buy price text). The frame holds one of each
// by pointer (not owned); a null pointer leaves that side out: element writes and list refills do
// nothing, the cost is 0 and the buyable quantity 0.
//
// Threads: called on the main frame's thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct tagAccountInfo;
struct tagOrderRecord;
struct tagQueryOrderRecord;
struct tagStockBaseIndex;

// The skin elements of the main frame, by element name.
class FrameElements {
 public:
  virtual ~FrameElements() = default;
  virtual void SetText(const std::u16string& element, const std::u16string& text) = 0;
  // An empty icon name removes the element's icon.
  virtual void SetIcon(const std::u16string& element, const std::u16string& icon) = 0;
  virtual void SetStyle(const std::u16string& element, const std::u16string& style) = 0;
  virtual void Redraw(const std::u16string& element) = 0;
};

// The account lists of the frame (kinds as the list views number them).
enum FrameList : int32_t {
  kListPositions = 0,
  kListTrades = 1,
  kListOrders = 2,
  kListHistoryOrders = 5,
  kListHistoryTrades = 6,
  kListStatement = 7,
};

// The trading panels' side of the frame's operations.
class FramePanels {
 public:
  virtual ~FramePanels() = default;
  // Trade cost (commission, duties, fees) of `quantity` at `price` yuan for a side (1 buy,
  // 2 sell) of an instrument, with the account's rates.
  virtual double CalcTradeCost(int32_t side, int32_t market, const char* code, int32_t quantity,
                               double price, const tagAccountInfo& account) = 0;
  // The quantity `funds` buy at `price` of `instrument`; negative when none.
  virtual int32_t CalcAvailableBuyNum(double funds, double price, const tagStockBaseIndex& instrument) = 0;
  // Refills one list from the frame's records. For kListOrders `cancellable_only` filters.
  virtual void RefillList(FrameList list, bool cancellable_only) = 0;
  // Hands today's orders to the trade view (its copy for the trade list).
  virtual void HandOrdersToTradeView() = 0;
  // The kind the query list shows now (5, 6 or 7; 0 when it shows none of them).
  virtual int32_t QueryListKind() = 0;
  // The text of the buy price spin.
  virtual std::u16string BuyPriceText() = 0;
  // The order record of the order list's selected row into `out`; false when none is selected.
  virtual bool SelectedOrder(tagOrderRecord& out) {
    (void)out;
    return false;
  }
  // The query list: its columns for query kind 3 … 7 and no rows.
  virtual void ResetQueryList(int32_t kind) { (void)kind; }
  // Fills the query list with today's orders as query rows (kind 3), or with today's trades,
  // handing it today's orders for their order numbers (kind 4).
  virtual void FillTodayOrderQuery(const std::vector<tagQueryOrderRecord>& rows) { (void)rows; }
  virtual void FillTodayTradeQuery() {}
};
