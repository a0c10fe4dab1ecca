// Small drawing helpers the standard controls, menus and dialogs of the window manager share
// (internal): solid fills and outlines in a colour, a check mark, arrows, and the fonts the
// layer draws its own text with.
#pragma once

#include "platform/gdi/dc.h"
#include "platform/gdi/font.h"

namespace vexo::user {

// Fills r with a colour.
void fill_rect(HDC dc, const RECT& r, COLORREF color);
// A one-pixel outline just inside r.
void frame_rect(HDC dc, const RECT& r, COLORREF color);
// A check mark (7 x 7 pixels) centred in r.
void draw_check_mark(HDC dc, const RECT& r, COLORREF color);
// A solid triangle pointing right / left (4 x 7), down / up (7 x 4), centred in r.
void draw_arrow_right(HDC dc, const RECT& r, COLORREF color);
void draw_arrow_left(HDC dc, const RECT& r, COLORREF color);
void draw_arrow_down(HDC dc, const RECT& r, COLORREF color);
void draw_arrow_up(HDC dc, const RECT& r, COLORREF color);
// A raised button face (classic 3D edges) filling r; sunken when `pressed`.
void draw_button_face(HDC dc, const RECT& r, bool pressed);

// The font of menus and tooltips ("微软雅黑", 12 pixels), made once and never deleted.
HFONT menu_font();
// The font controls draw with before WM_SETFONT gives them one.
HFONT default_control_font();

}  // namespace vexo::user
