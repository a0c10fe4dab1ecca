// The text picture the GDI text tests draw in their own process and in a second process started
// with other font settings (vexo_gdi_text_sample): both must give the same bytes.
#pragma once

#include <string>

#include "platform/gdi/gdi.h"

namespace gdi_test {

// A 160 x 60 white 32-bit surface with a bold, word-wrapped, mixed CJK and Latin label.
inline std::string render_text_sample() {
  BITMAPINFO info{};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), 160, -60, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  uint32_t* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits), nullptr, 0);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old_bitmap = SelectObject(dc, bitmap);
  for (int i = 0; i < 160 * 60; ++i) bits[i] = 0xFFFFFFFFu;
  HFONT font = CreateFontW(-14, 0, 0, 0, FW_BOLD, 0, 0, 0, GB2312_CHARSET, 0, 0, 0, 0, u"微软雅黑");
  HGDIOBJ old_font = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  RECT r{2, 2, 158, 58};
  DrawTextW(dc, u"普通测试账号 Quote 12.50 &Buy", -1, &r, DT_WORDBREAK);
  std::string bytes(reinterpret_cast<const char*>(bits), 160 * 60 * 4);
  SelectObject(dc, old_font);
  SelectObject(dc, old_bitmap);
  DeleteObject(font);
  DeleteDC(dc);
  DeleteObject(bitmap);
  return bytes;
}

}  // namespace gdi_test
