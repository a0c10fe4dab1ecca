#include "data/dataengine/custom_formula.h"

#include <charconv>
#include <cstring>
#include <string_view>

#include "base/mathbase/calculator.h"
#include "base/mathbase/market_session.h"
#include "data/datacache/quote_data.h"
#include "platform/text/text.h"
#include "shared/record_io.h"

namespace {

// The variable names, searched in this order.
constexpr std::u16string_view kVariableNames[] = {u"askpx1", u"price",  u"bidpx1", u"askvol1",
                                                  u"voltdy", u"bidvol1", u"staff", u"voltick"};

constexpr double kPowersOfTen[8] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000};

bool is_variable_name(std::u16string_view name) {
  for (std::u16string_view known : kVariableNames)
    if (name == known) return true;
  return false;
}

// "%f" of the value (six decimals, always with a point whatever the locale); a negative value in
// parentheses so that it can follow an operator.
std::u16string value_text(double value) {
  char buffer[400];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::fixed, 6);
  if (ec != std::errc()) return u"x";  // no number: the calculator rejects the text
  std::u16string text(buffer, end);
  if (!text.empty() && text[0] == u'-') text = u"(" + text + u")";
  return text;
}

}  // namespace

CreateCustomCode::CreateCustomCode()
    : m_pCalculator(new vexoMathExpressionParser),
      m_relate{},
      m_szFormula{},
      m_nDataKind(0),
      m_nDecimals{},
      m_nPrevVolume{},
      m_nRelateCount(0),
      m_bFirstUse(1) {
  m_pCalculator->Init();
}

CreateCustomCode::~CreateCustomCode() { delete m_pCalculator; }

void CreateCustomCode::ReSetData() {
  for (auto& map : m_mapVariable) map.clear();
  std::memset(m_relate, 0, sizeof(m_relate));
  std::memset(m_nDecimals, 0, sizeof(m_nDecimals));
  std::memset(m_nPrevVolume, 0, sizeof(m_nPrevVolume));
  m_bFirstUse = 1;
}

void CreateCustomCode::RefreshFormula(const tagCustomCodeInfo& definition) {
  m_nDataKind = definition.data_kind;
  for (int32_t k = 0; k < vexo::kCustomFormulas; ++k) {
    m_mapVariable[k].clear();
    std::string_view text = vexo::text_field(definition.formula[k]);
    std::size_t n = std::min<std::size_t>(text.size(), vexo::kCustomFormulaChars - 1);
    std::memset(m_szFormula[k], 0, sizeof(m_szFormula[k]));
    std::memcpy(m_szFormula[k], text.data(), n);
    SplitFormula(k);
  }
  m_nRelateCount = definition.related_count;
}

int32_t CreateCustomCode::SplitFormula(int32_t k) {
  std::u16string text =
      vexo::gbk_to_u16(vexo::text_field(m_szFormula[k]), vexo::OnInvalid::replace)
          .value_or(u"");
  if (text.empty()) return 0;
  for (std::u16string_view name : kVariableNames) {
    for (std::size_t at = text.find(name); at != std::u16string::npos; at = text.find(name, at + 1)) {
      // A token is the name directly followed by "<code>"; anything else is left in the text
      // and makes the formula invalid.
      if (at + name.size() >= text.size() || text[at + name.size()] != u'<') continue;
      std::size_t close = text.find(u'>', at);
      if (close == std::u16string::npos) continue;
      std::u16string token = text.substr(at, close - at + 1);
      m_mapVariable[k].try_emplace(token, 0.0);
    }
  }
  return 1;
}

void CreateCustomCode::RefreshRelateCodeData(const tagRelateCodeInfo records[5]) {
  if (m_bFirstUse) {
    for (int32_t i = 0; i < vexo::kCustomRelated; ++i) {
      tagStockBaseIndex instrument{};
      auto name = vexo::gbk_to_u16(vexo::text_field(records[i].szCode),
                                   vexo::OnInvalid::replace);
      if (name && !name->empty() && vexoGetStockByName(*name, instrument) == 1)
        m_nDecimals[i] = instrument.price_decimals();
    }
    m_bFirstUse = 0;
  }
  // Previous volumes: the stored records' day volumes when the new time point is of the same
  // date, else 0 (a new day starts its tick volume from the whole day volume). 64 bits: the day
  // volume of a busy instrument passes 2^31.
  const bool minutes = m_nDataKind == 1;
  int32_t new_date = minutes ? records[0].minute.trade_date : records[0].tick.trade_date;
  int32_t old_date = minutes ? m_relate[0].minute.trade_date : m_relate[0].tick.trade_date;
  for (int32_t i = 0; i < vexo::kCustomRelated; ++i)
    m_nPrevVolume[i] = new_date == old_date
                           ? (minutes ? m_relate[i].minute.total_volume : m_relate[i].tick.volume)
                           : 0;
  std::memcpy(m_relate, records, sizeof(m_relate));
  for (int32_t k = 0; k < vexo::kCustomFormulas; ++k) GetNumber(k);
}

bool CreateCustomCode::VariableValue(std::u16string_view name, int32_t slot, double& value) const {
  const tagRelateCodeInfo& r = m_relate[slot];
  const double scale = kPowersOfTen[m_nDecimals[slot] & 7];
  if (m_nDataKind == 1) {
    const tagMinuteDataBase& m = r.minute;
    if (name == u"price") value = m.close / scale;
    else if (name == u"voltdy") value = static_cast<double>(m.total_volume);
    else if (name == u"staff") value = m.future.open_interest;
    else return false;
    return true;
  }
  const tagMARKETDATABase& t = r.tick;
  if (name == u"askpx1") value = t.ask_price[0] / scale;
  else if (name == u"price") value = t.last / scale;
  else if (name == u"bidpx1") value = t.bid_price[0] / scale;
  else if (name == u"askvol1") value = static_cast<double>(t.ask_volume[0]);
  else if (name == u"voltdy") value = static_cast<double>(t.volume);
  else if (name == u"bidvol1") value = static_cast<double>(t.bid_volume[0]);
  else if (name == u"staff") value = t.open_interest_change;
  else if (name == u"voltick") value = static_cast<double>(t.volume - m_nPrevVolume[slot]);
  else return false;
  return true;
}

void CreateCustomCode::GetNumber(int32_t k) {
  for (auto& [token, value] : m_mapVariable[k]) {
    std::size_t open = token.find(u'<');
    std::size_t close = token.find(u'>', open);
    if (open == std::u16string::npos || close == std::u16string::npos) continue;
    std::u16string_view name(token.data(), open);
    std::u16string_view code(token.data() + open + 1, close - open - 1);
    auto code_gbk = vexo::u16_to_gbk(code, vexo::OnInvalid::replace).value_or("");
    int32_t slot = -1;
    // Codes are compared within their 20-byte field: a code of 20 bytes or more matches nothing.
    if (!code_gbk.empty() && code_gbk.size() < sizeof(tagRelateCodeInfo::szCode)) {
      for (int32_t i = 0; i < vexo::kCustomRelated && slot < 0; ++i)
        if (vexo::text_field(m_relate[i].szCode) == code_gbk) slot = i;
    }
    if (slot < 0 || !is_variable_name(name)) {
      value = 0;
      continue;
    }
    double v;
    if (VariableValue(name, slot, v)) value = v;  // a name this data kind does not set keeps its value
  }
}

std::u16string CreateCustomCode::SubstitutedFormula(int32_t k) const {
  if (k < 0 || k >= vexo::kCustomFormulas) return {};
  std::u16string text =
      vexo::gbk_to_u16(vexo::text_field(m_szFormula[k]), vexo::OnInvalid::replace)
          .value_or(u"");
  for (const auto& [token, value] : m_mapVariable[k]) {
    const std::u16string replacement = value_text(value);
    for (std::size_t at = text.find(token); at != std::u16string::npos;
         at = text.find(token, at + replacement.size()))
      text.replace(at, token.size(), replacement);
  }
  return text;
}

double CreateCustomCode::GetlastVal(int32_t k) {
  if (m_szFormula[k][0] == 0) return 0;
  std::u16string text = SubstitutedFormula(k);
  double result = vexo::kInvalidValue;
  if (vexoParserExpressionSimple(m_pCalculator, text.c_str(), result) != 1) return vexo::kInvalidValue;
  return result;
}

void CreateCustomCode::ReturnCodeMarketData(tagCustomFormulaValue& out) {
  const bool minutes = m_nDataKind == 1;
  out.nTime = timestamp_to_himmssms(minutes ? m_relate[0].minute.time : m_relate[0].tick.time);
  out.nDate = minutes ? m_relate[0].minute.trade_date : m_relate[0].tick.trade_date;
  for (int32_t k = 0; k < vexo::kCustomFormulas; ++k) out.dValue[k] = GetlastVal(k);
}

void CreateCustomCode::vexoCStringToChar(const std::u16string& text, char* out) {
  if (out == nullptr) return;
  std::string gbk = vexo::u16_to_gbk(text, vexo::OnInvalid::replace).value_or("");
  std::size_t n = 0;
  // Cut at a character boundary: a GBK lead byte (0x81-0xFE) always comes with its trail byte.
  for (std::size_t i = 0; i < gbk.size();) {
    std::size_t width = static_cast<uint8_t>(gbk[i]) >= 0x81 && i + 1 < gbk.size() ? 2 : 1;
    if (n + width > 1023) break;
    n += width;
    i += width;
  }
  std::memcpy(out, gbk.data(), n);
  out[n] = 0;
}
