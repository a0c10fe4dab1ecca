#include "ui/guibase/core/plugin_factory.h"

#include <vector>

#include "ui/guibase/core/internal/ascii.h"

namespace vexo::guibase {

namespace {

// Never destroyed: registrars of other files may run before or after any destructor order.
std::vector<PluginClass>& registry() {
  static auto* classes = new std::vector<PluginClass>;
  return *classes;
}

}  // namespace

void register_plugin_class(const PluginClass& plugin_class) {
  if (plugin_class.keyword == nullptr || plugin_class.create == nullptr) return;
  for (PluginClass& known : registry()) {
    if (ascii_iequal(known.keyword, plugin_class.keyword)) {
      known = plugin_class;
      return;
    }
  }
  registry().push_back(plugin_class);
}

const PluginClass* find_plugin_class(const char* keyword) {
  if (keyword == nullptr) return nullptr;
  for (const PluginClass& known : registry()) {
    if (ascii_iequal(known.keyword, keyword)) return &known;
  }
  return nullptr;
}

duPlugin* create_plugin(const char* keyword) {
  const PluginClass* plugin_class = find_plugin_class(keyword);
  return plugin_class != nullptr ? plugin_class->create() : nullptr;
}

}  // namespace vexo::guibase
