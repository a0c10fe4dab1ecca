// vexoMinuteChart::AddSign: the external signal entries of m_vecSign become marks on the price
// line at the bars of their minute.
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "base/mathbase/market_session.h"
#include "data/datacache/quote_data.h"
#include "platform/text/text.h"
#include "ui/windowbase/minute/minute_chart.h"

namespace {

// Each byte goes through unsigned char first, so one above 0x7F widens to 0x80..0xFF and is not
// sign-extended.
std::u16string ascii(const char* text) {
  std::u16string out;
  for (; *text != 0; ++text) out.push_back(static_cast<char16_t>(static_cast<unsigned char>(*text)));
  return out;
}

}  // namespace

void vexoMinuteChart::AddSign(const tagMinuteDataBase* shown, int32_t count) {
  // Clearing comes before the guard, so a call without bars leaves the pane with no marks.
  m_pPricePane->m_signMarks.clear();
  if (!shown || count <= 0) return;
  const std::u16string name = m_pStock->wide_name();
  const double* prices = m_pPricePane->m_lineValues[1];
  for (const tagSignEntry& entry : m_vecSign) {
    // The packed entry's text is not aligned: copy it out first.
    char16_t instrument[std::size(tagSignEntry{}.instrument)];
    std::memcpy(instrument, reinterpret_cast<const uint8_t*>(&entry) + offsetof(tagSignEntry, instrument), sizeof instrument);
    // The text can fill the array without a terminator, so the array size bounds the scan.
    size_t chars = 0;
    while (chars < std::size(instrument) && instrument[chars] != 0) ++chars;
    tagStockBaseIndex stock{};
    if (vexoGetStockByName(std::u16string_view(instrument, chars), stock) != 1) continue;
    // The records are compared byte for byte, which is why stock starts zeroed.
    if (std::memcmp(&stock, m_pStock, sizeof stock) != 0 || entry.date < shown[0].trade_date) continue;
    const size_t textBytes = strnlen(entry.text, sizeof entry.text);
    const std::u16string text =
        vexo::gbk_to_u16(std::string_view(entry.text, textBytes), vexo::OnInvalid::replace).value_or(u"");
    for (int32_t i = 0; i < count; ++i) {
      const tagMinuteDataBase& bar = shown[i];
      const int32_t hhmmss = timestamp_to_himmss(bar.time);
      // Dividing by 100 drops the seconds: an entry at 93142 and a bar at 93100 both give 931. The
      // loop goes on after a match, so each further bar of that minute is marked too.
      if (bar.trade_date != entry.date || hhmmss / 100 != entry.time / 100) continue;
      char label[40];
      std::snprintf(label, sizeof label, "%04d/%02d/%02d %02d:%02d", bar.trade_date / 10000, bar.trade_date / 100 % 100,
                    bar.trade_date % 100, hhmmss / 10000, hhmmss / 100 % 100);
      // The mark sits at 0.0 when the pane has no value for this bar.
      const double price = prices && i < m_pPricePane->m_dataCount ? prices[i] : 0.0;
      m_pPricePane->AddSignMark(i, price, entry.type, name.c_str(), ascii(label).c_str(), text.c_str());
    }
  }
}
