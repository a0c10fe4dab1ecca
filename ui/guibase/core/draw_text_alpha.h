// Text on a 32-bit surface that keeps the surface's alpha channel (plain GDI text writes an
// alpha of 0): the text is drawn on a copy of the pixels under it and blended back.
#pragma once

#include "platform/gdi/dc.h"

class duFont;

// Draws `len` characters of `text` with the font resource's handle (DEFAULT_GUI_FONT when the
// resource or its handle is null) in `color` inside `rect`. Flags: 0x1 centred, 0x2 right (else
// left); 0x4 centred vertically, 0x8 at the bottom (else top); 0x20 one line ending in "..."
// when too wide (else word-wrapped). The area drawn is the text's measured size cut to rect's,
// placed by the flags; each pixel there keeps its alpha. `alpha` has no effect: text is opaque.
// Returns 1; 0 for a null dc, text or rect, len not positive, or a rect outside the clip box.
int DrawTextAlpha(HDC dc, duFont* font, COLORREF color, LPCWSTR text, int len, const RECT* rect,
                  UINT flags, int alpha);
