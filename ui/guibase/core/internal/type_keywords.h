// The keywords of the skin description: the two keyword sets (root, control and window element
// names) and the type keywords whose elements become skin elements, with the class each makes.
// Type keywords are compared without regard to ASCII case; structure names exactly.
#pragma once

#include "ui/guibase/core/internal/ascii.h"
#include "ui/guibase/core/internal/guibase_state.h"

namespace vexo::guibase {

struct KeywordSetNames {
  const char* root;     // the document's top-level element
  const char* control;  // under the root: holds the window templates
  const char* window;   // under the control element: one window template
};

inline constexpr KeywordSetNames kKeywordSets[] = {
    {"directui", "ducontrol", "duwindow"},  // kKeywordsDirectUi
    {"vexogui", "vexocontrol", "vexowindow"},  // kKeywordsVexoGui
};

inline const KeywordSetNames& keyword_set_names(int set) {
  return kKeywordSets[set == kKeywordsVexoGui ? 1 : 0];
}

struct TypeKeyword {
  const char* keyword;
  const char16_t* class_name;
};

inline constexpr TypeKeyword kTypeKeywords[] = {
    {"duwindow", u"duWindow"},
    {"vexowindow", u"duWindow"},
    {"button", u"duButton"},
    {"layout", u"duLayout"},
    {"tabbutton", u"duTabButton"},
    {"checkbox", u"duCheckBox"},
    {"radio", u"duRadio"},
    {"static", u"duStatic"},
    {"edit", u"duEdit"},
    {"scrollbar", u"duScroll"},
    {"scrollview", u"duScrollView"},
    {"reportview", u"duReportView"},
    {"listbox", u"duListBox"},
    {"combobox", u"duComboBox"},
    {"listboxex", u"duListBoxEx"},
    {"impanelnode", u"duIMPanelNode"},
    {"scrollcontainer", u"duScrollContainer"},
    {"spin", u"duSpin"},
    {"hwndobj", u"duHwndObj"},
    {"gifctrl", u"duGifCtrl"},
    {"ledtimer", u"duLEDTimer"},
    {"menubar", u"duMenuBar"},
    {"outlookbar", u"duOutlookBar"},
    {"progress", u"duProgress"},
    {"slider", u"duSlider"},
    {"splitter", u"duSplitter"},
    {"treectrl", u"duTreeCtrl"},
    {"link", u"duLink"},
    {"xmlstatic", u"duXmlStatic"},
    {"staticex", u"duStaticEx"},
    {"menuitem", u"duMenuItem"},
    {"page", u"duPage"},
    {"headerctrl", u"duHeaderCtrl"},
    {"listctrl", u"duListCtrl"},
    {"treelistctrl", u"duTreeListCtrl"},
    {"treelistitem", u"duTreeListItem"},
    {"flash", u"duFlash"},
    {"animation", u"duAnimation"},
    {"gridlayout", u"duGridLayout"},
    {"pie", u"duPie"},
    {"menu", u"duMenu"},
    {"mledit", u"duMLEdit"},
    {"remotectrl", u"duRemoteCtrl"},
    {"tabctrlex", u"duTabCtrlEx"},
    {"outlookbarex", u"duOutlookBarEx"},
    {"calendarctrl", u"duCalendarMonth"},
};

// The class an element tag makes (compared without regard to ASCII case), or null when the tag
// is no type keyword: such an element is skipped with its whole subtree.
inline const char16_t* type_keyword_class(const char* tag) {
  if (tag == nullptr) return nullptr;
  for (const TypeKeyword& k : kTypeKeywords) {
    if (ascii_iequal(tag, k.keyword)) return k.class_name;
  }
  return nullptr;
}

}  // namespace vexo::guibase
