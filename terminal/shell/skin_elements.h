// SkinElements: the elements of a window's attached skin, reached by element name: texts, icons,
// styles, progress positions and redraws. The main frame writes its skin window "mainframe"
// through it (FrameElements), and the order section's elements of the trading panels go through
// the same object. A name the skin does not hold is ignored (reads give an empty text).
//
// Threads: the window's (UI) thread only. The window must outlive the object's use.
#pragma once

#include <string>

#include "platform/types.h"
#include "terminal/shell/frame_host.h"

class SkinElements : public FrameElements {
 public:
  explicit SkinElements(HWND window) : m_hWnd(window) {}

  void SetText(const std::u16string& element, const std::u16string& text) override;
  void SetIcon(const std::u16string& element, const std::u16string& icon) override;
  void SetStyle(const std::u16string& element, const std::u16string& style) override;
  void Redraw(const std::u16string& element) override;
  std::u16string GetText(const std::u16string& element) const;
  void SetProgress(const std::u16string& element, int value);

 private:
  HWND m_hWnd;
};
