// The elements of the order section of the skin window "mainframe" as the section's handlers use
// them: texts, styles, progress bars and redraws by element name. The window that hosts the
// section implements it and hands it to CMainFrame::m_orderElements (not owned; null leaves the
// section's handlers without effect).
//
// Threads: the frame's (UI) thread.
#pragma once

#include <string>

class OrderSectionElements {
 public:
  virtual ~OrderSectionElements() = default;
  virtual std::u16string GetText(const std::u16string& element) = 0;
  virtual void SetText(const std::u16string& element, const std::u16string& text) = 0;
  virtual void SetStyle(const std::u16string& element, const std::u16string& style) = 0;
  virtual void SetProgress(const std::u16string& element, int value) = 0;
  virtual void Redraw(const std::u16string& element) = 0;
};
