// vexoHistoryChart: the main pane's drawings saved per user and instrument in
// "<home><user>\config\paintConfig\history\<market>_<code>.conf" (section Count with one key per
// period, then "graph_<period>_<n>" per drawing) and restored by the date and time of each
// anchor's bar; and the colours of the overlay pens.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#include "base/memoryfactory/vexo_log.h"
#include "data/datacache/datacache_globals.h"
#include "data/datacache/folder_utils.h"
#include "platform/files/path.h"
#include "platform/text/text.h"
#include "ui/windowbase/chart/draw_gdi.h"
#include "ui/windowbase/history/history_chart.h"
#include "ui/windowbase/modules/ini_functions.h"
#include "ui/windowbase/modules/uwp_env.h"

namespace {

// Saves the main pane's drawings to an INI file per user and instrument, loads them again, and
// assigns the overlay pens' colours. Anchors are bar indexes in memory but dates and times in the
// file, so loading looks the bar up and saving translates the index back. m_paintState links the
// two: it remembers the file and period the list belongs to, a fingerprint of each drawing as last
// loaded or saved, and the stored place of anchors whose bar was not found. Pending edits have to
// be saved before the instrument or period changes, because afterwards the state no longer
// matches.
constexpr int32_t kMaxDrawings = 100;
constexpr int kFirstOverlayPen = 56;
constexpr int kOverlayPens = 5;
constexpr int kFirstOverlayColour = 20;  // entry of uwpEnv.lineColors

// A key of a drawing section with the range a read value must lie in.
struct IntKey {
  const char16_t* name;
  int32_t fallback;
  int32_t minimum;
  int32_t maximum;
};
constexpr IntKey kPenColor = {u"penColor", 0, 0, 1000000000};
constexpr IntKey kType = {u"dwType", 0, 0, 10000000};
constexpr IntKey kPeriod = {u"period", 0, 0, 1000000};
constexpr IntKey kLineType = {u"lineType", 0, 0, 10};
constexpr IntKey kLineWidth = {u"lineWidth", 1, 1, 10};
// Date, time and price keys of the three anchors (start, end, ext).
constexpr IntKey kAnchorKeys[3][3] = {
    {{u"startDate", 0, 0, 20991231}, {u"startTradeTime", 0, 0, 1000000}, {u"startPrice", 0, 0, 90000000}},
    {{u"endDate", 0, 0, 20991231}, {u"endTradeTime", 0, 0, 1000000}, {u"endPrice", 0, 0, 90000000}},
    {{u"extDate", 0, 0, 20991231}, {u"extTradeTime", 0, 0, 1000000}, {u"extPrice", 0, 0, 90000000}}};
// The keys a period's clearing removes, in removal order.
constexpr const char16_t* kClearedKeys[] = {u"period",    u"penColor",      u"dwType",     u"lineType",
                                            u"lineWidth", u"startDate",     u"startTradeTime", u"startPrice",
                                            u"endDate",   u"endTradeTime",  u"endPrice",   u"extDate",
                                            u"extTradeTime", u"extPrice",   u"text"};

// Widens byte by byte without decoding, which is enough for the digits and ASCII names built here.
// The step through unsigned char stops bytes above 127 from being sign-extended.
std::u16string ascii(const std::string& text) {
  std::u16string out;
  for (char c : text) out.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
  return out;
}

std::u16string count_key(int32_t period) { return ascii("count_" + std::to_string(period)); }

// n counts from 1, so the drawing at list index 0 is in section graph_<period>_1.
std::u16string section_name(int32_t period, int32_t n) {
  return ascii("graph_" + std::to_string(period) + "_" + std::to_string(n));
}

int32_t read_key(const std::u16string& section, const IntKey& key, const std::u16string& file) {
  return vexoReadInt(section.c_str(), key.name, key.fallback, key.minimum, key.maximum, file.c_str());
}

void write_key(const std::u16string& section, const char16_t* key, int64_t value, const std::u16string& file) {
  vexoWriteBigInt(section.c_str(), key, value, file.c_str());
}

// Decides which stored types are loaded. A new tool has to be added here too, or its drawings are
// written but skipped on reading.
bool known_tool(int32_t type) {
  switch (type) {
    case DRAW_SEGMENT: case DRAW_LINE: case DRAW_END_DOT_SEGMENT: case DRAW_RAY: case DRAW_GOLDEN_LEVELS:
    case DRAW_UP_MARK: case DRAW_DOWN_MARK: case DRAW_CHANNEL: case DRAW_ARC: case DRAW_RECTANGLE:
    case DRAW_GANN_FAN: case DRAW_SPEED_LINES: case DRAW_CYCLE_LINES: case DRAW_FIBONACCI_TIME:
    case DRAW_OCTAVE_LINES: case DRAW_PERCENT_LINES: case DRAW_TEXT: case DRAW_HORIZONTAL_LINE:
    case DRAW_VERTICAL_LINE:
      return true;
    default:
      return false;
  }
}

template <class T>
void append_bytes(std::vector<uint8_t>& out, const T& value) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(&value);
  out.insert(out.end(), bytes, bytes + sizeof value);
}

}  // namespace

namespace vexo::history {

// Adds the values field by field rather than copying the whole record, so padding bytes cannot
// make two equal drawings differ. A field that is saved to the file but left out here would not
// trigger a save when it alone changes.
std::vector<uint8_t> drawing_fingerprint(const tagDrawGDI& d) {
  std::vector<uint8_t> out;
  for (int32_t field : {d.dwType, d.period, static_cast<int32_t>(d.penColor), d.lineType, d.lineWidth}) {
    append_bytes(out, field);
  }
  for (double field : {d.xStart, d.yStart, d.xEnd, d.yEnd, d.xThrid, d.yThrid}) append_bytes(out, field);
  append_bytes(out, d.text);
  return out;
}

}  // namespace vexo::history

// Returns an empty path when there is no home folder or when the code or user name cannot serve as
// a path part; callers take that as nothing to load or save.
std::u16string vexoHistoryChart::paint_config_path() const {
  const std::u16string_view home(__main_home__, vexo::wlen(__main_home__));
  const std::u16string_view user(__user_name__, vexo::wlen(__user_name__));
  if (home.empty() || !vexo::is_safe_component(m_stock->wide_code())) return {};
  const std::optional<std::u16string> folder = vexo::path_join_safe(home, user);
  if (!folder) return {};
  const std::u16string name = ascii(std::to_string(static_cast<int64_t>(m_stock->market())) + "_") +
                              m_stock->wide_code() + u".conf";
  return vexo::path_join(*folder, u"config", u"paintConfig", u"history", name);
}

// Finds the first shown bar of the given date, or -1. Periods below 100 search the minute bars and
// need the time to match as well; other periods search the day bars and ignore the time.
int32_t vexoHistoryChart::getoffsetbyDateTime(int32_t date, int32_t time, int32_t period) const {
  const bool minute = period < 100;
  for (int32_t i = 0; i < m_showCount; ++i) {
    if (minute ? (m_minShow[i].trade_date == date && m_minShow[i].time == time)
               : static_cast<int32_t>(m_dayShow[i].date) == date) {
      return i;
    }
  }
  return -1;
}

// The reverse of getoffsetbyDateTime. Day bars have no time and give -1; an empty series gives
// date 0.
void vexoHistoryChart::getDateTimebyoffset(int32_t& date, int32_t& time, int32_t index, int32_t period) const {
  const bool minute = period < 100;
  date = 0;
  time = minute ? 0 : -1;
  if (m_showCount <= 0) return;
  // A position left or right of the series (an end anchor one past the last bar, a tool drawn
  // into the empty space) takes the nearest bar.
  index = std::clamp(index, 0, m_showCount - 1);
  if (minute) {
    date = m_minShow[index].trade_date;
    time = m_minShow[index].time;
  } else {
    date = static_cast<int32_t>(m_dayShow[index].date);
  }
}

// Appends the stored drawings of the current period to the pane's list without emptying it first;
// reload_drawings does that.
void vexoHistoryChart::readPaintConfig() {
  DrawGDIList* list = m_panes[0].m_drawings;
  const std::u16string file = paint_config_path();
  const int32_t period = period_value();
  // Reset before the early return, so that after a failed load the file name is empty and
  // save_pending_drawings writes nothing.
  m_paintState = {};
  if (list == nullptr || file.empty()) return;
  const size_t cut = file.rfind(u'/');
  if (!FolderExist(file.substr(0, cut))) vexoCreateFolder(file.substr(0, cut));
  const int32_t count = vexoReadInt(u"Count", count_key(period).c_str(), 0, 0, kMaxDrawings, file.c_str());
  for (int32_t n = 1; n <= count; ++n) {
    const std::u16string section = section_name(period, n);
    tagDrawGDI drawing;
    drawing.penColor = static_cast<COLORREF>(read_key(section, kPenColor, file));
    drawing.dwType = read_key(section, kType, file);
    if (!known_tool(drawing.dwType)) {
      write_log(u"history chart: drawing %s of %s has no known tool type and is not loaded", section.c_str(),
                file.c_str());
      continue;
    }
    drawing.period = read_key(section, kPeriod, file);
    drawing.lineType = read_key(section, kLineType, file);
    drawing.lineWidth = read_key(section, kLineWidth, file);
    double* xs[3] = {&drawing.xStart, &drawing.xEnd, &drawing.xThrid};
    double* ys[3] = {&drawing.yStart, &drawing.yEnd, &drawing.yThrid};
    vexo::history::KeptAnchors kept;
    bool anyMissing = false;
    for (int a = 0; a < 3; ++a) {
      const int32_t date = read_key(section, kAnchorKeys[a][0], file);
      const int32_t time = read_key(section, kAnchorKeys[a][1], file);
      const int32_t price = read_key(section, kAnchorKeys[a][2], file);
      // The index depends on the bars shown now, so the series must be built before the drawings
      // are loaded.
      int32_t index = getoffsetbyDateTime(date, time, drawing.period);
      if (index < 0) {
        index = a == 1 ? m_showCount : 0;
        kept.missing[a] = true;
        kept.x[a] = index;
        kept.date[a] = date;
        kept.time[a] = time;
        anyMissing = true;
      }
      *xs[a] = index;
      *ys[a] = price / 1000.0;
    }
    vexoReadString(section.c_str(), u"text", u"", drawing.text, tagDrawGDI::kTextChars, file.c_str());
    const int added = list->AddCopy(drawing);
    if (added >= 0 && anyMissing) {
      // Points to the list's own copy, not to the local drawing, since saving recognises the
      // record by its address.
      kept.record = list->GetAt(added);
      m_paintState.kept.push_back(kept);
    }
  }
  m_paintState.file = file;
  m_paintState.period = period;
  // Taken from the list after loading, so the loaded state itself does not count as a change.
  for (int i = 0; i < list->GetCount(); ++i) m_paintState.saved.push_back(vexo::history::drawing_fingerprint(*list->GetAt(i)));
}

// Clears the sections that the stored count covers and leaves the count itself in place.
void vexoHistoryChart::deletePanitConfig(int32_t period) {
  const std::u16string file = paint_config_path();
  if (file.empty()) return;
  const int32_t count = vexoReadInt(u"Count", count_key(period).c_str(), 0, 0, kMaxDrawings, file.c_str());
  for (int32_t n = 1; n <= count; ++n) {
    const std::u16string section = section_name(period, n);
    // Only the listed keys are removed, so a key newly added to the writer belongs in that list as
    // well.
    for (const char16_t* key : kClearedKeys) vexoDeleteKeyNode(section.c_str(), key, file.c_str());
  }
}

// Rewrites the whole period: old sections are cleared, then the count and one section per drawing
// are written. A null list is saved as zero drawings.
void vexoHistoryChart::writePanitConfig() {
  const DrawGDIList* list = m_panes[0].m_drawings;
  const std::u16string file = paint_config_path();
  if (file.empty()) {
    write_log(u"history chart: the drawings of %s are not saved, its code or the user name is no file name",
              m_stock->wide_code().c_str());
    return;
  }
  const int32_t period = period_value();
  // Has to run before the new count is written, because it reads the old one. Going from five
  // drawings to two, sections 3 to 5 are cleared only while the file still says 5.
  deletePanitConfig(period);
  const size_t cut = file.rfind(u'/');
  if (!FolderExist(file.substr(0, cut))) vexoCreateFolder(file.substr(0, cut));
  const int32_t total = list != nullptr ? list->GetCount() : 0;
  const int32_t count = std::min(total, kMaxDrawings);
  if (total > kMaxDrawings) {
    write_log(u"history chart: %d drawings of %s, the first %d are saved", total, m_stock->wide_code().c_str(),
              kMaxDrawings);
  }
  vexoWriteInt(u"Count", count_key(period).c_str(), count, file.c_str());
  std::vector<std::vector<uint8_t>> saved;
  for (int32_t i = 0; i < count; ++i) {
    const tagDrawGDI& d = *list->GetAt(i);
    const std::u16string section = section_name(period, i + 1);
    write_key(section, kPenColor.name, d.penColor, file);
    write_key(section, kType.name, d.dwType, file);
    write_key(section, kPeriod.name, d.period, file);
    write_key(section, kLineType.name, d.lineType, file);
    write_key(section, kLineWidth.name, d.lineWidth, file);
    // Compares addresses only and finds a record just for drawings that had an anchor without a
    // shown bar when loaded.
    const auto kept = std::find_if(m_paintState.kept.begin(), m_paintState.kept.end(),
                                   [&d](const vexo::history::KeptAnchors& k) { return k.record == &d; });
    const double xs[3] = {d.xStart, d.xEnd, d.xThrid};
    const double ys[3] = {d.yStart, d.yEnd, d.yThrid};
    for (int a = 0; a < 3; ++a) {
      int32_t date = 0;
      int32_t time = 0;
      // The exact comparison works because x was set from this same whole index on loading; any
      // move of the anchor makes it differ, and the bar under the new position is saved instead.
      if (kept != m_paintState.kept.end() && kept->missing[a] && kept->x[a] == xs[a]) {
        // The anchor's bar is not shown and the anchor was not moved: its stored place stays.
        date = kept->date[a];
        // Day periods get -1, the same value getDateTimebyoffset gives, whatever time was read
        // from the file.
        time = d.period < 100 ? kept->time[a] : -1;
      } else {
        // The cast drops the fraction, so an anchor at 7.9 is saved with bar 7.
        getDateTimebyoffset(date, time, static_cast<int32_t>(xs[a]), d.period);
      }
      write_key(section, kAnchorKeys[a][0].name, date, file);
      write_key(section, kAnchorKeys[a][1].name, time, file);
      // Thousandths are cut off, not rounded: 12.3456 is stored as 12345.
      write_key(section, kAnchorKeys[a][2].name, static_cast<int64_t>(std::trunc(ys[a] * 1000.0)), file);
    }
    // An INI value is one line: a text of two lines is saved up to its line break, which is all
    // the text tool draws.
    std::u16string text(d.text, vexo::wlen(d.text));
    // Without a line break find_first_of returns npos, and substr then keeps the whole text.
    text = text.substr(0, text.find_first_of(u"\r\n"));
    vexoWriteString(section.c_str(), u"text", text.c_str(), file.c_str());
    // The fingerprint is of the drawing in memory, with its full text, so a text shortened in the
    // file does not look like a change at the next check.
    saved.push_back(vexo::history::drawing_fingerprint(d));
  }
  m_paintState.file = file;
  m_paintState.period = period;
  m_paintState.saved = std::move(saved);
}

// Saves only when the list differs from the last loaded or saved state, and not while a tool is
// being drawn, moved or waiting for its third point, when the drawing is unfinished.
void vexoHistoryChart::save_pending_drawings() {
  const vexoChartBase& pane = m_panes[0];
  const DrawGDIList* list = pane.m_drawings;
  if (list == nullptr || pane.m_drawingMode != 0 || pane.m_movingTool >= 0 || pane.m_thirdPointPending != 0) return;
  // Only a list read or saved for this instrument and period is saved here: after a switch it
  // belongs to another file or period.
  if (m_paintState.file.empty() || m_paintState.file != paint_config_path() || m_paintState.period != period_value()) {
    return;
  }
  // Comparing the counts first also keeps the index into the saved fingerprints in range, as the
  // loop runs only when both sizes are equal.
  bool changed = static_cast<size_t>(list->GetCount()) != m_paintState.saved.size();
  for (int i = 0; !changed && i < list->GetCount(); ++i) {
    changed = vexo::history::drawing_fingerprint(*list->GetAt(i)) != m_paintState.saved[static_cast<size_t>(i)];
  }
  if (changed) writePanitConfig();
}

// Replaces the list with what the file holds, so edits not saved before are lost. It does nothing
// while a drawing or move is in progress, which would otherwise lose its record.
void vexoHistoryChart::reload_drawings() {
  vexoChartBase& pane = m_panes[0];
  if (pane.m_drawings == nullptr || pane.m_drawingMode != 0 || pane.m_movingTool >= 0 || pane.m_thirdPointPending != 0) {
    return;
  }
  pane.m_drawings->RemoveAll();
  readPaintConfig();
}

// Updates the overlay pens after a removal: first is the place of the removed overlay counted from
// 0, count the number left. With none left, the pens return to the palette's own order.
void vexoHistoryChart::ResetColor(int32_t first, int32_t count) {
  vexoChartBase& pane = m_panes[0];
  if (count <= 0) {
    for (int k = 0; k < kOverlayPens; ++k) {
      pane.SetLinePen(kFirstOverlayPen + k, uwpEnv.lineColors[kFirstOverlayColour + k], 1, PS_SOLID);
    }
    return;
  }
  // The cap of four keeps k + 1 within the five pens.
  count = std::min(count, kOverlayPens - 1);
  // The overlays after the removed one move up one place and keep their colours.
  for (int32_t k = std::max(first, 0); k < count; ++k) {
    // Going upwards matters: each pen takes its neighbour's colour before the neighbour is
    // overwritten. With the first of two overlays removed, pen 56 takes the colour of pen 57.
    pane.SetLinePen(kFirstOverlayPen + k, pane.GetLineColor(kFirstOverlayPen + k + 1), 1, PS_SOLID);
  }
  for (int32_t k = count; k < kOverlayPens; ++k) {
    // Each free pen is set before the next is chosen, so the next choice sees it as used. If pen
    // 56 now has palette entry 21, pen 57 gets entry 20 and pen 58 gets entry 22.
    pane.SetLinePen(kFirstOverlayPen + k, GetInvaliddColor(k), 1, PS_SOLID);
  }
}

// Returns the first overlay palette colour that none of the first n overlay pens has. With n = 0
// that is the first entry, which is also the fallback when all five are taken.
COLORREF vexoHistoryChart::GetInvaliddColor(int32_t n) const {
  n = std::clamp(n, 0, kOverlayPens);
  const vexoChartBase& pane = m_panes[0];
  for (int entry = 0; entry < kOverlayPens; ++entry) {
    const COLORREF colour = uwpEnv.lineColors[kFirstOverlayColour + entry];
    bool used = false;
    for (int32_t k = 0; k < n && !used; ++k) used = pane.GetLineColor(kFirstOverlayPen + k) == colour;
    if (!used) return colour;
  }
  return uwpEnv.lineColors[kFirstOverlayColour];
}
