// The cache commands of the simulated server, answered from MarketData (sim_market_data.h), and
// the controls that change their versions or make a command's next answer lie.
//
//   cmd_codelist 0x20001   request {u8 market, int32 version}; answer: u8 market, u8 kind 0,
//                          int32 version, int32 capacity, int32 count, int32 packed length,
//                          the packed list (always whole; the client decides by the version),
//                          zero-padded to 19 bytes
//   cmd_marketall 0x20005  request {u8 market, int32 first, int32 second version}; answer:
//                          u8 market, int32 first (the code-list version), int32 second,
//                          int32 count, int32 capacity, 4 zero bytes, count short price items,
//                          zero-padded to 22 bytes
//   cmd_mastercode 0x20009 request: int32 versions of parts 0 .. 2, 28 zero bytes; answer: the
//                          three versions, 28 zero bytes, the three part lengths, 28 zero bytes,
//                          then the zlib stream of each part whose version the client lacks,
//                          zero-padded to 81 bytes
//   cmd_stockseed 0x2000a  request: int32 version; answers: int32 version (-1: start again),
//   0x2000e (dividends)    u8 more packets follow, int32 compressed length, a zlib stream of
//                          the records of every group newer than the client's version, at most
//                          `packet_records` records a packet, zero-padded to 10 bytes
// A request of another length or of a market outside 0 .. 29 is logged and not answered.
//
// Lies (SimServer::set_lie, one answer each): codelist count|packed|capacity|garbage,
// marketall count|capacity|garbage, mastercode length|zlib|size|huge, stockseed and 0x2000e
// restart|length|zlib|size|huge|flood (see sim_cache_handlers.cpp beside each).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tools/simserver/sim_market_data.h"
#include "tools/simserver/sim_server.h"

namespace sim {

// The command of the dividend answers (no name in the command table).
inline constexpr uint32_t kDividendCommand = 0x2000e;

struct CacheOptions {
  std::vector<CodeEntry> codes;
  int32_t last_trade_date = 0;   // the day of the generated data; 0: today
  size_t packet_records = 100;   // records per seed or dividend packet
};

class CacheState;

// Registers the five handlers; the returned state is the handle of cache_control. Before run().
std::shared_ptr<CacheState> add_cache_handlers(SimServer& server, CacheOptions options);

// The control commands of the cache data and of lies, one per line:
//   version system|updater|cache <n>      the log-on answer's versions
//   version market <m> <n>                market m's code-list running number
//   version snapshot <m> <n>              market m's second snapshot version
//   version master <part> <n>             a master-code part's version
//   version seed|dividend <n>             the newest version; the first group takes it
//   lie <command> <kind>                  the command's next answer lies
//   export <folder>                       writes the data (export_market_data)
// Answers "ok <verb> 0" or "error <reason>". Other lines: nullopt-like "" (not a cache command).
std::string cache_control(SimServer& server, CacheState& state, const std::string& line);

}  // namespace sim
