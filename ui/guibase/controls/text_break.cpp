/*
 * Steps through UTF-16 text by whole characters and measures it as one line in a device context's
 * font. The prefix search adds one character at a time and measures the whole prefix again, so its
 * cost grows quickly with the length. ScreenTextDc supplies a context for such measuring.
 */
#include "ui/guibase/controls/text_break.h"

#include "platform/gdi/font.h"
#include "platform/user/paint.h"
#include "ui/guibase/controls/edit_chars.h"

namespace vexo::guibase {

size_t next_char_end(std::u16string_view text, size_t pos) {
  if (is_high_surrogate(text[pos]) && pos + 1 < text.size() && is_low_surrogate(text[pos + 1])) return pos + 2;
  return pos + 1;
}

size_t last_char_start(std::u16string_view text, size_t end) {
  if (end >= 2 && is_low_surrogate(text[end - 1]) && is_high_surrogate(text[end - 2])) return end - 2;
  return end - 1;
}

SIZE measure_line(HDC dc, std::u16string_view text) {
  RECT rect{0, 0, 0, 0};
  // DrawTextW takes an int, and a count of -1 would make it look for a terminator the view need
  // not have.
  const int count = text.size() > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(text.size());
  DrawTextW(dc, text.data(), count, &rect, DT_CALCRECT | DT_SINGLELINE);
  return SIZE{rect.right - rect.left, rect.bottom - rect.top};
}

size_t fitting_prefix(HDC dc, std::u16string_view text, int64_t available) {
  size_t fits = 0;
  while (fits < text.size()) {
    const size_t end = next_char_end(text, fits);
    if (measure_line(dc, text.substr(0, end)).cx > available) break;
    fits = end;
  }
  return fits;
}

ScreenTextDc::ScreenTextDc(HWND hwnd, HFONT font) : hwnd_(hwnd), dc_(GetDC(hwnd)) {
  if (dc_ != nullptr) Select(font);
}

ScreenTextDc::~ScreenTextDc() {
  if (dc_ == nullptr) return;
  if (old_font_ != nullptr) SelectObject(dc_, old_font_);
  ReleaseDC(hwnd_, dc_);
}

void ScreenTextDc::Select(HFONT font) {
  HGDIOBJ previous = SelectObject(dc_, font != nullptr ? static_cast<HGDIOBJ>(font) : GetStockObject(DEFAULT_GUI_FONT));
  // Only the first font replaced is kept: the destructor must put back the context's own, not one
  // selected in between.
  if (old_font_ == nullptr) old_font_ = previous;
}

}  // namespace vexo::guibase
