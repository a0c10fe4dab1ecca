// The order section's helpers that need no frame: the instrument lookup of a typed code, the
// trade-cost estimate and the reading of the spins' texts into the bounded integers of an order
// ticket. The CMainFrame members of the section (check, buyable quantity, trade requests, list
// buttons) are declared in terminal/shell/mainframe.h and defined in order_*.cpp here.
//
// Threads: the frame's (UI) thread, and the hidden test thread for CalcTradeCost; both read the
// quote cache (_dataQuote), which locks itself.
#pragma once

#include <cstdint>
#include <string_view>

#include "shared/account_records.h"
#include "shared/market_records.h"

// Looks an 8-bit code up in market 0 (SH), then market 1 (SZ); the first hit whose security type
// is 0 (stock), 1 (fund) or 2 (bond) is copied into `out` and gives true. No hit: false, `out`
// untouched.
bool FindOrderInstrument(const char* code, tagStockBaseIndex& out);

// The estimated fees in yuan (commission, stamp duty, transfer fee) of trading `quantity` of the
// 8-bit `code` in `market` at `price` yuan, side 1 buy or 2 sell, with the rates of `account`
// (null: the base rates 0, no extra rate). 0 for quantity 0 or a code the cache does not know.
double CalcTradeCost(const tagAccountInfo* account, int32_t side, int32_t market, const char* code,
                     int32_t quantity, double price);

// A spin's quantity text as an integer: leading blanks and a sign allowed, digits read up to the
// first other character; beyond int32 it saturates; a text that is no number gives 0.
int32_t ParseOrderQuantity(std::u16string_view text);
// A spin's price text in thousandths (value x 1000 + 0.5, truncated): 0 for a text that is no
// number and for a price whose thousandths leave int32 (the order check then refuses it).
int32_t ParseOrderPrice(std::u16string_view text);

// The largest multiple of 100 in int32.
inline constexpr int32_t kLargestHundreds = 2147483600;
