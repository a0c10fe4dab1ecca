// The keyword sets of the skin description: the root, control and window element names of the
// neutral and the vexogui set, compared exactly. (Type keywords, which make elements, are those
// registered with the element factory, plugin_factory.h.)
#pragma once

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

}  // namespace vexo::guibase
