/*
 * Ties a dialog's window to the skin engine in both directions. OnCreate attaches the skin window
 * to the dialog's handle, and the engine's events come back through WindowProc, which passes them
 * to the derived dialog's RouteSkinEvent. The text, visibility, enabling and check helpers find
 * their element by name through Element and do nothing, or report empty or false, when it is
 * missing. A derived OnCreate must therefore call this one before it fills its elements.
 */
#include "terminal/panels/skin_dialog.h"

#include "base/memoryfactory/vexo_log.h"
#include "platform/gdi/icon.h"
#include "platform/user/input.h"
#include "shared/messages.h"
#include "terminal/panels/panel_frame.h"
#include "terminal/shell/trader_app.h"
#include "ui/guibase/controls/du_check_box.h"
#include "ui/guibase/controls/du_radio.h"
#include "ui/guibase/core/du_plugin.h"
#include "ui/guibase/core/exports.h"
#include "ui/guibase/core/plugin_exports.h"

namespace {

duWindowManager* g_panelSkin = nullptr;

}  // namespace

void SetPanelSkin(duWindowManager* style) { g_panelSkin = style; }

duWindowManager* PanelSkin() {
  // The panels' own skin wins; the application's is asked for at each call, so nothing stale is
  // held.
  if (g_panelSkin != nullptr) return g_panelSkin;
  return TraderApp() != nullptr ? TraderApp()->GetStyle() : nullptr;
}

CSkinDialog::CSkinDialog(UINT templateId, const char16_t* skinWindow, duWindowManager* style, CWnd* parent)
    : CDialog(templateId, parent), m_style(style), m_skinWindow(skinWindow) {}

duWindowManager* CSkinDialog::Style() const {
  return m_style != nullptr ? m_style : PanelSkin();
}

int CSkinDialog::OnCreate(CREATESTRUCTW* cs) {
  if (CDialog::OnCreate(cs) == -1) return -1;
  duWindowManager* style = Style();
  // A failed attach is logged but does not fail the creation: the dialog still opens, and helpers
  // that find no element pass over it.
  if (style == nullptr || !WindowManager_Attach(style, m_hWnd, m_skinWindow)) {
    write_log(u"dialog: the skin window %s is not attached", m_skinWindow);
  }
  SetCursor(LoadCursorW(nullptr, IDC_ARROW));
  return 0;
}

LRESULT CSkinDialog::WindowProc(UINT msg, WPARAM w, LPARAM l) {
  if (msg == WM_VEXO_SKIN_EVENT) {
    // WPARAM carries the element and LPARAM the event's details. An element without a name could
    // match no table row, so it is dropped with 0.
    auto* plugin = reinterpret_cast<duPlugin*>(w);
    if (plugin == nullptr || plugin->GetName() == nullptr) return 0;
    return RouteSkinEvent(plugin, plugin->GetName(), reinterpret_cast<const duNotifyInfo*>(l));
  }
  return CDialog::WindowProc(msg, w, l);
}

// The dialogs have no OK button of their own: Enter ends nothing; cancel (the close message,
// Escape through the dialog manager) ends with 2.
void CSkinDialog::OnOK() {}

void CSkinDialog::OnCancel() { EndDialog(IDCANCEL); }

// With OnOK empty, this handler is the one place in the class that ends the dialog with IDOK.
int CSkinDialog::OnSkinOK(duPlugin*, intptr_t, intptr_t) {
  EndDialog(IDOK);
  return 0;
}

int CSkinDialog::OnSkinCancel(duPlugin*, intptr_t, intptr_t) {
  EndDialog(IDCANCEL);
  return 0;
}

duPlugin* CSkinDialog::Element(const char16_t* name) const {
  // Lets the helpers be called while the dialog has no window; they then act as for a missing
  // element.
  return m_hWnd == nullptr ? nullptr : GetPluginByName(m_hWnd, name);
}

std::u16string CSkinDialog::ElementText(const char16_t* name) const {
  duPlugin* plugin = Element(name);
  if (plugin == nullptr || plugin->GetText() == nullptr) return {};
  return plugin->GetText();
}

void CSkinDialog::SetElementText(const char16_t* name, const std::u16string& text) {
  if (duPlugin* plugin = Element(name)) {
    plugin->SetText(text.c_str());
    Plugin_Redraw(plugin, 1);
  }
}

void CSkinDialog::SetElementVisible(const char16_t* name, bool visible) {
  if (duPlugin* plugin = Element(name)) {
    plugin->SetVisible(visible ? 1 : 0);
    Plugin_Redraw(plugin, 1);
  }
}

void CSkinDialog::SetElementEnabled(const char16_t* name, bool enabled) {
  if (duPlugin* plugin = Element(name)) {
    // The engine's flag is the opposite of the parameter: enabled true passes 0.
    plugin->SetDisable(enabled ? 0 : 1);
    Plugin_Redraw(plugin, 1);
  }
}

bool CSkinDialog::IsChecked(const char16_t* name) const {
  duPlugin* plugin = Element(name);
  // dynamic_cast of a null pointer gives null, so a missing element falls through both tests to
  // false, as does an element of another type.
  if (auto* box = dynamic_cast<duCheckBox*>(plugin)) return box->GetCheck() != 0;
  if (auto* radio = dynamic_cast<duRadio*>(plugin)) return radio->IsChecked() != 0;
  return false;
}

void CSkinDialog::SetChecked(const char16_t* name, bool checked) {
  duPlugin* plugin = Element(name);
  if (auto* box = dynamic_cast<duCheckBox*>(plugin)) {
    box->SetCheck(checked ? 1 : 0);
  } else if (auto* radio = dynamic_cast<duRadio*>(plugin)) {
    radio->SetCheck(checked ? 1 : 0);
  } else {
    // Leaves before the redraw, because `plugin` may be null here.
    return;
  }
  Plugin_Redraw(plugin, 1);
}

void ClearKeyboardSearch() {
  // Without a frame there is no flag to clear, so the call has no effect.
  if (_panelFrame != nullptr) _panelFrame->m_keyboardSearch = 0;
}
