/*
 * Each call looks its element up by name through Find and acts on the result at once, so no plugin
 * pointer is kept between calls. Without a window, or with a name the skin lacks, the setters do
 * nothing and GetText returns an empty string. The progress and spin calls also test the control's
 * type with dynamic_cast, so a name that belongs to another kind of element is ignored too.
 */
#include "terminal/panels/order_section_skin.h"

#include "ui/guibase/controls/du_progress.h"
#include "ui/guibase/controls/du_spin.h"
#include "ui/guibase/core/du_plugin.h"
#include "ui/guibase/core/exports.h"
#include "ui/guibase/core/plugin_exports.h"

duPlugin* SkinOrderSection::Find(const std::u16string& element) const {
  return window_ != nullptr ? GetPluginByName(window_, element.c_str()) : nullptr;
}

std::u16string SkinOrderSection::GetText(const std::u16string& element) {
  duPlugin* plugin = Find(element);
  // The null test must precede the return, as building a std::u16string from a null pointer is
  // undefined.
  if (plugin == nullptr || plugin->GetText() == nullptr) return {};
  return plugin->GetText();
}

void SkinOrderSection::SetText(const std::u16string& element, const std::u16string& text) {
  if (duPlugin* plugin = Find(element)) plugin->SetText(text.c_str());
}

void SkinOrderSection::SetStyle(const std::u16string& element, const std::u16string& style) {
  if (duPlugin* plugin = Find(element)) plugin->SetStyle(style.c_str());
}

void SkinOrderSection::SetProgress(const std::u16string& element, int value) {
  if (auto* bar = dynamic_cast<duProgress*>(Find(element))) bar->SetPos(value);
}

void SkinOrderSection::Redraw(const std::u16string& element) {
  if (duPlugin* plugin = Find(element)) Plugin_Redraw(plugin, 1);
}

void SkinOrderSection::SetSpinDecimals(const std::u16string& spin, int decimals, double step) {
  if (auto* control = dynamic_cast<duSpin*>(Find(spin))) {
    control->SetDecimalNums(decimals);
    // The spin takes a float, so a step such as 0.001 is rounded to the nearest float here.
    control->SetFInterval(static_cast<float>(step));
  }
}

void SkinOrderSection::SetSpinStep(const std::u16string& spin, int step) {
  if (auto* control = dynamic_cast<duSpin*>(Find(spin))) control->SetInterval(step);
}

void SkinOrderSection::Focus(const std::u16string& element) {
  if (duPlugin* plugin = Find(element)) SetFocusPlugin(window_, plugin);
}
