// The trading servers the login may use: the lines of the server-list page (_serverList) and the
// index of the line in use (_serverIndex).
//
// A page holds records written "<", four comma-separated fields and ">"; the third field is the
// server's host and the fourth its port. Only lines with exactly four fields, a host and a port
// of 1 to 65535 are kept. A fetch that succeeds replaces the list whole.
//
// Threads: the list thread writes the list, the login worker and the UI thread read it; every
// access takes the list's lock. _serverIndex is atomic.
#pragma once

#include <atomic>
#include <mutex>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The server lines, in page order, behind their lock.
class ServerList {
 public:
  // Replaces the lines with `lines`.
  void Replace(std::vector<std::u16string> lines);
  // The number of lines, and a copy of all of them.
  size_t Count() const;
  std::vector<std::u16string> Lines() const;

 private:
  mutable std::mutex m_lock;
  std::vector<std::u16string> m_lines;
};

extern ServerList _serverList;
// The index of the line the login connected to, -1 when it used [remote] url and port.
extern std::atomic<int32_t> _serverIndex;

// Host (GBK, at most 63 bytes) and port of a server line.
struct ServerAddress {
  std::string host;
  int32_t port = 0;
};

// The address of a line of four comma-separated fields: the third is the host, the fourth the
// port (blanks around either ignored). nullopt for another number of fields, an empty host, a
// host longer than 63 GBK bytes or a port that is not a number of 1 to 65535.
std::optional<ServerAddress> ParseServerLine(std::u16string_view line);

// The server lines of a page (GBK text): the text is cut at each ">" as many times as it holds
// "<"; each piece that ParseServerLine accepts is a line (the others are logged and skipped).
// `stop` (may be null) ends the walk early with nullopt.
std::optional<std::vector<std::u16string>> ParseServerListPage(std::string_view page, const std::atomic<bool>* stop);

// Picks a line at random (the C run time's generator seeded with the time): index =
// (rand() mod 900 + 100) mod count, and its address. -1 when the list is empty.
int32_t PickServer(ServerAddress& address);
// The address of line `index`; 0, or -1 when the index is past the end.
int32_t GetServerAt(ServerAddress& address, int32_t index);

// `address` with every "#USERID#" replaced by the user name, percent-encoded (its UTF-8 bytes;
// letters, digits and "-._~" stay as they are).
std::u16string ServerListAddress(std::u16string_view address, std::u16string_view user);
