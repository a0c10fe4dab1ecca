/*
 * Forwards each call to the skin element of that name, looked up afresh in the window every time,
 * so no element pointer is kept between calls.
 */
#include "terminal/shell/skin_elements.h"

#include "ui/guibase/controls/du_button.h"
#include "ui/guibase/controls/du_progress.h"
#include "ui/guibase/core/du_plugin.h"
#include "ui/guibase/core/exports.h"
#include "ui/guibase/core/plugin_exports.h"

void SkinElements::SetText(const std::u16string& element, const std::u16string& text) {
  if (duPlugin* plugin = GetPluginByName(m_hWnd, element.c_str())) plugin->SetText(text.c_str());
}

void SkinElements::SetIcon(const std::u16string& element, const std::u16string& icon) {
  // The cast gives null for a missing element and for one that is not a button, so both are
  // ignored.
  if (auto* button = dynamic_cast<duButton*>(GetPluginByName(m_hWnd, element.c_str()))) {
    // An empty name is passed on as a null pointer, not as an empty string.
    button->SetIcon(icon.empty() ? nullptr : icon.c_str());
  }
}

void SkinElements::SetStyle(const std::u16string& element, const std::u16string& style) {
  if (duPlugin* plugin = GetPluginByName(m_hWnd, element.c_str())) plugin->SetStyle(style.c_str());
}

void SkinElements::Redraw(const std::u16string& element) {
  if (duPlugin* plugin = GetPluginByName(m_hWnd, element.c_str())) Plugin_Redraw(plugin, 1);
}

std::u16string SkinElements::GetText(const std::u16string& element) const {
  duPlugin* plugin = GetPluginByName(m_hWnd, element.c_str());
  // A null text must be caught here, because a string cannot be built from a null pointer.
  if (plugin == nullptr || plugin->GetText() == nullptr) return {};
  return plugin->GetText();
}

void SkinElements::SetProgress(const std::u16string& element, int value) {
  if (auto* progress = dynamic_cast<duProgress*>(GetPluginByName(m_hWnd, element.c_str()))) progress->SetPos(value);
}
