// Lookups of instruments by prefixed name (SH600000) and the listing date from the master code.
#include <limits>
#include <string>

#include "data/datacache/datacache_globals.h"
#include "data/datacache/finance_data.h"
#include "data/datacache/market_tables.h"
#include "data/datacache/quote_data.h"
#include "platform/text/text.h"

namespace {

// Bytes of a prefixed name in GBK that the lookup reads.
constexpr std::size_t kNameBytes = 20;

// `gbk` cut to at most `limit` bytes without splitting a two-byte character.
std::string cut_gbk(const std::string& gbk, std::size_t limit) {
  std::size_t take = 0;
  while (take < gbk.size()) {
    const auto lead = static_cast<unsigned char>(gbk[take]);
    const std::size_t width = (lead >= 0x81 && lead <= 0xFE) ? 2 : 1;
    if (take + width > limit) break;
    take += width;
  }
  return gbk.substr(0, take);
}

}  // namespace

int32_t vexoGetMarketByName(std::u16string_view name) {
  const int32_t market = vexo::market_from_prefix(name);
  return market <= MARKET_SY ? market : -1;
}

int32_t vexoGetStockByName(std::u16string_view name, tagStockBaseIndex& out) {
  out = tagStockBaseIndex{};
  const int32_t market = vexo::market_from_prefix(name);
  if (market < 0 || _dataQuote == nullptr) return -1;
  const std::string gbk = cut_gbk(vexo::u16_to_gbk(name, vexo::OnInvalid::replace).value_or(""), kNameBytes);
  if (gbk.size() <= 2) return -1;
  const std::string code = gbk.substr(2);
  return _dataQuote->GetIndexAnsi(market, code.c_str(), out);
}

bool vexoGetOpenDateByStock(int32_t market, const char* code, int32_t& date) {
  vexoFinanceData* finance = _dataFinance;
  if (finance == nullptr) return false;
  tagSecurityMasterCode master;
  if (!finance->getMasterCode(market, code, master)) return false;
  // Read as atol reads: blanks, an optional sign, then the digits, within the field.
  const char* text = master.list_date;
  const std::size_t size = sizeof(master.list_date);
  std::size_t i = 0;
  while (i < size && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < size && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int64_t value = 0;
  for (; i < size && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > std::numeric_limits<int32_t>::max()) value = std::numeric_limits<int32_t>::max();
  }
  date = static_cast<int32_t>(negative ? -value : value);
  return true;
}
