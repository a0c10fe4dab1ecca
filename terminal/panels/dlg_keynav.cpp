/*
 * Searches the instruments of two markets for the text typed in a target edit and offers the
 * matches in a popup list. ShowMatches refreshes an open popup or creates one, and UpdateMatchList
 * rebuilds m_matches and shows its first rows. Row names carry the match index, which is how a
 * selected row leads back to its match. Picking posts the full instrument record to the main
 * frame. Setting m_exitFlag and forgetting the target go together as the way to end the popup.
 */
#include "terminal/panels/dlg_keynav.h"

#include <algorithm>
#include <cstring>

#include "base/memoryfactory/vexo_log.h"
#include "data/datacache/datacache_globals.h"
#include "data/datacache/finance_data.h"
#include "data/datacache/quote_data.h"
#include "shared/messages.h"
#include "shared/record_io.h"
#include "shared/skin_events.h"
#include "terminal/panels/gbk_text.h"
#include "terminal/panels/skin_dialog.h"
#include "terminal/shell/mainframe.h"
#include "ui/guibase/controls/du_list_box_ex.h"
#include "ui/guibase/core/du_plugin.h"
#include "ui/guibase/core/exports.h"
#include "ui/guibase/core/plugin_exports.h"

namespace {

constexpr UINT kKeyEnter = 0x0D, kKeyUp = 0x26, kKeyDown = 0x28;
constexpr UINT kControlId = 319;
constexpr size_t kSpellBytes = 20;

// Clears the whole field and copies at most N - 1 characters, so the text is always terminated.
template <size_t N>
void put(char16_t (&field)[N], const std::u16string& text) {
  std::fill(std::begin(field), std::end(field), u'\0');
  std::copy_n(text.begin(), std::min(text.size(), N - 1), field);
}

// Changes only a to z; digits and Chinese characters pass through as they are.
std::u16string upper(std::u16string text) {
  for (char16_t& c : text) {
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  }
  return text;
}

// The short spelling of an instrument from its master-code record, at most 20 bytes of it.
std::u16string spelling(int32_t market, const char* code) {
  tagSecurityMasterCode record{};
  // Without the finance data or a record the spelling is empty, and the instrument can still match
  // by code or name.
  if (_dataFinance == nullptr || !_dataFinance->getMasterCode(market, code, record)) return {};
  std::string_view spell = vexo::text_field(record.spell);
  if (spell.size() > kSpellBytes) spell = spell.substr(0, kSpellBytes);
  std::u16string wide = GbkToWide(spell);
  if (wide.size() > 20) wide.resize(20);
  return wide;
}

// Types 0 to 3 are listed, except type 0 instruments whose key has bit 23 set.
bool offered(const tagStockBaseIndex& instrument) {
  const int type = instrument.security_type();
  if (type < 0 || type > 3) return false;
  return !(type == 0 && (instrument.key & (uint64_t{1} << 23)) != 0);
}

}  // namespace

CDlgKeynav::CDlgKeynav() : m_result(std::make_unique<tagStockBaseIndex>()) {}

duPlugin* CDlgKeynav::list() const { return m_hWnd ? GetPluginByName(m_hWnd, kList) : nullptr; }
duPlugin* CDlgKeynav::row_template() const { return m_hWnd ? GetPluginByName(m_hWnd, kTemplate) : nullptr; }

// Reads the number that follows the template's name: a suffix of 12 gives 12. Null rows and other
// names give 0, which callers cannot tell from the first match.
int CDlgKeynav::RowIndex(duPlugin* row) {
  if (row == nullptr || row->GetName() == nullptr) return 0;
  const std::u16string_view name = row->GetName();
  const std::u16string_view prefix = kTemplate;
  if (name.size() <= prefix.size() || name.substr(0, prefix.size()) != prefix) return 0;
  int index = 0;
  for (char16_t c : name.substr(prefix.size())) {
    // The limit is tested before multiplying, so the largest possible result is 1000000009, which
    // fits an int.
    if (c < u'0' || c > u'9' || index > 100000000) break;
    index = index * 10 + (c - u'0');
  }
  return index;
}

// The template is itself a child of the list and the cloned rows follow it as siblings, so the
// walk starts after it and never returns the template.
std::vector<duPlugin*> CDlgKeynav::ShownRows() const {
  std::vector<duPlugin*> rows;
  duPlugin* tmpl = row_template();
  for (duPlugin* row = tmpl ? tmpl->GetNextSibling() : nullptr; row != nullptr; row = row->GetNextSibling()) {
    rows.push_back(row);
  }
  return rows;
}

void CDlgKeynav::ShowMatches() {
  if (m_hWnd != nullptr && IsWindow(m_hWnd)) {
    UpdateMatchList();
  } else {
    CreatePopup();
  }
}

void CDlgKeynav::CreatePopup() {
  if (m_target == nullptr) return;
  // The window starts with no size because its place depends on the edit. OnCreate runs inside
  // this call and already fills the list.
  if (!CreateEx(WS_EX_TOOLWINDOW, nullptr, u"", WS_POPUP, m_x, m_y, 0, 0, nullptr,
                reinterpret_cast<HMENU>(static_cast<uintptr_t>(kControlId)))) {
    return;
  }
  if (m_target == nullptr) {  // the creation found nothing to show
    DestroyPopup();
    return;
  }
  RECT edit{};
  m_target->GetRect(&edit);
  POINT corner{edit.left, edit.bottom};
  ClientToScreen(m_target->GetHwnd(), &corner);
  const int width = edit.right - edit.left;
  // Above the edit; an edit too near the screen's top (a search box in a title bar) gets the
  // wizard below it instead, where it can be seen.
  RECT screen{};
  ::GetWindowRect(GetDesktopWindow(), &screen);
  // With the edit's bottom at 900 the popup spans 633 to 869. With it at 200 on a screen starting
  // at 0, the top would be -67, so it opens at 200 instead.
  int top = corner.y - 267;
  if (top < screen.top) top = corner.y;
  // Starting 110 to the left and being 110 wider lines its right side up with the edit's. The
  // edit's window keeps the activation.
  SetWindowPos(m_hWnd, nullptr, corner.x - 110, top, width + 110, 236, SWP_NOACTIVATE | SWP_SHOWWINDOW);
  // An earlier pick or an emptied edit leaves the flag at 1, so it is reset just before the loop
  // starts.
  m_exitFlag = 0;
  RunPopupLoop();
}

int CDlgKeynav::OnCreate(CREATESTRUCTW* cs) {
  if (CNoActivePopupWnd::OnCreate(cs) == -1) return -1;
  duWindowManager* style = PanelSkin();
  if (style == nullptr || !WindowManager_Attach(style, m_hWnd, kSkinWindow)) {
    // A failed attach is logged, but creation still goes on and returns success.
    write_log(u"keyboard wizard: the skin window %s is not attached", kSkinWindow);
  }
  UpdateMatchList();
  const std::u16string first = std::u16string(kTemplate) + u"0";
  if (duPlugin* row = GetPluginByName(m_hWnd, first.c_str())) select(row);
  if (auto* box = dynamic_cast<duListBoxEx*>(list())) {
    SetFocusPlugin(m_hWnd, box);
    box->SetActive(1);
  }
  return 0;
}

void CDlgKeynav::UpdateMatchList() {
  duPlugin* box = list();
  duPlugin* tmpl = row_template();
  if (box == nullptr || tmpl == nullptr) return;
  while (duPlugin* row = tmpl->GetNextSibling()) Plugin_Delete(row);
  Plugin_Redraw(box, 1);
  // The query is upper-cased here; code, name and spelling are compared as stored.
  const std::u16string text = upper(m_target && m_target->GetText() ? m_target->GetText() : u"");
  // An emptied edit ends the popup. During creation, CreatePopup notices the forgotten target and
  // destroys the window before showing it.
  if (text.empty()) {
    m_exitFlag = 1;
    forget_target();
    return;
  }
  m_matches.clear();
  // Market 1 is searched first, so its matches come before those of market 0.
  for (int32_t market : {1, 0}) {
    const int32_t count = _dataQuote ? _dataQuote->GetStockNumByIndex(market) : 0;
    if (count <= 0) continue;
    // The buffer is sized from the count before the list is copied into it.
    std::vector<tagStockBaseIndex> instruments(static_cast<size_t>(count));
    if (_dataQuote->GetStockCodeList(market, instruments.data()) != 1) continue;
    for (size_t i = 0; i < instruments.size(); ++i) {
      const tagStockBaseIndex& instrument = instruments[i];
      const std::string code(vexo::text_field(instrument.code));
      const std::u16string spell = spelling(market, code.c_str());
      // The text may occur anywhere in code, name or spelling, so 00 finds 600000 as well as
      // 000001.
      const bool hit = instrument.wide_code().find(text) != std::u16string::npos ||
                       instrument.wide_name().find(text) != std::u16string::npos ||
                       spell.find(text) != std::u16string::npos;
      if (!hit || !offered(instrument)) continue;
      tagKeynavMatch match{};
      match.valid = 1;
      // The position within the market's list is kept, not the record; OnListPick fetches the
      // record with it.
      match.position = static_cast<int32_t>(i);
      put(match.code, instrument.wide_code());
      put(match.name, instrument.wide_name());
      put(match.spell, spell);
      match.market = market;
      m_matches.push_back(match);
    }
  }
  // With no matches the last index is -1 and no row is made.
  show_rows(0, std::min<int>(static_cast<int>(m_matches.size()), kMaxRows) - 1);
  const std::vector<duPlugin*> rows = ShownRows();
  // The old rows are deleted by now, so the selection must move to a new row or to null.
  select(rows.empty() ? nullptr : rows.front());
}

// Replaces the visible rows with matches first to last, both included and cut to the list's
// bounds. Scrolling works by calling this with a shifted range.
void CDlgKeynav::show_rows(int first, int last) {
  duPlugin* box = list();
  duPlugin* tmpl = row_template();
  if (box == nullptr || tmpl == nullptr) return;
  while (duPlugin* row = tmpl->GetNextSibling()) Plugin_Delete(row);
  first = std::max(first, 0);
  last = std::min(last, static_cast<int>(m_matches.size()) - 1);
  for (int i = first; i <= last; ++i) {
    // The clone gets the match index, not its place on screen, so RowIndex stays right after
    // scrolling.
    duPlugin* row = Plugin_Clone(tmpl, box, box->GetLastChild(), i);
    if (row == nullptr) break;
    const tagKeynavMatch& match = m_matches[static_cast<size_t>(i)];
    const char16_t* texts[] = {match.code, match.name, match.spell};
    int column = 0;
    for (duPlugin* cell = row->GetFirstChild(); cell != nullptr && column < 3; cell = cell->GetNextSibling()) {
      cell->SetText(texts[column++]);
    }
    Plugin_SetVisible(row, 1);
  }
  if (auto* listBox = dynamic_cast<duListBoxEx*>(box)) listBox->RefreshLayout();
  Plugin_Redraw(box, 1);
}

// Keeps the list box's selection and m_selectedRow the same; null clears both.
void CDlgKeynav::select(duPlugin* row) {
  if (auto* box = dynamic_cast<duListBoxEx*>(list())) {
    box->SetSelectedItem(row);
    Plugin_Redraw(box, 1);
  }
  m_selectedRow = row;
}

void CDlgKeynav::forget_target() { m_target = nullptr; }

void CDlgKeynav::OnListSelChange(duPlugin* row) {
  m_selectedRow = row;
  const std::vector<duPlugin*> rows = ShownRows();
  // The last row is tested first, so a single row counts as last and not as first.
  if (!rows.empty() && row == rows.back()) {
    m_atLastRow = 1;
    m_atFirstRow = 0;
  } else if (!rows.empty() && row == rows.front()) {
    m_atFirstRow = 1;
    m_atLastRow = 0;
  } else {
    m_atFirstRow = 0;
    m_atLastRow = 0;
  }
}

int CDlgKeynav::OnListPick() {
  // A pick without a target does nothing, so a repeated Enter or double click after the first one
  // posts no second message.
  if (m_target == nullptr) return -1;
  auto* box = dynamic_cast<duListBoxEx*>(list());
  // With nothing selected the index is 0, so the first match is taken if there is one.
  const int index = RowIndex(box ? box->GetSelectedItem() : nullptr);
  if (index >= 0 && index < static_cast<int>(m_matches.size()) && m_matches[static_cast<size_t>(index)].valid == 1) {
    const tagKeynavMatch& match = m_matches[static_cast<size_t>(index)];
    *m_result = tagStockBaseIndex{};
    if (_dataQuote != nullptr && _dataQuote->GetStockByIndex(match.market, match.position, *m_result) != -1) {
      // The message carries a pointer to the record owned by m_result, so this object must live
      // until the main frame has read it. A later pick overwrites the same record.
      PostMessageW(_mainFrameWnd, WM_VEXO_CODE_CHOSEN, 2, reinterpret_cast<LPARAM>(m_result.get()));
    }
  }
  // The popup ends even when no instrument could be fetched.
  m_exitFlag = 1;
  forget_target();
  return 0;
}

void CDlgKeynav::move_up() {
  auto* box = dynamic_cast<duListBoxEx*>(list());
  duPlugin* sel = box ? box->GetSelectedItem() : nullptr;
  const std::vector<duPlugin*> rows = ShownRows();
  // Row 0 is the first match, so there is nothing above it to scroll in.
  if (sel == nullptr || rows.empty() || RowIndex(sel) == 0) return;
  if (sel != rows.front()) {
    m_selectedRow = sel;
    Plugin_Redraw(box, 1);
    return;
  }
  // At the top row the first press only arms and the next one scrolls, unless the selection
  // handler has already marked the first row. It stays armed until Down is pressed.
  if (m_upArmed == 0 && m_atFirstRow == 0) {
    m_upArmed = 1;
    return;
  }
  // Rows 5 to 9 become 4 to 8. Their old pointers are gone after this, so the rows are collected
  // again before selecting.
  show_rows(RowIndex(rows.front()) - 1, RowIndex(rows.back()) - 1);
  const std::vector<duPlugin*> shown = ShownRows();
  select(shown.empty() ? nullptr : shown.front());
}

void CDlgKeynav::move_down() {
  auto* box = dynamic_cast<duListBoxEx*>(list());
  const std::vector<duPlugin*> rows = ShownRows();
  const int count = static_cast<int>(m_matches.size());
  // Nothing to scroll when the matches fit on one page or the last one is already shown.
  if (box == nullptr || count <= kMaxRows || rows.empty() || RowIndex(rows.back()) >= count - 1) return;
  // The wizard's own selected row (the one before this key), so the key that reaches the last
  // row does not arm yet.
  if (m_selectedRow != rows.back()) {
    m_selectedRow = box->GetSelectedItem();
    Plugin_Redraw(box, 1);
    return;
  }
  if (m_downArmed == 0 && m_atLastRow == 0) {
    m_downArmed = 1;
    return;
  }
  // Rows 5 to 9 become 6 to 10, and the selection stays on the bottom row.
  show_rows(RowIndex(rows.front()) + 1, RowIndex(rows.back()) + 1);
  const std::vector<duPlugin*> shown = ShownRows();
  select(shown.empty() ? nullptr : shown.back());
}

void CDlgKeynav::OnKeyDown(UINT key, UINT repeat, UINT flags) {
  if (key == kKeyEnter) {
    if (m_target == nullptr) return;
    OnListPick();
  } else if (key == kKeyUp) {
    // A key in one direction disarms the other, so turning round needs a fresh press at the edge
    // before scrolling.
    m_downArmed = 0;
    move_up();
  } else if (key == kKeyDown) {
    m_upArmed = 0;
    move_down();
  }
  CWnd::OnKeyDown(key, repeat, flags);
}

void CDlgKeynav::OnLButtonDown(UINT flags, POINT point) {
  RECT client{};
  ::GetClientRect(m_hWnd, &client);
  // Right and bottom edges are outside, as is usual for window rectangles.
  auto inside = [&point](const RECT& r) {
    return point.x >= r.left && point.x < r.right && point.y >= r.top && point.y < r.bottom;
  };
  bool onEdit = false;
  if (m_target != nullptr) {
    RECT edit{};
    m_target->GetRect(&edit);
    // The edit's rectangle is in its own window's coordinates and the click is in the popup's, so
    // both corners are converted before the test.
    MapWindowPoints(m_target->GetHwnd(), m_hWnd, reinterpret_cast<POINT*>(&edit), 2);
    onEdit = inside(edit);
  }
  // A click on the edit keeps the popup open so that typing can go on; elsewhere outside it ends
  // the popup without a pick.
  if (!inside(client) && !onEdit) {
    m_exitFlag = 1;
    forget_target();
  }
  CWnd::OnLButtonDown(flags, point);
}

LRESULT CDlgKeynav::WindowProc(UINT msg, WPARAM w, LPARAM l) {
  // Only the match list's events are acted on. Other skin events stop here with 0 and do not reach
  // the base class.
  if (msg == WM_VEXO_SKIN_EVENT) {
    auto* plugin = reinterpret_cast<duPlugin*>(w);
    const auto* info = reinterpret_cast<const duNotifyInfo*>(l);
    if (plugin == nullptr || info == nullptr || plugin->GetName() == nullptr ||
        std::u16string_view(plugin->GetName()) != kList) {
      return 0;
    }
    if (info->code == DUM_LBEXDBCLICK) return OnListPick();
    if (info->code == DUM_LBEXSELCHANGED) OnListSelChange(reinterpret_cast<duPlugin*>(info->param2));
    return 0;
  }
  return CNoActivePopupWnd::WindowProc(msg, w, l);
}
