// vexoMenu's painting: the opening effect, the items, the icon column and the redraw of a hover
// change.
#include "platform/gdi/draw.h"
#include "platform/gdi/font.h"
#include "platform/gdi/icon.h"
#include "platform/user/paint.h"
#include "ui/windowbase/modules/draw_routines.h"
#include "ui/windowbase/modules/internal/memory_dc.h"
#include "ui/windowbase/modules/internal/menu_effects.h"
#include "ui/windowbase/modules/library_start.h"
#include "ui/windowbase/modules/uwp_env.h"
#include "ui/windowbase/modules/vexo_menu.h"

namespace {

constexpr COLORREF kIconColumnColor = 0xC4CAD5;
constexpr COLORREF kTransparentWhite = 0xFFFFFF;

using vexo::windowbase::MemoryDC;

void draw_transparent(HDC dc, HBITMAP bitmap, int x, int y, int w, int h) {
  MemoryDC source(bitmap);
  if (source.ok()) TransparentBlt(dc, x, y, w, h, source.dc(), 0, 0, w, h, kTransparentWhite);
}

}  // namespace

void vexoMenu::OnPaint(HWND hwnd, HDC dc) {
  if (!(state & kStateHighlight) && popItem == -1 && curItem == -1 && !items.empty()) {
    // The first paint: the whole menu is drawn aside and put on the screen with the effect.
    MemoryDC whole(dc, cx, cy);
    if (!whole.ok()) return;
    state |= kStateHighlight;
    OnPaint(hwnd, whole.dc());
    vexo::windowbase::menu_effect(RECT{0, 0, cx, cy}, dc, whole.dc(), openEffect, uwpEnv.menuOpenSteps,
                                  uwpEnv.menuOpenDuration);
    return;
  }
  state &= ~kStateHighlight;
  vexoFillRect(dc, uwpEnv.menuBkColor, 0, 0, cx, cy);
  HGDIOBJ old_pen = SelectObject(dc, SharedImages.menuBorderPen ? SharedImages.menuBorderPen : GetStockObject(BLACK_PEN));
  MoveToEx(dc, 0, 0, nullptr);
  LineTo(dc, 0, cy - 1);
  LineTo(dc, cx - 1, cy - 1);
  LineTo(dc, cx - 1, 0);
  LineTo(dc, 0, 0);
  if (old_pen) SelectObject(dc, old_pen);
  for (int i = 0; i < static_cast<int>(items.size()); ++i) DrawItem(dc, i);
  // The open sub-menu's item, and the current item, stay highlighted when the menu is repainted.
  for (int highlighted : {popItem, curItem}) {
    if (highlighted < 0 || highlighted >= static_cast<int>(items.size())) continue;
    state |= kStateHighlight;
    DrawItem(dc, highlighted);
    state &= ~kStateHighlight;
  }
  DrawLeftBk(dc, cy);
}

void vexoMenu::Redraw(int newItem, int oldItem) {
  HDC dc = hMenuWnd ? GetDC(hMenuWnd) : nullptr;
  if (dc) {
    if (oldItem >= 0 && oldItem < static_cast<int>(items.size())) {
      state &= ~kStateHighlight;
      DrawItem(dc, oldItem);
    }
    DrawLeftBk(dc, cy);
    if (newItem >= 0 && newItem < static_cast<int>(items.size())) {
      state |= kStateHighlight;
      DrawItem(dc, newItem);
      state &= ~kStateHighlight;
    }
    ReleaseDC(hMenuWnd, dc);
  }
  curItem = newItem;
}

void vexoMenu::DrawItem(HDC dc, int index) {
  tagMENUITEMPRO& item = items[index];
  const int w = item.rect.right - item.rect.left, h = item.rect.bottom - item.rect.top;
  if (w <= 0 || h <= 0) return;
  MemoryDC canvas(dc, w, h);
  if (!canvas.ok()) return;
  // What is under the item shows through the transparent corners of the highlight frame.
  BitBlt(canvas.dc(), 0, 0, w, h, dc, item.rect.left, item.rect.top, SRCCOPY);
  DrawItemBody(tagDRAWITEMSTRUCTPRO{canvas.dc(), RECT{0, 0, w, h}, &item, item.flags | state, item.icon});
  vexo::windowbase::menu_effect(item.rect, dc, canvas.dc(), itemEffect, uwpEnv.menuItemSteps,
                                uwpEnv.menuItemDuration);
}

void vexoMenu::DrawItemBody(const tagDRAWITEMSTRUCTPRO& d) {
  const RECT& r = d.rect;
  const bool highlighted = (d.flags & kStateHighlight) != 0;
  if (highlighted) {
    vexoDrawNineGridTransparent(d.dc, r.left, r.top, r.right - r.left, r.bottom - r.top, 4, 4, 4, 4,
                                SharedImages.menuHotBitmap, 0, 16, 23, kTransparentWhite, 1);
  } else {
    vexoFillRect(d.dc, uwpEnv.menuBkColor, leftWidth - 1, r.top, r.right, r.bottom);
  }
  if (d.flags & kItemSeparator) {
    MemoryDC strip(SharedImages.menuSeparatorBitmap);
    if (strip.ok()) StretchBlt(d.dc, 2, 1, r.right - r.left - 4, 2, strip.dc(), 0, 0, 8, 2, SRCCOPY);
    return;
  }
  HGDIOBJ old_font = SelectObject(d.dc, SharedFonts.menuFont);
  SetBkMode(d.dc, TRANSPARENT);
  SetTextColor(d.dc, SharedImages.menuTextColor);
  const UINT look = (d.flags & (kItemGrayed | kItemDisabled)) ? DSS_DISABLED : DSS_NORMAL;
  DrawStateW(d.dc, nullptr, nullptr, reinterpret_cast<LPARAM>(d.item->text), 0, leftWidth + 8,
             (r.top + r.bottom - uwpEnv.menuTextHeight) / 2, 800, 70, DST_TEXT | look);
  if (old_font) SelectObject(d.dc, old_font);
  if (d.icon) DrawIcon(d.dc, *d.item, 5, (r.top + r.bottom - iconSize) / 2);
  if (d.item->subMenu) {
    draw_transparent(d.dc, SharedImages.menuArrowBitmaps[highlighted ? 1 : 0], r.right - 10,
                     (r.top + r.bottom) / 2 - 4, 5, 9);
  }
}

void vexoMenu::DrawIcon(HDC dc, const tagMENUITEMPRO& item, int x, int y) {
  if (item.flags & kItemGrayed) {
    vexoDrawIconSilhouette(dc, x, y, item.icon, iconSize, iconSize, GetSysColor(COLOR_GRAYTEXT));
  } else {
    DrawIconEx(dc, x, y, item.icon, iconSize, iconSize, 0, nullptr, DI_NORMAL);
  }
}

void vexoMenu::DrawLeftBk(HDC dc, LONG height) {
  vexoFillRect(dc, kIconColumnColor, 1, 1, leftWidth, height - 1);
  DrawItemIcon(dc);
}

void vexoMenu::DrawItemIcon(HDC dc) {
  for (const tagMENUITEMPRO& item : items) {
    if (item.icon) DrawIcon(dc, item, 5, (item.rect.top + item.rect.bottom - iconSize) / 2);
  }
}
