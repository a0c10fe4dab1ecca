// vexoMinuteChart: the overlaid instruments (at most five), their settings file (one section per
// security type, keys stock1 to stock5 holding "<market>_<code>") and the colours of their lines.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/memoryfactory/vexo_log.h"
#include "data/datacache/datacache_globals.h"
#include "data/datacache/quote_data.h"
#include "platform/files/path.h"
#include "platform/text/text.h"
#include "ui/windowbase/minute/minute_chart.h"
#include "ui/windowbase/modules/ini_functions.h"
#include "ui/windowbase/modules/uwp_env.h"

using namespace vexo::minute;

namespace {

// Sections of the settings file by security type 0 to 9; other types have none.
constexpr const char16_t* kSections[] = {u"stock_min",    u"etf_min",  u"zjfuture_min", u"dlfuture_min",
                                         u"syfuture_min", u"tgsp_min", u"shop_min",     u"zzop_min",
                                         u"ghsp_min",     u"qzsp_min"};
// Has to equal the number of entries in kSections, since section_of relies on it as the array
// bound.
constexpr int32_t kSectionCount = 10;
constexpr int32_t kValueChars = 20;  // a value is read into 20 characters
constexpr int32_t kMaxMarket = 16;

// Palette entries (of the line palette, uwpEnv colours 17 on) that overlays take, and the last resort.
constexpr int32_t kFirstOverlayEntry = 3;
// The first entry after the five that overlays normally take (3 to 7).
constexpr int32_t kLastResortEntry = 8;
// Overlay k is drawn with line pen 9 + k, and DrawPrice uses the same offset for the names in the
// header.
constexpr int32_t kFirstOverlayPen = 9;

COLORREF palette(int32_t entry) { return uwpEnv.color(17 + entry); }

// A null result makes reading and writing the settings do nothing for that security type.
const char16_t* section_of(int32_t securityType) {
  return securityType >= 0 && securityType < kSectionCount ? kSections[securityType] : nullptr;
}

// The 16 characters hold "stock", up to ten digits and the terminator, so n must not be negative.
// Callers pass 1 to kMaxOverlays.
std::u16string key_name(int32_t n) {
  char16_t name[16];
  const std::string text = "stock" + std::to_string(n);
  size_t k = 0;
  for (; k < text.size(); ++k) name[k] = static_cast<char16_t>(text[k]);
  name[k] = 0;
  return name;
}

// A settings value "<market>_<code>" (market 0-16 in decimal, a printable 8-bit code): market and
// code, or false for a value that cannot be one.
bool parse_value(std::u16string_view value, int32_t& market, std::string& code) {
  const size_t bar = value.find(u'_');
  // The underscore must be at position 1 or 2, which limits the market to two digits, and at least
  // one character must follow it.
  if (bar == 0 || bar == std::u16string_view::npos || bar > 2 || bar + 1 >= value.size()) return false;
  market = 0;
  for (size_t k = 0; k < bar; ++k) {
    if (value[k] < u'0' || value[k] > u'9') return false;
    market = market * 10 + (value[k] - u'0');
  }
  if (market > kMaxMarket) return false;
  code.clear();
  for (size_t k = bar + 1; k < value.size(); ++k) {
    if (value[k] <= u' ' || value[k] > u'~') return false;
    code.push_back(static_cast<char>(value[k]));
  }
  // A code that fills the field exactly is accepted, so the field need not be terminated.
  return code.size() <= sizeof(tagStockBaseIndex::code);
}

}  // namespace

// A configured path wins. Otherwise the file lies in the user's config folder below the home
// folder. An empty result, for a missing home or a refused join, tells callers to leave the
// settings alone.
std::u16string vexoMinuteChart::OverlaySettingsFile() {
  if (__overlayStockConfig__[0] != 0) return std::u16string(__overlayStockConfig__, vexo::wlen(__overlayStockConfig__));
  const std::u16string_view home(__main_home__, vexo::wlen(__main_home__));
  const std::u16string_view user(__user_name__, vexo::wlen(__user_name__));
  if (home.empty()) return {};
  const std::optional<std::u16string> folder = vexo::path_join_safe(home, user);
  return folder ? vexo::path_join(*folder, u"config", u"overlayStock.ini") : std::u16string();
}

// Returns 0 when added, 2 when the list is full and 3 for a duplicate. Fullness is tested first,
// so a duplicate offered to a full list gives 2. Subscribing to ticks is left to the caller.
int32_t vexoMinuteChart::OverlayStock(const tagStockBaseIndex& stock) {
  if (m_vecOverlay.size() >= kMaxOverlays) return 2;
  const std::string key = KeyOf(stock);
  for (const tagOverlayEntry& entry : m_vecOverlay) {
    if (key == entry.key) return 3;
  }
  tagOverlayEntry entry{};
  std::snprintf(entry.key, sizeof entry.key, "%s", key.c_str());
  entry.stock = stock;
  m_vecOverlay.push_back(entry);
  WriteOverlayStock();
  return 0;
}

// Finds the entry by comparing whole records, not keys, so the caller must pass an identical copy.
// Returns 1 if there is none.
int32_t vexoMinuteChart::DelOverlayStock(const tagStockBaseIndex* stock) {
  if (!stock) return 1;
  const auto found = std::find_if(m_vecOverlay.begin(), m_vecOverlay.end(), [stock](const tagOverlayEntry& entry) {
    return std::memcmp(&entry.stock, stock, sizeof *stock) == 0;
  });
  if (found == m_vecOverlay.end()) return 1;
  const int32_t position = static_cast<int32_t>(found - m_vecOverlay.begin());
  const tagStockBaseIndex removed = *stock;  // the caller's record may live in the entry
  m_vecOverlay.erase(found);
  // When the removed record is also the chart's own instrument, its bars, ticks and subscription
  // are still needed and stay.
  if (std::memcmp(&removed, m_pStock, sizeof removed) != 0) {
    const std::string key = KeyOf(removed);
    ReleaseMinData(&removed);
    QuerySubscribeHQTick(&removed, 0);
    m_mapPendingTicks.erase(key);
    m_mapTodayReady.erase(key);
  }
  // Called after the erase, so the count is the number left and position is the gap the colours
  // have to close.
  ResetColor(position, static_cast<int32_t>(m_vecOverlay.size()));
  // The selected line is an index that may now point to a different overlay.
  m_nSelLine = -1;
  WriteOverlayStock();
  return 0;
}

void vexoMinuteChart::DeleteAllOverlayStock() {
  while (!m_vecOverlay.empty()) {
    // A copy, because the entry it comes from is erased during the call. Each round removes the
    // front entry, so the loop ends with an empty list.
    const tagStockBaseIndex first = m_vecOverlay.front().stock;
    DelOverlayStock(&first);
  }
  focus_price_pane();
  // A count of 0 resets the whole range of line pens, not just those of the overlays.
  ResetColor(-1, 0);
  WriteOverlayStock();
}

void vexoMinuteChart::GetOverlayStock(std::vector<tagStockBaseIndex>& out) const {
  out.clear();
  for (const tagOverlayEntry& entry : m_vecOverlay) out.push_back(entry.stock);
}

// Replaces the overlay list with the one stored for the current security type. The day dialog
// keeps its list and gets 1.
int32_t vexoMinuteChart::ReadOverlayStock() {
  if (m_bInDayDialog) return 1;
  // The old entries are unsubscribed while the list still names them. It is emptied before the
  // section is checked, so a type without a section ends up with no overlays.
  for (const tagOverlayEntry& entry : m_vecOverlay) QuerySubscribeHQTick(&entry.stock, 0);
  m_vecOverlay.clear();
  const char16_t* section = section_of(m_nSecType);
  const std::u16string file = OverlaySettingsFile();
  if (!section || file.empty()) return 0;
  for (int32_t n = 1; n <= kMaxOverlays && m_vecOverlay.size() < kMaxOverlays; ++n) {
    char16_t value[kValueChars] = {};
    const std::u16string key = key_name(n);
    vexoReadString(section, key.c_str(), u"", value, kValueChars, file.c_str());
    // Gaps are allowed: with stock2 empty, stock3 becomes the second overlay.
    if (value[0] == 0) continue;
    int32_t market = 0;
    std::string code;
    tagStockBaseIndex stock{};
    if (!parse_value(value, market, code)) {
      write_log(u"minute chart: overlay setting %s of %s is no instrument, skipped", key.c_str(), section);
      continue;
    }
    if (!_dataQuote || _dataQuote->GetIndexAnsi(market, code.c_str(), stock) != 1) {
      write_log(u"minute chart: overlay setting %s of %s names no known instrument, skipped", key.c_str(), section);
      continue;
    }
    // A repeated instrument is dropped, which keeps keys unique as OverlayStock does.
    if (OverlayKeyTaken(KeyOf(stock))) continue;
    tagOverlayEntry entry{};
    std::snprintf(entry.key, sizeof entry.key, "%s", KeyOf(stock).c_str());
    entry.stock = stock;
    m_vecOverlay.push_back(entry);
    QuerySubscribeHQTick(&stock, 1);
  }
  return 0;
}

bool vexoMinuteChart::OverlayKeyTaken(const std::string& key) const {
  return std::any_of(m_vecOverlay.begin(), m_vecOverlay.end(), [&key](const tagOverlayEntry& e) { return key == e.key; });
}

// Writes all five keys each time. Those beyond the end of the list get an empty value, so a
// removed overlay is not read back later.
int32_t vexoMinuteChart::WriteOverlayStock() {
  const char16_t* section = section_of(m_nSecType);
  const std::u16string file = OverlaySettingsFile();
  if (!section || file.empty()) return 0;
  for (int32_t n = 1; n <= kMaxOverlays; ++n) {
    std::u16string value;
    if (n <= static_cast<int32_t>(m_vecOverlay.size())) {
      // The entry's key already has the "<market>_<code>" form that parse_value takes apart on
      // reading.
      for (const char* c = m_vecOverlay[static_cast<size_t>(n - 1)].key; *c != 0; ++c) {
        value.push_back(static_cast<char16_t>(static_cast<unsigned char>(*c)));
      }
    }
    vexoWriteString(section, key_name(n).c_str(), value.c_str(), file.c_str());
  }
  return 0;
}

// Lets the overlays behind a removed one keep their colours, then gives the freed pens new ones.
// first is the removed position and count the number of overlays left.
void vexoMinuteChart::ResetColor(int32_t first, int32_t count) {
  vexoChartBase& price = *m_pPricePane;
  if (count <= 0) {
    // Pens 6 to 30 return to colours 17 to 41.
    for (int slot = 6; slot <= 30; ++slot) price.SetLinePen(slot, uwpEnv.color(slot + 11), 1, PS_SOLID);
    return;
  }
  // Must run upwards, since each pen takes the colour its successor still has. Removing position 1
  // of five (count 4) copies pen 11 to 10, 12 to 11 and 13 to 12, and the loop below recolours pen
  // 13.
  for (int32_t i = std::max(first, 0); i < count && i + 1 < kMaxOverlays; ++i) {
    price.SetLinePen(kFirstOverlayPen + i, price.GetLineColor(kFirstOverlayPen + i + 1), 1, PS_SOLID);
  }
  for (int32_t j = count; j < kMaxOverlays; ++j) {
    // Each new colour is checked against all overlay pens before it, including those set in
    // earlier rounds.
    price.SetLinePen(kFirstOverlayPen + j, GetInvaliddColor(j), 1, PS_SOLID);
  }
}

// Returns the first of palette entries 3 to 7 that none of the first n overlay pens uses. If pens
// 9 and 10 hold entries 3 and 5, n = 2 gives entry 4.
COLORREF vexoMinuteChart::GetInvaliddColor(int32_t n) {
  n = std::clamp(n, 0, static_cast<int32_t>(kMaxOverlays));
  for (int32_t entry = kFirstOverlayEntry; entry < kFirstOverlayEntry + kMaxOverlays; ++entry) {
    bool used = false;
    for (int32_t k = 0; k < n && !used; ++k) used = m_pPricePane->GetLineColor(kFirstOverlayPen + k) == palette(entry);
    if (!used) return palette(entry);
  }
  // Reached only when all five entries are in use by the pens examined.
  return palette(kLastResortEntry);
}
