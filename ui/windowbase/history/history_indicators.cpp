// vexoHistoryChart: outside indicators (installing an indicator's folder from its staging folder
// into the folder of the instrument's category, switching it on and off, the notices to the host
// window) and the sign marks of the main pane.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>

#include "base/mathbase/market_session.h"
#include "base/memoryfactory/vexo_log.h"
#include "data/datacache/common_data.h"
#include "data/datacache/datacache_globals.h"
#include "data/datacache/folder_utils.h"
#include "data/datacache/quote_data.h"
#include "platform/files/path.h"
#include "platform/text/text.h"
#include "shared/messages.h"
#include "ui/windowbase/history/history_chart.h"

namespace {

constexpr int kCategoryCount = 32;
// Size of the path buffer in send_path, terminator included.
constexpr size_t kPathChars = 260;
// Longest folder name accepted, in UTF-16 units.
constexpr size_t kFolderChars = 19;

// Category folder names by security type + 1; the unnamed entries are empty.
constexpr const char16_t* kCategories[10] = {u"",         u"沪深股票", u"大盘指数", u"ETF 基金", u"沪深债券",
                                             u"中金期货", u"上海期货", u"大连期货", u"郑州期货", u"上海夜盘"};

// Reads at most the field's size, so a field filled to its end without a terminator is still
// handled.
std::string name_of(const char* text, size_t field) { return std::string(text, strnlen(text, field)); }

// Widens byte by byte; the step through unsigned char keeps bytes from 0x80 up from being
// sign-extended into 0xFFxx.
std::u16string ascii(const char* text) {
  std::u16string out;
  for (; *text != 0; ++text) out.push_back(static_cast<char16_t>(static_cast<unsigned char>(*text)));
  return out;
}

// The installed-folder notices carry a path the receiver copies during the call; the chart frees
// the buffer afterwards.
void send_path(HWND host, UINT message, const std::u16string& path) {
  if (host == nullptr || !IsWindow(host)) return;
  auto buffer = std::make_unique<char16_t[]>(kPathChars);
  // make_unique zeroes the buffer, so copying at most 259 characters leaves the terminator in
  // place.
  const size_t chars = std::min(path.size(), kPathChars - 1);
  std::memcpy(buffer.get(), path.data(), chars * sizeof(char16_t));
  SendMessageW(host, message, reinterpret_cast<WPARAM>(buffer.get()), 0);
}

}  // namespace

// Type 0 takes entry 1, the first named category, and type 8 the last one. Types outside the
// table, like -1 with its empty entry, give an empty name, and AddIndicator then installs without
// a category folder.
std::u16string vexoHistoryChart::indicator_category(int32_t securityType) {
  const int32_t entry = securityType + 1;
  if (entry < 0 || entry >= kCategoryCount || entry >= static_cast<int32_t>(std::size(kCategories))) return u"";
  return kCategories[entry];
}

// Switches an indicator on in a pane. One already recorded is only reactivated; a new one is
// looked up in the shared table, its folder is copied from staging, the host is told, and then it
// is recorded.
void vexoHistoryChart::AddIndicator(const char* name, int32_t pane) {
  if (name == nullptr) return;
  const std::string key = name_of(name, 100);
  {
    // Held for the lookup alone, so that no other thread waits for the lock during the folder copy
    // and the sent messages below.
    vexo::CriticalSectionLock lock(m_bridgeLock);
    const auto found = m_indicators.find(key);
    if (found != m_indicators.end()) {
      found->second.pane = pane;
      found->second.active = 1;
      return;
    }
  }
  if (_commonData == nullptr) return;
  const tagIndicatorInfo* entry = nullptr;
  for (const auto& [tableKey, info] : _commonData->m_indicators) {
    // The length test confirms a terminator inside the field before the name is compared as a C
    // string.
    if (strnlen(info.name, sizeof info.name) < sizeof info.name && key == info.name) {
      entry = &info;
      break;
    }
  }
  if (entry == nullptr) return;
  // The folder name comes from the user's file: it must end inside its field and be one path
  // component before it names anything on disk.
  const size_t folderBytes = strnlen(entry->folder, sizeof entry->folder);
  const std::optional<std::u16string> folder =
      folderBytes < sizeof entry->folder
          ? vexo::gbk_to_u16(std::string_view(entry->folder, folderBytes), vexo::OnInvalid::fail)
          : std::nullopt;
  const std::u16string_view home(__main_home__, vexo::wlen(__main_home__));
  const std::optional<std::u16string> base =
      vexo::path_join_safe(home, std::u16string_view(__user_name__, vexo::wlen(__user_name__)));
  if (!folder || folder->size() > kFolderChars || !vexo::is_safe_component(*folder) || !base) {
    write_log(u"history chart: the indicator %s has no valid folder name and is not installed", ascii(key.c_str()).c_str());
    return;
  }
  const std::u16string staging = vexo::path_join(*base, u"indicator", u"temp", *folder);
  const std::u16string category = indicator_category(m_secType);
  const std::u16string installed = category.empty() ? vexo::path_join(*base, u"indicator", *folder)
                                                    : vexo::path_join(*base, u"indicator", category, *folder);
  // The copied notice goes out only if the copy returned 1; the installed notice follows in either
  // case.
  if (vexoCopyFolder(staging.c_str(), installed.c_str()) == 1) send_path(m_notifyHwnd, WM_VEXO_INDICATOR_COPIED, installed);
  send_path(m_notifyHwnd, WM_VEXO_INDICATOR_INSTALLED, installed);
  vexo::history::OutsideIndicator record;
  record.pane = pane;
  record.active = 1;
  // Taken anew for the insertion, since the first lock ended with its block.
  vexo::CriticalSectionLock lock(m_bridgeLock);
  m_indicators[key] = record;
}

// Marks an indicator inactive but keeps its record, so AddIndicator can switch it on again without
// installing the folder. An unknown name does nothing, not even notify the host.
void vexoHistoryChart::stopIndicator(const char* name) {
  if (name == nullptr) return;
  const std::string key = name_of(name, 100);
  {
    vexo::CriticalSectionLock lock(m_bridgeLock);
    const auto found = m_indicators.find(key);
    if (found == m_indicators.end()) return;
    found->second.active = 0;
    // Its answers are ignored from now on, so a posting of it that is still unanswered must not
    // hold back the live bars of the other indicators.
    found->second.awaitingAnswers = 0;
    // The posting flag is shared by all indicators, so it is cleared only when none of them still
    // waits for answers.
    bool awaiting = false;
    for (const auto& [other, record] : m_indicators) awaiting = awaiting || record.awaitingAnswers != 0;
    if (!awaiting) m_historyPosting = 0;
  }
  if (m_notifyHwnd != nullptr && IsWindow(m_notifyHwnd)) {
    // Sent after the lock is released. SendMessageW returns once the message is handled, so the
    // local key outlives its use.
    SendMessageW(m_notifyHwnd, WM_VEXO_INDICATOR_STOPPED, reinterpret_cast<WPARAM>(key.c_str()), 0);
  }
}

// Rebuilds the sign marks of the main pane in minute mode. Each record for the chart's instrument
// is placed on the first bar of the same date and minute; one without such a bar gets no mark. The
// index into bars is also used for the pane's own minute bars, so both must cover the same range.
void vexoHistoryChart::AddSign(const tagMinuteDataBase* bars, int32_t count) {
  if (m_minuteMode == 0) return;
  vexoChartBase& pane = m_panes[0];
  // Cleared before the input is tested, so a call without bars removes the old marks.
  pane.m_signMarks.clear();
  if (bars == nullptr || count <= 0) return;
  const int32_t first = bars[0].trade_date;
  const double power = std::pow(10.0, m_stock->price_decimals());
  const std::u16string title = m_stock->wide_name();
  for (const tagSignRecord& sign : m_signs) {
    const std::string symbol = name_of(sign.symbol, sizeof sign.symbol);
    tagStockBaseIndex stock{};
    if (vexoGetStockByName(ascii(symbol.c_str()), stock) != 1) continue;
    // The whole instrument record must match, and signs dated before the first bar are skipped
    // without a search.
    if (std::memcmp(&stock, m_stock, sizeof stock) != 0 || sign.date < first) continue;
    for (int32_t j = 0; j < count; ++j) {
      const tagMinuteDataBase& bar = bars[j];
      const int32_t hhmmss = timestamp_to_himmss(bar.time / 10);
      // Dividing by 100 drops the seconds, so 93015 and 93000 both become 930 and match.
      if (bar.trade_date != sign.date || hhmmss / 100 != sign.time / 100) continue;
      if (pane.m_minuteBars == nullptr) break;
      char label[40];
      // For 20240109 and 93000 the label reads 2024/01/09 09:30.
      std::snprintf(label, sizeof label, "%04d/%02d/%02d %02d:%02d", bar.trade_date / 10000, bar.trade_date / 100 % 100,
                    bar.trade_date % 100, hhmmss / 10000, hhmmss / 100 % 100);
      const std::u16string text =
          vexo::gbk_to_u16(std::string_view(sign.text, strnlen(sign.text, sizeof sign.text)), vexo::OnInvalid::replace)
              .value_or(u"");
      // Bar prices are integers scaled by the price decimals: 12345 with two decimals is marked at
      // 123.45.
      pane.AddSignMark(j, pane.m_minuteBars[j].close / power, sign.type, title.c_str(), ascii(label).c_str(), text.c_str());
      break;
    }
  }
}
