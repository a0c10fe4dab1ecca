// vexoCommonData: the user's files - the watch list (a text file of entries, one per CR LF line)
// and the binary record files account.data, custom.data and indicator.data in
// "<home><user>\config\".
//
// Every file is rewritten whole through a temporary file beside it that is then renamed over it,
// holding the file's cross-process FileWriteLock, so a failed or killed write leaves the old file
// as it was and two processes writing one file leave the whole file of one of them. Readers take
// records only as far as the file holds them whole.
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "base/memoryfactory/vexo_log.h"
#include "data/datacache/common_data.h"
#include "data/datacache/datacache_globals.h"
#include "platform/files/files.h"
#include "platform/kernel/kernel.h"
#include "platform/files/path.h"
#include "platform/files/whole_file.h"
#include "platform/text/text.h"
#include "shared/record_io.h"

namespace {

constexpr std::size_t kMaxOptStockChars = 19;  // bytes of a watch-list entry at most

// The path of one of the user's binary files, or std::nullopt when the home folder or the user
// name is not set or the user name cannot be a folder name.
std::optional<std::u16string> user_file(std::u16string_view name) {
  const std::u16string_view home(__main_home__, vexo::wlen(__main_home__));
  const std::u16string_view user(__user_name__, vexo::wlen(__user_name__));
  if (home.empty()) return std::nullopt;
  std::optional<std::u16string> path = vexo::path_join_safe(home, user);
  if (!path) return std::nullopt;
  return vexo::path_join(*path, u"config", name);
}

// Reads the whole file; with `create` an absent file is created empty first. std::nullopt when
// it cannot be opened or read.
std::optional<std::string> read_whole(const std::u16string& path, bool create) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | (create ? GENERIC_WRITE : 0),
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            create ? OPEN_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  DWORD high = 0;
  const DWORD low = GetFileSize(file, &high);
  std::optional<std::string> bytes;
  if (high == 0 && !(low == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) && low < 0x40000000u) {
    std::string data(low, '\0');
    DWORD got = 0;
    if (low == 0 || ReadFile(file, data.data(), low, &got, nullptr)) {
      data.resize(got);
      bytes = std::move(data);
    }
  }
  CloseHandle(file);
  return bytes;
}

// Replaces the file with `bytes` (vexo::replace_file_contents: a temporary file renamed over it,
// under the file's cross-process FileWriteLock).
bool write_whole(const std::u16string& path, std::string_view bytes) {
  return vexo::replace_file_contents(path, bytes.data(), bytes.size());
}

template <class Record>
void append_record(std::string& bytes, const Record& record) {
  bytes.append(reinterpret_cast<const char*>(&record), sizeof(Record));
}

// The GBK spelling of a name the program itself uses.
std::string gbk(std::u16string_view text) { return vexo::u16_to_gbk(text).value_or(std::string()); }

std::string commission_key(const tagMarginCommissionData& record) {
  return vexo::format_a("%d%d%s", static_cast<int>(record.market), static_cast<int>(record.type),
                        std::string(vexo::text_field(record.product)).c_str());
}

std::string custom_code_key(const tagCustomCodeInfo& record) {
  return vexo::format_a("%d_%s", static_cast<int>(record.market),
                        std::string(vexo::text_field(record.code)).c_str());
}

// A watch-list entry the file can hold: 1 to 19 bytes, no line end, no NUL.
bool valid_entry(std::string_view entry) {
  return !entry.empty() && entry.size() <= kMaxOptStockChars &&
         entry.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

// Reads a file of fixed records into `table`, keyed by `key_of`. Returns false when the file
// cannot be opened (the table is then empty).
template <class Record, class Table, class KeyOf>
bool read_records(std::u16string_view name, Table& table, KeyOf key_of) {
  table.clear();
  const std::optional<std::u16string> path = user_file(name);
  if (!path) return false;
  const std::optional<std::string> bytes = read_whole(*path, true);
  if (!bytes) return false;
  const std::size_t whole = bytes->size() / sizeof(Record);
  if (bytes->size() % sizeof(Record) != 0) {
    write_log(u"%s: %d bytes at the end are not a whole record and are left out", path->c_str(),
              static_cast<int>(bytes->size() % sizeof(Record)));
  }
  for (std::size_t i = 0; i < whole; ++i) {
    Record record;
    std::memcpy(&record, bytes->data() + i * sizeof(Record), sizeof(Record));
    table[key_of(record)] = record;
  }
  return true;
}

template <class Record, class Table>
void save_records(std::u16string_view name, const Table& table) {
  const std::optional<std::u16string> path = user_file(name);
  if (!path) return;
  std::string bytes;
  bytes.reserve(table.size() * sizeof(Record));
  for (const auto& [key, record] : table) append_record(bytes, record);
  if (!write_whole(*path, bytes)) write_log(u"%s could not be written", path->c_str());
}

}  // namespace

// --- Watch list ------------------------------------------------------------------------------

int32_t vexoCommonData::GetOptStock() {
  const std::u16string path(__optionalStockConfig__, vexo::wlen(__optionalStockConfig__));
  if (path.empty()) return 1;
  std::optional<std::string> text = read_whole(path, false);
  if (!text) text = read_whole(path, true);
  if (!text) return 1;
  m_optStocks.clear();
  std::size_t start = 0;
  while (start < text->size()) {
    std::size_t end = text->find('\n', start);
    if (end == std::string::npos) end = text->size();
    std::string_view line(text->data() + start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (valid_entry(line)) {
      m_optStocks.emplace_back(line);
    } else if (!line.empty()) {
      write_log(u"GetOptStock: a line of %d bytes in %s is not a watch-list entry and is skipped",
                static_cast<int>(line.size()), path.c_str());
    }
    start = end + 1;
  }
  return 0;
}

int32_t vexoCommonData::UpdateOptStock() {
  const std::u16string path(__optionalStockConfig__, vexo::wlen(__optionalStockConfig__));
  if (path.empty()) return 1;
  std::string text;
  for (const std::string& entry : m_optStocks) {
    text += entry;
    text += "\r\n";
  }
  return write_whole(path, text) ? 0 : 1;
}

int32_t vexoCommonData::AddOptStock(const char* entry) {
  if (entry == nullptr || !valid_entry(entry)) return 1;
  m_optStocks.emplace_back(entry);
  if (UpdateOptStock() == 0) return 0;
  m_optStocks.pop_back();
  return 1;
}

int32_t vexoCommonData::DelOptStock(const char* entry) {
  if (entry == nullptr) return 1;
  auto found = m_optStocks.begin();
  while (found != m_optStocks.end() && *found != entry) ++found;
  if (found == m_optStocks.end()) return UpdateOptStock();
  // Unlink the entry without losing it, so a failed rewrite can put it back in its place.
  std::list<std::string> removed;
  const auto next = std::next(found);
  removed.splice(removed.begin(), m_optStocks, found);
  if (UpdateOptStock() == 0) return 0;
  m_optStocks.splice(next, removed);
  return 1;
}

int32_t vexoCommonData::SearchOptStock(const char* entry) {
  if (entry == nullptr) return 0;
  for (const std::string& stock : m_optStocks) {
    if (stock == entry) return 1;
  }
  return 0;
}

// --- Trading accounts --------------------------------------------------------------------------

void vexoCommonData::saveTradingAccount() {
  if (m_accounts.empty() || m_commissions.empty()) return;
  const std::optional<std::u16string> path = user_file(u"account.data");
  if (!path) return;
  std::string bytes;
  for (auto& [name, account] : m_accounts) {
    const auto table = m_commissions.find(name);
    const std::size_t count = table == m_commissions.end() ? 0 : table->second.size();
    account.commission_bytes = static_cast<uint32_t>(count * sizeof(tagMarginCommissionData));
    append_record(bytes, account);
    if (table == m_commissions.end()) continue;
    for (const auto& [key, record] : table->second) append_record(bytes, record);
  }
  if (!write_whole(*path, bytes)) write_log(u"%s could not be written", path->c_str());
}

void vexoCommonData::ReadTradingAccount() {
  m_accounts.clear();
  m_commissions.clear();
  const std::optional<std::u16string> path = user_file(u"account.data");
  if (!path) return;
  const std::optional<std::string> bytes = read_whole(*path, true);
  if (!bytes) return;
  static const std::string old_name = gbk(u"普通测试账号");
  static const std::string new_name = gbk(u"股票测试账号");

  const char* at = bytes->data();
  const char* const end = at + bytes->size();
  tagTradingAccount account;
  while (vexo::read_record(at, end, account)) {
    at += sizeof(account);
    if (vexo::text_field(account.name) == old_name) vexo::set_text_field(account.name, new_name);
    const std::string name(vexo::text_field(account.name));
    // The length field comes from the file: take only the commission records the file holds.
    const std::size_t available = static_cast<std::size_t>(end - at) / sizeof(tagMarginCommissionData);
    std::size_t count = account.commission_bytes / sizeof(tagMarginCommissionData);
    const bool cut = count > available || account.commission_bytes % sizeof(tagMarginCommissionData) != 0;
    if (count > available) count = available;
    m_accounts[name] = account;
    std::map<std::string, tagMarginCommissionData>& table = m_commissions[name];
    table.clear();
    for (std::size_t i = 0; i < count; ++i) {
      tagMarginCommissionData record;
      std::memcpy(&record, at, sizeof(record));
      at += sizeof(record);
      table[commission_key(record)] = record;
    }
    if (cut) {
      write_log(u"ReadTradingAccount: %s ends inside the commission records of an account; "
                u"read as far as it holds them", path->c_str());
      break;
    }
  }
  if (at != end && at + sizeof(account) > end) {
    write_log(u"ReadTradingAccount: %d bytes at the end of %s are not a whole account",
              static_cast<int>(end - at), path->c_str());
  }
}

// --- Custom codes and indicators ---------------------------------------------------------------

void vexoCommonData::saveCustomCode() { save_records<tagCustomCodeInfo>(u"custom.data", m_customCodes); }

void vexoCommonData::readCustomCode() {
  m_customCodesLoaded = read_records<tagCustomCodeInfo>(u"custom.data", m_customCodes, custom_code_key);
}

void vexoCommonData::SaveIndicatorInfo() {
  save_records<tagIndicatorInfo>(u"indicator.data", m_indicators);
}

void vexoCommonData::ReadIndicatorInfo() {
  m_indicatorsLoaded = read_records<tagIndicatorInfo>(
      u"indicator.data", m_indicators,
      [](const tagIndicatorInfo& record) { return std::string(vexo::text_field(record.name)); });
}

void vexoCommonData::saveUserFilesOnExit() {
  if (m_customCodesLoaded) saveCustomCode();
  if (m_indicatorsLoaded) SaveIndicatorInfo();
}
