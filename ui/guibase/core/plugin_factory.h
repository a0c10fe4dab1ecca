// The element factory: the element classes by type keyword (the XML tag of an element of a window
// template, compared without regard to ASCII case). Each class registers itself from its own
// source file; a keyword no class has registered is unknown, and its element is skipped with its
// whole subtree.
//
// Registration happens while libraries load (static registrars) or, for classes of a test
// program, before their windows attach; lookups come from the thread that owns the skin windows.
#pragma once

#include "platform/window/window.h"
#include "shared/export.h"

class duPlugin;

namespace vexo::guibase {

struct PluginClass {
  const char* keyword;                // type keyword (ASCII), kept by pointer: a literal
  duPlugin* (*create)();              // a new element with its initial values
  HWND (*hosted_window)(duPlugin*);   // the window an element of the class hosts, or null
  void (*refresh_font)(duPlugin*);    // takes the element's font again from the skin, or null
};

// Adds the class (replacing one registered under the same keyword).
VEXO_EXPORT void register_plugin_class(const PluginClass& plugin_class);
// The class of a keyword, or null when none is registered (or the keyword is null).
VEXO_EXPORT const PluginClass* find_plugin_class(const char* keyword);
// A new element of the keyword's class, or null for an unknown keyword.
VEXO_EXPORT duPlugin* create_plugin(const char* keyword);

// Registers a class when the library loads: one static object per class file.
struct PluginClassRegistrar {
  explicit PluginClassRegistrar(const PluginClass& plugin_class) { register_plugin_class(plugin_class); }
};

}  // namespace vexo::guibase
