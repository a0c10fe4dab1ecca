// Small helpers every test of the skin engine and its controls uses: the event lines a test
// compares, a rectangle as four numbers, UTF-8 of an element's name, and the owners that hand
// engine objects back when a test ends. Kept here once, so the test files of one program define
// no two helpers of one name.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text/text.h"
#include "platform/types.h"
#include "ui/guibase/core/du_object.h"
#include "ui/guibase/core/du_res_manager.h"
#include "ui/guibase/core/exports.h"

namespace guibase_test {

// Event lines as the engine and the probes write them, in order.
using Log = std::vector<std::string>;
// A rectangle as {left, top, right, bottom}, so a failed comparison prints all four.
using Rect = std::vector<LONG>;

// UTF-8 of a UTF-16 name; "?" for text that is no valid UTF-16.
inline std::string utf8(std::u16string_view text) { return vexo::u16_to_utf8(text).value_or("?"); }

// Hands an engine object back (Destroy) when its owner dies.
struct DestroyObject {
  void operator()(duObject* object) const { object->Destroy(); }
};
// A resource manager made by a test.
using ResManagerPtr = std::unique_ptr<duResManager, DestroyObject>;

// Releases a loaded skin when its owner dies.
struct ReleaseSkin {
  void operator()(duWindowManager* manager) const { ReleaseStyle(manager); }
};
using SkinPtr = std::unique_ptr<duWindowManager, ReleaseSkin>;

}  // namespace guibase_test
