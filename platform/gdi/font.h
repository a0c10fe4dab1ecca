// Fonts and text of the platform layer's GDI, drawn with Pango on fonts found by fontconfig.
//
// The layer uses a fontconfig configuration of its own (the system's font folders, fixed
// rendering settings: grey anti-aliasing, light vertical hinting, glyphs placed at their exact
// advances and extents rounded up to whole pixels), so nothing a user configures changes our
// pixels or metrics. Face names map as
// "微软雅黑" and "MS Shell Dlg" -> WenQuanYi Micro Hei, "宋体" and "System" -> WenQuanYi Zen Hei;
// a face that is not installed falls back to WenQuanYi Micro Hei.
//
// Sizes: LOGFONTW height < 0 is the character (em) height in pixels, > 0 the cell height
// (ascent + descent), 0 the default 16-pixel cell. Escapement is in tenths of a degree
// counter-clockwise; 2700 runs the text downwards. Text is drawn with the DC's text colour
// (alpha byte 0, see dc.h), its background colour behind the cells in OPAQUE mode, clipped as
// every drawing is. One lock serialises the text engine, so any thread may draw text.
#pragma once

#include "platform/gdi/dc.h"

constexpr int LF_FACESIZE = 32;

constexpr LONG FW_DONTCARE = 0;
constexpr LONG FW_NORMAL = 400;
constexpr LONG FW_MEDIUM = 500;
constexpr LONG FW_BOLD = 700;

constexpr BYTE ANSI_CHARSET = 0;
constexpr BYTE DEFAULT_CHARSET = 1;
constexpr BYTE GB2312_CHARSET = 134;
constexpr BYTE OUT_DEFAULT_PRECIS = 0;
constexpr BYTE OUT_STRING_PRECIS = 1;
constexpr BYTE CLIP_DEFAULT_PRECIS = 0;
constexpr BYTE CLIP_CHARACTER_PRECIS = 1;
constexpr BYTE DEFAULT_QUALITY = 0;
constexpr BYTE DEFAULT_PITCH = 0;
constexpr BYTE VARIABLE_PITCH = 2;
constexpr BYTE FF_SWISS = 0x20;

struct LOGFONTW {
  LONG lfHeight;
  LONG lfWidth;        // ignored: glyphs keep their proportions
  LONG lfEscapement;   // tenths of a degree; 0, 900, 1800 and 2700 are drawn
  LONG lfOrientation;  // ignored
  LONG lfWeight;       // 0 = 400
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;         // ignored
  BYTE lfOutPrecision;    // ignored
  BYTE lfClipPrecision;   // ignored
  BYTE lfQuality;         // ignored
  BYTE lfPitchAndFamily;  // ignored
  WCHAR lfFaceName[LF_FACESIZE];
};

struct TEXTMETRICW {
  LONG tmHeight;            // ascent + descent
  LONG tmAscent;
  LONG tmDescent;
  LONG tmInternalLeading;   // tmHeight - em height
  LONG tmExternalLeading;   // 0
  LONG tmAveCharWidth;      // advance of 'x'
  LONG tmMaxCharWidth;      // advance of an ideograph
  LONG tmWeight;
  LONG tmOverhang;
  LONG tmDigitizedAspectX;  // 96
  LONG tmDigitizedAspectY;  // 96
  WCHAR tmFirstChar;
  WCHAR tmLastChar;
  WCHAR tmDefaultChar;
  WCHAR tmBreakChar;
  BYTE tmItalic;
  BYTE tmUnderlined;
  BYTE tmStruckOut;
  BYTE tmPitchAndFamily;
  BYTE tmCharSet;
};

// DrawTextW formats.
constexpr UINT DT_TOP = 0x0000;
constexpr UINT DT_LEFT = 0x0000;
constexpr UINT DT_CENTER = 0x0001;
constexpr UINT DT_RIGHT = 0x0002;
constexpr UINT DT_VCENTER = 0x0004;      // with DT_SINGLELINE
constexpr UINT DT_BOTTOM = 0x0008;       // with DT_SINGLELINE
constexpr UINT DT_WORDBREAK = 0x0010;    // break lines between words and between ideographs
constexpr UINT DT_SINGLELINE = 0x0020;   // CR and LF do not break
constexpr UINT DT_NOCLIP = 0x0100;       // do not clip to the rectangle
constexpr UINT DT_CALCRECT = 0x0400;     // measure only: set rect's right and bottom
constexpr UINT DT_NOPREFIX = 0x0800;     // '&' is an ordinary character
constexpr UINT DT_END_ELLIPSIS = 0x8000; // a line too wide ends in "..." within the width

constexpr UINT ETO_OPAQUE = 0x0002;
constexpr UINT ETO_CLIPPED = 0x0004;

// DrawStateW.
constexpr UINT DST_TEXT = 0x0001;
constexpr UINT DSS_NORMAL = 0x0000;
constexpr UINT DSS_DISABLED = 0x0020;
using DRAWSTATEPROC = BOOL (*)(HDC, LPARAM, WPARAM, int, int);

// EnumFontsW.
constexpr DWORD TRUETYPE_FONTTYPE = 0x0004;

// AddFontResourceExW.
constexpr DWORD FR_PRIVATE = 0x10;
using FONTENUMPROCW = int (*)(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM);

extern "C" {

// A font of the given description (see the top of this file). Null for a null description.
VEXO_EXPORT HFONT CreateFontIndirectW(const LOGFONTW* font);
VEXO_EXPORT HFONT CreateFontW(int height, int width, int escapement, int orientation, int weight,
                              DWORD italic, DWORD underline, DWORD strikeout, DWORD charset,
                              DWORD out_precision, DWORD clip_precision, DWORD quality,
                              DWORD pitch_and_family, LPCWSTR face);
// Metrics of the DC's font.
VEXO_EXPORT BOOL GetTextMetricsW(HDC dc, TEXTMETRICW* metrics);
// Width (sum of advances) and height (tmHeight) of `count` characters in the DC's font,
// unrotated.
VEXO_EXPORT BOOL GetTextExtentPoint32W(HDC dc, LPCWSTR text, int count, SIZE* size);
// Draws `count` characters with the top left of the text cell at (x, y) (turned by the font's
// escapement around that point).
VEXO_EXPORT BOOL TextOutW(HDC dc, int x, int y, LPCWSTR text, UINT count);
// TextOutW that with ETO_OPAQUE first fills `rect` with the background colour (also with no
// text) and with ETO_CLIPPED clips the text to `rect`. `dx` must be null.
VEXO_EXPORT BOOL ExtTextOutW(HDC dc, int x, int y, UINT options, const RECT* rect, LPCWSTR text,
                             UINT count, const INT* dx);
// Formats text into the rectangle (DT_* above; count -1 = up to the terminator). Unless
// DT_NOPREFIX, "&&" shows '&' and a single '&' underlines the next character. Lines break at
// CR/LF (not with DT_SINGLELINE) and, with DT_WORDBREAK, where the next word would pass the
// right edge. Returns the height of the text (with DT_VCENTER or DT_BOTTOM: its bottom offset
// from rect's top), 0 on failure. DT_CALCRECT draws nothing and sets rect's right to left + the
// widest line and its bottom to top + the height.
VEXO_EXPORT int DrawTextW(HDC dc, LPCWSTR text, int count, RECT* rect, UINT format);
// DST_TEXT only: text (l_data, w_data characters, 0 = to the terminator) at (x, y) in the DC's
// font; DSS_DISABLED draws it embossed (COLOR_3DHILIGHT one pixel down and right, then
// COLOR_3DSHADOW). The brush, the callback and cx, cy are ignored.
VEXO_EXPORT BOOL DrawStateW(HDC dc, HBRUSH brush, DRAWSTATEPROC proc, LPARAM l_data, WPARAM w_data,
                            int x, int y, int cx, int cy, UINT flags);
// Calls proc once per font family of the layer's configuration, then once per face alias whose
// target is installed ("微软雅黑", "宋体", "MS Shell Dlg", "System"), in that order, or only for
// `face` when given; stops when proc returns 0. Returns the last value proc returned (0 when it
// was never called). The DC is not used.
VEXO_EXPORT int EnumFontsW(HDC dc, LPCWSTR face, FONTENUMPROCW proc, LPARAM param);
// Adds the fonts of a font file (TrueType, OpenType or a collection; `name` its path) to the
// layer's font configuration for this process: they draw and EnumFontsW lists their families
// from then on. `flags` 0 or FR_PRIVATE (the same here), `reserved` null. The number of faces
// added; 0 for a file that holds no readable font, one added before, or other arguments.
VEXO_EXPORT int AddFontResourceExW(LPCWSTR name, DWORD flags, void* reserved);

}  // extern "C"
