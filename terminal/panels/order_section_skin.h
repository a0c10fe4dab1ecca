// SkinOrderSection: the order section's elements (OrderSectionElements) over the skin window that
// holds them, found by name in the window's skin; a name the window lacks is passed over. The
// window that hosts the section (the main frame) makes one for its window and hands it to
// CMainFrame::m_orderElements for as long as both live.
//
// Threads: the window's (UI) thread.
#pragma once

#include "platform/types.h"
#include "terminal/panels/order_section.h"

class duPlugin;

class SkinOrderSection : public OrderSectionElements {
 public:
  explicit SkinOrderSection(HWND window) : window_(window) {}

  std::u16string GetText(const std::u16string& element) override;
  void SetText(const std::u16string& element, const std::u16string& text) override;
  void SetStyle(const std::u16string& element, const std::u16string& style) override;
  void SetProgress(const std::u16string& element, int value) override;
  void Redraw(const std::u16string& element) override;
  void SetSpinDecimals(const std::u16string& spin, int decimals, double step) override;
  void SetSpinStep(const std::u16string& spin, int step) override;
  void Focus(const std::u16string& element) override;

 private:
  duPlugin* Find(const std::u16string& element) const;

  HWND window_;
};
