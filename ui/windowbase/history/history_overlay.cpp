// Overlays of the history chart: the set of at most two further instruments drawn over the main
// K-line series, their four bar arrays, the overlay list file that keeps them between runs, and
// the alignment of an overlay's shown bars to the main instrument's shown bars.
#include <algorithm>
#include <cstring>
#include <string>

#include "base/memoryfactory/vexo_log.h"
#include "data/datacache/datacache_globals.h"
#include "data/datacache/quote_data.h"
#include "platform/files/path.h"
#include "platform/text/text.h"
#include "shared/record_io.h"
#include "ui/windowbase/history/history_chart.h"
#include "ui/windowbase/modules/ini_functions.h"

using namespace vexo::history;

namespace {

// Keeps the set of overlay instruments and lines their shown bars up with the main series. The
// index map holds one entry per overlay under a numbered set key, while the four bar-array maps
// use the plain instrument key, so an entry and its arrays have to be made and dropped together.
// Reading the list file empties the set first and then adds the listed instruments through
// OverlayStock; writing stores the set back as market_code values. Alignment works on bars already
// converted to shown bars and moves them to the index of the main bar with the same date or
// minute.
constexpr std::size_t kMaxOverlays = 2;
constexpr int kListKeys = 5;
constexpr int kListValueChars = 20;  // 19 characters and the terminator
constexpr int32_t kMarketSlots = 30;

bool all_zero(const void* bytes, std::size_t size) {
  const auto* p = static_cast<const uint8_t*>(bytes);
  return std::all_of(p, p + size, [](uint8_t b) { return b == 0; });
}

// The market number of a list value's leading part: decimal digits naming a market slot.
std::optional<int32_t> parse_market(const std::string& text) {
  // The two-character limit keeps the sum below at 99 or less, so it cannot overflow. "07" gives
  // 7, while "30" passes the digit test and fails the slot test.
  if (text.empty() || text.size() > 2) return std::nullopt;
  int32_t market = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    market = market * 10 + (c - '0');
  }
  if (market >= kMarketSlots) return std::nullopt;
  return market;
}

template <class Bar>
void zero_bars(Bar* bars, int32_t from, int32_t to) {
  // An empty or reversed range is left alone; without the test the negative length would turn into
  // a huge size_t.
  if (to > from) std::memset(bars + from, 0, sizeof(Bar) * static_cast<std::size_t>(to - from));
}

}  // namespace

// A configured path wins over the derived ones. With no user name the list sits directly under the
// home folder; with no home, or a user name that path_join_safe refuses, the result is empty, and
// both the reader and the writer then leave the file alone.
std::u16string vexoHistoryChart::overlay_list_path() const {
  const std::u16string configured(__overlayStockConfig__, vexo::wlen(__overlayStockConfig__));
  if (!configured.empty()) return configured;
  const std::u16string home(__main_home__, vexo::wlen(__main_home__));
  const std::u16string user(__user_name__, vexo::wlen(__user_name__));
  if (home.empty()) return {};
  if (user.empty()) return vexo::path_join(home, u"config", u"overlayStock.ini");
  const std::optional<std::u16string> folder = vexo::path_join_safe(home, user);
  if (!folder) return {};
  return vexo::path_join(*folder, u"config", u"overlayStock.ini");
}

// Returns 0 when the overlay was added, 2 when the set is full and 3 when the instrument is
// already in it. The duplicate test also protects the raw arrays: storing new pointers under an
// existing key would lose the old ones.
int32_t vexoHistoryChart::OverlayStock(const tagStockBaseIndex& stock) {
  const std::string key = stock_key(stock);
  if (m_overlayIndex.size() >= kMaxOverlays) return 2;
  if (!findInMap(key).empty()) return 3;
  // The instrument key contains a '_' itself, so users of the set key cut at the first one only:
  // "0_1_ABC" gives back "1_ABC".
  const std::string setKey = std::to_string(m_overlaySeq++) + "_" + key;
  // The trailing parentheses zero the arrays, and a zeroed record counts as an empty bar. The map
  // owns each array until one of the two delete methods frees it.
  m_overlayDaySrc[key] = new tagHistoryData[static_cast<std::size_t>(m_dayCapacity)]();
  m_overlayDayShow[key] = new tagHistoryData[static_cast<std::size_t>(m_dayCapacity)]();
  m_overlayMinSrc[key] = new tagMinuteDataBase[static_cast<std::size_t>(m_minCapacity)]();
  m_overlayMinShow[key] = new tagMinuteDataBase[static_cast<std::size_t>(m_minCapacity)]();
  tagHisStockIndex entry;
  std::memset(&entry, 0, sizeof entry);
  entry.instrument = stock;
  const uint32_t lastTrade = _dataQuote != nullptr ? _dataQuote->GetLastTradeDate(stock.market()) : 0;
  entry.minDateLimit = static_cast<int32_t>(lastTrade) + 1;
  entry.todayMinuteCount = -1;
  m_overlayIndex[setKey] = entry;
  return 0;
}

// The old set is dropped before the checks, so the chart ends up without overlays when there is no
// section, path or quote source.
int32_t vexoHistoryChart::ReadOverlayStock() {
  del_overlay_stock_all();
  const char16_t* section = history_section(m_secType);
  const std::u16string path = overlay_list_path();
  if (section[0] == 0 || path.empty() || _dataQuote == nullptr) return 0;
  for (int n = 1; n <= kListKeys; ++n) {
    WCHAR keyName[16];
    vexo::swprintf(keyName, 16, u"stock%d", n);
    WCHAR value[kListValueChars] = {};
    vexoReadString(section, keyName, u"", value, kListValueChars, path.c_str());
    if (value[0] == 0) continue;
    const std::string text = vexo::u16_to_gbk(value).value_or(std::string());
    const std::size_t underscore = text.find('_');
    if (underscore == std::string::npos) continue;
    const std::optional<int32_t> market = parse_market(text.substr(0, underscore));
    const std::string code = text.substr(underscore + 1);
    if (!market || code.empty()) {
      write_log(u"history: the overlay list entry %s is no instrument; it is left out", value);
      continue;
    }
    tagStockBaseIndex record;
    std::memset(&record, 0, sizeof record);
    if (_dataQuote->GetIndexAnsi(*market, code.c_str(), record) != 1) continue;
    // The result is ignored on purpose of the loop: a repeated instrument, or one beyond the
    // second overlay, is refused there and the remaining keys are still tried.
    OverlayStock(record);
  }
  return 0;
}

int32_t vexoHistoryChart::WriteOverlayStock() {
  const char16_t* section = history_section(m_secType);
  const std::u16string path = overlay_list_path();
  if (section[0] == 0 || path.empty()) return 0;
  int n = 1;
  for (const auto& [setKey, entry] : m_overlayIndex) {
    if (n > kListKeys) break;
    WCHAR keyName[16];
    vexo::swprintf(keyName, 16, u"stock%d", n++);
    const std::u16string value = vexo::gbk_to_u16(stock_key(entry.instrument)).value_or(std::u16string());
    vexoWriteString(section, keyName, value.c_str(), path.c_str());
  }
  // Keys past the last overlay are blanked, which the reader skips. Otherwise going from two
  // overlays to one would leave stock2 in the file and bring the removed overlay back.
  for (; n <= kListKeys; ++n) {
    WCHAR keyName[16];
    vexo::swprintf(keyName, 16, u"stock%d", n);
    vexoWriteString(section, keyName, u"", path.c_str());
  }
  return 0;
}

// Removes the overlay whose instrument record equals *stock byte for byte or, when stock is null,
// the one at the selected position, which counts from 1. The pane's overlay data is cleared even
// if nothing matches.
void vexoHistoryChart::del_overlay_stock_one(const tagStockBaseIndex* stock) {
  const int32_t size = static_cast<int32_t>(m_overlayIndex.size());
  for (int32_t slot = 0; slot < size; ++slot) m_panes[0].ClearOverlayData(slot);
  int32_t position = 0;
  auto found = m_overlayIndex.end();
  for (auto it = m_overlayIndex.begin(); it != m_overlayIndex.end(); ++it) {
    ++position;
    const bool match = stock != nullptr ? std::memcmp(&it->second.instrument, stock, sizeof *stock) == 0
                                        : position == m_overlaySelected;
    if (match) {
      found = it;
      break;
    }
  }
  if (found == m_overlayIndex.end()) return;
  // The subscription call and the key both need the entry, so they come before the erase.
  QuerySubscribeHQTick(&found->second.instrument, 0);
  const std::string key = stock_key(found->second.instrument);
  m_overlayIndex.erase(found);
  auto drop = [&key](auto& map) {
    auto it = map.find(key);
    if (it == map.end()) return;
    delete[] it->second;
    map.erase(it);
  };
  drop(m_overlayDaySrc);
  drop(m_overlayDayShow);
  drop(m_overlayMinSrc);
  drop(m_overlayMinShow);
  m_overlayPendingTicks.erase(key);
  m_panes[0].ResetLineSlot(position - 1, true);
  // The size is read after the erase and is the number of overlays left. Removing the first of two
  // passes 0 and 1.
  ResetColor(position - 1, static_cast<int32_t>(m_overlayIndex.size()));
  m_overlaySelected = -1;
}

// Subscriptions are ended while the index still has its entries. The sequence can restart at 0
// because no set key is left to collide with.
void vexoHistoryChart::del_overlay_stock_all() {
  const int32_t size = static_cast<int32_t>(m_overlayIndex.size());
  for (int32_t slot = 0; slot < size; ++slot) m_panes[0].ClearOverlayData(slot);
  for (const auto& [setKey, entry] : m_overlayIndex) QuerySubscribeHQTick(&entry.instrument, 0);
  auto drop_all = [](auto& map) {
    for (auto& [key, bars] : map) delete[] bars;
    map.clear();
  };
  drop_all(m_overlayDaySrc);
  drop_all(m_overlayDayShow);
  drop_all(m_overlayMinSrc);
  drop_all(m_overlayMinShow);
  m_overlayIndex.clear();
  m_overlayPendingTicks.clear();
  m_overlaySeq = 0;
  m_overlaySelected = -1;
}

// Appends to out without clearing it.
void vexoHistoryChart::GetOverlayStock(std::vector<tagStockBaseIndex>& out) const {
  for (const auto& [setKey, entry] : m_overlayIndex) out.push_back(entry.instrument);
}

// Works in place on ov and relies on both series ascending by date. Main dates 1,2,3,4 against
// overlay dates 1,2,4 give 1,2,0,4, where 0 is a zeroed bar.
int32_t vexoHistoryChart::AlignOverlayShowData(tagHistoryData* ov, int32_t& count) {
  const int32_t cap = m_dayCapacity;
  const tagHistoryData* main = m_dayShow;
  const int32_t mainCount = std::clamp(m_showCount, 0, cap);
  int32_t n = std::clamp(count, 0, cap);
  if (mainCount == 0 || all_zero(&main[0], sizeof main[0])) {
    zero_bars(ov, 0, n);
    count = 0;
    return 0;
  }
  // Moves ov[from, n) to start at `to`, keeping only what fits the capacity.
  auto move_to = [&](int32_t from, int32_t to) {
    const int32_t moved = std::min(n - from, cap - to);
    if (moved > 0) std::memmove(ov + to, ov + from, sizeof(tagHistoryData) * static_cast<std::size_t>(moved));
    n = to + std::max(moved, 0);
  };
  int32_t k = 0;
  if (n > 0 && main[0].date > ov[0].date) {
    // Overlay bars older than the first main bar are dropped; if all are older, n becomes 0.
    int32_t i = 0;
    while (i < n && ov[i].date < main[0].date) ++i;
    move_to(i, 0);
    zero_bars(ov, n, cap);
  } else if (n > 0 && main[0].date < ov[0].date) {
    int32_t i = 0;
    while (i < mainCount && main[i].date < ov[0].date) ++i;
    move_to(0, i);
    zero_bars(ov, 0, std::min(i, cap));
    zero_bars(ov, n, cap);
    k = i;
  }
  for (; k < mainCount && k < n; ++k) {
    if (ov[k].date == main[k].date) continue;
    int32_t a = k;
    int32_t b = k;
    while (a < mainCount && b < n && main[a].date != ov[b].date) {
      if (main[a].date > ov[b].date) {
        ++b;
      } else {
        ++a;
      }
    }
    if (a > b) {
      // The main series has bars the overlay lacks, so the rest moves right. The gap is zeroed
      // after the move, because it can cover bars that were still to be moved.
      move_to(b, a);
      zero_bars(ov, k, std::min(a, cap));
    } else if (a < b) {
      // The overlay has bars the main series lacks. Here zeroing comes first, since the moved bars
      // land inside this range and would be wiped afterwards.
      zero_bars(ov, k, b);
      move_to(b, a);
      zero_bars(ov, n, cap);
    }
  }
  count = n;
  return 0;
}

// Fills out at the main series' indexes. Positions without a partner are not written, so out must
// arrive zeroed and must not be the ov buffer.
int32_t vexoHistoryChart::AlignOverlayShowData_min(const tagMinuteDataBase* main, const tagMinuteDataBase* ov,
                                                   tagMinuteDataBase* out, int32_t& count) {
  const int32_t mainCount = std::clamp(m_showCount, 0, m_minCapacity);
  const int32_t n = std::clamp(count, 0, m_minCapacity);
  int32_t i = 0;
  int32_t j = 0;
  while (i < mainCount && j < n) {
    if (main[i].trade_date == 0 && ov[j].trade_date == 0) break;
    // The matching step stops at the next pair of the same minute (the kind pairs of adjacent
    // trade days included).
    getNextpos(main, ov, i, j, mainCount, n, false);
    if (i < mainCount && j < n) out[i++] = ov[j++];
  }
  // This is a position in the main series, not the number of copied bars: gaps before it are
  // counted too.
  count = i;
  return 0;
}
