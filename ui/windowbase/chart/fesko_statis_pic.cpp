// vexoFeskoStatisPic: pane set-up per picture, the bar geometry, value lines, labels and range
// from the caller's records, and the export through the platform's image encoder.
#include "ui/windowbase/chart/fesko_statis_pic.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "base/mathbase/format.h"
#include "platform/files/path.h"
#include "platform/gdi/image.h"
#include "ui/windowbase/chart/chart_base.h"

namespace {

enum class Kind { kMoney, kCommission, kNetWorth };

constexpr COLORREF kWhite = 0xFFFFFF;
constexpr COLORREF kGridColor = 0xCDCDCD;
constexpr COLORREF kLabelColor = 0x818181;
constexpr int kMargin = 60;

// setup_of fills this by position, so reordering the members would silently swap margins, colours
// or draw types between the pictures.
struct Setup {
  int top, bottom, hGrid;
  COLORREF up, down, flat;
  COLORREF line;
  int drawTypes[2];
  int lines;
};

Setup setup_of(Kind kind) {
  switch (kind) {
    case Kind::kMoney: return {20, 0, 4, 0x2727E2, 0x2727E2, 0x2727E2, 0xBB7C49, {0, 0}, 1};
    case Kind::kCommission: return {0, 20, 2, 0x2727E2, 0x157801, 0xE6E6E6, 0x00CCFF, {6, 0}, 1};
    case Kind::kNetWorth: return {20, 20, 7, 0x2727E2, 0x2727E2, 0x2727E2, 0xBB7C49, {0, 6}, 2};
  }
  return {};
}

// Reads at most limit characters. A result equal to limit means no terminator was found, which the
// callers treat as too long.
size_t length_of(const char16_t* text, size_t limit) {
  size_t n = 0;
  while (n < limit && text[n]) ++n;
  return n;
}

// Cuts the text to N - 1 characters so the terminator fits: a field of 260 keeps at most 259.
template <size_t N>
void copy_text(char16_t (&field)[N], std::u16string_view text) {
  const size_t n = std::min(text.size(), N - 1);
  std::copy_n(text.data(), n, field);
  field[n] = 0;
}

// The old pane goes before the size is checked, so a refused size leaves none and later resets and
// exports return early, although the new size is already stored. A width of 120 is refused because
// two margins of 60 use it up; 121 passes. The subtraction is done in 64 bits so that a very
// negative width cannot overflow.
bool init(vexoFeskoStatisPic::Block& block, Kind kind, int32_t height, int32_t width) {
  delete block.m_pane;
  block.m_pane = nullptr;
  block.m_height = height;
  block.m_width = width;
  // A plot without width gives bars of no width and a label gap divided by zero.
  if (height < 1 || static_cast<int64_t>(width) - 2 * kMargin <= 0) return false;
  const Setup s = setup_of(kind);
  auto* pane = new vexoChartBase;
  pane->m_slotMode = 1;
  pane->m_splitCount = 0;
  pane->m_marginLeft = kMargin;
  pane->m_marginRight = kMargin;
  pane->m_marginTop = s.top;
  pane->m_marginBottom = s.bottom;
  pane->m_hGridCount = s.hGrid;
  pane->m_bkColor = pane->m_plotColor = kWhite;
  pane->m_gridByIndex = 1;
  pane->m_drawTypes[0] = s.drawTypes[0];
  pane->m_drawTypes[1] = s.drawTypes[1];
  pane->SetLinePen(0, kGridColor, 1, PS_SOLID);
  pane->SetLinePen(4, kGridColor, 1, PS_SOLID);
  pane->SetLinePen(1, s.up, 1, PS_SOLID);
  pane->SetLinePen(2, s.down, 1, PS_SOLID);
  pane->SetLinePen(3, s.flat, 1, PS_SOLID);
  // Value lines take their pens from slot 6 upward, after the grid and bar pens in 0 to 4. Net
  // worth fills 6 and 7 with the same colour.
  for (int line = 0; line < s.lines; ++line) pane->SetLinePen(6 + line, s.line, 1, PS_SOLID);
  if (kind == Kind::kNetWorth) pane->m_verticalTimeLabels = 0;
  pane->m_width = width;
  pane->m_height = height;
  pane->m_clientRect = {0, 0, width, height};
  block.m_pane = pane;
  return true;
}

struct Record {
  int32_t date;
  double values[2];
};

// Net worth records win when present. The one-value records get 0.0 as second value, which reset
// does not read because their pictures have a single line.
Record record_at(const vexoFeskoStatisPic::Block& block, int i) {
  if (block.m_netData) return {block.m_netData[i].date, {double(block.m_netData[i].value1), double(block.m_netData[i].value2)}};
  return {block.m_data[i].date, {double(block.m_data[i].value), 0.0}};
}

// Rebuilds bar widths, line values, date labels and the price scale from the caller's records.
// With no pane, no records or a count below 1 it returns at once, and the pane keeps what it held.
void reset(vexoFeskoStatisPic::Block& block, Kind kind) {
  vexoChartBase* pane = block.m_pane;
  const int n = block.m_count;
  if (!pane || n < 1 || (!block.m_data && !block.m_netData)) return;
  const Setup s = setup_of(kind);
  // Fewer than 20 records are laid out as if there were 20, so a short series does not get huge
  // bars. The extra slot in the divisor leaves one step spare: 715 pixels less the margins is 595,
  // and 595 / 21 gives a step of 28.33, split into a bar of 21.25 and a gap of 7.08.
  const int slots = std::max(n, 20);
  const double step = static_cast<double>(block.m_width - kMargin - kMargin) / (slots + 1);
  pane->m_barWidth = step * 3 / 4;
  pane->m_barSpacing = step / 4;
  // The value arrays are written below, so a failed allocation has to stop here; labels and range
  // then stay as they were.
  if (!pane->AllocLineValues(s.lines, n, 0, 0)) return;

  // Keeps labels about 100 pixels apart. A step of 28.33 gives 3, and as the test below is
  // strictly greater, bars 0, 4, 8 and so on qualify.
  const int gap = static_cast<int>(100 / (pane->m_barSpacing + pane->m_barWidth));
  int labels = 0;
  // Far enough below zero that bar 0 passes the distance test; the starting key likewise equals no
  // date.
  int64_t lastLabelled = -10000000;
  int64_t lastKey = INT64_MIN;
  for (int i = 0; i < n; ++i) {
    const Record r = record_at(block, i);
    for (int line = 0; line < s.lines; ++line) pane->m_lineValues[line][i] = r.values[line];
    // Net worth compares whole dates, the other two only the day number, so 20240315 followed by
    // 20240415 counts as a repeat and gets no label.
    const int64_t key = kind == Kind::kNetWorth ? r.date : r.date % 100;
    if (labels < 32 && i > lastLabelled + gap && i * step >= 0 && key != lastKey) {
      tagTimeLabel& label = pane->m_timeLabels[labels++];
      label.index = i + 1;
      label.color = kLabelColor;
      char text[48];
      // The date is split by its decimal digits: 20240315 becomes 2024-03-15.
      std::snprintf(text, sizeof text, "%02d-%02d-%02d", r.date / 10000, r.date % 10000 / 100, r.date % 100);
      copy_text(label.text, std::u16string(text, text + std::char_traits<char>::length(text)));
      lastLabelled = i;
      lastKey = key;
    }
  }
  pane->m_timeLabelCount = labels;

  pane->m_maxValue = -99999999.0;
  pane->m_minValue = 1e9;
  pane->_numData = 0;
  for (int line = 0; line < s.lines; ++line) pane->CalcValueRange(line, n, 1, 0, 0);
  // The scale is built on the larger magnitude of the two ends, so a range of -500 to 200 gives
  // 500.
  double top = std::max(std::fabs(pane->m_minValue), std::fabs(pane->m_maxValue));
  const int h = (pane->m_hGridCount + 1) / 2;
  // All-zero data would make the maximum equal the minimum and leave a scale of no height. With
  // the money picture's 4 grid lines h is 2, so top becomes at least 0.00002.
  if (top <= h * 1e-05) top = h * 1e-05;
  double bottom = 0.0;
  // Only the money curve may start above zero. Values from 800 to 1000 give a bottom of 800 - 100
  // = 700 and a maximum of 1100; a minimum of 50 would give -50 and is raised to 0.
  if (kind == Kind::kMoney) {
    bottom = pane->m_minValue - 0.1 * top;
    if (!(bottom > 0)) bottom = 0.0;
  }
  pane->m_minValue = pane->m_baseValue = bottom;
  pane->m_maxValue = top + 0.1 * top;
  pane->m_gridByIndex = 1;

  // One label per grid line plus the two edges, capped by the pane's label array. With 4 grid
  // lines and a range of 700 to 1100, the six labels fall by 80 each: 1100, 1020, 940, 860, 780,
  // 700.
  const int rows = std::min(pane->m_hGridCount + 2, vexoChartBase::kPriceLabelSlots);
  for (int j = 0; j < rows; ++j) {
    tagPriceLabel& label = pane->m_priceLabels[j];
    label.value = pane->m_maxValue - j * (pane->m_maxValue - pane->m_minValue) / (pane->m_hGridCount + 1);
    WCHAR text[64] = {};
    vexoFormatString4(text, 64, label.value, pane->m_maxValue);
    copy_text(label.left, text);
    copy_text(label.right, text);
    label.color = kLabelColor;
  }
  pane->m_priceLabelCount = rows;
}

// Refills the pane from the caller's records, paints it into a memory bitmap and writes that out.
// Init must have made a pane first, otherwise the result is false.
bool save(const vexoFeskoStatisPic& pic, vexoFeskoStatisPic::Block& block, Kind kind) {
  if (!block.m_pane || !block.m_fileName[0]) return false;
  reset(block, kind);
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = dc ? CreateCompatibleBitmap(nullptr, block.m_width, block.m_height) : nullptr;
  bool written = false;
  if (bitmap) {
    HGDIOBJ old = SelectObject(dc, bitmap);
    block.m_pane->DrawPane(dc);
    // The bitmap is taken out of the DC before it is saved and deleted, because GDI does not
    // delete a bitmap that is still selected.
    SelectObject(dc, old);
    const std::u16string path = vexo::path_join(std::u16string_view(pic.m_filePath), std::u16string_view(block.m_fileName));
    written = vexo::save_bitmap(bitmap, path);
    DeleteObject(bitmap);
  }
  if (dc) DeleteDC(dc);
  return written;
}

bool set_name(vexoFeskoStatisPic::Block& block, const char16_t* name) {
  if (!name) return false;
  const size_t n = length_of(name, vexoFeskoStatisPic::kPathChars);
  const std::u16string file = std::u16string(name, n) + u".bmp";
  // The suffix counts towards the limit: a name of 255 characters makes 259 and fits, while 256
  // makes 260 and leaves no room for the terminator.
  if (n >= vexoFeskoStatisPic::kPathChars || file.size() >= vexoFeskoStatisPic::kPathChars ||
      !vexo::is_safe_component(std::u16string_view(name, n))) {
    return false;
  }
  copy_text(block.m_fileName, file);
  return true;
}

void release(vexoFeskoStatisPic::Block& block) {
  delete block.m_pane;
  // Nulling the pointer makes a second release harmless and lets a later export see that there is
  // no pane.
  block.m_pane = nullptr;
}

}  // namespace

// Gives each picture a default size and file name but no pane, so an Init call is still needed
// before an export.
vexoFeskoStatisPic::vexoFeskoStatisPic() {
  m_money.m_height = 262;
  m_money.m_width = 715;
  m_commission.m_height = 164;
  m_commission.m_width = 715;
  m_netWorth.m_height = 426;
  m_netWorth.m_width = 715;
  copy_text(m_money.m_fileName, u"amoney.bmp");
  copy_text(m_commission.m_fileName, u"commi.bmp");
  copy_text(m_netWorth.m_fileName, u"networth.bmp");
}

vexoFeskoStatisPic::~vexoFeskoStatisPic() {
  release(m_money);
  release(m_commission);
  release(m_netWorth);
}

bool vexoFeskoStatisPic::SetFilePath(const char16_t* folder) {
  if (!folder) return false;
  const size_t n = length_of(folder, kPathChars);
  // No terminator within 260 characters means the folder is refused and the previous one stays.
  if (n >= kPathChars) return false;
  copy_text(m_filePath, std::u16string_view(folder, n));
  return true;
}

bool vexoFeskoStatisPic::InitAgentMoneyWnd(int32_t height, int32_t width) { return init(m_money, Kind::kMoney, height, width); }
bool vexoFeskoStatisPic::InitAgentCommiWnd(int32_t height, int32_t width) {
  return init(m_commission, Kind::kCommission, height, width);
}
bool vexoFeskoStatisPic::InitNetWorthWnd(int32_t height, int32_t width) { return init(m_netWorth, Kind::kNetWorth, height, width); }

bool vexoFeskoStatisPic::SetAgentMoneyOutFileName(const char16_t* name) { return set_name(m_money, name); }
bool vexoFeskoStatisPic::SetAgentCommiOutFileName(const char16_t* name) { return set_name(m_commission, name); }
bool vexoFeskoStatisPic::SetNetWorthOutFileName(const char16_t* name) { return set_name(m_netWorth, name); }

// Count and pointer are stored unchecked; reset turns away a count below 1 or a null array.
void vexoFeskoStatisPic::SetAgentMoneyShowData(int32_t count, const statis_normal_data* data) {
  m_money.m_count = count;
  m_money.m_data = data;
}
void vexoFeskoStatisPic::SetAgentCommiShowData(int32_t count, const statis_normal_data* data) {
  m_commission.m_count = count;
  m_commission.m_data = data;
}
void vexoFeskoStatisPic::SetNetWorthShowData(int32_t count, const perf_networth_data* data) {
  m_netWorth.m_count = count;
  m_netWorth.m_netData = data;
}

// Export runs the same reset itself, so this call is not needed before it.
void vexoFeskoStatisPic::ResetAgentMoneyData() { reset(m_money, Kind::kMoney); }
void vexoFeskoStatisPic::ResetAgentCommiData() { reset(m_commission, Kind::kCommission); }
void vexoFeskoStatisPic::ResetNetWorthData() { reset(m_netWorth, Kind::kNetWorth); }

bool vexoFeskoStatisPic::ExportAgentMoneyBmpPicture() { return save(*this, m_money, Kind::kMoney); }
bool vexoFeskoStatisPic::ExportAgentCommiBmpPicture() { return save(*this, m_commission, Kind::kCommission); }
bool vexoFeskoStatisPic::ExportNetWorthBmpPicture() { return save(*this, m_netWorth, Kind::kNetWorth); }

void vexoFeskoStatisPic::ReleaseAgentMoney() { release(m_money); }
void vexoFeskoStatisPic::ReleaseAgentCommi() { release(m_commission); }
void vexoFeskoStatisPic::ReleaseNetWorth() { release(m_netWorth); }
