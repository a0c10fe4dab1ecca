// Device contexts, GDI objects and bitmaps of the platform layer: the Win32-shaped subset the
// system draws with, on 32-bit pixel buffers.
//
// Handles: HDC, HBITMAP, HPEN, HBRUSH, HFONT, HRGN and HICON/HCURSOR come from one generation
// table of their own (values with bits 31..28 = 0001, apart from the kernel's and the files'
// tables), so a deleted object's handle stays invalid after its slot is reused. Any thread may use
// any object, one thread at a time per object; the table itself is locked. Stock objects
// (GetStockObject) live until the process ends and DeleteObject leaves them alone.
//
// Ownership: the creator of an object deletes it (DeleteObject, DeleteDC, DestroyIcon). A DC
// holds what is selected into it; DeleteObject refuses (FALSE) an object that is selected into a
// DC, so select the old object back first, as on Windows.
//
// Pixels: every bitmap is a device-independent buffer whose bits stay at one address for the
// bitmap's life: 32 bits per pixel (bytes blue, green, red, alpha; colours premultiplied by
// alpha where alpha matters), 24 bits (blue, green, red, rows padded to 4 bytes) or 1 bit
// (pattern brushes and masks). As in Windows GDI, drawing with a COLORREF (pens, brushes, text,
// PatBlt) writes the colour with an alpha byte of 0 into 32-bit pixels, and BitBlt copies all
// 32 bits; AlphaBlend, GradientFill, DrawIconEx and vexo::Graphics (graphics.h) write real alpha.
// A window that is not layered shows its pixels as opaque whatever their alpha byte.
//
// Coordinates: logical = device - viewport origin (no mapping modes). Clip regions are given in
// device coordinates. Rectangles exclude their right and bottom edges.
#pragma once

#include "platform/kernel/errors.h"
#include "platform/types.h"
#include "shared/export.h"

struct HDC__;
using HDC = HDC__*;
struct HBITMAP__;
using HBITMAP = HBITMAP__*;
struct HPEN__;
using HPEN = HPEN__*;
struct HBRUSH__;
using HBRUSH = HBRUSH__*;
struct HFONT__;
using HFONT = HFONT__*;
struct HRGN__;
using HRGN = HRGN__*;
struct HICON__;
using HICON = HICON__*;
using HCURSOR = HICON;
using HGDIOBJ = void*;

constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b) {
  return static_cast<COLORREF>(r) | (static_cast<COLORREF>(g) << 8) | (static_cast<COLORREF>(b) << 16);
}
constexpr BYTE GetRValue(COLORREF c) { return static_cast<BYTE>(c & 0xFF); }
constexpr BYTE GetGValue(COLORREF c) { return static_cast<BYTE>((c >> 8) & 0xFF); }
constexpr BYTE GetBValue(COLORREF c) { return static_cast<BYTE>((c >> 16) & 0xFF); }
constexpr COLORREF CLR_INVALID = 0xFFFFFFFFu;

// GetObjectType results.
constexpr DWORD OBJ_PEN = 1;
constexpr DWORD OBJ_BRUSH = 2;
constexpr DWORD OBJ_DC = 3;
constexpr DWORD OBJ_FONT = 6;
constexpr DWORD OBJ_BITMAP = 7;
constexpr DWORD OBJ_REGION = 8;
constexpr DWORD OBJ_MEMDC = 10;

// GetStockObject indices.
constexpr int WHITE_BRUSH = 0;
constexpr int LTGRAY_BRUSH = 1;
constexpr int GRAY_BRUSH = 2;
constexpr int DKGRAY_BRUSH = 3;
constexpr int BLACK_BRUSH = 4;
constexpr int NULL_BRUSH = 5;
constexpr int HOLLOW_BRUSH = NULL_BRUSH;
constexpr int WHITE_PEN = 6;
constexpr int BLACK_PEN = 7;
constexpr int NULL_PEN = 8;
constexpr int SYSTEM_FONT = 13;
constexpr int DEFAULT_GUI_FONT = 17;

// Pen styles.
constexpr int PS_SOLID = 0;
constexpr int PS_DASH = 1;        // 1 pixel wide: 18 pixels on, 6 off
constexpr int PS_DOT = 2;         // 1 pixel wide: 3 on, 3 off
constexpr int PS_DASHDOT = 3;     // 1 pixel wide: 9 on, 6 off, 3 on, 6 off
constexpr int PS_DASHDOTDOT = 4;  // 1 pixel wide: 9 on, 3 off, 3 on, 3 off, 3 on, 3 off
constexpr int PS_NULL = 5;

// Background modes, mix modes, fill modes.
constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;
constexpr int R2_BLACK = 1;
constexpr int R2_NOTMERGEPEN = 2;
constexpr int R2_MASKNOTPEN = 3;
constexpr int R2_NOTCOPYPEN = 4;
constexpr int R2_MASKPENNOT = 5;
constexpr int R2_NOT = 6;
constexpr int R2_XORPEN = 7;
constexpr int R2_NOTMASKPEN = 8;
constexpr int R2_MASKPEN = 9;
constexpr int R2_NOTXORPEN = 10;
constexpr int R2_NOP = 11;
constexpr int R2_MERGENOTPEN = 12;
constexpr int R2_COPYPEN = 13;
constexpr int R2_MERGEPENNOT = 14;
constexpr int R2_MERGEPEN = 15;
constexpr int R2_WHITE = 16;
constexpr int ALTERNATE = 1;
constexpr int WINDING = 2;

// Region kinds (GetClipBox, CombineRgn, SelectClipRgn results).
constexpr int ERROR = 0;
constexpr int NULLREGION = 1;
constexpr int SIMPLEREGION = 2;
constexpr int COMPLEXREGION = 3;

// System colours of GetSysColor.
constexpr int COLOR_MENU = 4;
constexpr int COLOR_WINDOW = 5;
constexpr int COLOR_WINDOWTEXT = 8;
constexpr int COLOR_MENUTEXT = 7;
constexpr int COLOR_HIGHLIGHT = 13;
constexpr int COLOR_HIGHLIGHTTEXT = 14;
constexpr int COLOR_BTNFACE = 15;
constexpr int COLOR_3DSHADOW = 16;
constexpr int COLOR_GRAYTEXT = 17;
constexpr int COLOR_BTNTEXT = 18;
constexpr int COLOR_3DHILIGHT = 20;
constexpr int COLOR_3DDKSHADOW = 21;
constexpr int COLOR_3DLIGHT = 22;
constexpr int COLOR_INFOTEXT = 23;
constexpr int COLOR_INFOBK = 24;

// Bitmap records (the 40-byte header of the BMP format and of DIB sections).
constexpr DWORD BI_RGB = 0;
constexpr DWORD BI_BITFIELDS = 3;
constexpr UINT DIB_RGB_COLORS = 0;

#pragma pack(push, 1)
struct BITMAPINFOHEADER {
  DWORD biSize;           // 0: 40
  LONG biWidth;           // 4
  LONG biHeight;          // 8: negative = rows top-down
  WORD biPlanes;          // 12: 1
  WORD biBitCount;        // 14
  DWORD biCompression;    // 16: BI_RGB
  DWORD biSizeImage;      // 20
  LONG biXPelsPerMeter;   // 24
  LONG biYPelsPerMeter;   // 28
  DWORD biClrUsed;        // 32
  DWORD biClrImportant;   // 36
};
static_assert(sizeof(BITMAPINFOHEADER) == 40);

struct RGBQUAD {
  BYTE rgbBlue;
  BYTE rgbGreen;
  BYTE rgbRed;
  BYTE rgbReserved;
};

struct BITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[1];
};
#pragma pack(pop)

struct BITMAP {
  LONG bmType;        // 0
  LONG bmWidth;
  LONG bmHeight;      // always positive
  LONG bmWidthBytes;  // bytes per row
  WORD bmPlanes;      // 1
  WORD bmBitsPixel;   // 1, 24 or 32
  LPVOID bmBits;      // the pixels (every bitmap of this layer has them)
};

struct DIBSECTION {
  BITMAP dsBm;
  BITMAPINFOHEADER dsBmih;  // biHeight negative for a top-down bitmap
  DWORD dsBitfields[3];
  HANDLE dshSection;        // always null
  DWORD dsOffset;
};

extern "C" {

// --- Objects ---------------------------------------------------------------------------------

// OBJ_* of a GDI object; 0 for anything else (icons and cursors included).
VEXO_EXPORT DWORD GetObjectType(HGDIOBJ object);
// Deletes a pen, brush, font, bitmap or region. FALSE for a bad handle and for an object that is
// selected into a DC (it stays); TRUE without effect for a stock object.
VEXO_EXPORT BOOL DeleteObject(HGDIOBJ object);
// Selects a pen, brush, font or bitmap into the DC and returns the previous object of that kind,
// or null on failure (bad handles; a bitmap into a DC that is not a memory DC, a bitmap already
// selected into another DC, or a bitmap of another depth than 1, 24 or 32). A region is applied
// as the clip region (SelectClipRgn) and the result is its kind (SIMPLEREGION ...) cast to a
// handle.
VEXO_EXPORT HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
// Copies an object's description into `buffer` of `size` bytes and returns the bytes written:
// a bitmap gives BITMAP, or DIBSECTION when size is at least sizeof(DIBSECTION) (every bitmap
// here has bits, so the true size, depth, orientation and bits are always reported); a pen
// LOGPEN, a brush LOGBRUSH, a font LOGFONTW (font.h). A null buffer returns the size needed.
// 0 for a bad handle or a buffer too small for the record.
VEXO_EXPORT int GetObjectW(HGDIOBJ object, int size, LPVOID buffer);
// The object of kind OBJ_PEN, OBJ_BRUSH, OBJ_FONT or OBJ_BITMAP selected into the DC; null for a
// bad DC or kind. A DC on a window's surface reports the default 1 x 1 bitmap.
VEXO_EXPORT HGDIOBJ GetCurrentObject(HDC dc, UINT kind);
// A stock object (the *_BRUSH, *_PEN and *_FONT indices above), or null for another index.
VEXO_EXPORT HGDIOBJ GetStockObject(int index);

// --- Device contexts -------------------------------------------------------------------------

// A memory DC with the default 1 x 1 bitmap, black pen, white brush and system font selected,
// text black on white, background opaque, R2_COPYPEN, ALTERNATE. `reference` is ignored (every
// DC here draws on 32-bit device-independent pixels). Null when the table is full.
VEXO_EXPORT HDC CreateCompatibleDC(HDC reference);
// Deletes a memory DC and lets go of what is selected into it. A DC from the window layer is
// given back with that layer's ReleaseDC/EndPaint, which end here too.
VEXO_EXPORT BOOL DeleteDC(HDC dc);
// Sets the viewport origin (device coordinates of logical (0, 0)); the old one into *old.
VEXO_EXPORT BOOL SetViewportOrgEx(HDC dc, int x, int y, POINT* old);
VEXO_EXPORT BOOL GetViewportOrgEx(HDC dc, POINT* origin);
// Makes a copy of the region (device coordinates) the DC's clip region; null removes it.
// Returns the kind of the resulting clip (NULLREGION, SIMPLEREGION, COMPLEXREGION) or ERROR.
VEXO_EXPORT int SelectClipRgn(HDC dc, HRGN region);
// The bounding box of what drawing can reach (the clip region within the bitmap or window) in
// logical coordinates, and its kind; ERROR for a bad DC.
VEXO_EXPORT int GetClipBox(HDC dc, RECT* box);

// --- DC attributes ---------------------------------------------------------------------------

// Each returns the previous value; CLR_INVALID or 0 for a bad DC.
VEXO_EXPORT COLORREF SetTextColor(HDC dc, COLORREF color);
VEXO_EXPORT COLORREF GetTextColor(HDC dc);
VEXO_EXPORT COLORREF SetBkColor(HDC dc, COLORREF color);
VEXO_EXPORT COLORREF GetBkColor(HDC dc);
// TRANSPARENT or OPAQUE: whether text cells and the gaps of dashed 1-pixel lines are filled
// with the background colour.
VEXO_EXPORT int SetBkMode(HDC dc, int mode);
VEXO_EXPORT int GetBkMode(HDC dc);
// The mix mode of pens and brushes (R2_*): how their colour combines with the pixel bits.
VEXO_EXPORT int SetROP2(HDC dc, int mode);
VEXO_EXPORT int GetROP2(HDC dc);
// ALTERNATE (even-odd) or WINDING (non-zero) for Polygon.
VEXO_EXPORT int SetPolyFillMode(HDC dc, int mode);
VEXO_EXPORT int GetPolyFillMode(HDC dc);

// The colours of the classic Windows 7 scheme: COLOR_WINDOW white, COLOR_HIGHLIGHT
// RGB(51, 153, 255), COLOR_GRAYTEXT RGB(109, 109, 109), ...; 0 for an unknown index.
VEXO_EXPORT DWORD GetSysColor(int index);

// --- Bitmaps ---------------------------------------------------------------------------------

// A zeroed 32-bit top-down bitmap of width x height. Null (ERROR_INVALID_PARAMETER) when a size
// is not positive or above 16384, or the pixels would pass 256 MiB.
VEXO_EXPORT HBITMAP CreateCompatibleBitmap(HDC reference, int width, int height);
// A zeroed bitmap of the header's size and depth (32 or 24 bits, BI_RGB; biHeight negative =
// top-down rows, positive = bottom-up as in BMP files); *bits receives the pixels' address,
// valid and fixed until the bitmap is deleted. Null for other formats or sizes (as above).
// `section` must be null and `offset` is ignored.
VEXO_EXPORT HBITMAP CreateDIBSection(HDC reference, const BITMAPINFO* info, UINT usage,
                                     void** bits, HANDLE section, DWORD offset);
// A bitmap of 1 or 32 bits per pixel (planes 1), rows top-down and padded to 2 bytes (1 bit) as
// Windows expects them, filled from `bits` when given, else zeroed. 1-bit bitmaps serve pattern
// brushes and masks: a 0 bit shows the DC's text colour, a 1 bit its background colour.
VEXO_EXPORT HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bits_per_pixel,
                                 const void* bits);

// --- Pens and brushes ------------------------------------------------------------------------

// A pen of PS_SOLID, PS_DASH, PS_DOT, PS_DASHDOT, PS_DASHDOTDOT or PS_NULL. Width 0 means 1;
// a styled pen wider than 1 pixel draws solid, with round ends and joins.
VEXO_EXPORT HPEN CreatePen(int style, int width, COLORREF color);
VEXO_EXPORT HBRUSH CreateSolidBrush(COLORREF color);
// A brush that repeats the bitmap (copied now; 1 or 32 bits) from device (0, 0).
VEXO_EXPORT HBRUSH CreatePatternBrush(HBITMAP bitmap);

}  // extern "C"

// The records GetObjectW gives for pens and brushes.
constexpr UINT BS_SOLID = 0;
constexpr UINT BS_NULL = 1;
constexpr UINT BS_PATTERN = 3;

struct LOGPEN {
  UINT lopnStyle;
  POINT lopnWidth;  // x: width
  COLORREF lopnColor;
};

struct LOGBRUSH {
  UINT lbStyle;
  COLORREF lbColor;
  ULONG_PTR lbHatch;  // BS_PATTERN: the brush's own copy, not a handle the caller may use
};
