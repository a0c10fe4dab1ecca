#include "data/dataengine/quote_condition.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>

#include "data/datacache/quote_data.h"
#include "platform/text/text.h"

namespace {

constexpr double kNotANumber = std::numeric_limits<double>::quiet_NaN();

double ratio(double numerator, double denominator) {
  return denominator == 0 ? kNotANumber : numerator / denominator;
}

// 10^decimals of the named instrument; 1 when the cache does not know it.
double price_divisor_of(const char* name) {
  const size_t length = strnlen(name, 20);
  std::u16string wide =
      vexo::gbk_to_u16(std::string_view(name, length), vexo::OnInvalid::replace).value_or(u"");
  if (wide.size() > 20) wide.resize(20);
  tagStockBaseIndex instrument{};
  vexoGetStockByName(wide, instrument);
  return vexo::price_divisor(instrument.price_decimals());
}

// The five values of a record, in the order of vexoConditionField.
struct Values {
  double price, vwap, volume, value, price_return;
};

Values values_of(const tagMARKETDATABase& r, double divisor) {
  const int64_t volume = r.volume;
  const int64_t amount = r.amount;
  const int32_t last = r.last;
  const int32_t reference = r.pre_close;
  return {last / divisor, ratio(static_cast<double>(amount), static_cast<double>(volume)),
          static_cast<double>(volume), static_cast<double>(amount),
          ratio(static_cast<double>(int64_t{last} - reference), reference)};
}

Values values_of(const tagMinuteDataBase& r, double divisor) {
  const int32_t close = r.close;
  const int32_t reference = r.ref_price;
  const int32_t average = r.average;
  const int64_t volume = r.volume;
  const int64_t amount = r.amount;
  return {close / divisor, average / 10.0 / divisor, static_cast<double>(volume),
          static_cast<double>(amount), ratio(static_cast<double>(int64_t{close} - reference), reference)};
}

Values values_of(const tagHistoryData& r, double divisor) {
  const int32_t close = r.close;
  const int32_t reference = r.pre_close;
  const int64_t volume = r.volume;
  const int64_t amount = r.amount;
  return {close / divisor, ratio(static_cast<double>(amount), static_cast<double>(volume)),
          static_cast<double>(volume), static_cast<double>(amount),
          ratio(static_cast<double>(int64_t{close} - reference), reference)};
}

template <class Record>
int filter(vexoCondition* condition, Record* record, char* name) {
  if (condition == nullptr || record == nullptr || name == nullptr) return 0;
  const Values v = values_of(*record, price_divisor_of(name));
  const bool all = condition->bMatchAll != 0;
  bool any_active = false;
  bool any_true = false;
  bool every_true = true;
  for (const vexoConditionTerm& term : condition->term) {
    double value = 0;
    switch (term.nField) {
      case CONDITION_PRICE: value = v.price; break;
      case CONDITION_VWAP: value = v.vwap; break;
      case CONDITION_VOLUME: value = v.volume; break;
      case CONDITION_VALUE: value = v.value; break;
      case CONDITION_PRICE_RETURN: value = v.price_return; break;
      default: continue;
    }
    any_active = true;
    const bool holds = CompareConditionValue(value, term.nOperator, term.dBound1, term.dBound2) != 0;
    any_true = any_true || holds;
    every_true = every_true && holds;
  }
  if (!any_active) return 0;
  return (all ? every_true : any_true) ? 1 : 0;
}

}  // namespace

int CompareConditionValue(double value, int op, double bound1, double bound2) {
  if (std::isnan(value)) return 0;
  switch (op) {
    case 1: return value >= bound1;
    case 2: return value > bound1;
    case 3: return value <= bound1;
    case 4: return value < bound1;
    case 5: return value == bound1;
    case 6: return std::min(bound1, bound2) < value && value < std::max(bound1, bound2);
    default: return 0;
  }
}

int vexoFilterCondition(vexoCondition* condition, tagMARKETDATABase* record, char* name) {
  return filter(condition, record, name);
}

int vexoFilterCondition(vexoCondition* condition, tagMinuteDataBase* record, char* name) {
  return filter(condition, record, name);
}

int vexoFilterCondition(vexoCondition* condition, tagHistoryData* record, char* name) {
  return filter(condition, record, name);
}

char* vexoTrimSpan(char* text) {
  if (text == nullptr) return text;
  char* out = text;
  for (const char* in = text; *in != '\0'; ++in) {
    if (*in != ' ') *out++ = *in;
  }
  *out = '\0';
  return text;
}

int vexoGetStockNameFromCode(std::vector<std::string>& names, char* list) {
  if (list == nullptr) return 0;
  names.clear();
  std::string_view rest(list);
  while (true) {
    const size_t comma = rest.find(',');
    std::string piece(rest.substr(0, comma));
    std::erase(piece, ' ');
    if (!piece.empty() && std::find(names.begin(), names.end(), piece) == names.end()) {
      names.push_back(piece);
    }
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return static_cast<int>(names.size());
}
