// The charts' cursor label box.
#include "ui/windowbase/chart/internal/cursor_label.h"

#include "platform/gdi/draw.h"
#include "platform/gdi/font.h"
#include "platform/user/paint.h"
#include "ui/windowbase/modules/uwp_env.h"

namespace vexo::chart {

namespace {
// uwpEnv colour word of the cursor labels.
constexpr int kCursorLabelWord = 54;
}  // namespace

void draw_cursor_label(HDC dc, HBRUSH brush, HPEN pen, RECT box, const std::u16string& text) {
  HGDIOBJ oldBrush = SelectObject(dc, brush);
  HGDIOBJ oldPen = SelectObject(dc, pen);
  Rectangle(dc, box.left, box.top, box.right, box.bottom);
  // The caller's pen and brush are selected out again, since GDI cannot properly delete an object
  // while a DC still holds it.
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  SetTextColor(dc, uwpEnv.color(kCursorLabelWord));
  SetBkMode(dc, TRANSPARENT);
  // DT_VCENTER works only together with DT_SINGLELINE. The explicit length means DrawTextW does
  // not look for a terminator.
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

}  // namespace vexo::chart
