// The history chart's right-button menu: built from the chart's state as a Win32 popup menu,
// shown as the library's owner-drawn menu at the click point.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include <strings.h>

#include "base/calculation/vexo_calc_formula.h"
#include "data/datacache/common_data.h"
#include "data/datacache/datacache_globals.h"
#include "platform/text/text.h"
#include "platform/user/menu.h"
#include "platform/window/window.h"
#include "shared/record_io.h"
#include "ui/windowbase/history/history_chart.h"
#include "ui/windowbase/history/history_commands.h"
#include "ui/windowbase/modules/uwp_env.h"
#include "ui/windowbase/modules/vexo_menu.h"

using namespace vexo::history;

namespace {

// The position in this table is also the command offset: GetRightMenu adds the row to
// kCmdPeriodFirst and ticks the row equal to m_periodIndex. The empty texts at rows 5 and 12
// become separators but still use up their numbers, so 一分钟 is row 6 and sends kCmdPeriodFirst + 6.
// Moving or removing a row changes the command behind every row after it.
constexpr const char16_t* kPeriodTexts[kPeriodRows] = {u"日线",     u"周线",     u"月线",     u"季线",
                                                       u"年线",     u"",         u"一分钟",   u"三分钟",
                                                       u"五分钟",   u"十五分钟", u"三十分钟", u"六十分钟",
                                                       u"",         u"二小时",   u"三小时",   u"四小时"};
// Entry n stands for n + 1 panes, which is why the tick compares n with m_paneCount - 1.
constexpr const char16_t* kPaneCountTexts[kPaneCount] = {u"一个窗口", u"二个窗口", u"三个窗口",
                                                         u"四个窗口", u"五个窗口", u"六个窗口"};
constexpr const char16_t* kAdjustTexts[3] = {u"不复权", u"前复权", u"后复权"};
constexpr const char16_t* kMainKindTexts[3] = {u"K线图", u"美国线", u"收盘价线"};
// Table entries flagged for the indicator panes that the indicator submenu still leaves out.
constexpr const char* kHiddenIndicators[] = {"VDEMF", "VDDMF", "AMO", "BIAS36", "DMA", "BRAR", "CYR",
                                             "INCOME", "DMI",   "OBV",   "EMV", "CR",   "PCNT"};
// Bytes of a pane's indicator-name row.
constexpr std::size_t kNameRow = sizeof(vexoHistoryChart::tagPaneFormulaName::name);

// Compares the whole name without regard to case, so "dma" is hidden as well, while a name that
// merely begins with "DMA" is not.
bool hidden_indicator(const std::string& name) {
  return std::any_of(std::begin(kHiddenIndicators), std::end(kHiddenIndicators),
                     [&](const char* hidden) { return strcasecmp(hidden, name.c_str()) == 0; });
}

// An empty text selects a separator with id 0. This covers the blank period rows, and also a text
// whose conversion in widen failed: such an entry shows as a line and cannot send a command.
void append(HMENU menu, UINT id, const std::u16string& text, bool checked = false) {
  const UINT flags = text.empty() ? MF_SEPARATOR : MF_STRING | (checked ? MF_CHECKED : MF_UNCHECKED);
  AppendMenuW(menu, flags, text.empty() ? 0 : id, text.empty() ? nullptr : text.c_str());
}

// Once attached, the submenu belongs to the parent menu, so the single DestroyMenu in
// OnRButtonDown frees the whole tree.
void append_sub(HMENU menu, HMENU sub, const char16_t* text) {
  AppendMenuW(menu, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(sub), text);
}

// Bytes that cannot be converted give an empty string, never an error.
std::u16string widen(const std::string& gbk) { return vexo::gbk_to_u16(gbk).value_or(std::u16string()); }

// A wide field up to its terminator, never past its end.
template <std::size_t N>
std::u16string wide_field(const char16_t (&field)[N]) {
  // The bound N is tested before the character is read, so a field filled to its last element
  // without a terminator is still taken whole.
  std::size_t n = 0;
  while (n < N && field[n] != 0) ++n;
  return std::u16string(field, n);
}

}  // namespace

void vexoHistoryChart::OnRButtonDown(HWND pane, LPARAM point) {
  int extra = 0;
  HMENU menu = GetRightMenu(pane, extra);
  // In strategy mode GetRightMenu returns null, so a right click there does nothing.
  if (menu == nullptr) return;
  POINT screen = pane_point(point);
  // The click arrives in the pane's client coordinates, but the popup is placed in screen
  // coordinates.
  ClientToScreen(pane, &screen);
  auto popup = std::make_unique<vexoMenu>();
  popup->MapMenuFrom(menu);
  // The flag is raised just for the duration of TrackPopMenu. The Win32 menu it was mapped from is
  // destroyed after that call has returned.
  __in_menu_pop__ = 1;
  popup->TrackPopMenu(screen.x, screen.y, m_hWnd, 8);
  __in_menu_pop__ = 0;
  DestroyMenu(menu);
}

// The caller owns the returned menu and must destroy it. Building it also has side effects:
// m_activePane and m_paramPane are set here, so that the indicator and parameter commands can find
// the pane that was clicked.
HMENU vexoHistoryChart::GetRightMenu(HWND pane, int&) {
  if (m_strategyMode != 0) return nullptr;
  HMENU menu = CreatePopupMenu();
  if (menu == nullptr) return nullptr;
  // A single-pane chart gets no period, pane-count or drawing-style entry, but keeps the price
  // adjustment entry below.
  if (m_singlePane == 0) {
    if (m_selectedDrawing >= 0) append(menu, kCmdDrawingStyle, u"修改选中画线样式");
    if (HMENU sub = CreatePopupMenu()) {
      for (int r = 0; r < kPeriodRows; ++r) append(sub, kCmdPeriodFirst + r, kPeriodTexts[r], r == m_periodIndex);
      append_sub(menu, sub, u"分析周期");
    }
    if (HMENU sub = CreatePopupMenu()) {
      for (int n = 0; n < kPaneCount; ++n) append(sub, kCmdPaneCountFirst + n, kPaneCountTexts[n], n == m_paneCount - 1);
      append_sub(menu, sub, u"窗口数目");
    }
  }
  if (HMENU sub = CreatePopupMenu()) {
    for (int m = 0; m < 3; ++m) append(sub, kCmdAdjustFirst + m, kAdjustTexts[m], m == m_fuquanMode);
    append_sub(menu, sub, u"行情复权");
  }
  // The null test matters because GetSafeHwnd may return null for a pane without a window, and two
  // nulls would otherwise compare as a match.
  const bool mainPane = pane != nullptr && pane == m_panes[0].GetSafeHwnd();
  if (mainPane && m_chartType == eChartTypeTerminal) {
    if (HMENU sub = CreatePopupMenu()) {
      // The ticked row is the pane kind's distance from kCandlePane: 0, 1 or 2. A kind outside
      // that range ticks nothing.
      const int32_t checkedRow = m_panes[0].m_paneKind - vexoChartBase::kCandlePane;
      for (int k = 0; k < 3; ++k) append(sub, kCmdMainKindFirst + k, kMainKindTexts[k], k == checkedRow);
      append_sub(menu, sub, u"主图类型");
    }
  }
  // A click on the main pane leaves m_activePane as it was. Anywhere else it is first set to -1
  // and stays so when no shown pane owns the window.
  if (!mainPane && m_incomePane == 0) {
    m_activePane = -1;
    for (int i = std::min(m_paneCount, kPaneCount) - 1; i >= 0; --i) {
      if (pane != nullptr && m_panes[i].GetSafeHwnd() == pane) {
        m_activePane = i;
        break;
      }
    }
    append_indicator_menus(menu);
  }
  if (m_chartType == eChartTypeDefault) append_parameter_item(menu, pane);
  return menu;
}

void vexoHistoryChart::append_indicator_menus(HMENU menu) const {
  if (HMENU sub = CreatePopupMenu()) {
    int32_t count = 0;
    const tagVexoCalcFormula* table = vexoCalc_GetFormulaCount(count);
    for (int32_t i = 0; table != nullptr && i < count; ++i) {
      // The id below is built from the table index i, not from the place in the menu. If entry 1
      // is skipped, entries 0 and 2 still send kCmdIndicatorFirst and kCmdIndicatorFirst + 2.
      const tagVexoCalcFormula& entry = table[i];
      const std::string name = vexo::u16_to_gbk(wide_field(entry.name)).value_or(std::string());
      if (entry.pane_flag != 1 || hidden_indicator(name)) continue;
      const std::string description = vexo::u16_to_gbk(wide_field(entry.description)).value_or(std::string());
      char text[128];
      std::snprintf(text, sizeof text, "%-8s %s", name.c_str(), description.c_str());
      append(sub, kCmdIndicatorFirst + static_cast<UINT>(i), widen(text));
    }
    append_sub(menu, sub, u"切换技术指标");
  }
  if (m_chartType != eChartTypeDefault) return;
  if (HMENU sub = CreatePopupMenu()) {
    if (_commonData != nullptr) {
      UINT n = 0;
      // n advances before the checks, so a skipped name keeps its number and each id gives the
      // entry's position in the iteration order of m_indicators.
      for (const auto& [name, info] : _commonData->m_indicators) {
        const UINT id = kCmdOutsideFirst + n++;
        // A name that does not fit the pane's 50-byte row could never be shown in a pane.
        if (name.size() >= kNameRow || id > kCmdOutsideLast) continue;
        char text[kNameRow + 16];
        std::snprintf(text, sizeof text, "%-8s", name.c_str());
        append(sub, id, widen(text));
      }
    }
    append_sub(menu, sub, u"切换自定义指标");
  }
}

// Looks for the clicked pane among the shown ones. m_paramPane is stored before the VOL test, so a
// click on a VOL pane records the pane although no menu entry is added.
void vexoHistoryChart::append_parameter_item(HMENU menu, HWND pane) {
  for (int i = 0; i < m_paneCount && i < kPaneCount; ++i) {
    if (pane == nullptr || m_panes[i].GetSafeHwnd() != pane) continue;
    m_paramPane = i;
    // The pane's own name row: a pane showing an outside indicator has no formula record.
    const std::string name(vexo::text_field(m_paneFormulaName[i].name));
    if (name == "VOL") return;
    append(menu, kCmdParameters, u"设置" + widen(name) + u"参数");
    return;
  }
}
