// vexoMinuteChart: what the chart draws over its panes: the header line of the price pane, the
// cursor read-outs in the margins, and the cross-hair.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/mathbase/format.h"
#include "platform/gdi/draw.h"
#include "platform/text/text.h"
#include "platform/gdi/font.h"
#include "platform/user/paint.h"
#include "ui/windowbase/chart/internal/cursor_label.h"
#include "ui/windowbase/minute/minute_chart.h"
#include "ui/windowbase/modules/draw_routines.h"
#include "ui/windowbase/modules/library_start.h"
#include "ui/windowbase/modules/uwp_env.h"

using namespace vexo::minute;

namespace {

// Each byte goes through unsigned char first, so a byte of 0x80 or more becomes U+0080 to U+00FF
// instead of being sign-extended into an unrelated character.
std::u16string widen(const char* text) {
  std::u16string out;
  for (; *text; ++text) out.push_back(static_cast<char16_t>(static_cast<unsigned char>(*text)));
  return out;
}

// Draws the header texts left to right, each followed by a 6-pixel gap.
class HeaderLine {
 public:
  HeaderLine(HDC dc, int x) : dc_(dc), x_(x) {}
  // The text is measured with the font selected in dc_, so the font has to be selected before the
  // first call. Starting at x 60, a text 40 pixels wide puts the next one at 106.
  void add(const std::u16string& text, COLORREF color) {
    SetTextColor(dc_, color);
    TextOutW(dc_, x_, 5, text.c_str(), static_cast<UINT>(text.size()));
    SIZE size{};
    GetTextExtentPoint32W(dc_, text.c_str(), static_cast<int>(text.size()), &size);
    x_ += size.cx + 6;
  }

 private:
  // Borrowed from the caller, which stays responsible for releasing it.
  HDC dc_;
  int x_;
};

std::u16string price_text(int64_t price, const tagStockBaseIndex* stock) {
  WCHAR buffer[32] = {};
  FormatPrice(buffer, 32, price, stock);
  return buffer;
}

std::u16string count_text(int64_t value) {
  WCHAR buffer[32] = {};
  vexoFormatString2(buffer, 32, value);
  return buffer;
}

// Left and top edges belong to the plot, right and bottom edges do not. A pointer parked at y -1
// by on_mouse_move fails the test, so the pane without the pointer shows no value labels.
bool inside_plot(const vexoChartBase& pane, POINT p) {
  return p.x >= pane.m_marginLeft && p.x < pane.m_width - pane.m_marginRight && p.y >= pane.m_marginTop &&
         p.y < pane.m_height - pane.m_marginBottom;
}

}  // namespace

// Paints straight into the pane windows. The cross-hair comes after DrawPane because the pane's
// own drawing would cover it, and DrawCorssCursor draws nothing while the cross is hidden.
void vexoMinuteChart::DrawAllChart() {
  for (vexoChartBase* pane : {m_pPricePane, m_pVolumePane}) {
    if (!pane->m_hWnd) continue;
    HDC dc = GetDC(pane->m_hWnd);
    pane->DrawPane(dc);
    ReleaseDC(pane->m_hWnd, dc);
    DrawCorssCursor(pane, pane == m_pPricePane ? &m_crossPrice : &m_crossVolume, pane == m_pPricePane,
                    pane == m_pPricePane ? m_ptPriceCursor : m_ptVolumeCursor);
  }
}

// Called with the paint-end message's DC and with the scratch DC of DrawFormulaInfo. The name is
// drawn first, then the pointer's value in both margins, then the fields of one bar. The result is
// -1 when the instrument has no display bars, otherwise 1.
int32_t vexoMinuteChart::DrawPrice(HDC dc) {
  const vexoChartBase& pane = *m_pPricePane;
  // The cursor can lie past the data, for instance after the Right key, which is bounded by the
  // slots and not by the bars. It is pulled back to the last bar, and to -1 when there are no
  // bars.
  if (m_nCursorIndex >= m_nDataCount) m_nCursorIndex = m_nDataCount - 1;
  // Without a cursor the header describes the latest bar: with 120 bars and index -1, i is 119.
  const int32_t i = m_nCursorIndex >= 0 ? m_nCursorIndex : std::max(m_nDataCount - 1, 0);
  HeaderLine header(dc, pane.m_marginLeft);
  // The name may fill its whole field without a terminator, so the length is bounded by the field
  // size.
  const std::string_view name(m_pStock->name, strnlen(m_pStock->name, sizeof m_pStock->name));
  header.add(vexo::gbk_to_u16(name).value_or(u""), uwpEnv.color(5));
  if (m_nDataCount <= 0) return 1;

  if (inside_plot(pane, m_ptPriceCursor)) {
    const int y = m_ptPriceCursor.y;
    const double v = pane.PixelToValue(y, 0, 0);
    vexo::chart::draw_cursor_label(dc, m_moduleBrush, m_modulePen, {0, y - 10, pane.m_marginLeft, y + 10},
                                   price_text(static_cast<int64_t>(v), m_pStock));
    std::u16string right = u"--";
    // A base close to zero would make the division meaningless, so the label stays "--". With base
    // 1000 and v 1025 it reads 2.50%.
    if (std::fabs(pane.m_baseValue) > 0.001) {
      char text[32];
      std::snprintf(text, sizeof text, "%.02f%%", (v - pane.m_baseValue) * 100 / pane.m_baseValue);
      right = widen(text);
    }
    vexo::chart::draw_cursor_label(dc, m_moduleBrush, m_modulePen,
                                   {pane.m_width - pane.m_marginRight, y - 10, pane.m_width - 1, y + 10}, right);
  }

  auto show = m_mapShowData.find(KeyOf(*m_pStock));
  if (show == m_mapShowData.end() || !show->second) return -1;
  // The bar index is capped at the last display slot to stay inside the array.
  const tagMinuteDataBase& bar = show->second[std::min(i, kShowSlots - 1)];
  // The reference price of the first slot serves every bar shown, so colours and percentages are
  // relative to one price even when several days are displayed.
  const int32_t reference = show->second[0].ref_price;
  char text[64];
  // trade_date holds year, month and day as decimal digits, split by 10000 and 100. time counts
  // seconds from midnight: 34260 gives hour 9 and minute 571 % 60 = 31, so 09:31.
  std::snprintf(text, sizeof text, "%d-%d-%d %02d:%02d", bar.trade_date / 10000, bar.trade_date / 100 % 100,
                bar.trade_date % 100, bar.time / 3600, bar.time / 60 % 60);
  header.add(widen(text), uwpEnv.color(0));
  header.add(u"最新:" + price_text(bar.close, m_pStock), vexoGetPriceColor(bar.close, reference));
  // The average carries one decimal digit more than the close, so it is divided by 10 before it is
  // formatted or compared with the reference: 12345 becomes 1234.
  if (m_nSecType != 3) {
    header.add(u"均价:" + price_text(bar.average / 10, m_pStock), vexoGetPriceColor(bar.average / 10, reference));
  }
  header.add(u"成交量:" + count_text(bar.volume), uwpEnv.color(6));
  header.add(u"成交额:" + count_text(bar.amount), uwpEnv.color(7));
  if (m_nSecType >= 5 && m_nSecType <= 9) header.add(u"持仓量:" + count_text(bar.future.open_interest), uwpEnv.color(7));
  std::u16string change = u"--";
  // Division by a zero reference is avoided and "--" stays. Close 1050 against reference 1000
  // gives 5.00%.
  if (reference != 0) {
    std::snprintf(text, sizeof text, "%.2f%%", static_cast<double>(bar.close - reference) / reference * 100);
    change = widen(text);
  }
  header.add(u"涨幅:" + change, vexoGetPriceColor(bar.close, reference));
  // Overlay k is named in the colour of line pen k + 9. This offset must match kFirstOverlayPen,
  // which ResetColor uses when it hands out the pens.
  for (size_t k = 0; k < m_vecOverlay.size(); ++k) {
    header.add(u"[" + m_vecOverlay[k].stock.wide_name() + u"]", pane.GetLineColor(static_cast<int>(k) + 9));
  }
  return 1;
}

// Shows the pointer's value in both side margins and the cursor bar's time in the bottom margin.
// It applies the same index clamp as DrawPrice, so the panes agree whichever is drawn first.
int32_t vexoMinuteChart::DrawVolumn(HDC dc) {
  const vexoChartBase& pane = *m_pVolumePane;
  if (m_nCursorIndex >= m_nDataCount) m_nCursorIndex = m_nDataCount - 1;
  if (m_nDataCount <= 0) return 1;
  const int32_t i = m_nCursorIndex >= 0 ? m_nCursorIndex : m_nDataCount - 1;
  const int left = pane.m_marginLeft;
  const int right = pane.m_width - pane.m_marginRight;
  if (inside_plot(pane, m_ptVolumeCursor)) {
    const int y = m_ptVolumeCursor.y;
    const double v = pane.PixelToValue(y, 0, 0);
    WCHAR buffer[32] = {};
    vexoFormatString3(buffer, 32, v);
    vexo::chart::draw_cursor_label(dc, m_moduleBrush, m_modulePen, {0, y - 10, left, y + 10}, buffer);
    vexo::chart::draw_cursor_label(dc, m_moduleBrush, m_modulePen, {right, y - 10, pane.m_width - 1, y + 10}, buffer);
  }
  // At least one interval, so a pane with a single slot does not divide by zero.
  const int32_t slots = std::max(pane.m_dataCount - 1, 1);
  // The slots are spread evenly over the plot: left 50, right 530, 241 slots and i 120 give 50 +
  // 480 * 120 / 240 = 290.
  const int x = left + (right - left) * i / slots;
  if (x != 0 && m_nCursorIndex >= 0) {
    auto show = m_mapShowData.find(KeyOf(*m_pStock));
    if (show == m_mapShowData.end() || !show->second) return -1;
    const tagMinuteDataBase& bar = show->second[std::min(i, kShowSlots - 1)];
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d", bar.time / 3600, bar.time / 60 % 60);
    vexo::chart::draw_cursor_label(dc, m_moduleBrush, m_modulePen,
                                   {x - 20, pane.m_height - pane.m_marginBottom + 1, x + 20, pane.m_height - 1},
                                   widen(text));
  }
  return 1;
}

// Draws axes and read-outs on a scratch bitmap and copies only the four border strips into the
// pane's memory image. The curves already in the plot area stay as they are, so a cursor move
// needs no full redraw of the pane.
void vexoMinuteChart::DrawFormulaInfo(vexoChartBase* pane) {
  if (!pane->m_memDC || pane->m_width < 1 || pane->m_height < 1) return;
  HDC scratch = CreateCompatibleDC(pane->m_memDC);
  // Made compatible with the pane's DC and not with scratch: a new memory DC holds a monochrome
  // bitmap, and a bitmap derived from it would lose the colours.
  HBITMAP bitmap = CreateCompatibleBitmap(pane->m_memDC, pane->m_width, pane->m_height);
  HGDIOBJ oldBitmap = SelectObject(scratch, bitmap);
  const RECT all{0, 0, pane->m_width, pane->m_height};
  vexoFillSolidRect(scratch, &all, pane->m_bkColor);
  const int top = pane->m_marginTop + pane->m_captionHeight;
  const int right = pane->m_width - pane->m_marginRight;
  const int bottom = pane->m_height - pane->m_marginBottom;
  const RECT plot{pane->m_marginLeft, top, right, bottom};
  vexoFillSolidRect(scratch, &plot, pane->m_plotColor);
  HGDIOBJ oldFont = SharedFonts.font(18) ? SelectObject(scratch, SharedFonts.font(18)) : nullptr;
  SetBkMode(scratch, TRANSPARENT);
  pane->DrawAxes(scratch);
  if (pane == m_pPricePane) {
    DrawPrice(scratch);
  } else {
    DrawVolumn(scratch);
  }
  // Left, top, right and bottom strips, overlapping at the corners. At 600 by 400 with left margin
  // 50, top 30, right 540 and bottom 380, the rectangle from (50, 30) up to but not including
  // (540, 380) is not touched.
  BitBlt(pane->m_memDC, 0, 0, pane->m_marginLeft, pane->m_height, scratch, 0, 0, SRCCOPY);
  BitBlt(pane->m_memDC, 0, 0, pane->m_width, top, scratch, 0, 0, SRCCOPY);
  BitBlt(pane->m_memDC, right, 0, pane->m_width - right, pane->m_height, scratch, right, 0, SRCCOPY);
  BitBlt(pane->m_memDC, 0, bottom, pane->m_width, pane->m_height - bottom, scratch, 0, bottom, SRCCOPY);
  if (oldFont) SelectObject(scratch, oldFont);
  // The bitmap has to be out of the DC before it is deleted, and the shared font is put back but
  // not deleted because SharedFonts owns it.
  SelectObject(scratch, oldBitmap);
  DeleteObject(bitmap);
  DeleteDC(scratch);
}

// Changes only the memory images. redraw_cursor follows it with DrawAllCorssCursor, which deals
// with the windows.
void vexoMinuteChart::DrawAllFormulaInfo() {
  DrawFormulaInfo(m_pPricePane);
  DrawFormulaInfo(m_pVolumePane);
}

// The vertical line stands on the cursor's bar and the horizontal one follows the pointer's
// height. Nothing is drawn without a cursor bar, a visible cross or a pane window.
void vexoMinuteChart::DrawCorssCursor(vexoChartBase* pane, ChartCorssCursor* cursor, int32_t priceFlag, POINT& point) {
  if (m_nCursorIndex < 0 || !m_bCrossVisible || !pane->m_hWnd) return;
  const int top = pane->m_marginTop + pane->m_captionHeight;
  const int bottom = pane->m_height - pane->m_marginBottom;
  // With left margin 50, bar width 2 and spacing 1, bar 100 stands at 50 + 100 * 3 = 350.
  const int x = static_cast<int>(pane->m_marginLeft + m_nCursorIndex * (pane->m_barWidth + pane->m_barSpacing));
  const POINT vFrom{x, top};
  const POINT vTo{x, bottom};
  POINT hFrom{pane->m_marginLeft, point.y};
  POINT hTo{pane->m_width - pane->m_marginRight, point.y};
  if (point.y < top || point.y >= bottom || point.x <= pane->m_marginLeft || point.x >= pane->m_width - pane->m_marginRight) {
    // A pointer outside the plot gets both ends at (-1, -1), so the pane the pointer is not in
    // carries only the vertical line.
    hFrom = hTo = {-1, -1};
  }
  POINT dot{};
  const POINT* dotPtr = nullptr;
  if (priceFlag) {
    auto show = m_mapShowData.find(KeyOf(*m_pStock));
    // The dot marks the close of the instrument's own bar. When that bar is missing, dotPtr stays
    // null and the lines are still drawn.
    if (show != m_mapShowData.end() && show->second && m_nCursorIndex < kShowSlots) {
      dot = {x, pane->ValueToPixel(show->second[m_nCursorIndex].close, 0, 1)};
      dotPtr = &dot;
    }
  }
  cursor->Refresh(pane, &vFrom, &vTo, &hFrom, &hTo, 1, dotPtr);
}

void vexoMinuteChart::DrawAllCorssCursor() {
  if (m_bCrossVisible) {
    DrawCorssCursor(m_pPricePane, &m_crossPrice, 1, m_ptPriceCursor);
    DrawCorssCursor(m_pVolumePane, &m_crossVolume, 0, m_ptVolumeCursor);
    return;
  }
  // With the cross hidden, copying the memory images over the windows wipes the old lines and
  // shows the current read-outs.
  for (vexoChartBase* pane : {m_pPricePane, m_pVolumePane}) {
    if (!pane->m_hWnd || !pane->m_memDC) continue;
    HDC dc = GetDC(pane->m_hWnd);
    BitBlt(dc, 0, 0, pane->m_width, pane->m_height, pane->m_memDC, 0, 0, SRCCOPY);
    ReleaseDC(pane->m_hWnd, dc);
  }
}
