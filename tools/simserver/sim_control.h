// The control commands of the simulated server, one per line (standard input of the program):
//
//   offline                          send the forced-off-line message on every connection
//   drop                             close every connection
//   silent | answer                  stop answering requests / answer again
//   refuse <code>                    answer later log-ons with the error code (0: accept again)
//   push <command> <plain|zlib> <n>  send a frame of n pattern bytes on every connection
//   connections                      count the open connections
//   bump <market>                    raise a market's code-list version (heartbeat answers)
//   settle                           raise the settlement counter (heartbeat answers)
//   kick                             push the kick-out (0x20033, int32 -1) on every connection
//   quit                             stop the server
//
// Each command answers one line: "ok <command> <connections touched>" or "error <reason>".
// Commands are ASCII words; numbers may be decimal or 0x-hexadecimal.
#pragma once

#include <cstddef>
#include <string>

#include "tools/simserver/sim_server.h"

namespace sim {

// The body of a pushed frame: byte i is (i * 31 + 7) mod 256.
std::string pattern_body(size_t length);

// Runs one control line on the server; returns the answer line (without a line end).
std::string control(SimServer& server, const std::string& line);

}  // namespace sim
