// vexoStrategyChart::ExportData: every row of the current store as a CSV file the user chooses.
#include <cstring>
#include <string>

#include "platform/files/whole_file.h"
#include "platform/shell/file_dialog.h"
#include "platform/text/text.h"
#include "platform/window/messagebox.h"
#include "ui/windowbase/minute/strategy_chart.h"

namespace {

// A field as CSV writes it: quoted (with doubled quotes) when it holds a comma, a quote or a
// line break.
std::u16string csv_field(const std::u16string& text) {
  // Text without special characters comes back unchanged; a"b,c becomes "a""b,c".
  if (text.find_first_of(u",\"\r\n") == std::u16string::npos) return text;
  std::u16string out = u"\"";
  for (char16_t c : text) {
    if (c == u'"') out += u'"';
    out += c;
  }
  return out + u"\"";
}

std::u16string number(const char16_t* format, double value) {
  WCHAR text[64];
  vexo::swprintf(text, 64, format, value);
  return text;
}

}  // namespace

// The whole file is built in memory as GBK and written in one go after the last row. Header and
// rows walk m_props in the same order, which keeps names and values in matching columns.
void vexoStrategyChart::ExportData(LPCWSTR name) {
  WCHAR proposed[MAX_PATH];
  vexo::swprintf(proposed, MAX_PATH, u"%s.csv", name ? name : u"");
  CFileDialog dialog(FALSE, u"*.csv", proposed, OFN_HIDEREADONLY, u"csv文件(*.csv)|*.csv||", nullptr, 0, TRUE);
  if (dialog.DoModal() != IDOK) return;
  const std::u16string path = dialog.GetPathName();

  std::u16string header = u"日期,时间,账户资金";
  for (int v = 0; v < m_propCount; ++v) {
    // The extra zero byte ends the text even when a name fills its whole array.
    char field[sizeof m_props[v].name + 1] = {};
    std::memcpy(field, m_props[v].name, sizeof m_props[v].name);
    std::u16string wide = vexo::gbk_to_u16(field, vexo::OnInvalid::replace).value_or(u"");
    // The cut to 50 characters comes before the quoting, so it cannot remove a closing quote.
    header += u"," + csv_field(wide.substr(0, 50));
  }
  std::string bytes = vexo::u16_to_gbk(header + u"\r\n", vexo::OnInvalid::replace).value_or("");
  // Without a store the file still gets its header line.
  if (m_store) {
    for (int32_t block = 0; block < m_store->blockCount; ++block) {
      tagStrategyInfo* rows = nullptr;
      int count = 0;
      m_store->GetData(block, rows, count);
      for (int i = 0; i < count; ++i) {
        const tagStrategyInfo& row = rows[i];
        WCHAR head[96];
        vexo::swprintf(head, 96, u"%d,%d,%.04f", row.date, row.time, +row.fund);
        std::u16string line = head;
        for (int v = 0; v < m_propCount; ++v) {
          const int index = value_index(v);
          line += u",";
          // A property without a value index leaves an empty cell; its comma is already written,
          // so the later columns stay in place.
          if (index >= 0) line += number(u"%.04f", row.values[index]);
        }
        bytes += vexo::u16_to_gbk(line + u"\r\n", vexo::OnInvalid::replace).value_or("");
      }
      // The loop owns the array GetData hands back and frees it before the next block, so one
      // block of rows is held at a time.
      delete[] rows;
      m_store->DeleteHideData();
    }
  }
  if (!vexo::replace_file_contents(path, bytes.data(), bytes.size())) {
    WCHAR text[MAX_PATH + 32];
    vexo::swprintf(text, MAX_PATH + 32, u"无法写入文件：%s", path.c_str());
    MessageBoxW(m_hWnd, text, u"导出数据", MB_OK | MB_ICONWARNING);
  }
}
