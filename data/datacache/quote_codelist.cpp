// vexoQuoteData: construction, the code lists with their lookups, the per-market values and the
// master-code check.
#include <cstring>
#include <string>
#include <string_view>

#include "base/memoryfactory/vexo_log.h"
#include "data/datacache/datacache_globals.h"
#include "data/datacache/finance_data.h"
#include "data/datacache/market_tables.h"
#include "data/datacache/quote_store.h"
#include "platform/files/files.h"
#include "platform/window/messagebox.h"
#include "platform/text/text.h"
#include "shared/record_io.h"

using vexo::CriticalSectionLock;
using vexo::datacache::MarketSlot;

namespace {

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// lstrcmpiA for codes: equal when equal after folding the ASCII letters.
bool equal_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  }
  return true;
}

// Codes the master-code check never reports, per market (the first six characters compared).
bool master_check_exempt(int32_t market, std::string_view code) {
  static constexpr std::string_view kShanghai[] = {"000849", "000850", "000976", "511880", "511990"};
  static constexpr std::string_view kShenzhen[] = {"399965", "399972", "159003"};
  const std::string_view head = code.substr(0, 6);
  if (market == 0) {
    for (std::string_view exempt : kShanghai) {
      if (head == exempt) return true;
    }
  } else if (market == 1) {
    for (std::string_view exempt : kShenzhen) {
      if (head == exempt) return true;
    }
  }
  return false;
}

const char* master_check_kind(uint8_t security_type) {
  switch (security_type) {
    case 0: return "STOCK";
    case 1: return "FUND";
    case 3: return "INDEX";
    default: return "OTHER";
  }
}

// The check runs only while "<home>chkmaster.flag" exists.
bool master_check_enabled() {
  const std::u16string flag = vexo::format(u"%schkmaster.flag", __main_home__);
  return GetFileAttributesW(flag.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Require: the market's lock held (the finance lock is taken inside, in that order).
// The report of the installed records of market 0 or 1 that have no master code: one line
// "SH,STOCK,600000\r\n" each, as many whole lines as fit in kMasterCheckTextBytes - 1 bytes.
std::string master_check_report(int32_t market, const tagStockBaseIndex* records, int32_t count) {
  std::string report;
  vexoFinanceData* finance = _dataFinance;
  if (finance == nullptr) return report;
  const char* prefix = market == 0 ? "SH" : "SZ";
  for (int32_t i = 0; i < count; ++i) {
    const tagStockBaseIndex& record = records[i];
    const std::string code(vexo::text_field(record.code));
    if (record.security_type() == 2 || master_check_exempt(market, code)) continue;
    if (finance->hasMasterCode(market, code.c_str())) continue;
    const std::string line =
        vexo::format_a("%s,%s,%s\r\n", prefix, master_check_kind(record.security_type()), code.c_str());
    if (report.size() + line.size() > static_cast<std::size_t>(vexo::kMasterCheckTextBytes - 1)) break;
    report += line;
  }
  return report;
}

// Shows the master-code report; the caller holds no market lock.
void show_master_report(const std::string& report) {
  const std::u16string text = vexo::gbk_to_u16(report, vexo::OnInvalid::replace).value_or(u"");
  OutputDebugStringW(text.c_str());
  MessageBoxW(nullptr, text.c_str(), nullptr, MB_OK);
}

}  // namespace

vexoQuoteData::vexoQuoteData() : m_store(std::make_unique<Store>()) {
  for (MarketSlot& slot : m_store->markets) InitializeCriticalSection(&slot.lock);
  InitializeCriticalSection(&m_store->last_price_lock);
  InitializeCriticalSection(&m_store->daily_price_lock);
  m_store->daily_price_event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
}

vexoQuoteData::~vexoQuoteData() {
  if (m_store->daily_price_event != nullptr) CloseHandle(m_store->daily_price_event);
  DeleteCriticalSection(&m_store->daily_price_lock);
  DeleteCriticalSection(&m_store->last_price_lock);
  for (MarketSlot& slot : m_store->markets) DeleteCriticalSection(&slot.lock);
}

// --- Code lists ------------------------------------------------------------------------------

void vexoQuoteData::SetStockCodeList(int32_t market, const tagStockBaseIndex* records,
                                     int32_t count, int32_t capacity) {
  MarketSlot* slot = m_store->market(market);
  if (slot == nullptr || count < 0 || capacity < count || capacity > vexo::kMaxCodeListCapacity ||
      (count > 0 && records == nullptr)) {
    write_log(u"SetStockCodeList: market %d, count %d, capacity %d refused", market, count, capacity);
    return;
  }
  const bool check = (market == 0 || market == 1) && count > 0 && master_check_enabled();
  std::string report;
  int32_t moved = 0;
  {
    vexo::CriticalSectionLock guard(slot->lock);
    slot->codes.allocate(capacity);
    slot->code_map.clear();
    slot->count = count;
    if (count > 0) std::memcpy(slot->codes.data.get(), records, sizeof(tagStockBaseIndex) * count);
    for (int32_t i = 0; i < count; ++i) {
      const tagStockBaseIndex& record = slot->codes.data[i];
      const std::string_view code = vexo::text_field(record.code);
      if (!code.empty()) slot->code_map[std::string(code)] = i;
      if (record.list_index != static_cast<uint16_t>(i)) ++moved;
    }
    if (check) report = master_check_report(market, slot->codes.data.get(), count);
  }
  if (moved > 0) {
    write_log(u"SetStockCodeList: market %d, %d records carry a list position other than their place",
              market, moved);
  }
  if (!report.empty()) show_master_report(report);
}

void vexoQuoteData::AppendStockCodeList(int32_t market, const tagStockBaseIndex& record) {
  MarketSlot* slot = m_store->market(market);
  if (slot == nullptr) return;
  vexo::CriticalSectionLock guard(slot->lock);
  if (!slot->codes.exists() || slot->count >= slot->codes.capacity) {
    write_log(u"AppendStockCodeList: market %d has no room (count %d)", market, slot->count);
    return;
  }
  const int32_t position = slot->count;
  tagStockBaseIndex& stored = slot->codes.data[position];
  stored = record;
  stored.list_index = static_cast<uint16_t>(position);
  const std::string_view code = vexo::text_field(stored.code);
  if (!code.empty()) slot->code_map[std::string(code)] = position;
  ++slot->count;
}

void vexoQuoteData::DeleteStockCodeList(int32_t market, const char* code) {
  MarketSlot* slot = m_store->market(market);
  if (slot == nullptr || code == nullptr) return;
  vexo::CriticalSectionLock guard(slot->lock);
  const auto found = slot->code_map.find(code);
  if (found == slot->code_map.end()) return;
  const int32_t position = found->second;
  if (slot->codes.holds(position)) slot->codes.data[position] = tagStockBaseIndex{};
  for (auto entry = slot->code_map.begin(); entry != slot->code_map.end();) {
    entry = entry->second == position ? slot->code_map.erase(entry) : std::next(entry);
  }
}

int32_t vexoQuoteData::GetStockCodeList(int32_t market, tagStockBaseIndex* out) {
  MarketSlot* slot = m_store->market(market);
  if (slot == nullptr) return -1;
  vexo::CriticalSectionLock guard(slot->lock);
  if (!slot->codes.exists() || (slot->count > 0 && out == nullptr)) return -1;
  if (slot->count > 0) std::memcpy(out, slot->codes.data.get(), sizeof(tagStockBaseIndex) * slot->count);
  return 1;
}

int32_t vexoQuoteData::GetStockNumByIndex(int32_t market) {
  MarketSlot* slot = m_store->market(market);
  if (slot == nullptr) return 0;
  vexo::CriticalSectionLock guard(slot->lock);
  return slot->count;
}

int32_t vexoQuoteData::GetStockAllByIndex(int32_t market) {
  MarketSlot* slot = m_store->market(market);
  if (slot == nullptr) return 0;
  vexo::CriticalSectionLock guard(slot->lock);
  return slot->codes.capacity;
}

int32_t vexoQuoteData::GetStockByIndex(int32_t market, int32_t position, tagStockBaseIndex& out) {
  MarketSlot* slot = m_store->market(market);
  if (slot == nullptr) return -1;
  vexo::CriticalSectionLock guard(slot->lock);
  if (!slot->codes.holds(position) || position >= slot->count) return -1;
  out = slot->codes.data[position];
  return static_cast<int32_t>(slot->last_trade_date);
}

int32_t vexoQuoteData::GetStockIndex(int32_t market, const char* code) {
  MarketSlot* slot = m_store->market(market);
  if (slot == nullptr || code == nullptr) return -1;
  vexo::CriticalSectionLock guard(slot->lock);
  const auto found = slot->code_map.find(code);
  return found == slot->code_map.end() ? -1 : found->second;
}

// --- Lookups by code ---------------------------------------------------------------------------

int32_t vexoQuoteData::GetIndexAnsi2(int32_t market, const char* code, tagStockBaseIndex& out) {
  MarketSlot* slot = m_store->market(market);
  if (slot == nullptr || code == nullptr) return -1;
  vexo::CriticalSectionLock guard(slot->lock);
  const auto found = slot->code_map.find(code);
  if (found == slot->code_map.end()) return -1;
  const int32_t position = found->second;
  if (!slot->codes.holds(position) || position >= slot->count) return -1;
  out = slot->codes.data[position];
  return 1;
}

int32_t vexoQuoteData::GetIndexAnsi(int32_t market, const char* code, tagStockBaseIndex& out) {
  MarketSlot* slot = m_store->market(market);
  if (slot == nullptr || code == nullptr) return -1;
  const std::string_view key(code);
  vexo::CriticalSectionLock guard(slot->lock);
  const auto mapped = slot->code_map.find(key);
  if (mapped != slot->code_map.end()) {
    const int32_t position = mapped->second;
    if (!slot->codes.holds(position) || position >= slot->count) return -1;
    out = slot->codes.data[position];
    return 1;
  }
  if (!slot->codes.exists()) return -1;
  const tagStockBaseIndex* records = slot->codes.data.get();
  int32_t found = -1;
  if (market == 0 || market == 1) {
    // The SH and SZ lists arrive sorted by code (byte order).
    int32_t low = 0;
    int32_t high = slot->count - 1;
    while (low <= high) {
      const int32_t middle = low + (high - low) / 2;
      const int order = vexo::text_field(records[middle].code).compare(key);
      if (order == 0) {
        found = middle;
        break;
      }
      if (order > 0) {
        high = middle - 1;
      } else {
        low = middle + 1;
      }
    }
  } else if (market >= 2 && market <= 6) {
    for (int32_t i = 0; i < slot->count; ++i) {
      // Deleted records leave empty places; the records after them are scanned all the same.
      const std::string_view candidate = vexo::text_field(records[i].code);
      if (!candidate.empty() && equal_ignoring_case(candidate, key)) {
        found = i;
        break;
      }
    }
  }
  if (found < 0) return -1;
  slot->code_map[std::string(key)] = found;
  out = records[found];
  return 1;
}

int32_t vexoQuoteData::GetIndexAnsiByType(const char* code, int32_t type, tagStockBaseIndex& out) {
  if (type < 0) return -1;
  for (int32_t market = 0; market <= 12; ++market) {
    tagStockBaseIndex record;
    if (GetIndexAnsi2(market, code, record) == 1 && record.security_type() == type) {
      out = record;
      return 1;
    }
  }
  return -1;
}

int32_t vexoQuoteData::GetIndexForTradingAccount(const char* code, tagStockBaseIndex& out) {
  for (int32_t market = 0; market <= 12; ++market) {
    tagStockBaseIndex record;
    if (GetIndexAnsi2(market, code, record) == 1 && record.security_type() != 3) {
      out = record;
      return 1;
    }
  }
  return -1;
}

int32_t vexoQuoteData::GetIndexForsymbol(const char* code, tagStockBaseIndex& out) {
  for (int32_t type = 0; type <= 8; ++type) {
    if (GetIndexAnsiByType(code, type, out) == 1) return (type >= 2 && type <= 4) ? 0 : 1;
  }
  return -1;
}

// --- Per-market values ---------------------------------------------------------------------

namespace {

void set_market_value(MarketSlot* slot, uint32_t MarketSlot::*field, uint32_t value) {
  if (slot == nullptr) return;
  vexo::CriticalSectionLock guard(slot->lock);
  slot->*field = value;
}

uint32_t get_market_value(MarketSlot* slot, uint32_t MarketSlot::*field) {
  if (slot == nullptr) return 0;
  vexo::CriticalSectionLock guard(slot->lock);
  return slot->*field;
}

}  // namespace

void vexoQuoteData::SetLastTradeDate(int32_t market, uint32_t date) {
  set_market_value(m_store->market(market), &MarketSlot::last_trade_date, date);
}
uint32_t vexoQuoteData::GetLastTradeDate(int32_t market) {
  return get_market_value(m_store->market(market), &MarketSlot::last_trade_date);
}
void vexoQuoteData::SetLastClosingDate(int32_t market, uint32_t date) {
  set_market_value(m_store->market(market), &MarketSlot::last_closing_date, date);
}
uint32_t vexoQuoteData::GetLastClosingDate(int32_t market) {
  return get_market_value(m_store->market(market), &MarketSlot::last_closing_date);
}
void vexoQuoteData::SetLastMarketVersion(int32_t market, uint32_t version) {
  set_market_value(m_store->market(market), &MarketSlot::version, version);
}
uint32_t vexoQuoteData::GetLastMarketVersion(int32_t market) {
  return get_market_value(m_store->market(market), &MarketSlot::version);
}
