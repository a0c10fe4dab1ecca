// vexoMinuteChart: the lines the user draws in the price pane, saved per user and instrument in
// "<home><user>\config\paintConfig\minute\<market>_<code>.conf" (section Count, then one section
// "graph_<k>" per line) and restored by the date and time of each anchor's bar.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

#include "base/memoryfactory/vexo_log.h"
#include "data/datacache/datacache_globals.h"
#include "data/datacache/folder_utils.h"
#include "platform/files/path.h"
#include "platform/text/text.h"
#include "ui/windowbase/chart/draw_gdi.h"
#include "ui/windowbase/minute/minute_chart.h"
#include "ui/windowbase/modules/ini_functions.h"

namespace {

// Saves the drawn lines of one instrument to an INI file and puts them back into the price pane.
// In memory an anchor is a slot number of the shown chart; in the file it is the date and time of
// the bar in that slot. The show buffer in m_mapShowData translates both ways, so it has to be
// filled before reading or writing. A line with a priced anchor whose bar is not shown waits as
// raw text in m_keptDrawings, filled by the read and appended by the next write. An empty path
// from PaintConfigFile means that nothing is read, deleted or written.
constexpr int32_t kMaxLines = 100;
constexpr int32_t kValueChars = 64;

// The keys of a line's section in written order, with the range a read value must lie in.
struct LineKey {
  const char16_t* name;
  int32_t minimum;
  int32_t maximum;
  int32_t fallback;
};
constexpr LineKey kPeriod = {u"period", 0, 1000000, 0};
constexpr LineKey kPenColor = {u"penColor", 0, 1000000000, 0};
constexpr LineKey kType = {u"dwType", 0, 10000000, 0};
constexpr LineKey kLineType = {u"lineType", 0, 10, 0};
constexpr LineKey kLineWidth = {u"lineWidth", 1, 10, 1};
// The anchor ranges carry no key name: one range serves the start, end and ext keys, whose names
// come from kAnchorKeys. That is why read_key takes the key and its range separately.
constexpr LineKey kDate = {nullptr, 0, 20991231, 0};
constexpr LineKey kTime = {nullptr, 0, 1000000, 0};
constexpr LineKey kPrice = {nullptr, 0, 2000000000, 0};
// Anchor keys: start, end and the third ("ext") anchor.
constexpr const char16_t* kAnchorKeys[3][3] = {{u"startDate", u"startTradeTime", u"startPrice"},
                                               {u"endDate", u"endTradeTime", u"endPrice"},
                                               {u"extDate", u"extTradeTime", u"extPrice"}};
// Every key of a section as it is kept and written back for a line that is not restored.
constexpr const char16_t* kAllKeys[] = {u"period",   u"penColor",     u"dwType",    u"lineType",       u"lineWidth",
                                        u"startDate", u"startTradeTime", u"startPrice", u"endDate", u"endTradeTime",
                                        u"endPrice", u"extDate",      u"extTradeTime", u"extPrice",   u"text"};
// The keys deletePaintConfig removes (period, lineType and lineWidth stay, as do the headers).
constexpr const char16_t* kDeletedKeys[] = {u"penColor", u"dwType",       u"startDate", u"startTradeTime",
                                            u"startPrice", u"endDate",    u"endTradeTime", u"endPrice",
                                            u"extDate",  u"extTradeTime", u"extPrice",  u"text"};

// Sections are numbered from 1, so k = 3 gives "graph_3"; the read, delete and write loops rely on
// the same numbering.
std::u16string section_name(int32_t k) {
  std::u16string name = u"graph_";
  for (char c : std::to_string(k)) name.push_back(static_cast<char16_t>(c));
  return name;
}

int32_t read_key(const std::u16string& section, const char16_t* key, const LineKey& range, const std::u16string& file) {
  return vexoReadInt(section.c_str(), key, range.fallback, range.minimum, range.maximum, file.c_str());
}

void write_int(const std::u16string& section, const char16_t* key, int64_t value, const std::u16string& file) {
  vexoWriteBigInt(section.c_str(), key, value, file.c_str());
}

// Widens byte by byte. The step through unsigned char stops a byte above 0x7F from being
// sign-extended into a different UTF-16 unit.
std::u16string ascii(const std::string& text) {
  std::u16string out;
  for (char c : text) out.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

// Market 0 and code 600000 give the file name "0_600000.conf". The result is empty when there is
// no home folder, when home and user cannot be joined, or when the code is refused as a single
// path component; callers test for that before touching the file.
std::u16string vexoMinuteChart::PaintConfigFile() const {
  const std::u16string_view home(__main_home__, vexo::wlen(__main_home__));
  const std::u16string_view user(__user_name__, vexo::wlen(__user_name__));
  if (home.empty()) return {};
  const std::u16string name = ascii(std::to_string(m_pStock->market()) + "_") + m_pStock->wide_code() + u".conf";
  const std::optional<std::u16string> folder = vexo::path_join_safe(home, user);
  if (!folder || !vexo::is_safe_component(m_pStock->wide_code())) return {};
  return vexo::path_join(*folder, u"config", u"paintConfig", u"minute", name);
}

// Linear search that returns the first matching slot, or -1 when the bar is not in the show
// buffer. The smaller of m_nSlots and kShowSlots bounds it, so it stays inside the buffer whatever
// the slot count.
int32_t vexoMinuteChart::getoffsetbyDateTime(int32_t date, int32_t time) {
  const auto show = m_mapShowData.find(KeyOf(*m_pStock));
  if (show == m_mapShowData.end() || !show->second) return -1;
  const int32_t slots = std::min(m_nSlots, static_cast<int32_t>(vexo::minute::kShowSlots));
  for (int32_t i = 0; i < slots; ++i) {
    const tagMinuteDataBase& bar = show->second[i];
    if (bar.trade_date == date && bar.time == time) return i;
  }
  return -1;
}

// Inverse of getoffsetbyDateTime. Both outputs are cleared first, so a missing buffer, an empty
// chart or a bar without a trade date yields 0 and 0. The m_nDataCount test also keeps the upper
// bound of the clamp from falling below 0.
void vexoMinuteChart::getDateTimebyoffset(int32_t& date, int32_t& time, int32_t slot) {
  date = 0;
  time = 0;
  const auto show = m_mapShowData.find(KeyOf(*m_pStock));
  if (show == m_mapShowData.end() || !show->second || m_nDataCount <= 0) return;
  // A slot at or past the bars takes the last bar: slot m_nDataCount holds none.
  slot = std::clamp(slot, 0, std::min(m_nDataCount, static_cast<int32_t>(vexo::minute::kShowSlots)) - 1);
  const tagMinuteDataBase& bar = show->second[slot];
  if (bar.trade_date == 0) return;
  date = bar.trade_date;
  time = bar.time;
}

// Both lists are emptied before the early return, so an instrument without a usable file does not
// inherit the lines or kept sections of the previous one, which the next save would write under
// the wrong name.
void vexoMinuteChart::readPaintConfig() {
  // The list is refilled: a selection of the old list would name another line.
  if (m_pPricePane->m_drawings) m_pPricePane->m_drawings->RemoveAll();
  m_nSelDrawing = -1;
  m_keptDrawings.clear();
  const std::u16string file = PaintConfigFile();
  if (file.empty() || !m_pPricePane->m_drawings) return;
  const int32_t count = vexoReadInt(u"Count", u"count", 0, 0, kMaxLines, file.c_str());
  for (int32_t k = 1; k <= count; ++k) {
    const std::u16string section = section_name(k);
    tagDrawGDI line;
    line.dwType = read_key(section, kType.name, kType, file);
    line.period = read_key(section, kPeriod.name, kPeriod, file);
    line.penColor = static_cast<COLORREF>(read_key(section, kPenColor.name, kPenColor, file));
    line.lineType = read_key(section, kLineType.name, kLineType, file);
    line.lineWidth = read_key(section, kLineWidth.name, kLineWidth, file);
    double* xs[3] = {&line.xStart, &line.xEnd, &line.xThrid};
    double* ys[3] = {&line.yStart, &line.yEnd, &line.yThrid};
    bool restored = true;
    for (int a = 0; a < 3; ++a) {
      const int32_t date = read_key(section, kAnchorKeys[a][0], kDate, file);
      const int32_t time = read_key(section, kAnchorKeys[a][1], kTime, file);
      const int32_t price = read_key(section, kAnchorKeys[a][2], kPrice, file);
      const int32_t slot = getoffsetbyDateTime(date, time);
      // A price of 0 marks an anchor that does not count: it gets slot -1 without blocking the
      // line. With start and end found and extPrice 0 the line is restored; with endPrice 12500
      // and no bar for its date and time the whole line is kept aside.
      if (slot < 0 && price != 0) restored = false;
      *xs[a] = slot;
      *ys[a] = price / 1000.0;
    }
    if (!restored) {
      // Its day is not shown: the section goes back into the file unchanged at the next save.
      std::vector<std::pair<std::u16string, std::u16string>> kept;
      for (const char16_t* key : kAllKeys) {
        char16_t value[kValueChars] = {};
        // Only keys with a non-empty value are kept, so a key that was absent is not created by
        // the next save.
        if (vexoReadString(section.c_str(), key, u"", value, kValueChars, file.c_str()) > 0) kept.emplace_back(key, value);
      }
      m_keptDrawings.push_back(std::move(kept));
      continue;
    }
    vexoReadString(section.c_str(), u"text", u"", line.text, tagDrawGDI::kTextChars, file.c_str());
    m_pPricePane->m_drawings->AddCopy(line);
  }
}

// The count stored in the file bounds the loop, so it cleans the sections of the last save; the
// Count key itself is left for writePaintConfig to replace.
void vexoMinuteChart::deletePaintConfig() {
  const std::u16string file = PaintConfigFile();
  if (file.empty()) return;
  const int32_t count = vexoReadInt(u"Count", u"count", 0, 0, kMaxLines, file.c_str());
  for (int32_t k = 1; k <= count; ++k) {
    const std::u16string section = section_name(k);
    for (const char16_t* key : kDeletedKeys) vexoDeleteKeyNode(section.c_str(), key, file.c_str());
  }
}

void vexoMinuteChart::writePaintConfig() {
  const auto show = m_mapShowData.find(KeyOf(*m_pStock));
  // Without the show buffer each anchor would be saved with date 0 and time 0, so the file is left
  // as it is.
  if (show == m_mapShowData.end() || !show->second) return;
  const std::u16string file = PaintConfigFile();
  if (file.empty()) {
    write_log(u"minute chart: drawn lines of %s are not saved, its code or the user name is no file name",
              m_pStock->wide_code().c_str());
    return;
  }
  // Has to run while the old Count is still in the file. Going from 5 lines to 3, graph_4 and
  // graph_5 would otherwise keep their anchors, and a kept line without a text would pick up the
  // text its new section held before.
  deletePaintConfig();
  const size_t cut = file.rfind(u'/');
  if (cut != std::u16string::npos && !FolderExist(file.substr(0, cut))) vexoCreateFolder(file.substr(0, cut));

  const DrawGDIList* lines = m_pPricePane->m_drawings;
  const int32_t shown = lines ? lines->GetCount() : 0;
  const int32_t total = shown + static_cast<int32_t>(m_keptDrawings.size());
  // Drawn lines are numbered first, so kept ones are the first to drop out at the limit: 98 drawn
  // and 5 kept lines make 103, and only the first two kept lines are saved, as graph_99 and
  // graph_100.
  const int32_t count = std::min(total, kMaxLines);
  if (total > kMaxLines) {
    write_log(u"minute chart: %d drawn lines, the first %d are saved", total, kMaxLines);
  }
  write_int(u"Count", u"count", count, file);
  int32_t k = 1;
  for (int32_t i = 0; i < shown && k <= count; ++i, ++k) {
    const tagDrawGDI* line = lines->GetAt(i);
    const std::u16string section = section_name(k);
    write_int(section, u"penColor", line->penColor, file);
    write_int(section, u"dwType", line->dwType, file);
    write_int(section, u"lineType", line->lineType, file);
    write_int(section, u"lineWidth", line->lineWidth, file);
    const double xs[3] = {line->xStart, line->xEnd, line->xThrid};
    const double ys[3] = {line->yStart, line->yEnd, line->yThrid};
    for (int a = 0; a < 3; ++a) {
      int32_t date = 0;
      int32_t time = 0;
      // A slot of -1 is clamped to 0, so an anchor that was not found is saved with the date and
      // time of the first bar. Its price of 0 still lets the line be restored when that day is no
      // longer shown.
      getDateTimebyoffset(date, time, static_cast<int32_t>(xs[a]));
      write_int(section, kAnchorKeys[a][0], date, file);
      write_int(section, kAnchorKeys[a][1], time, file);
      // Prices are stored in thousandths and cut, not rounded: 12.5 becomes 12500 and reads back
      // as 12.5, while 12.3456 becomes 12345 and reads back as 12.345.
      write_int(section, kAnchorKeys[a][2], static_cast<int64_t>(std::trunc(ys[a] * 1000.0)), file);
    }
    // An INI value is one line: a text of several lines is saved up to its first line break.
    std::u16string text(line->text, vexo::wlen(line->text));
    text = text.substr(0, text.find_first_of(u"\r\n"));
    vexoWriteString(section.c_str(), u"text", text.c_str(), file.c_str());
  }
  // k runs on from the drawn lines, which keeps the sections contiguous: after 3 drawn lines the
  // first kept one becomes graph_4, whatever its number was before.
  for (size_t kept = 0; kept < m_keptDrawings.size() && k <= count; ++kept, ++k) {
    const std::u16string section = section_name(k);
    for (const auto& [key, value] : m_keptDrawings[kept]) vexoWriteString(section.c_str(), key.c_str(), value.c_str(), file.c_str());
  }
}
