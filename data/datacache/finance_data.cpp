#include "data/datacache/finance_data.h"

#include <cmath>

#include "data/datacache/market_tables.h"
#include "data/datacache/quote_data.h"
#include "platform/text/text.h"
#include "shared/record_io.h"

namespace {

constexpr std::size_t kMaxKeyChars = 19;
constexpr int32_t kFirstRangeDate = 19800101;
constexpr int32_t kLastRangeDate = 20991231;

// The first factor of an event, 1.0 when it is missing (0 or not a number): such an event does
// not change the first mode and never divides by zero.
double first_factor(const tagStockSeedData& event) {
  const double factor = event.first_factor;
  return factor == 0.0 || !std::isfinite(factor) ? 1.0 : factor;
}

template <class Record>
std::optional<std::string> record_key(const Record& record) {
  return vexo::instrument_key(record.market, vexo::text_field(record.code));
}

// Copies `count` records into a date map, a later record of a date replacing an earlier one.
template <class Record>
std::map<int32_t, Record> by_date(const Record* records, int32_t count) {
  std::map<int32_t, Record> dates;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t date = records[i].date;  // by value: the field is packed
    dates[date] = records[i];
  }
  return dates;
}

}  // namespace

std::optional<std::string> vexo::instrument_key(int32_t market, std::string_view code) {
  const std::u16string_view prefix = market_prefix(market);
  if (prefix.empty() || code.empty()) return std::nullopt;
  if (prefix.size() + code.size() > kMaxKeyChars) return std::nullopt;
  std::string key;
  for (char16_t c : prefix) key.push_back(static_cast<char>(c));
  key += code;
  return key;
}

vexoFinanceData::vexoFinanceData() { InitializeCriticalSection(&m_lock); }

vexoFinanceData::~vexoFinanceData() { DeleteCriticalSection(&m_lock); }

bool vexoFinanceData::getFinanceBase(const char* key, tagFinanceDataBase& out) {
  if (key == nullptr) return false;
  vexo::CriticalSectionLock guard(m_lock);
  const auto found = m_financeBase.find(key);
  if (found == m_financeBase.end()) return false;
  out = found->second;
  return true;
}

void vexoFinanceData::setFinanceBase(int32_t count, const tagFinanceDataBase* records) {
  if (records == nullptr) return;
  vexo::CriticalSectionLock guard(m_lock);
  for (int32_t i = 0; i < count; ++i) {
    const std::optional<std::string> key = record_key(records[i]);
    if (key) m_financeBase[*key] = records[i];
  }
}

void vexoFinanceData::setFinanceBase(int32_t market, const char* code,
                                     const tagFinanceDataBase& record) {
  const std::optional<std::string> key = vexo::instrument_key(market, code ? code : "");
  if (!key) return;
  vexo::CriticalSectionLock guard(m_lock);
  m_financeBase[*key] = record;
}

bool vexoFinanceData::getMasterCode(int32_t market, const char* code, tagSecurityMasterCode& out) {
  const std::optional<std::string> key = vexo::instrument_key(market, code ? code : "");
  if (!key) return false;
  vexo::CriticalSectionLock guard(m_lock);
  const auto found = m_masterCodes.find(*key);
  if (found == m_masterCodes.end()) return false;
  out = found->second;
  return true;
}

bool vexoFinanceData::hasMasterCode(int32_t market, const char* code) {
  const std::optional<std::string> key = vexo::instrument_key(market, code ? code : "");
  if (!key) return false;
  vexo::CriticalSectionLock guard(m_lock);
  return m_masterCodes.count(*key) != 0;
}

void vexoFinanceData::setMasterCode(int32_t market, const char* code,
                                    const tagSecurityMasterCode& record) {
  const std::optional<std::string> key = vexo::instrument_key(market, code ? code : "");
  if (!key) return;
  vexo::CriticalSectionLock guard(m_lock);
  m_masterCodes[*key] = record;
}

vexo::FuquanChain vexoFinanceData::getStockSeed(int32_t market, const char* code) {
  const std::optional<std::string> key = vexo::instrument_key(market, code ? code : "");
  vexo::FuquanChain chain;
  if (!key) return chain;
  {
    vexo::CriticalSectionLock guard(m_lock);
    const auto found = m_seedChains.find(*key);
    if (found == m_seedChains.end()) return chain;
    chain = found->second;
  }
  for (std::size_t i = 0; i < chain.size(); ++i) {
    chain[i].next = i + 1 < chain.size() ? &chain[i + 1] : nullptr;
  }
  return chain;
}

void vexoFinanceData::setStockSeed(const tagStockSeedData* records, int32_t count) {
  if (records == nullptr || count <= 0) return;
  const std::optional<std::string> key = record_key(records[0]);
  if (!key) return;
  std::vector<tagFuquanIndex> ranges(static_cast<std::size_t>(count) + 1);
  StockSeedDataChange(records, ranges.data(), count);
  vexo::CriticalSectionLock guard(m_lock);
  m_seedChains[*key] = std::move(ranges);
}

void vexoFinanceData::StockSeedDataChange(const tagStockSeedData* records, tagFuquanIndex* out,
                                          int32_t count) {
  if (records == nullptr || out == nullptr || count < 0) return;
  double product = 1.0;
  for (int32_t i = 0; i < count; ++i) product *= first_factor(records[i]);
  out[0] = tagFuquanIndex{nullptr, kFirstRangeDate,
                          count > 0 ? vexoQuoteData::getPreNaturalDay(records[0].date, 1) : kLastRangeDate,
                          product, 1.0};
  for (int32_t i = 1; i <= count; ++i) {
    const tagStockSeedData& previous = records[i - 1];
    out[i].next = nullptr;
    out[i].from = previous.date;
    out[i].to = i == count ? kLastRangeDate : vexoQuoteData::getPreNaturalDay(records[i].date, 1);
    out[i].first = out[i - 1].first / first_factor(previous);
    out[i].second = out[i - 1].second * previous.second_factor;
  }
}

std::map<int32_t, tagStockSeedData> vexoFinanceData::getStockSeed2(int32_t market, const char* code) {
  const std::optional<std::string> key = vexo::instrument_key(market, code ? code : "");
  if (!key) return {};
  vexo::CriticalSectionLock guard(m_lock);
  const auto found = m_seeds.find(*key);
  return found == m_seeds.end() ? std::map<int32_t, tagStockSeedData>{} : found->second;
}

void vexoFinanceData::setStockSeed2(const tagStockSeedData* records, int32_t count) {
  if (records == nullptr || count <= 0) return;
  const std::optional<std::string> key = record_key(records[0]);
  if (!key) return;
  std::map<int32_t, tagStockSeedData> dates = by_date(records, count);
  vexo::CriticalSectionLock guard(m_lock);
  m_seeds[*key] = std::move(dates);
}

std::map<int32_t, tagStockDividendData> vexoFinanceData::getDividendData(int32_t market,
                                                                        const char* code) {
  const std::optional<std::string> key = vexo::instrument_key(market, code ? code : "");
  if (!key) return {};
  vexo::CriticalSectionLock guard(m_lock);
  const auto found = m_dividends.find(*key);
  return found == m_dividends.end() ? std::map<int32_t, tagStockDividendData>{} : found->second;
}

void vexoFinanceData::setDividendData(const tagStockDividendData* records, int32_t count) {
  if (records == nullptr || count <= 0) return;
  const std::optional<std::string> key = record_key(records[0]);
  if (!key) return;
  std::map<int32_t, tagStockDividendData> dates = by_date(records, count);
  vexo::CriticalSectionLock guard(m_lock);
  m_dividends[*key] = std::move(dates);
}

std::map<std::string, double> vexoFinanceData::getComponentMember(const char* key) {
  if (key == nullptr) return {};
  vexo::CriticalSectionLock guard(m_lock);
  const auto found = m_componentMembers.find(key);
  return found == m_componentMembers.end() ? std::map<std::string, double>{} : found->second;
}

void vexoFinanceData::setComponentMember(const void*, int32_t) {}

int32_t vexoFinanceData::GetRehabilitFactor(int32_t date, std::u16string_view name,
                                            tagRehabilitFactor& out, int32_t mode) {
  const std::optional<std::string> key = vexo::u16_to_gbk(name);
  if (!key || key->empty() || key->size() > kMaxKeyChars) return 0;
  vexo::CriticalSectionLock guard(m_lock);
  const auto seeds = m_seeds.find(*key);
  if (seeds == m_seeds.end()) return 0;
  const auto event = seeds->second.find(date);
  if (event == seeds->second.end()) return 0;
  out.value[0] = mode != 0 ? event->second.first_factor : event->second.second_factor;
  const auto dividends = m_dividends.find(*key);
  if (dividends == m_dividends.end()) return 1;
  const auto dividend = dividends->second.find(date);
  if (dividend == dividends->second.end()) return 1;
  for (int i = 0; i < 4; ++i) out.value[i + 1] = dividend->second.values[i];
  return 1;
}
