// The terminal's skin in the tests: the built skin eskin (bin/eskin, written by
// skins/eskin/make_eskin.py), the headless screen, and stand-ins for the element classes of the
// text inputs ("edit", "combobox", "spin") while the skin engine has none registered, so that
// the templates' names and the dialog's logic can be tested headless. A stand-in keeps the text
// given to it and takes the focus; typing into it needs the real classes.
#pragma once

#include <string>

#include <gtest/gtest.h>

#include "platform/testing/testing.h"
#include "platform/text/text.h"
#include "testing/support.h"
#include "ui/guibase/core/du_plugin.h"
#include "ui/guibase/core/exports.h"
#include "ui/guibase/core/plugin_exports.h"
#include "ui/guibase/core/plugin_factory.h"

namespace skin_fixture {

class StandInInput : public duPlugin {};

// Registers a stand-in for each text-input keyword that has no class; true when any was needed.
inline bool register_input_stand_ins() {
  bool needed = false;
  for (const char* keyword : {"edit", "combobox", "spin"}) {
    if (vexo::guibase::find_plugin_class(keyword) != nullptr) continue;
    vexo::guibase::register_plugin_class({keyword, []() -> duPlugin* { return new StandInInput; }, nullptr, nullptr});
    needed = true;
  }
  return needed;
}

// The folder of the built skin, with its trailing '/'.
inline std::string eskin_folder() { return vexo::testing::bin_dir() + "/eskin/"; }

inline std::u16string u16(const std::string& utf8) { return vexo::utf8_to_u16(utf8).value(); }
inline std::string utf8(const char16_t* text) { return text == nullptr ? "" : vexo::u16_to_utf8(text).value(); }

// The screen point of the centre of an attached window's element.
inline POINT element_centre(HWND window, const char16_t* name) {
  POINT point{-1, -1};
  duPlugin* plugin = GetPluginByName(window, name);
  RECT rect{};
  if (plugin == nullptr || !Plugin_GetRect(plugin, &rect)) return point;
  point = {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
  ClientToScreen(window, &point);
  return point;
}

// Clicks the element (queued input; the window's loop delivers it), `dx` pixels right of its
// centre: clicks in a row at points far enough apart are not taken for a double click.
inline void click_element(HWND window, const char16_t* name, int dx = 0) {
  const POINT point = element_centre(window, name);
  ASSERT_GE(point.x, 0) << utf8(name);
  vexo::testing::inject_click(point.x + dx, point.y);
}

}  // namespace skin_fixture
