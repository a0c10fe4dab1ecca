// Records of the server link: the message header of the server protocol, the connection
// settings with the proxy kind, the log-on request and answer, and the items of the
// subscription queues.
//
// All are byte-packed and little-endian; the offset of every field is written beside it and
// checked below. A window travels in these records as a 32-bit value (handles fit in 32 bits);
// 0 means "no window" (for answers: the main window). 8-bit text fields are GBK.
#pragma once

#include <cstddef>
#include <cstdint>

// Bits of tagNetConnInfo::proxy_type. With the low four bits all 0 the link connects straight
// to the server; otherwise it connects to the proxy and performs the handshake of the first set
// bit in the order HTTP, SOCKS5, SOCKS4.
enum enProxyType : uint32_t {
  PROXY_NONE = 0,    // direct connection
  PROXY_HTTP = 1,    // bit 0: HTTP CONNECT
  PROXY_SOCKS4 = 2,  // bit 1
  PROXY_SOCKS5 = 4,  // bit 2
};

// Operations of tagSubscribeItem and tagSubscribeOrderItem.
enum enSubscribeOperation : uint8_t {
  SUBSCRIBE_OP_REMOVE = 0,     // unsubscribe
  SUBSCRIBE_OP_ADD = 1,        // subscribe
  SUBSCRIBE_OP_RENEW_ALL = 2,  // subscribe again everything (empty code or key), after a re-log-on
  SUBSCRIBE_OP_VERSION = 5,    // version item: a record was stored in the cache's ring
};

namespace vexo {

// Log-on types of tagUserLogonRequest::logon_type. The terminal logs on with type 4; type 3 uses
// its own command and a longer answer.
inline constexpr uint8_t kLogonTypeTerminal = 4;
inline constexpr uint8_t kLogonTypeLong = 3;
// Size of the answer to a type-3 log-on (only its error code and market versions are read, at
// the same places as in tagUserLogonAnswer).
inline constexpr uint32_t kUserLogonLongAnswerSize = 1242;

}  // namespace vexo

#pragma pack(push, 1)

// The 16-byte header in front of every message. The body follows directly: packed_len bytes of
// one zlib stream when packed_len is not 0, else data_len plain bytes.
struct tagNetPacketHead {
  uint32_t command;     // 0: command code; from the server, 0 = the user was forced off-line
  uint32_t data_len;    // 4: length of the body before compression
  uint32_t packed_len;  // 8: length of the compressed body on the wire; 0 = the body is plain
  uint32_t reply_hwnd;  // 12: window of the requester, echoed by the server (0 = main window)
};

// Connection settings, 460 bytes.
struct tagNetConnInfo {
  uint32_t proxy_type;       // 0: bits of enProxyType
  char server_host[64];      // 4: host name or dotted IPv4 address, NUL-terminated
  int32_t server_port;       // 68: low 16 bits are the TCP port
  char proxy_host[64];       // 72
  int32_t proxy_port;        // 136: low 16 bits used
  char proxy_user[64];       // 140
  char proxy_password[64];   // 204
  uint8_t reserved[192];     // 268: zero; neither read nor written by the link
};

// The log-on request, 113 bytes, the body of the log-on command.
struct tagUserLogonRequest {
  char user_name[16];        // 0: 8-bit, NUL-terminated
  char password_digest[80];  // 16: MD5 of the password, 32 upper-case hex digits, rest zero
  char client_id[16];        // 96: the terminal writes "vexotrader"
  uint8_t logon_type;        // 112: vexo::kLogonTypeTerminal (4) or vexo::kLogonTypeLong (3)
};

// The answer of cmd_userlogon, 557 bytes.
struct tagUserLogonAnswer {
  int32_t error_code;         // 0: 0 success, else a code of the server error texts
  int32_t server_version;     // 4: 0 = no valid answer; compared with the terminal's version
  int32_t market_version[30]; // 8: per market slot; version / 100 = last trade date YYYYMMDD
  int32_t market_time[30];    // 128: per market slot: trade time, seconds since midnight
  uint8_t unused248[20];      // 248: not read by the client
  char trade_id_prefix[40];   // 268: 8-bit text in front of the identifiers of trade requests
  uint8_t block[200];         // 308: an encoded block the terminal decodes
  int32_t block_length;       // 508: used length of block
  uint8_t unused512;          // 512: not read by the client
  int32_t end_date;           // 513: the account's end date YYYYMMDD
  int32_t server_time;        // 517: seconds since 1970-01-01
  int32_t upgrade_param;      // 521: handed to the upgrade download
  int32_t data_version;       // 525: cached data are reloaded when it changes
  int32_t trade_id_date;      // 529: a date YYYYMMDD written into the trade identifiers
  uint8_t unused533[24];      // 533: not read by the client
};

// Item of the tick and minute subscription queues, 31 bytes.
struct tagSubscribeItem {
  uint8_t market;        // 0: enMarketID
  uint8_t operation;     // 1: enSubscribeOperation
  char code[15];         // 2: 8-bit, NUL-terminated (empty for SUBSCRIBE_OP_RENEW_ALL)
  int32_t version;       // 17: version (SUBSCRIBE_OP_VERSION)
  uint8_t custom;        // 21: 1 for an instrument defined by formula; never sent to the server
  uint8_t whole;         // 22: version items: 1 whole snapshot from a subscription answer, 0 change
  uint32_t hwnd;         // 23: window of the subscriber (operations 0, 1); 0 in version items
  uint32_t slot;         // 27: slot of the cache's ring holding the stored record (version items)
};

// Item of the order-return queue, 26 bytes.
struct tagSubscribeOrderItem {
  char key[13];          // 0: account or order key, 8-bit, NUL-terminated, at most 12 characters
  uint8_t operation;     // 13: enSubscribeOperation
  int32_t version;       // 14: version (SUBSCRIBE_OP_VERSION)
  uint32_t hwnd;         // 18: window of the subscriber; 0 in version items
  uint32_t slot;         // 22: slot of the cache's order-return ring (version items)
};

#pragma pack(pop)

static_assert(sizeof(tagNetPacketHead) == 16);
static_assert(offsetof(tagNetPacketHead, command) == 0);
static_assert(offsetof(tagNetPacketHead, data_len) == 4);
static_assert(offsetof(tagNetPacketHead, packed_len) == 8);
static_assert(offsetof(tagNetPacketHead, reply_hwnd) == 12);

static_assert(sizeof(tagNetConnInfo) == 460);
static_assert(offsetof(tagNetConnInfo, proxy_type) == 0);
static_assert(offsetof(tagNetConnInfo, server_host) == 4);
static_assert(offsetof(tagNetConnInfo, server_port) == 68);
static_assert(offsetof(tagNetConnInfo, proxy_host) == 72);
static_assert(offsetof(tagNetConnInfo, proxy_port) == 136);
static_assert(offsetof(tagNetConnInfo, proxy_user) == 140);
static_assert(offsetof(tagNetConnInfo, proxy_password) == 204);
static_assert(offsetof(tagNetConnInfo, reserved) == 268);

static_assert(sizeof(tagUserLogonRequest) == 113);
static_assert(offsetof(tagUserLogonRequest, user_name) == 0);
static_assert(offsetof(tagUserLogonRequest, password_digest) == 16);
static_assert(offsetof(tagUserLogonRequest, client_id) == 96);
static_assert(offsetof(tagUserLogonRequest, logon_type) == 112);

static_assert(sizeof(tagUserLogonAnswer) == 557);
static_assert(offsetof(tagUserLogonAnswer, error_code) == 0);
static_assert(offsetof(tagUserLogonAnswer, server_version) == 4);
static_assert(offsetof(tagUserLogonAnswer, market_version) == 8);
static_assert(offsetof(tagUserLogonAnswer, market_time) == 128);
static_assert(offsetof(tagUserLogonAnswer, unused248) == 248);
static_assert(offsetof(tagUserLogonAnswer, trade_id_prefix) == 268);
static_assert(offsetof(tagUserLogonAnswer, block) == 308);
static_assert(offsetof(tagUserLogonAnswer, block_length) == 508);
static_assert(offsetof(tagUserLogonAnswer, unused512) == 512);
static_assert(offsetof(tagUserLogonAnswer, end_date) == 513);
static_assert(offsetof(tagUserLogonAnswer, server_time) == 517);
static_assert(offsetof(tagUserLogonAnswer, upgrade_param) == 521);
static_assert(offsetof(tagUserLogonAnswer, data_version) == 525);
static_assert(offsetof(tagUserLogonAnswer, trade_id_date) == 529);
static_assert(offsetof(tagUserLogonAnswer, unused533) == 533);

static_assert(sizeof(tagSubscribeItem) == 31);
static_assert(offsetof(tagSubscribeItem, market) == 0);
static_assert(offsetof(tagSubscribeItem, operation) == 1);
static_assert(offsetof(tagSubscribeItem, code) == 2);
static_assert(offsetof(tagSubscribeItem, version) == 17);
static_assert(offsetof(tagSubscribeItem, custom) == 21);
static_assert(offsetof(tagSubscribeItem, whole) == 22);
static_assert(offsetof(tagSubscribeItem, hwnd) == 23);
static_assert(offsetof(tagSubscribeItem, slot) == 27);

static_assert(sizeof(tagSubscribeOrderItem) == 26);
static_assert(offsetof(tagSubscribeOrderItem, key) == 0);
static_assert(offsetof(tagSubscribeOrderItem, operation) == 13);
static_assert(offsetof(tagSubscribeOrderItem, version) == 14);
static_assert(offsetof(tagSubscribeOrderItem, hwnd) == 18);
static_assert(offsetof(tagSubscribeOrderItem, slot) == 22);
