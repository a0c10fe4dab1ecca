// The right-button menu of the account lists and their CSV export.
//
// The file is GBK (the ANSI code page) without a byte-order mark, a header line of the column
// titles, then the grid's rows top to bottom, each line ending with CR LF. A cell holding a comma,
// a double quote, CR or LF is quoted (its quotes doubled), so such a text stays one field; other
// cells stand as they are. Lines are converted whole, whatever their length.
#include <cstdio>

#include "platform/files/files.h"
#include "platform/shell/file_dialog.h"
#include "platform/text/text.h"
#include "terminal/panels/basic_list.h"
#include "terminal/panels/basic_list_columns.h"
#include "terminal/panels/panel_frame.h"
#include "terminal/panels/prompt_dlg.h"
#include "ui/windowbase/modules/uwp_env.h"
#include "ui/windowbase/modules/vexo_menu.h"

namespace {

constexpr std::size_t kMaxPath = 260;

void append_field(std::u16string& line, const char16_t* text) {
  const std::u16string_view value = text ? text : u"";
  if (value.find_first_of(u",\"\r\n") == std::u16string_view::npos) {
    line += value;
    return;
  }
  line += u'"';
  for (char16_t c : value) {
    if (c == u'"') line += u'"';
    line += c;
  }
  line += u'"';
}

// Writes `bytes` into a new file beside `target` and renames it over the target. False (the
// target untouched, the temporary file gone) when any step fails.
bool replace_file(const std::u16string& target, const std::string& bytes) {
  const std::u16string temp = target + u".exporting";
  HANDLE file = CreateFileW(temp.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool wrote = bytes.empty() || (WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                                                 nullptr) && written == bytes.size());
  const bool closed = CloseHandle(file);
  if (wrote && closed && MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
  DeleteFileW(temp.c_str());
  return false;
}

}  // namespace

std::u16string CVexoBasicList::DefaultExportName(int32_t kind, int32_t date) {
  static const char16_t* const kNames[] = {u"持仓", u"成交", u"委托", u"今日委托", u"今日成交", u"历史委托", u"历史成交", u"对账单"};
  if (kind < 0 || kind >= kKindCount) return {};
  char digits[16];
  std::snprintf(digits, sizeof digits, "%d", date);
  std::u16string name = kNames[kind];
  name += u'-';
  for (const char* c = digits; *c; ++c) name += static_cast<char16_t>(*c);
  return name + u".csv";
}

std::u16string CVexoBasicList::CsvText() {
  std::u16string text;
  const auto& columns = basic_list_columns(m_nKind);
  if (columns.empty()) return text;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (i > 0) text += u',';
    append_field(text, columns[i].title);
  }
  text += u"\r\n";
  const int count = std::min<int>(static_cast<int>(columns.size()), m_list._numColumn);
  for (int row = 0; row < m_list._numRow; ++row) {
    for (int column = 0; column < static_cast<int>(columns.size()); ++column) {
      if (column > 0) text += u',';
      if (column < count) append_field(text, m_list.GetItemText(row, column));
    }
    text += u"\r\n";
  }
  return text;
}

void CVexoBasicList::ExportCsv() {
  const std::u16string name = DefaultExportName(m_nKind, PanelLocalDate());
  CFileDialog dialog(FALSE, u"*.csv", name.c_str(), OFN_HIDEREADONLY, u"csv文件(*.csv)|*.csv||", nullptr, 0, TRUE);
  if (dialog.DoModal() != IDOK) return;
  const std::u16string path = dialog.GetPathName();
  if (path.empty() || path.size() >= kMaxPath || m_nKind < 0 || m_nKind >= kKindCount) return;
  const std::u16string text = CsvText();
  std::string bytes;
  if (!text.empty()) {
    const int size = WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                         nullptr);
    bytes.resize(size > 0 ? static_cast<std::size_t>(size) : 0);
    if (size > 0) {
      WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), bytes.data(), size, nullptr, nullptr);
    }
  }
  if (!replace_file(path, bytes)) ShowPromptBox(m_hWnd, u"导出数据失败！", false, false);
}

HMENU CVexoBasicList::BuildRightMenu() {
  HMENU menu = CreatePopupMenu();
  if (menu == nullptr) return nullptr;
  InsertMenuW(menu, 0, MF_BYPOSITION | MF_STRING, kExportCommand, u"导出数据");
  return menu;
}

void CVexoBasicList::ShowRightMenu(HWND grid, POINT point) {
  HMENU menu = BuildRightMenu();
  if (menu == nullptr) return;
  ClientToScreen(grid, &point);
  vexoMenu popup;
  popup.MapMenuFrom(menu);
  __in_menu_pop__ = 1;
  popup.TrackPopMenu(point.x, point.y, m_hWnd, 8);
  __in_menu_pop__ = 0;
  DestroyMenu(menu);
}
