#include "data/datacache/finance_data.h"

#include <optional>

#include "data/datacache/cs_guard.h"
#include "data/datacache/market_tables.h"

namespace {

// The instrument key "%s%s": the market's prefix and the code (SH600000).
std::optional<std::string> instrument_key(int32_t market, const char* code) {
  const std::u16string_view prefix = vexo::market_prefix(market);
  if (prefix.empty() || code == nullptr) return std::nullopt;
  std::string key;
  for (char16_t c : prefix) key.push_back(static_cast<char>(c));
  key += code;
  return key;
}

}  // namespace

vexoFinanceData::vexoFinanceData() { InitializeCriticalSection(&m_lock); }

vexoFinanceData::~vexoFinanceData() { DeleteCriticalSection(&m_lock); }

const tagSecurityMasterCode* vexoFinanceData::getMasterCode(int32_t market, const char* code) {
  const std::optional<std::string> key = instrument_key(market, code);
  if (!key) return nullptr;
  vexo::datacache::CsGuard guard(m_lock);
  const auto found = m_masterCodes.find(*key);
  return found == m_masterCodes.end() ? nullptr : &found->second;
}

void vexoFinanceData::setMasterCode(int32_t market, const char* code,
                                    const tagSecurityMasterCode& record) {
  const std::optional<std::string> key = instrument_key(market, code);
  if (!key) return;
  vexo::datacache::CsGuard guard(m_lock);
  m_masterCodes[*key] = record;
}
