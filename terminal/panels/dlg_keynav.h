// CDlgKeynav: the keyboard wizard above the main frame's search edit (skin window
// "self_choose_stock_dlg_popup_wnd"). On every change of the edit's text the frame calls
// ShowMatches: the instruments of SZ, then SH, whose code, name or short spelling contains the
// text (upper-cased) are listed, at most 8 rows at a time as clones of the list's hidden row
// template; Up and Down typed in the edit move through them (at the first or last row the first
// key arms, the next one scrolls by one match); Enter or a double click posts
// WM_VEXO_CODE_CHOSEN (wParam 2, lParam the result record) to _mainFrameWnd. An empty text, a
// pick, Escape, a click outside the wizard and the edit, or the frame losing the activation
// close it.
//
// Ownership: the frame keeps one wizard for the run; it owns the result record, which the
// frame's handler reads and the next pick overwrites. The target edit belongs to the frame's
// skin window. Threads: the UI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "shared/market_records.h"
#include "terminal/panels/popup_wnd.h"

// One match, 212 bytes.
struct tagKeynavMatch {
  int32_t valid;        // 1
  int32_t position;     // the instrument's place in its market's code list
  char16_t code[20];
  char16_t name[60];
  char16_t spell[20];   // the short spelling
  int32_t market;
};
static_assert(sizeof(tagKeynavMatch) == 212);

class CDlgKeynav : public CNoActivePopupWnd {
 public:
  static constexpr const char16_t* kSkinWindow = u"self_choose_stock_dlg_popup_wnd";
  static constexpr const char16_t* kList = u"listboxex_self_choose_stock_dlg_popup_wnd_list";
  static constexpr const char16_t* kTemplate = u"layout_self_choose_stock_dlg_popup_wnd_list_item_template_";
  static constexpr int kMaxRows = 8;

  CDlgKeynav();

  // The edit's text changed: the list follows it, or the wizard opens (with a target).
  void ShowMatches();
  // Opens the wizard above the target edit and runs it until it closes.
  void CreatePopup();
  // Matches the target's text again and shows the first rows.
  void UpdateMatchList();
  // Posts the selected row's instrument; -1 without a target.
  int OnListPick();
  // The list's selection moved to `row`.
  void OnListSelChange(duPlugin* row);

  // The match index of a row (the number after the template's name; 0 when none).
  static int RowIndex(duPlugin* row);
  // The rows shown, top to bottom.
  std::vector<duPlugin*> ShownRows() const;

  std::vector<tagKeynavMatch> m_matches;
  std::unique_ptr<tagStockBaseIndex> m_result;
  int32_t m_upArmed = 0, m_downArmed = 0, m_atFirstRow = 0, m_atLastRow = 0;
  duPlugin* m_selectedRow = nullptr;

 protected:
  int OnCreate(CREATESTRUCTW* cs) override;
  LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override;
  void OnKeyDown(UINT key, UINT repeat, UINT flags) override;
  void OnLButtonDown(UINT flags, POINT point) override;

 private:
  duPlugin* list() const;
  duPlugin* row_template() const;
  // Replaces the shown rows by the matches first … last (indexes, clamped to the matches).
  void show_rows(int first, int last);
  void select(duPlugin* row);
  void forget_target();
  void move_up();
  void move_down();
};
