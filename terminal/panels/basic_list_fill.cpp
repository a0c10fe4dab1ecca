// The eight fills of the account lists. Rows are reused: row i takes the i-th record shown, and a
// cell that a record has no value for is written empty, so a reused row never shows another
// record's text.
#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "base/memoryfactory/vexo_memory_pool.h"
#include "data/datacache/datacache_globals.h"
#include "data/datacache/quote_data.h"
#include "platform/text/text.h"
#include "shared/record_io.h"
#include "terminal/panels/basic_list.h"
#include "terminal/panels/gbk_text.h"
#include "ui/windowbase/modules/uwp_env.h"

namespace {

// Turns account records into grid rows, with one fill per list kind. The three fixed lists keep a
// record copy as row data and compare it with the new record, so an unchanged row is not written
// again; the query fills write their cells each time and keep no data. A fill counts its rows,
// stops early when a row cannot be made, and ends in finish_fill, which drops whatever lies past
// that count. Instrument codes and names come from _dataQuote, and the order numbers of trades
// from m_orderCopy, so SetTodayOrders has to run before trades are filled.
std::u16string ascii(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::u16string ascii(const char* format, ...) {
  char buffer[64];
  va_list args;
  va_start(args, format);
  // Output longer than 63 characters is cut, and the terminating NUL is still written.
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  // Widens byte by byte, which is right for ASCII only; GBK fields go through gbk instead.
  return std::u16string(buffer, buffer + std::strlen(buffer));
}

template <std::size_t N>
std::u16string gbk(const char (&field)[N]) {
  return GbkToWide(vexo::text_field(field));
}

// Splits a YYYYMMDD number: 20250307 gives 2025, then 307 / 100 = 3, then 7, so "2025-03-07". A
// date of 0 shows as "0000-00-00".
std::u16string date_text(int32_t date) { return ascii("%04d-%02d-%02d", date / 10000, date % 10000 / 100, date % 100); }
// Splits an HHMMSS number: 93005 gives 9, 30 and 5, so "09:30:05".
std::u16string time_text(int32_t time) { return ascii("%02d:%02d:%02d", time / 10000, time % 10000 / 100, time % 100); }
std::u16string price_text(double value) { return ascii("%.3f", value); }
std::u16string amount_text(double value) { return ascii("%.2f", value); }
std::u16string count_text(int32_t value) { return ascii("%d", value); }

COLORREF normal() { return uwpEnv.listTextColor; }
COLORREF second() { return uwpEnv.listColumnTextColor; }

// Groups the same codes that GetOrderStatusName names: not yet or not at all filled, filled in
// part or whole, and cancelled or failed. A code without a name, such as 11, takes the normal
// colour.
COLORREF order_status_color(int32_t status) {
  switch (status) {
    case 0: case 1: case 2: case 3: case 255:
      return second();
    case 4: case 5:
      return CVexoBasicList::kSellColor;
    case 6: case 7: case 8: case 9: case 10: case 12: case 13:
      return CVexoBasicList::kOliveColor;
    default:
      return normal();
  }
}

// A record copy kept as a row's data: equal to `record` byte for byte?
template <typename T>
bool same_record(int64_t data, const T& record) {
  // The comparison covers any padding bytes too; a false mismatch there only costs one rewrite of
  // the row.
  return data != 0 && std::memcmp(reinterpret_cast<const void*>(static_cast<intptr_t>(data)), &record, sizeof(T)) == 0;
}

}  // namespace

// The filled quantity matters for status 6 only: with 200 filled the order counts as partly filled
// and then cancelled, with 0 as plainly cancelled. Unnamed codes give an empty text.
std::u16string CVexoBasicList::GetOrderStatusName(int32_t status, int32_t filled) {
  switch (status) {
    case 0: case 1: case 2: case 255: return u"未报";
    case 3: return u"未成交";
    case 4: return u"部分成交";
    case 5: return u"全部成交";
    case 6: return filled > 0 ? u"部成已撤" : u"已撤单";
    case 7: return u"待撤";
    case 8: return u"废单";
    case 9: return u"撤废";
    case 10: return u"委托被拒绝";
    case 12: return u"委托失败";
    case 13: return u"撤单失败";
    default: return u"";
  }
}

void CVexoBasicList::cell(int row, int column, COLORREF color, const std::u16string& text) {
  m_list.SetItemText(row, column, color, text.c_str());
}

void CVexoBasicList::instrument_cells(int row, int codeColumn, uint8_t market, const char* code, size_t codeSize) {
  char key[16] = {};
  // Copies at most 15 bytes, so the zeroed last byte of key ends the text even when the code field
  // is full and has no NUL.
  std::memcpy(key, code, std::min(codeSize, sizeof key - 1));
  tagStockBaseIndex found{};
  // Without quote data, or when the code is not found, both cells are written empty so that a
  // reused row loses its old instrument.
  const bool known = _dataQuote != nullptr && _dataQuote->GetIndexAnsi(market, key, found) == 1;
  cell(row, codeColumn, normal(), known ? found.wide_code() : u"");
  cell(row, codeColumn + 1, normal(), known ? found.wide_name() : u"");
}

// Any side other than 1 or 2 clears the cell.
void CVexoBasicList::side_cell(int row, int column, int32_t side) {
  if (side == 1) cell(row, column, kBuyColor, u"买入");
  else if (side == 2) cell(row, column, kSellColor, u"卖出");
  else cell(row, column, normal(), u"");
}

void CVexoBasicList::finish_fill(int rows) {
  // `rows` is the count of rows just filled, so it is also the index of the first surplus row; 0
  // empties the list.
  delete_rows_from(rows);
  if (m_list.m_hWnd) InvalidateRect(m_list.m_hWnd, nullptr, TRUE);
}

std::u16string CVexoBasicList::order_number_of(const tagTradeRecord& trade) {
  vexo::CriticalSectionLock hold(m_csOrders);
  const std::string_view account = vexo::text_field(trade.account_id);
  for (const tagOrderRecord& order : m_orderCopy) {
    // Both the server order id and the account must match; the first match wins. The text is built
    // before the lock is released, so the result does not depend on m_orderCopy afterwards.
    if (order.server_id == trade.server_order_id && vexo::text_field(order.account_id) == account) {
      return gbk(order.order_number);
    }
  }
  return {};
}

void CVexoBasicList::FillTodayOrders(const std::vector<tagOrderRecord>* records, int32_t cancellableOnly) {
  // Drops the selection in the cancellable view, so GetSelectedItemData returns 0 until a row is
  // selected again, even though other orders may now stand in the same rows.
  if (cancellableOnly) m_list._rowFocus = -1;
  int row = 0;
  if (records) {
    // Walks backwards, so the last record of the vector lands in row 0.
    for (auto it = records->rbegin(); it != records->rend(); ++it) {
      const tagOrderRecord& order = *it;
      // Keeps status 0 to 4, that is up to partly filled; 5, 6 and also 255 are left out. Skipped
      // orders do not advance `row`, so the rows shown stay contiguous.
      if (cancellableOnly && (order.status < 0 || order.status > 4)) continue;
      if (row < m_list._numRow) {
        const int64_t data = m_list.GetItemData(row);
        if (same_record(data, order)) {
          // The row still counts as filled; without this step finish_fill would delete it.
          ++row;
          continue;
        }
        if (data != 0) {
          // Overwrites the row's own block instead of allocating a new one. Copies already posted
          // to the host are separate blocks and stay unchanged.
          std::memcpy(reinterpret_cast<void*>(static_cast<intptr_t>(data)), &order, sizeof order);
        } else {
          uint8_t* copy = vexo_memory_malloc(sizeof order, nullptr);
          // `row` is not advanced, so finish_fill removes this row and those after it rather than
          // leave old orders on show.
          if (copy == nullptr) break;
          std::memcpy(copy, &order, sizeof order);
          m_list.SetItemData(row, reinterpret_cast<intptr_t>(copy));
        }
      } else {
        // Allocates before inserting, so a failed allocation adds no empty row; if the insert
        // fails instead, no row owns the block yet and it is released below.
        uint8_t* copy = vexo_memory_malloc(sizeof order, nullptr);
        if (copy == nullptr) break;
        if (!ensure_row(row)) {
          void* block = copy;
          vexo_memory_release(block);
          break;
        }
        std::memcpy(copy, &order, sizeof order);
        m_list.SetItemData(row, reinterpret_cast<intptr_t>(copy));
      }
      cell(row, 0, normal(), gbk(order.time_text));
      instrument_cells(row, 1, order.market, order.code, sizeof order.code);
      side_cell(row, 3, order.side);
      cell(row, 4, normal(), price_text(order.price));
      cell(row, 5, normal(), count_text(order.quantity));
      cell(row, 6, normal(), count_text(order.filled));
      cell(row, 7, normal(), price_text(order.average_price));
      // The amount uses what was filled, not what was ordered: 300 filled of 1000 at an average of
      // 12.345 gives 3703.50.
      cell(row, 8, normal(), amount_text(order.filled * order.average_price));
      cell(row, 9, normal(), gbk(order.order_number));
      // The text is the one carried in the record, while the colour follows the numeric status.
      cell(row, 10, order_status_color(order.status), gbk(order.status_text));
      ++row;
    }
  }
  finish_fill(row);
  // When the rows no longer fill a page, the scroll position left from a longer list is set back
  // to the top.
  if (m_list._numRow < m_list._numPageRow) {
    m_list._rowOffset = 0;
    m_list._cbVertOffset = 0;
  }
}

// `column` shifts the whole block: the fixed list starts it at 0, the query list at 1, behind its
// date column. The cells must keep the order of both column sets.
void CVexoBasicList::trade_cells(int row, int column, const tagTradeRecord& trade) {
  // The record holds the price times 1000: 12345 becomes 12.345, and with a quantity of 200 the
  // amount is 2469.00.
  const double price = trade.price / 1000.0;
  cell(row, column, normal(), time_text(trade.time));
  instrument_cells(row, column + 1, trade.market, trade.code, sizeof trade.code);
  side_cell(row, column + 3, trade.side);
  cell(row, column + 4, normal(), count_text(trade.quantity));
  cell(row, column + 5, normal(), price_text(price));
  cell(row, column + 6, normal(), amount_text(price * trade.quantity));
  cell(row, column + 7, normal(), gbk(trade.trade_number));
  cell(row, column + 8, normal(), order_number_of(trade));
}

void CVexoBasicList::FillTodayTrades(const std::vector<tagTradeRecord>* records) {
  int row = 0;
  if (records) {
    for (auto it = records->rbegin(); it != records->rend(); ++it) {
      const tagTradeRecord& trade = *it;
      if (row < m_list._numRow) {
        const int64_t data = m_list.GetItemData(row);
        if (same_record(data, trade)) {
          ++row;
          continue;
        }
        // Assigns into the existing copy, so the row keeps its allocation; only a row without data
        // gets a new one.
        if (data != 0) *reinterpret_cast<tagTradeRecord*>(static_cast<intptr_t>(data)) = trade;
        else m_list.SetItemData(row, reinterpret_cast<intptr_t>(new tagTradeRecord(trade)));
      } else {
        // The row comes first here: when the insert fails, no record has been allocated that would
        // need freeing.
        if (!ensure_row(row)) break;
        m_list.SetItemData(row, reinterpret_cast<intptr_t>(new tagTradeRecord(trade)));
      }
      trade_cells(row, 0, trade);
      ++row;
    }
  }
  finish_fill(row);
}

void CVexoBasicList::FillPositions(const std::vector<tagPositionRecord>* records) {
  int row = 0;
  if (records) {
    // Positions keep the order of the vector, unlike today's trades and orders.
    for (const tagPositionRecord& position : *records) {
      if (row < m_list._numRow) {
        const int64_t data = m_list.GetItemData(row);
        if (same_record(data, position)) {
          ++row;
          continue;
        }
        if (data != 0) *reinterpret_cast<tagPositionRecord*>(static_cast<intptr_t>(data)) = position;
        else m_list.SetItemData(row, reinterpret_cast<intptr_t>(new tagPositionRecord(position)));
      } else {
        if (!ensure_row(row)) break;
        m_list.SetItemData(row, reinterpret_cast<intptr_t>(new tagPositionRecord(position)));
      }
      double price = position.latest_price;
      // Without a latest price the previous close stands in, scaled by the instrument's decimals:
      // 1234 with 2 decimals becomes 12.34. If the lookup fails too, the price stays 0 and the
      // whole cost shows as a loss.
      if (price == 0 && _dataQuote != nullptr) {
        char key[16] = {};
        std::memcpy(key, position.code, sizeof position.code);
        tagStockBaseIndex found{};
        if (_dataQuote->GetIndexAnsi(position.market, key, found) == 1) {
          price = found.pre_close / std::pow(10.0, found.price_decimals());
        }
      }
      // With quantity 1000, price 12.5 and total cost 12000, the value is 12500, the profit 500
      // and the ratio 500 / 12000 = 4.17%.
      const double value = position.quantity * price;
      const double profit = value - position.total_cost;
      instrument_cells(row, 0, position.market, position.code, sizeof position.code);
      cell(row, 2, normal(), count_text(position.quantity));
      cell(row, 3, normal(), count_text(position.frozen));
      cell(row, 4, normal(), price_text(position.average_cost));
      cell(row, 5, normal(), price_text(price));
      cell(row, 6, normal(), amount_text(value));
      cell(row, 7, normal(), amount_text(profit));
      // A gain takes the buy colour and a loss the sell colour, in the percentage cell only.
      const COLORREF color = profit > 0 ? kBuyColor : (profit < 0 ? kSellColor : normal());
      // A zero cost would divide by zero, so the ratio is shown as a fixed 0.00%.
      cell(row, 8, color, position.total_cost == 0 ? u"0.00%" : ascii("%.2f%%", profit / position.total_cost * 100));
      ++row;
    }
  }
  finish_fill(row);
}

void CVexoBasicList::FillTodayOrderQuery(std::vector<tagQueryOrderRecord> records) {
  // Both order queries use the same record type and cell layout, so one fill serves both; the move
  // avoids copying the records.
  FillHistoryOrders(std::move(records));
}

// Query rows carry no record, so there is nothing to compare: each row is rewritten, and
// free_row_data later finds 0.
void CVexoBasicList::FillHistoryOrders(std::vector<tagQueryOrderRecord> records) {
  int row = 0;
  for (const tagQueryOrderRecord& order : records) {
    if (!ensure_row(row)) break;
    cell(row, 0, normal(), date_text(order.date));
    cell(row, 1, normal(), time_text(order.time));
    instrument_cells(row, 2, order.market, order.code, sizeof order.code);
    side_cell(row, 4, order.side);
    cell(row, 5, normal(), price_text(order.price));
    cell(row, 6, normal(), count_text(order.quantity));
    cell(row, 7, normal(), count_text(order.filled));
    cell(row, 8, normal(), price_text(order.average_price));
    cell(row, 9, normal(), amount_text(order.filled * order.average_price));
    // The status text is derived from the code and the filled quantity here, while today's order
    // list shows the text in its record.
    cell(row, 10, normal(), GetOrderStatusName(order.status, order.filled));
    ++row;
  }
  finish_fill(row);
}

void CVexoBasicList::FillTodayTradeQuery(std::vector<tagTradeRecord> records) {
  // The date column shows one date for all rows, the last trade date from the quote data; without
  // quote data it reads "0000-00-00".
  const int32_t tradeDate = _dataQuote ? static_cast<int32_t>(_dataQuote->GetLastTradeDate(0)) : 0;
  int row = 0;
  for (const tagTradeRecord& trade : records) {
    if (!ensure_row(row)) break;
    cell(row, 0, normal(), date_text(tradeDate));
    trade_cells(row, 1, trade);
    ++row;
  }
  finish_fill(row);
}

void CVexoBasicList::FillHistoryTrades(std::vector<tagQueryTradeRecord> records) {
  int row = 0;
  for (const tagQueryTradeRecord& trade : records) {
    if (!ensure_row(row)) break;
    cell(row, 0, normal(), date_text(trade.date));
    cell(row, 1, normal(), time_text(trade.time));
    instrument_cells(row, 2, trade.market, trade.code, sizeof trade.code);
    side_cell(row, 4, trade.side);
    cell(row, 5, normal(), count_text(trade.quantity));
    // The price goes in as it stands, without the division by 1000 that trade_cells does for the
    // other trade record.
    cell(row, 6, normal(), price_text(trade.price));
    cell(row, 7, normal(), amount_text(trade.quantity * trade.price));
    // This is the amount from the record; the cell before it is computed from quantity and price,
    // so the two can differ.
    cell(row, 8, normal(), amount_text(trade.amount));
    cell(row, 9, normal(), amount_text(trade.commission));
    cell(row, 10, normal(), amount_text(trade.stamp_duty));
    cell(row, 11, normal(), amount_text(trade.transfer_fee));
    ++row;
  }
  finish_fill(row);
}

namespace {

// The operation name of a statement row and the colour of its 操作 cell; empty for a code (or a
// side of codes 2 and 9) that has no name.
std::u16string statement_operation(int32_t operation, int32_t side, COLORREF* color) {
  // Indexed by operation code. The null entries stand at 2 and 9, which depend on the side and
  // return before the lookup; a null that reached the string constructor would be undefined
  // behaviour.
  static const char16_t* const kNames[] = {u"创建账户", u"追加保证金", nullptr, u"提取现金", u"扣除利息", u"红股红利",
                                           u"追加借款资金", u"归还保证金", u"归还借款资金", nullptr, u"账号划拨"};
  *color = normal();
  if (operation == 2 || operation == 9) {
    // Returns before the colour is changed, so an unknown side leaves an empty name in the normal
    // colour.
    if (side != 1 && side != 2) return {};
    *color = side == 1 ? CVexoBasicList::kBuyColor : CVexoBasicList::kSellColor;
    if (operation == 2) return side == 1 ? u"证券买入" : u"证券卖出";
    return side == 1 ? u"调仓买入" : u"调仓卖出";
  }
  // The limit must follow the table: it has eleven entries, so 10 is the last valid index.
  if (operation < 0 || operation > 10) return {};
  return kNames[operation];
}

}  // namespace

void CVexoBasicList::FillStatement(std::vector<tagStatementRecord> records) {
  int row = 0;
  for (const tagStatementRecord& record : records) {
    if (!ensure_row(row)) break;
    COLORREF color = normal();
    // The name is used twice below: in the side colour in column 3 and in the normal colour in
    // column 7.
    const std::u16string operation = statement_operation(record.operation, record.side, &color);
    cell(row, 0, normal(), date_text(record.date));
    instrument_cells(row, 1, record.market, record.code, sizeof record.code);
    cell(row, 3, color, operation);
    // Zero quantity and zero price are written as empty cells, which suits rows such as cash
    // movements and clears the text of a reused row.
    cell(row, 4, normal(), record.quantity != 0 ? count_text(record.quantity) : u"");
    cell(row, 5, normal(), record.price != 0 ? price_text(record.price) : u"");
    cell(row, 6, normal(), amount_text(record.amount));
    cell(row, 7, normal(), operation);
    ++row;
  }
  finish_fill(row);
}
