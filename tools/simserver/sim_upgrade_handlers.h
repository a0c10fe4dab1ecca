// The upgrade commands of the simulated server, answered from a package folder:
//
//   0x10005 (package list)  request: 4 zero bytes; answer: int32 n, then n bytes of text: the
//                           lines of <folder>/packages.list ("<name>,<display name in UTF-8>,
//                           <version>,<file name>") joined with ';'
//   cmd_filedown 0x10002    request: the file name (128 bytes, NUL-padded); answers, one per
//                           chunk of at most `chunk_bytes`: int32 status (0; 8 for a file that
//                           is not there) at 0, the name at 4 (128 bytes), int32 total size at
//                           132, int32 offset at 136, u8 more chunks follow at 140, int32 chunk
//                           length at 141, the chunk from 145 (an answer holds at least 146
//                           bytes). Any file of the folder is served, its signature too under
//                           its name plus ".sig"; a name with '/', '\' or ".." is not there.
//
// Lies (SimServer::set_lie, one answer each): package list count (n 100 bytes past the text),
// dotdot (an entry whose file name climbs out of the folder); cmd_filedown status, offset (a
// chunk that does not continue the bytes so far), length (a chunk length past the answer),
// negative (a chunk length of -1), total (a total of 11 MiB), cut (the more-flag cleared
// half-way), sig (the next signature served with one byte changed).
#pragma once

#include <cstddef>
#include <string>

#include "tools/simserver/sim_server.h"

namespace sim {

struct UpgradeOptions {
  std::string folder;              // the package folder; empty: no packages, no files
  size_t chunk_bytes = 64 * 1024;  // bytes per cmd_filedown answer
};

// Registers the two handlers. Before run().
void add_upgrade_handlers(SimServer& server, UpgradeOptions options);

}  // namespace sim
