// CSkinDialog: the base of the terminal's small modal dialogs drawn entirely by the skin engine.
// On WM_CREATE it lets the framework create the window, attaches its skin window with the
// application's skin and sets the arrow cursor; each WM_VEXO_SKIN_EVENT goes to the derived
// dialog's event table (RouteSkinEvent). OnSkinOK and OnSkinCancel end the dialog with 1 or 2.
//
// Ownership: the skin (duWindowManager) belongs to the application (or the test) and must
// outlive the dialog. Threads: a dialog runs on the thread that calls DoModal.
#pragma once

#include <string>

#include "platform/framework/framework.h"
#include "shared/skin_events.h"

class duPlugin;
class duWindowManager;

class CSkinDialog : public CDialog {
 public:
  // A dialog of `templateId` showing the skin window `skinWindow` of `style` (null: the
  // application's skin). `parent` may be null (the application's main window owns it).
  CSkinDialog(UINT templateId, const char16_t* skinWindow, duWindowManager* style, CWnd* parent = nullptr);

  int OnSkinOK(duPlugin* plugin, intptr_t param1, intptr_t param2);
  int OnSkinCancel(duPlugin* plugin, intptr_t param1, intptr_t param2);

  // The element `name` of the attached skin window (null when missing or not attached).
  duPlugin* Element(const char16_t* name) const;
  std::u16string ElementText(const char16_t* name) const;
  // Sets the element's text and redraws it; nothing when it is missing.
  void SetElementText(const char16_t* name, const std::u16string& text);
  void SetElementVisible(const char16_t* name, bool visible);
  void SetElementEnabled(const char16_t* name, bool enabled);
  // Whether the check box or radio `name` is checked (false when missing).
  bool IsChecked(const char16_t* name) const;
  void SetChecked(const char16_t* name, bool checked);

 protected:
  // The derived dialog's table walk: the first row whose pattern matches the element's name and
  // whose code equals the event's; 0 when none.
  virtual int RouteSkinEvent(duPlugin* plugin, const char16_t* name, const duNotifyInfo* info) = 0;

  int OnCreate(CREATESTRUCTW* cs) override;
  LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override;
  void OnOK() override;
  void OnCancel() override;

  // The skin the next window attaches: the one given, else the panels' (SetPanelSkin), else the
  // application's; resolved at each creation, so a dialog that lives for the run follows it.
  duWindowManager* Style() const;

  duWindowManager* m_style;  // as given (may be null)
  const char16_t* m_skinWindow;
};

// The skin of dialogs made without one: `style` (tests host the panels without the application
// object), or the application's (null, the default). Set before dialogs are made.
void SetPanelSkin(duWindowManager* style);
// The skin a panel window without one of its own attaches: the panels' (SetPanelSkin), else the
// application's; null when neither exists.
duWindowManager* PanelSkin();

// Clears the main frame's keyboard-search flag (the key messages of some dialogs do).
void ClearKeyboardSearch();
