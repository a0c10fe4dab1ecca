// The three trade requests the terminal sends to the trading server (order 0x10000061, cancel of
// one order 0x10000062, cancel of up to 20 orders 0x10000065) and the order ticket the order
// panel collects. Byte-packed, little-endian, 8-bit texts NUL-terminated; every request is zeroed
// before it is filled. The terminal writes them, the simulated server reads them.
//
// The enciphered text of each request is the configuration cipher's Base64 form of an 8-bit text
// that starts with the log-on agent code and the order stamp ("%02d%02d%02d" of the log-on
// answer's date), then ",", the account id and the request's own fields; the server deciphers it
// and checks it against the plain fields.
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

// The order as the buy and sell buttons collect it.
struct OrderTicket {
  int32_t market;               // 0
  char code[16];                // 4
  uint8_t side;                 // 20: 1 buy, 2 sell
  uint8_t kind;                 // 21: equal to side
  int32_t price;                // 22: price x 1000
  int32_t quantity;             // 26
  int32_t reference;            // 30: reference price x 1000
};

// The fields every trade request starts with.
struct tagTradeRequestHead {
  uint8_t open_api;             // 0: 1 when an open-API account is configured
  char open_api_account[13];    // 1
  char product_code[13];        // 14
  char account_id[13];          // 27
};

// Order, 292 bytes.
struct tagOrderRequest {
  tagTradeRequestHead head;     // 0
  char agent_code[13];          // 40: the account's agent code
  int32_t text_length;          // 53: characters of `text`
  char text[201];               // 57: "%s%s,%s,%d,%s,%d,%d" agent, stamp, account, market, code, price, quantity
  int32_t local_ref;            // 258: local time HHMMSSmmm as h*10000000 + m*100000 + s*1000 + ms
  uint8_t market;               // 262
  char code[15];                // 263
  uint8_t side;                 // 278
  uint8_t kind;                 // 279
  int32_t price;                // 280: x 1000
  int32_t quantity;             // 284
  int32_t reference;            // 288: x 1000
};

// Cancel of one order, 249 bytes.
struct tagCancelOrderRequest {
  tagTradeRequestHead head;     // 0
  int32_t text_length;          // 40
  char text[201];               // 44: "%s%s,%s,%d" agent, stamp, account, server order id
  int32_t server_id;            // 245
};

inline constexpr int32_t kCancelAllMax = 20;

// Cancel of 1 to 20 orders, 329 bytes.
struct tagCancelAllRequest {
  tagTradeRequestHead head;     // 0
  int32_t text_length;          // 40
  char text[201];               // 44: "%s%s,%s,%d" agent, stamp, account, count
  int32_t count;                // 245
  int32_t server_ids[kCancelAllMax];  // 249: in the order given, unused slots 0
};

#pragma pack(pop)

static_assert(sizeof(OrderTicket) == 34);
static_assert(offsetof(OrderTicket, code) == 4);
static_assert(offsetof(OrderTicket, side) == 20);
static_assert(offsetof(OrderTicket, kind) == 21);
static_assert(offsetof(OrderTicket, price) == 22);
static_assert(offsetof(OrderTicket, quantity) == 26);
static_assert(offsetof(OrderTicket, reference) == 30);

static_assert(sizeof(tagTradeRequestHead) == 40);
static_assert(offsetof(tagTradeRequestHead, open_api_account) == 1);
static_assert(offsetof(tagTradeRequestHead, product_code) == 14);
static_assert(offsetof(tagTradeRequestHead, account_id) == 27);

static_assert(sizeof(tagOrderRequest) == 292);
static_assert(offsetof(tagOrderRequest, agent_code) == 40);
static_assert(offsetof(tagOrderRequest, text_length) == 53);
static_assert(offsetof(tagOrderRequest, text) == 57);
static_assert(offsetof(tagOrderRequest, local_ref) == 258);
static_assert(offsetof(tagOrderRequest, market) == 262);
static_assert(offsetof(tagOrderRequest, code) == 263);
static_assert(offsetof(tagOrderRequest, side) == 278);
static_assert(offsetof(tagOrderRequest, kind) == 279);
static_assert(offsetof(tagOrderRequest, price) == 280);
static_assert(offsetof(tagOrderRequest, quantity) == 284);
static_assert(offsetof(tagOrderRequest, reference) == 288);

static_assert(sizeof(tagCancelOrderRequest) == 249);
static_assert(offsetof(tagCancelOrderRequest, text_length) == 40);
static_assert(offsetof(tagCancelOrderRequest, text) == 44);
static_assert(offsetof(tagCancelOrderRequest, server_id) == 245);

static_assert(sizeof(tagCancelAllRequest) == 329);
static_assert(offsetof(tagCancelAllRequest, text_length) == 40);
static_assert(offsetof(tagCancelAllRequest, text) == 44);
static_assert(offsetof(tagCancelAllRequest, count) == 245);
static_assert(offsetof(tagCancelAllRequest, server_ids) == 249);
