// Records of the user's binary files in "<home><user>\config\", held by vexoCommonData
// (common_data.h): the trading accounts with their commission tables (account.data), the
// custom-code definitions (custom.data) and the indicator settings (indicator.data). Each file is
// a flat sequence of these records without a header.
//
//   account.data:   | account | its commission records | account | its commission records | ...
//                     455 B     commission_bytes = 107 x n
//   custom.data:    | tagCustomCodeInfo (1317 B) | ...
//   indicator.data: | tagIndicatorInfo (140 B) | ...
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/types.h"

#pragma pack(push, 1)

// One trading account, 455 bytes. The cache reads the name and the kind and keeps the rest.
struct tagTradingAccount {
  char name[20];              // 0: account name, 8-bit text; key of the account table
  int32_t kind;               // 20: 1 commissions per product (futures), 2 carries conversion
                              //     rates, other: commissions per market and security type
  uint8_t data[427];          // 24: further account data, kept and written back unchanged
  uint32_t commission_bytes;  // 451: byte length of the commission records that follow (107 x n)
};

// Margin and commission rates of one market and security type, or of one futures product,
// 107 bytes.
struct tagMarginCommissionData {
  int32_t market;             // 0
  int32_t type;               // 4: security type
  char product[15];           // 8: product code, 8-bit text, zero-padded; empty per type
  double margin_ratio;        // 23: 0.12 in a record created for a new product
  uint8_t further[44];        // 31: further values, kept unchanged (zero in a created record)
  double open_ratio;          // 75: 0.00002 in a created record
  double close_ratio;         // 83: 0.00002 in a created record
  double multiplier;          // 91: the contract's volume multiplier (tagStockBaseIndex 162)
  double conversion_rate;     // 99: conversion rate of the instrument in the account
};

// One custom code's definition, 1317 bytes. The cache reads only the code and the market; the
// data engine computes the code's values from the rest.
struct tagCustomCodeInfo {
  char code[45];              // 0: the custom code's own code, 8-bit text
  int32_t data_kind;          // 45: 0 built from snapshots, 1 from minute bars
  int32_t market;             // 49: market number of the custom code
  uint8_t reserved53[4];      // 53
  char related[5][20];        // 57: the related codes, prefixed (SH600000)
  int32_t related_count;      // 157: number of related codes (at most 5)
  char formula[10][100];      // 161: the formulas, 8-bit text
  int32_t line_pane[10];      // 1161: pane of each line
  int32_t line_style[10];     // 1201: style of each line (0, 1, 2)
  COLORREF line_color[10];    // 1241: colour of each line
  int32_t first_date;         // 1281: first date of the code's data, YYYYMMDD
  int32_t last_date;          // 1285: last date, 0 for open-ended
  uint8_t reserved1289[28];   // 1289
};

// Settings of one of the user's own indicators, 140 bytes.
struct tagIndicatorInfo {
  char name[50];              // 0: indicator name, 8-bit text; its first 19 bytes key the table
  char folder[50];            // 50: folder of the indicator, 8-bit text
  uint8_t settings[40];       // 100: kept unchanged
};

#pragma pack(pop)

static_assert(sizeof(tagTradingAccount) == 455);
static_assert(offsetof(tagTradingAccount, kind) == 20);
static_assert(offsetof(tagTradingAccount, commission_bytes) == 451);
static_assert(sizeof(tagMarginCommissionData) == 107);
static_assert(offsetof(tagMarginCommissionData, product) == 8);
static_assert(offsetof(tagMarginCommissionData, margin_ratio) == 23);
static_assert(offsetof(tagMarginCommissionData, open_ratio) == 75);
static_assert(offsetof(tagMarginCommissionData, close_ratio) == 83);
static_assert(offsetof(tagMarginCommissionData, multiplier) == 91);
static_assert(offsetof(tagMarginCommissionData, conversion_rate) == 99);
static_assert(sizeof(tagCustomCodeInfo) == 1317);
static_assert(offsetof(tagCustomCodeInfo, market) == 49);
static_assert(offsetof(tagCustomCodeInfo, related) == 57);
static_assert(offsetof(tagCustomCodeInfo, related_count) == 157);
static_assert(offsetof(tagCustomCodeInfo, formula) == 161);
static_assert(offsetof(tagCustomCodeInfo, line_pane) == 1161);
static_assert(offsetof(tagCustomCodeInfo, line_color) == 1241);
static_assert(offsetof(tagCustomCodeInfo, first_date) == 1281);
static_assert(offsetof(tagCustomCodeInfo, last_date) == 1285);
static_assert(sizeof(tagIndicatorInfo) == 140);
static_assert(offsetof(tagIndicatorInfo, folder) == 50);
