// The download program's fetch: one connection to the trading server per missing-data block,
// logged on with the user name and password digest of the program's command line, then one
// collector request (0x20024 minute bars / 0x20025 ticks) per missing day of each instrument;
// every answer is written into the bar files by the data engine's receive functions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "tools/vexoDataDownload/missing_block.h"

namespace vexo::download {

// Where the server is: [remote] url and port of "<folder>/config/vexotrader.conf".
struct ServerAddress {
  std::string host;   // 8-bit text, at most 63 bytes
  int32_t port = 0;   // 1 .. 65535
};

// The address in the program folder's configuration; nullopt (logged) when the file has no
// usable url or port.
std::optional<ServerAddress> read_server_address(const std::u16string& folder);

struct Credentials {
  std::string user;     // at most 15 bytes
  std::string digest;   // at most 79 bytes
};

// Fetches every day of `request` from the server at `address` whose bar file (of the block's
// frequency) is missing, writing the answers into the bar files under __main_home__. The quote
// store (_dataQuote) is the caller's, used only on this thread: each named instrument is
// installed in it as a security of type 1 (an ordinary stock) with 2 decimals, the type by which
// the server packs its minute bars, and each market's last trade date is the one of the log-on
// answer. Days on or after the last trade date are not fetched (they are the terminal's own).
// A day the server answers without data is a day without trading (nothing is written).
// true when every request was answered and every answer written; false (logged) when the
// connection, the log-on, a request or a write failed.
bool fetch_missing(const MissingRequest& request, const ServerAddress& address, const Credentials& who);

}  // namespace vexo::download
