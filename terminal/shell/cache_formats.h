// The byte layouts of the market cache files in the cache folder and of the server answers that
// refresh them, as pure readers and writers over byte strings (no file, no socket): what the
// loaders (cache_loaders.h) and the fuzz target use. Numbers are little-endian, records packed.
//
//   codelist.cache    2 bytes: count of entries as ASCII digits (one digit + NUL, or two);
//                     per market from 0: request {u8 market, int32 version} (5), the first 19
//                     bytes of the last code-list answer (or zeros), count x 172 bytes of records
//   lastmarket.cache  per market from 0: request {u8 market, int32 first, int32 second} (9), the
//                     first 22 bytes of the last snapshot answer (or zeros), count x 492 bytes
//   mastercode.cache  int32 versions of parts 0..2, 28 zero bytes, int32 lengths of the parts,
//                     28 zero bytes, then the parts (zlib streams of 127-byte records)
//   stockseed.cache   int32 version, then 39-byte records grouped by market and code (groups in
//   stockdividend.cache  ascending order of market, then code bytes; 55-byte records)
//
// Every reader takes the bytes' end and checks counts, lengths and capacities before it copies:
// anything outside the bounds below is refused (an answer then counts as no answer, a file as
// damaged).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shared/market_records.h"

namespace vexo::shell {

inline constexpr int32_t kCacheMarkets = 30;
inline constexpr int32_t kMaxListCount = 6000;        // codes of one market's list
inline constexpr int32_t kMaxListCapacity = 65536;    // list positions are 16-bit
inline constexpr size_t kCodeListHeaderBytes = 18;
inline constexpr size_t kCodeListKeptHeader = 19;
inline constexpr size_t kCodeListRequestBytes = 5;
inline constexpr size_t kMarketAllHeaderBytes = 21;
inline constexpr size_t kMarketAllKeptHeader = 22;
inline constexpr size_t kMarketAllRequestBytes = 9;
inline constexpr size_t kMasterHeaderBytes = 80;
inline constexpr int kMasterParts = 3;
inline constexpr size_t kMasterRecordBytes = 127;
inline constexpr size_t kMaxInflatedPart = 1u << 20;  // a master-code part or a seed packet
inline constexpr size_t kMaxEventBytes = 10u << 20;   // all seed or dividend records held
inline constexpr size_t kEventHeaderBytes = 9;
inline constexpr size_t kSeedRecordBytes = 39;
inline constexpr size_t kDividendRecordBytes = 55;

// --- Code lists --------------------------------------------------------------------------------

struct CodeListEntry {
  std::array<uint8_t, kCodeListRequestBytes> request{};  // market, version
  std::array<uint8_t, kCodeListKeptHeader> header{};     // answer header + 1 byte, or zeros
  std::vector<tagStockBaseIndex> records;

  int32_t version() const;
  int32_t capacity() const;  // from the header
};

// The entries of a codelist.cache, market 0 first, and its count text. `valid` false means the
// file was damaged: the entries read before the damage are kept, but every request is to be
// reset. A count above 6000 stops the reading (the entries before it stay, valid).
struct CodeListFile {
  std::array<char, 2> count_text{'0', '\0'};
  std::vector<CodeListEntry> entries;
  bool valid = true;
};
CodeListFile ReadCodeListFile(std::string_view bytes);
std::string WriteCodeListFile(const CodeListFile& file);

// A code-list answer: market, kind, version, capacity, count and the packed list it carries.
struct CodeListAnswer {
  uint8_t market = 0;
  uint8_t kind = 0;
  int32_t version = 0;
  int32_t capacity = 0;
  int32_t count = 0;
  std::string_view packed;
  std::array<uint8_t, kCodeListKeptHeader> header{};
};
// nullopt for an answer shorter than its header, a count outside 0..6000, a capacity below the
// count or above 65536, a packed length below 0 or past the answer's end.
std::optional<CodeListAnswer> ParseCodeListAnswer(std::string_view answer);
// The answer's records, unpacked for its market; nullopt when they do not decode.
std::optional<std::vector<tagStockBaseIndex>> UnpackCodeList(const CodeListAnswer& answer);

// --- Last snapshots ----------------------------------------------------------------------------

struct LastMarketEntry {
  std::array<uint8_t, kMarketAllRequestBytes> request{};  // market, first, second version
  std::array<uint8_t, kMarketAllKeptHeader> header{};     // answer header + 1 byte, or zeros
  std::vector<tagMARKETDATABase> records;

  int32_t first_version() const;
  int32_t second_version() const;
  int32_t capacity() const;  // from the header
};
struct LastMarketFile {
  std::vector<LastMarketEntry> entries;
  bool valid = true;
};
LastMarketFile ReadLastMarketFile(std::string_view bytes);
std::string WriteLastMarketFile(const LastMarketFile& file);

// A snapshot answer with its snapshots decoded (short price items into zeroed records).
// nullopt for a short header, a count outside 0..6000, a capacity below the count or above
// 65536, or items that do not decode inside the answer.
struct MarketAllAnswer {
  uint8_t market = 0;
  int32_t first_version = 0;
  int32_t second_version = 0;
  int32_t capacity = 0;
  std::vector<tagMARKETDATABase> records;
  std::array<uint8_t, kMarketAllKeptHeader> header{};
};
std::optional<MarketAllAnswer> ParseMarketAllAnswer(std::string_view answer);

// --- Master codes ------------------------------------------------------------------------------

struct MasterCodeFile {
  std::array<int32_t, kMasterParts> versions{};
  std::array<std::string, kMasterParts> parts;  // zlib streams, empty = none
};
// The file's versions and parts, or the answer's (whose empty parts did not change). nullopt for
// fewer than 80 bytes, a negative length or lengths that run past the end.
std::optional<MasterCodeFile> ParseMasterCodes(std::string_view bytes);
std::string WriteMasterCodeFile(const MasterCodeFile& file);
// The records of a part: nullopt when it does not inflate within 1 MiB or its length is no
// multiple of 127.
std::optional<std::string> InflateMasterPart(std::string_view part);

// --- Seeds and dividends -----------------------------------------------------------------------

// The records held for one of the two event files, and their version.
struct EventBuffer {
  explicit EventBuffer(size_t record) : record_bytes(record) {}
  size_t record_bytes;  // 39 seeds, 55 dividends
  int32_t version = 0;
  std::string records;
};
// Takes a file's version and records: a file of 4 bytes, or whose size minus 4 is no positive
// multiple of the record size (or holds more than 10 MiB), counts as empty (version 0).
void ReadEventFile(std::string_view bytes, EventBuffer& buffer);

enum class EventPacket {
  more,     // records appended, more packets follow
  last,     // records appended, the last packet
  restart,  // the server asks to start again from nothing (version -1)
  refused,  // the packet counts as no answer (logged by the caller)
};
struct EventPacketHeader {
  int32_t version = 0;
  bool more = false;
  std::string_view stream;
};
// A packet's header and stream; nullopt for fewer than 9 bytes, a negative compressed length or
// one past the packet's end.
std::optional<EventPacketHeader> ParseEventPacket(std::string_view packet);
// Appends the packet's records (inflated within 1 MiB to whole records, all records within
// 10 MiB) and takes its version. `refused` leaves the buffer as it was.
EventPacket AppendEventPacket(std::string_view packet, EventBuffer& buffer);

// The groups of consecutive records with the same market and code, in buffer order.
struct EventGroup {
  int32_t market = 0;
  std::string code;
  std::string records;
};
std::vector<EventGroup> GroupEvents(const EventBuffer& buffer);
// The file: the version, then the latest group of each market and code in key order. Require:
// the records are a positive multiple of the record size.
std::string WriteEventFile(const EventBuffer& buffer, const std::vector<EventGroup>& groups);

}  // namespace vexo::shell
