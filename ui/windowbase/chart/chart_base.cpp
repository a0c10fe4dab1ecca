// vexoChartBase: construction, destruction and the data model (pens and colour slots, zoom
// table, value arrays, value range).
#include "ui/windowbase/chart/chart_base.h"

#include <cstring>

#include "base/calculation/vexo_calc_primitives.h"
#include "platform/gdi/font.h"
#include "platform/gdi/icon.h"
#include "platform/user/frame.h"
#include "ui/windowbase/chart/internal/pane_math.h"
#include "ui/windowbase/chart/internal/pane_memory.h"
#include "ui/windowbase/chart/internal/signal_icons.h"
#include "ui/windowbase/modules/library_start.h"

// Builds, sizes and tears down the state a pane keeps between paints: GDI objects, bar geometry,
// value arrays and the value range. AllocLineValues has to run before values are written, because
// it gives the line and overlay arrays their common length, m_capacity. Once a line is filled,
// CalcValueRange closes its gaps and widens m_maxValue and m_minValue. ClearData resets that
// range, so the lines scanned after it share one scale. Signal points are cleared under m_lock,
// unlike the rest of the state here.
IMPLEMENT_DYNAMIC(vexoChartBase, CWnd)

namespace {

using vexo::chart::pane_calloc;
using vexo::chart::pane_free;

struct ZoomRow {
  double width;
  double spacing;
};

// Bar width and spacing of each zoom level; larger levels mean narrower bars.
constexpr ZoomRow kZoomTable[vexoChartBase::kZoomRows] = {
    {49, 10},          {46, 9},           {43, 8},           {41, 7.5},          {39, 7},
    {37, 6},           {31, 5.5},         {27, 5},           {23, 4.5},          {21, 4},
    {18, 3.5},         {16, 3.2},         {13, 3},           {11, 3},            {8, 3},
    {6, 3},            {4, 3},            {3.2, 2.5},        {2.5, 2.1},         {1.8, 1.4},
    {1.3, 1},          {1.1, 0.7},        {0.9, 0.6},        {0.7, 0.3},         {0.6, 0.2},
    {0.5, 0.15},       {0.4, 0.11},       {0.3, 0.09},       {0.2, 0.08},        {0.1, 0.05},
    {0.08, 0.04},      {0.06, 0.03},      {0.04, 0.02},      {0.02, 0.01},       {0.01, 0.008},
    {0.008, 0.006},    {0.006, 0.004},    {0.004, 0.002},    {0.002, 0.001},     {0.001, 0.0008},
    {0.0008, 0.0006},  {0.0006, 0.0004},  {0.0004, 0.0002},  {0.0002, 0.0001},   {0.0001, 0.00008},
    {0.00008, 0.00006}};

// Takes the handle by reference and nulls it, so a second call on the same field does nothing.
template <class T>
void delete_gdi(T& object) {
  if (object) DeleteObject(object);
  object = nullptr;
}

// The caller creates the new pen before the old one goes. If that creation failed, the slot ends
// up null, which GetLineColor reports as CLR_INVALID.
void replace_pen(HPEN& pen, HPEN made) {
  delete_gdi(pen);
  pen = made;
}

// Escapement is in tenths of a degree, counterclockwise: 2700 is 270 degrees, so the text runs
// downwards.
HFONT make_label_font(int escapement) {
  return CreateFontW(12, 0, escapement, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                     CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FF_SWISS, u"宋体");
}

void free_slot(tagLineSlot& slot) {
  delete[] slot.hitPoints;
  slot.hitPoints = nullptr;
  slot.hitCapacity = 0;
  delete_gdi(slot.hitRegion);
}

}  // namespace

// Colours are COLORREF values, blue in the high byte and red in the low one, so 0x00FFFF is
// yellow. The frame, grid, selection, direction, line and overlay pens stay null until SetLinePen
// makes them.
vexoChartBase::vexoChartBase() {
  m_tagPen = CreatePen(PS_SOLID, 1, 0x555555);
  m_tagBrush = CreateSolidBrush(0x727272);
  m_lastLinePen = CreatePen(PS_SOLID, 1, 0x909090);
  m_markPens[0] = CreatePen(PS_SOLID, 1, 0x3333FC);
  m_markPens[1] = CreatePen(PS_SOLID, 1, 0x989833);
  m_markPens[2] = CreatePen(PS_SOLID, 1, 0xB2B2B2);
  InitializeCriticalSection(&m_lock);
  m_toolPen = CreatePen(PS_SOLID, 1, 0x00FFFF);
  m_toolPenWide = CreatePen(PS_SOLID, 5, 0xFFFFFF);
  m_toolPenWideSel = CreatePen(PS_SOLID, 5, 0x00FFFF);
  m_toolPenDash = CreatePen(PS_DASH, 1, 0x00FFFF);
  m_font = make_label_font(0);
  m_fontVertical = make_label_font(2700);
  m_drawings = new DrawGDIList;
  vexo::chart::acquire_signal_icons();
  const int icon_size = GetSystemMetrics(SM_CXICON);
  const UINT tool_icons[4] = {6005, 6171, 6006, 6172};
  for (int i = 0; i < 4; ++i) {
    // Loaded without LR_SHARED, so each icon belongs to the pane and the destructor must destroy
    // it.
    m_toolIcons[i] = static_cast<HICON>(LoadImageW(vexoWindowBaseInstance(), MAKEINTRESOURCEW(tool_icons[i]), IMAGE_ICON,
                                                   icon_size, icon_size, 0));
  }
}

vexoChartBase::~vexoChartBase() {
  // Goes first because GDI does not properly delete an object still selected into a DC; this puts
  // the DC's original font and bitmap back before the fonts are deleted.
  release_memory_dc();
  delete_gdi(m_tagPen);
  delete_gdi(m_tagBrush);
  delete_gdi(m_lastLinePen);
  delete_gdi(m_framePen);
  delete_gdi(m_gridPen);
  delete_gdi(m_gridPen2);
  delete_gdi(m_midLinePen);
  delete_gdi(m_selectPen);
  delete_gdi(m_upPen);
  delete_gdi(m_downPen);
  delete_gdi(m_flatPen);
  delete_gdi(m_toolPen);
  delete_gdi(m_toolPenWide);
  delete_gdi(m_toolPenWideSel);
  delete_gdi(m_toolPenDash);
  delete_gdi(m_font);
  delete_gdi(m_fontVertical);
  for (HPEN& pen : m_linePens) delete_gdi(pen);
  for (HPEN& pen : m_markPens) delete_gdi(pen);
  for (HPEN& pen : m_overlayPens) delete_gdi(pen);
  for (tagLineSlot& slot : m_lineSlots) free_slot(slot);
  for (tagLineSlot& slot : m_overlaySlots) free_slot(slot);
  for (double*& values : m_lineValues) {
    pane_free(values);
    values = nullptr;
  }
  for (int k = 0; k < kMaxOverlays; ++k) {
    pane_free(m_overlayDaily[k]);
    pane_free(m_overlayMinute[k]);
  }
  delete m_drawings;
  m_drawings = nullptr;
  vexo::chart::release_signal_icons();
  {
    vexo::CriticalSectionLock lock(m_lock);
    m_signalPoints.Clear();
  }
  for (HICON& icon : m_toolIcons) {
    if (icon) DestroyIcon(icon);
    icon = nullptr;
  }
  // Must stay last: clearing the signal points above still enters this lock.
  DeleteCriticalSection(&m_lock);
}

// Keeps the arrays, m_capacity and m_dataCount; just the counts, range, signal points and
// selection are reset. The minimum starts high so that the first merged line pulls it down. The
// maximum starts at 0, so merging a line of -3 to -1 gives the range -3 to 0.
void vexoChartBase::ClearData() {
  m_maxValue = 0.0;
  m_minValue = 1e9;
  m_baseValue = 0.0;
  _numData = 0;
  m_lineCount = 0;
  {
    vexo::CriticalSectionLock lock(m_lock);
    m_signalPoints.Clear();
  }
  m_selectedLine = -1;
}

// Colours are stored beside the pens because painting and GetLineColor cannot cheaply read them
// back from a handle. Slot numbers map to table entries by subtracting the group's first slot:
// slot 8 is m_linePens[2], slot 57 is m_overlayPens[1].
void vexoChartBase::SetLinePen(int slot, COLORREF color, int width, int style) {
  if (slot == 0) {
    replace_pen(m_framePen, CreatePen(PS_SOLID, width, color));
  } else if (slot == 1) {
    replace_pen(m_upPen, CreatePen(PS_SOLID, width, color));
    m_upColor = color;
  } else if (slot == 2) {
    replace_pen(m_downPen, CreatePen(PS_SOLID, width, color));
    m_downColor = color;
  } else if (slot == 3) {
    replace_pen(m_flatPen, CreatePen(PS_SOLID, width, color));
    m_flatColor = color;
  } else if (slot == 4) {
    // GDI draws a PS_DOT pen as dotted at width 1 or less; a wider one comes out solid.
    replace_pen(m_gridPen, CreatePen(PS_DOT, width, color));
    replace_pen(m_gridPen2, CreatePen(PS_DOT, 1, 0x6E645A));
    replace_pen(m_midLinePen, CreatePen(PS_SOLID, 2, color));
  } else if (slot == 5) {
    replace_pen(m_selectPen, CreatePen(style, width, color));
  } else if (slot >= 6 && slot <= 20) {
    replace_pen(m_linePens[slot - 6], CreatePen(style, width, color));
    m_lineColors[slot - 6] = color;
  } else if (slot >= 31 && slot <= 45) {
    m_fillColors[slot - 31] = color;
  } else if (slot >= 56 && slot <= 70) {
    replace_pen(m_overlayPens[slot - 56], CreatePen(PS_SOLID, width, color));
    m_overlayColors[slot - 56] = color;
  }
}

// The pen serves as the "has been set" flag, since a stored colour of 0 is also valid black.
COLORREF vexoChartBase::GetLineColor(int slot) const {
  if (slot >= 6 && slot <= 20 && m_linePens[slot - 6]) return m_lineColors[slot - 6];
  if (slot >= 56 && slot <= 70 && m_overlayPens[slot - 56]) return m_overlayColors[slot - 56];
  return CLR_INVALID;
}

// Works in three stages: make the new arrays, swap them in, then reset contents and counts. The
// first successful call always grows, as m_capacity starts at 0. Growing does not carry old values
// over, so the caller must fill the lines again.
int vexoChartBase::AllocLineValues(int lineCount, int dataCount, int overlayCount, int overlayAllocated) {
  if (dataCount < 1 || lineCount < 0 || lineCount > kMaxLines) return 0;
  if (overlayCount < 0 || overlayCount > kMaxOverlays || overlayAllocated < 0 || overlayAllocated > kMaxOverlays) {
    return 0;
  }
  // Every new array is made before any old one goes, so a failure leaves the pane as it was.
  const bool grow = dataCount > m_capacity;
  // Rounds up to a multiple of 512: 512 stays 512, while 513 gives (513 + 511) / 512 = 2 steps, or
  // 1024. The sum is done in 64 bits because a dataCount near INT32_MAX would overflow 32.
  const int64_t capacity =
      grow ? (static_cast<int64_t>(dataCount) + kCapacityStep - 1) / kCapacityStep * kCapacityStep : m_capacity;
  if (capacity > INT32_MAX) return 0;
  // Overlay arrays must match m_capacity, so growth remakes them even when their number is
  // unchanged.
  const bool remake_overlays = grow || overlayAllocated != m_overlayAllocated;

  double* lines[kMaxLines] = {};
  tagHistoryData* daily[kMaxOverlays] = {};
  tagMinuteDataBase* minute[kMaxOverlays] = {};
  bool ok = true;
  // Makes arrays for the full 15 lines whatever lineCount is, so a later call with more lines
  // needs no allocation at the same capacity.
  for (int i = 0; grow && ok && i < kMaxLines; ++i) {
    lines[i] = static_cast<double*>(pane_calloc(static_cast<size_t>(capacity), sizeof(double)));
    ok = lines[i] != nullptr;
  }
  for (int k = 0; remake_overlays && ok && k < overlayAllocated; ++k) {
    daily[k] = static_cast<tagHistoryData*>(pane_calloc(static_cast<size_t>(capacity), sizeof(tagHistoryData)));
    minute[k] = static_cast<tagMinuteDataBase*>(pane_calloc(static_cast<size_t>(capacity), sizeof(tagMinuteDataBase)));
    ok = daily[k] != nullptr && minute[k] != nullptr;
  }
  if (!ok) {
    for (double* values : lines) pane_free(values);
    for (int k = 0; k < kMaxOverlays; ++k) {
      pane_free(daily[k]);
      pane_free(minute[k]);
    }
    return 0;
  }

  if (grow) {
    for (int i = 0; i < kMaxLines; ++i) {
      pane_free(m_lineValues[i]);
      m_lineValues[i] = lines[i];
    }
  }
  if (remake_overlays) {
    // Slots beyond the new count lose their arrays too: kept ones would be shorter than the
    // capacity the pane now claims for every overlay array.
    for (int k = 0; k < kMaxOverlays; ++k) {
      pane_free(m_overlayDaily[k]);
      pane_free(m_overlayMinute[k]);
      m_overlayDaily[k] = daily[k];
      m_overlayMinute[k] = minute[k];
    }
    m_overlayAllocated = overlayAllocated;
  }
  // Set before the clearing below, which uses it as the length of each array.
  m_capacity = static_cast<int32_t>(capacity);

  // Fills the whole capacity, not just dataCount. Lines from lineCount up are not reset here.
  for (int i = 0; i < lineCount; ++i) vexoCalc_setinvalid(m_lineValues[i], m_capacity);
  // Slots at or above overlayAllocated have null arrays, which ClearOverlayData skips.
  for (int k = 0; k < overlayCount; ++k) ClearOverlayData(k);
  m_lineCount = lineCount;
  // Must precede the AllocLineSlot calls, which size the hit buffers from m_dataCount.
  m_dataCount = dataCount;
  m_overlayCount = overlayCount;
  // Lines drawn as polylines and the overlays in use can be picked: their hit buffers follow the
  // new position count.
  for (int i = 0; i < lineCount; ++i) {
    if (m_drawTypes[i] != 0 && m_drawTypes[i] != 20) continue;
    m_lineSlots[i].hitTest = 1;
    AllocLineSlot(i, false);
  }
  for (int k = 0; k < overlayCount; ++k) {
    m_overlaySlots[k].hitTest = 1;
    AllocLineSlot(k, true);
  }
  return 1;
}

int vexoChartBase::ClearOverlayData(int slot) {
  if (slot < 0 || slot >= kMaxOverlays || m_capacity < 1) return 1;
  if (m_overlayDaily[slot]) std::memset(m_overlayDaily[slot], 0, sizeof(tagHistoryData) * m_capacity);
  if (m_overlayMinute[slot]) std::memset(m_overlayMinute[slot], 0, sizeof(tagMinuteDataBase) * m_capacity);
  return 1;
}

int vexoChartBase::SetZoomLevel(int paneWidth, int level) {
  if (level <= kZoomRows - 1) {
    const ZoomRow& row = kZoomTable[level < 0 ? 0 : level];
    m_barWidth = row.width;
    m_barSpacing = row.spacing;
  } else if (m_zoomLevel > level) {
    m_barWidth /= 2;
    m_barSpacing /= 2;
  } else {
    m_barWidth *= 2;
    m_barSpacing *= 2;
  }
  m_zoomLevel = level;
  // With the default margins of 60 and 50, a pane 1000 wide at level 0 has 1000 - 60 - 50 - 10 - 2
  // = 878 left. Divided by a step of 59, that is about 14.9 bars before to_pixel makes it whole.
  const double room = static_cast<double>(paneWidth) - m_marginLeft - m_marginRight - m_barSpacing - 2.0;
  const double step = m_barSpacing + m_barWidth;
  return step > 0 ? vexo::chart::to_pixel(room / step) : 0;
}

// Edits the line in place. Valid 5, invalid, 8 becomes 5, 5, 8, or 5, 0, 8 with zeroFill;
// keepInvalid overrides both. Filled-in zeros do not enter the range, so here it widens to 5 and 8
// either way.
void vexoChartBase::CalcValueRange(int line, int count, int merge, int zeroFill, int keepInvalid) {
  // Stored before the checks and uncapped, so it changes even when the line has no array; the scan
  // itself stops at m_capacity.
  _numData = count;
  if (line < 0 || line >= kMaxLines || !m_lineValues[line]) return;
  double* v = m_lineValues[line];
  const int n = count < m_capacity ? count : m_capacity;
  int first = 0;
  while (first < n && vexoCalc_invalid(v[first])) ++first;
  // A line without a valid value leaves the range alone. Leading invalid values are never filled,
  // since there is no earlier value to repeat.
  if (first >= n) return;
  double last = v[first];
  double high = -1e10;
  double low = 1e10;
  int from = first;
  if (merge) {
    high = low = last;
    from = first + 1;
  }
  for (int i = from; i < n; ++i) {
    if (!vexoCalc_invalid(v[i])) {
      last = v[i];
      if (last > high) high = last;
      if (last < low) low = last;
    } else if (!keepInvalid) {
      v[i] = zeroFill ? 0.0 : last;
    }
  }
  if (merge) {
    // Each bound moves outwards only, so the order in which lines are merged does not matter.
    if (high > m_maxValue) m_maxValue = high;
    if (low < m_minValue) m_minValue = low;
  }
}

void vexoChartBase::EnableKInfoDialog(int) {}

void vexoChartBase::UpdateKInfoDialog(int barIndex, const char16_t*, int) {
  if (m_paneKind == kCandlePane) m_kInfoIndex = barIndex;
}

void vexoChartBase::HideKInfoDialog() {}

// The original bitmap is selected back and the DC deleted before the pane's bitmap, which GDI
// would not delete while selected. Nulling the fields makes a repeated call return at once.
void vexoChartBase::release_memory_dc() {
  if (!m_memDC) return;
  if (m_oldBitmap) SelectObject(m_memDC, m_oldBitmap);
  if (m_oldFont) SelectObject(m_memDC, m_oldFont);
  DeleteDC(m_memDC);
  if (m_memBitmap) DeleteObject(m_memBitmap);
  m_memDC = nullptr;
  m_memBitmap = nullptr;
  m_oldBitmap = nullptr;
  m_oldFont = nullptr;
}
