// Records of the logged-in account as the server sends them and the terminal's main frame keeps
// them: account, product and agent information, the money record with its position entries,
// positions, today's orders and trades, the rows of history queries, yesterday's settlement, and
// the 26-byte body of the account requests.
//
// All are byte-packed and little-endian, texts 8-bit GBK and NUL-terminated when shorter than
// their field (read them with vexo::text_field, which stays inside the field). Bytes the terminal
// does not use are kept as `unusedNN` (NN = offset). Offsets are written beside each field and
// checked below.
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

// Account information, 358 bytes (answer 0x10000051, notice kind 4).
struct tagAccountInfo {
  char account_id[13];          // 0
  char holder_name[52];         // 13: shown after "您好："
  char agent_code[17];          // 65: copied into order requests
  int32_t end_date;             // 82: YYYYMMDD
  uint8_t unused86[5];          // 86
  uint32_t risk_a;              // 91: risk amount A
  uint32_t risk_b;              // 95: risk amount B
  uint32_t risk_c;              // 99: risk amount C
  uint32_t withdrawn;           // 103: withdrawn amount
  uint32_t reserved_money;      // 107
  uint8_t unused111[13];        // 111
  uint32_t stock_limit[3];      // 124: single-stock limits in percent (main, small/medium, growth)
  uint32_t commission_sh;       // 136: per million
  uint32_t commission_sz;       // 140: per million
  uint32_t commission_min;      // 144: extra rate of the minimum commission
  char product_code[13];        // 148
  uint8_t unused161[38];        // 161
  int32_t money_date;           // 199: date of the last money change
  int32_t money_sequence;       // 203: sequence of the last money change
  char note[10];                // 207
  char service_phone[15];       // 217
  char restrictions[50];        // 232: one character per restriction, "0" = allowed
  int32_t warn_line;            // 282
  int32_t loss_line;            // 286: liquidation line
  uint8_t flag290;              // 290
  uint8_t warn_check;           // 291: 1 = warning-line check on
  uint8_t unused292;            // 292
  uint32_t total_limit[3];      // 293: total position limits per board, percent
  uint8_t risk_kind;            // 305: 0 to 4; 4 gives the lines in whole units
  uint8_t unused306[50];        // 306
  uint16_t word356;             // 356
};

// Product information, 949 bytes (answer 0x10000053, notice kind 2).
struct tagProductInfo {
  char product_code[13];        // 0: its first characters go into every trade request
  uint8_t unused13[260];        // 13
  char code_rules[676];         // 273: comma-separated forbidden code patterns, "*" = any digits
};

// Agent information, 752 bytes (answer 0x10000054, notices 6 and 7).
struct tagAgentInfo {
  char agent_code[13];          // 0
  uint8_t unused13[58];         // 13
  uint8_t buy_stopped;          // 71: 1 = the agent stopped buying
  uint8_t unused72[245];        // 72
  char restrictions[435];       // 317
};

// Head of the money record (answer 0x10000052): the position entries follow it.
struct tagMoneyRecord {
  uint8_t unused0[26];          // 0
  double total_assets;          // 26
  double cash_balance;          // 34
  uint8_t unused42[8];          // 42
  int32_t position_bytes;       // 50: byte length of the tagPositionEntry records from 54
};

// One position of the money record, 43 bytes.
struct tagPositionEntry {
  char account_id[13];          // 0
  uint8_t market;               // 13
  char code[15];                // 14
  uint8_t byte29;               // 29
  uint8_t byte30;               // 30
  int32_t quantity;             // 31
  double cost_price;            // 35
};

// A position as the main frame keeps it, 71 bytes.
struct tagPositionRecord {
  char account_id[13];          // 0
  uint8_t market;               // 13
  char code[15];                // 14
  uint8_t byte29;               // 29
  uint8_t side;                 // 30: 1 buy
  int32_t quantity;             // 31
  int32_t frozen;               // 35: sellable = quantity - frozen
  double cost_price;            // 39
  double average_cost;          // 47: total cost / quantity
  double latest_price;          // 55: 0 = no price yet
  double total_cost;            // 63
};

// One of today's orders, 316 bytes.
struct tagOrderRecord {
  char account_id[13];          // 0
  uint8_t market;               // 13
  char code[15];                // 14
  uint8_t byte29;               // 29
  uint8_t side;                 // 30: 1 buy, 2 sell
  char time_text[20];           // 31: "%02d:%02d:%02d"
  char order_number[21];        // 51
  int32_t local_ref;            // 72: local time HHMMSSmmm of sending
  int32_t server_id;            // 76
  int32_t quantity;             // 80
  double price;                 // 84: yuan
  double average_price;         // 92: 0 = nothing filled
  int32_t filled;               // 100
  uint8_t unused104[8];         // 104
  int32_t status;               // 112: 0 to 13 or 255
  char status_text[200];        // 116
};

// One of today's trades, 68 bytes.
struct tagTradeRecord {
  char account_id[13];          // 0
  int32_t server_order_id;      // 13
  char trade_number[21];        // 17
  uint8_t market;               // 38
  char code[15];                // 39
  uint8_t byte54;               // 54
  uint8_t side;                 // 55
  int32_t quantity;             // 56
  int32_t price;                // 60: price x 1000
  int32_t time;                 // 64: HHMMSS
};

// A row of the history-order query, 82 bytes.
struct tagQueryOrderRecord {
  uint8_t unused0[26];          // 0
  int32_t date;                 // 26
  int32_t time;                 // 30: HHMMSS
  uint8_t market;               // 34
  char code[15];                // 35
  int32_t side;                 // 50
  int32_t quantity;             // 54
  double price;                 // 58
  int32_t filled;               // 66
  double average_price;         // 70
  int32_t status;               // 78
};

// A row of the history-trade query, 98 bytes.
struct tagQueryTradeRecord {
  uint8_t unused0[26];          // 0
  int32_t date;                 // 26
  int32_t time;                 // 30
  uint8_t market;               // 34
  char code[15];                // 35
  int32_t side;                 // 50
  int32_t quantity;             // 54
  double price;                 // 58
  double amount;                // 66: settled amount
  double commission;            // 74
  double stamp_duty;            // 82
  double transfer_fee;          // 90
};

// A row of the statement, 69 bytes.
struct tagStatementRecord {
  uint8_t unused0[13];          // 0
  int32_t date;                 // 13
  uint8_t unused17[4];          // 17
  int32_t operation;            // 21: 0 to 10
  uint8_t unused25[4];          // 25
  uint8_t market;               // 29
  char code[15];                // 30
  int32_t side;                 // 45
  int32_t quantity;             // 49
  double price;                 // 53
  double amount;                // 61
};

// Yesterday's settlement of one instrument, 71 bytes (answer 0x3000039).
struct tagSettlementRecord {
  uint8_t unused0[39];          // 0
  uint8_t market;               // 39
  char code[15];                // 40
  int32_t first_quantity;       // 55
  int32_t second_quantity;      // 59
  double frozen_amount;         // 63
};

// Body of the account requests 0x10000051, 0x10000052, 0x3000039, 26 bytes.
struct tagAccountRequest {
  char agent_code[13];          // 0: agent code of the log-on answer
  char user_name[13];           // 13: the user name, GBK
};

#pragma pack(pop)

static_assert(sizeof(tagAccountInfo) == 358);
static_assert(offsetof(tagAccountInfo, holder_name) == 13);
static_assert(offsetof(tagAccountInfo, agent_code) == 65);
static_assert(offsetof(tagAccountInfo, end_date) == 82);
static_assert(offsetof(tagAccountInfo, risk_a) == 91);
static_assert(offsetof(tagAccountInfo, risk_b) == 95);
static_assert(offsetof(tagAccountInfo, risk_c) == 99);
static_assert(offsetof(tagAccountInfo, withdrawn) == 103);
static_assert(offsetof(tagAccountInfo, reserved_money) == 107);
static_assert(offsetof(tagAccountInfo, stock_limit) == 124);
static_assert(offsetof(tagAccountInfo, commission_sh) == 136);
static_assert(offsetof(tagAccountInfo, commission_sz) == 140);
static_assert(offsetof(tagAccountInfo, commission_min) == 144);
static_assert(offsetof(tagAccountInfo, product_code) == 148);
static_assert(offsetof(tagAccountInfo, money_date) == 199);
static_assert(offsetof(tagAccountInfo, money_sequence) == 203);
static_assert(offsetof(tagAccountInfo, note) == 207);
static_assert(offsetof(tagAccountInfo, service_phone) == 217);
static_assert(offsetof(tagAccountInfo, restrictions) == 232);
static_assert(offsetof(tagAccountInfo, warn_line) == 282);
static_assert(offsetof(tagAccountInfo, loss_line) == 286);
static_assert(offsetof(tagAccountInfo, flag290) == 290);
static_assert(offsetof(tagAccountInfo, warn_check) == 291);
static_assert(offsetof(tagAccountInfo, total_limit) == 293);
static_assert(offsetof(tagAccountInfo, risk_kind) == 305);
static_assert(offsetof(tagAccountInfo, word356) == 356);

static_assert(sizeof(tagProductInfo) == 949);
static_assert(offsetof(tagProductInfo, code_rules) == 273);

static_assert(sizeof(tagAgentInfo) == 752);
static_assert(offsetof(tagAgentInfo, buy_stopped) == 71);
static_assert(offsetof(tagAgentInfo, restrictions) == 317);

static_assert(sizeof(tagMoneyRecord) == 54);
static_assert(offsetof(tagMoneyRecord, total_assets) == 26);
static_assert(offsetof(tagMoneyRecord, cash_balance) == 34);
static_assert(offsetof(tagMoneyRecord, position_bytes) == 50);

static_assert(sizeof(tagPositionEntry) == 43);
static_assert(offsetof(tagPositionEntry, market) == 13);
static_assert(offsetof(tagPositionEntry, code) == 14);
static_assert(offsetof(tagPositionEntry, quantity) == 31);
static_assert(offsetof(tagPositionEntry, cost_price) == 35);

static_assert(sizeof(tagPositionRecord) == 71);
static_assert(offsetof(tagPositionRecord, market) == 13);
static_assert(offsetof(tagPositionRecord, code) == 14);
static_assert(offsetof(tagPositionRecord, side) == 30);
static_assert(offsetof(tagPositionRecord, quantity) == 31);
static_assert(offsetof(tagPositionRecord, frozen) == 35);
static_assert(offsetof(tagPositionRecord, cost_price) == 39);
static_assert(offsetof(tagPositionRecord, average_cost) == 47);
static_assert(offsetof(tagPositionRecord, latest_price) == 55);
static_assert(offsetof(tagPositionRecord, total_cost) == 63);

static_assert(sizeof(tagOrderRecord) == 316);
static_assert(offsetof(tagOrderRecord, side) == 30);
static_assert(offsetof(tagOrderRecord, time_text) == 31);
static_assert(offsetof(tagOrderRecord, order_number) == 51);
static_assert(offsetof(tagOrderRecord, local_ref) == 72);
static_assert(offsetof(tagOrderRecord, server_id) == 76);
static_assert(offsetof(tagOrderRecord, quantity) == 80);
static_assert(offsetof(tagOrderRecord, price) == 84);
static_assert(offsetof(tagOrderRecord, average_price) == 92);
static_assert(offsetof(tagOrderRecord, filled) == 100);
static_assert(offsetof(tagOrderRecord, status) == 112);
static_assert(offsetof(tagOrderRecord, status_text) == 116);

static_assert(sizeof(tagTradeRecord) == 68);
static_assert(offsetof(tagTradeRecord, server_order_id) == 13);
static_assert(offsetof(tagTradeRecord, trade_number) == 17);
static_assert(offsetof(tagTradeRecord, market) == 38);
static_assert(offsetof(tagTradeRecord, code) == 39);
static_assert(offsetof(tagTradeRecord, side) == 55);
static_assert(offsetof(tagTradeRecord, quantity) == 56);
static_assert(offsetof(tagTradeRecord, price) == 60);
static_assert(offsetof(tagTradeRecord, time) == 64);

static_assert(sizeof(tagQueryOrderRecord) == 82);
static_assert(offsetof(tagQueryOrderRecord, date) == 26);
static_assert(offsetof(tagQueryOrderRecord, market) == 34);
static_assert(offsetof(tagQueryOrderRecord, side) == 50);
static_assert(offsetof(tagQueryOrderRecord, price) == 58);
static_assert(offsetof(tagQueryOrderRecord, filled) == 66);
static_assert(offsetof(tagQueryOrderRecord, average_price) == 70);
static_assert(offsetof(tagQueryOrderRecord, status) == 78);

static_assert(sizeof(tagQueryTradeRecord) == 98);
static_assert(offsetof(tagQueryTradeRecord, date) == 26);
static_assert(offsetof(tagQueryTradeRecord, price) == 58);
static_assert(offsetof(tagQueryTradeRecord, amount) == 66);
static_assert(offsetof(tagQueryTradeRecord, transfer_fee) == 90);

static_assert(sizeof(tagStatementRecord) == 69);
static_assert(offsetof(tagStatementRecord, date) == 13);
static_assert(offsetof(tagStatementRecord, operation) == 21);
static_assert(offsetof(tagStatementRecord, market) == 29);
static_assert(offsetof(tagStatementRecord, code) == 30);
static_assert(offsetof(tagStatementRecord, side) == 45);
static_assert(offsetof(tagStatementRecord, price) == 53);
static_assert(offsetof(tagStatementRecord, amount) == 61);

static_assert(sizeof(tagSettlementRecord) == 71);
static_assert(offsetof(tagSettlementRecord, market) == 39);
static_assert(offsetof(tagSettlementRecord, code) == 40);
static_assert(offsetof(tagSettlementRecord, first_quantity) == 55);
static_assert(offsetof(tagSettlementRecord, second_quantity) == 59);
static_assert(offsetof(tagSettlementRecord, frozen_amount) == 63);

static_assert(sizeof(tagAccountRequest) == 26);
static_assert(offsetof(tagAccountRequest, user_name) == 13);
