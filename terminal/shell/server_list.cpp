/*
 * Turns a GBK server-list page into checked text lines and turns one line back into a host and
 * port when a server is wanted. ParseServerListPage filters the page through ParseServerLine, and
 * Replace stores a finished list. PickServer and GetServerAt then work on copies taken under the
 * list's lock and parse the chosen line again, so no lock is held while parsing. ServerListAddress
 * puts the user name into an address.
 */
#include "terminal/shell/server_list.h"

#include <cstdlib>
#include <ctime>

#include "base/memoryfactory/vexo_log.h"
#include "platform/text/text.h"

ServerList _serverList;
std::atomic<int32_t> _serverIndex{-1};

namespace {

constexpr size_t kMaxHostBytes = 63;

// Returns a view into the caller's text, so that text must outlive the result. A field of blanks
// alone becomes empty, which ParseServerLine rejects.
std::u16string_view trimmed(std::u16string_view text) {
  while (!text.empty() && (text.front() == u' ' || text.front() == u'\t' || text.front() == u'\r' || text.front() == u'\n')) {
    text.remove_prefix(1);
  }
  while (!text.empty() && (text.back() == u' ' || text.back() == u'\t' || text.back() == u'\r' || text.back() == u'\n')) {
    text.remove_suffix(1);
  }
  return text;
}

}  // namespace

void ServerList::Replace(std::vector<std::u16string> lines) {
  std::lock_guard<std::mutex> hold(m_lock);
  m_lines = std::move(lines);
}

size_t ServerList::Count() const {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_lines.size();
}

std::vector<std::u16string> ServerList::Lines() const {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_lines;
}

std::optional<ServerAddress> ParseServerLine(std::u16string_view line) {
  std::vector<std::u16string_view> fields;
  size_t at = 0;
  // A comma at the end of the line still yields a last, empty field, so "a,b,host,80," counts five
  // fields and is refused.
  for (;;) {
    const size_t comma = line.find(u',', at);
    fields.push_back(line.substr(at, comma == std::u16string_view::npos ? std::u16string_view::npos : comma - at));
    if (comma == std::u16string_view::npos) break;
    at = comma + 1;
  }
  if (fields.size() != 4) return std::nullopt;
  const std::u16string_view host = trimmed(fields[2]);
  const std::u16string_view port = trimmed(fields[3]);
  const std::optional<std::string> ansi = vexo::u16_to_gbk(host);
  // The host limit counts GBK bytes, not characters. Five digits at most keep the sum below at
  // 99999, so it cannot overflow before the range check.
  if (host.empty() || !ansi || ansi->size() > kMaxHostBytes || port.empty() || port.size() > 5) return std::nullopt;
  int32_t value = 0;
  for (char16_t c : port) {
    if (c < u'0' || c > u'9') return std::nullopt;
    value = value * 10 + (c - u'0');
  }
  if (value < 1 || value > 65535) return std::nullopt;
  return ServerAddress{*ansi, value};
}

std::optional<std::vector<std::u16string>> ParseServerListPage(std::string_view page, const std::atomic<bool>* stop) {
  const std::u16string text = vexo::gbk_to_u16(page, vexo::OnInvalid::replace).value_or(u"");
  size_t records = 0;
  for (char16_t c : text) records += c == u'<' ? 1 : 0;
  std::vector<std::u16string> lines;
  std::u16string_view rest = text;
  for (size_t i = 0; i < records; ++i) {
    const size_t close = rest.find(u'>');
    // The piece keeps its "<" and any text before it. They fall into the first field, which is not
    // read. Without a further ">" the piece is all that remains.
    std::u16string_view entry = rest.substr(0, close);
    rest = close == std::u16string_view::npos ? std::u16string_view() : rest.substr(close + 1);
    // nullopt marks an interrupted walk, whereas a page with no usable line gives an empty vector.
    if (stop != nullptr && stop->load()) return std::nullopt;
    if (ParseServerLine(entry)) {
      lines.emplace_back(entry);
    } else {
      write_log(u"server list: a line without four fields, a host and a port of 1 to 65535 is skipped");
    }
  }
  return lines;
}

int32_t GetServerAt(ServerAddress& address, int32_t index) {
  const std::vector<std::u16string> lines = _serverList.Lines();
  if (index < 0 || static_cast<size_t>(index) >= lines.size()) return -1;
  const std::optional<ServerAddress> parsed = ParseServerLine(lines[static_cast<size_t>(index)]);
  if (!parsed) return -1;
  address = *parsed;
  return 0;
}

int32_t PickServer(ServerAddress& address) {
  const size_t count = _serverList.Count();
  if (count == 0) return -1;
  std::srand(static_cast<unsigned>(std::time(nullptr)));
  const int32_t index = static_cast<int32_t>(static_cast<size_t>(std::rand() % 900 + 100) % count);
  return GetServerAt(address, index) == 0 ? index : -1;
}

std::u16string ServerListAddress(std::u16string_view address, std::u16string_view user) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::u16string encoded;
  // The bytes must be unsigned, or those above 127 would give negative indexes into kHex. The two
  // bytes C3 A9 become "%C3%A9".
  for (unsigned char c : vexo::u16_to_utf8(user, vexo::OnInvalid::replace).value_or("")) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                       c == '.' || c == '_' || c == '~';
    if (plain) {
      encoded += static_cast<char16_t>(c);
    } else {
      encoded += u'%';
      encoded += static_cast<char16_t>(kHex[c >> 4]);
      encoded += static_cast<char16_t>(kHex[c & 15]);
    }
  }
  std::u16string out(address);
  static constexpr std::u16string_view kPlaceholder = u"#USERID#";
  // The search resumes behind the inserted name. A "#" in the name is already "%23", so it cannot
  // form a new placeholder.
  for (size_t at = out.find(kPlaceholder); at != std::u16string::npos; at = out.find(kPlaceholder, at + encoded.size())) {
    out.replace(at, kPlaceholder.size(), encoded);
  }
  return out;
}
