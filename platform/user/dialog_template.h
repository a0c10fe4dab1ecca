// Dialog templates: the description a dialog is built from (its style, rectangle in dialog
// units, caption and font, and one record per control), read from a table of our own.
//
// A deliverable keeps its templates as text files in its resource folder (platform/gdi/icon.h:
// "res/<module>/<id>.dlg"). A file is UTF-8, one record per line; blank lines and lines starting
// with '#' are skipped. Each record is a keyword followed by key=value fields, a value being a
// word without blanks or a double-quoted text (escapes \" \\ \n \r \t):
//
//   dialog  id=6011 rect=0,0,137,174 style=WS_POPUP|WS_CAPTION|WS_SYSMENU|DS_MODALFRAME|DS_SETFONT
//           caption="筛选" font="MS Shell Dlg" size=8                       (one line in the file)
//   control class=Button id=1 rect=25,153,50,14 style=WS_TABSTOP|BS_DEFPUSHBUTTON text="确认"
//
// The dialog record comes first and once: id (must be the file's number), rect (x, y, width,
// height in dialog units; width and height are the client area's), style, and optionally
// exstyle, caption, font (a face name) with size (points). Each control record gives class,
// rect, and optionally id (-1 stands for 0xFFFF), style, exstyle, text, and visible=0 for a
// control made hidden. A style is names joined by '|' (the WS_, WS_EX_, DS_, SS_, BS_, ES_ and
// TVS_ names of the layer) or numbers (decimal or 0x hexadecimal). Controls get WS_CHILD and,
// unless visible=0, WS_VISIBLE.
//
// Files are outside input: every count, length and number is checked (kMaxDialogItems controls,
// kMaxDialogText units of text, coordinates within 16 bits); a file that breaks a rule is refused
// whole, with the line and the reason written to the debug sink.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/window/window.h"
#include "shared/export.h"

// Dialog styles.
constexpr DWORD DS_3DLOOK = 0x0004;
constexpr DWORD DS_FIXEDSYS = 0x0008;
constexpr DWORD DS_SETFONT = 0x0040;
constexpr DWORD DS_MODALFRAME = 0x0080;
constexpr DWORD DS_CONTROL = 0x0400;
constexpr DWORD DS_CENTER = 0x0800;
constexpr DWORD DS_SHELLFONT = DS_SETFONT | DS_FIXEDSYS;

namespace vexo {

constexpr size_t kMaxDialogItems = 255;
constexpr size_t kMaxDialogText = 4095;     // caption, control text
constexpr size_t kMaxDialogClassName = 255;
constexpr size_t kMaxDialogFace = 31;       // a LOGFONTW face name without its terminator
constexpr size_t kMaxDialogFile = 1 << 20;  // bytes of a template file

struct DialogItemTemplate {
  std::u16string class_name;  // a registered class: "Button", "Edit", "Static", "SysTreeView32" ...
  WORD id = 0;
  std::u16string text;
  DWORD style = 0;            // the control's whole style (WS_CHILD added when it is made)
  DWORD ex_style = 0;
  short x = 0;                // dialog units, relative to the dialog's client area
  short y = 0;
  short cx = 0;
  short cy = 0;
};

struct DialogTemplate {
  WORD id = 0;
  DWORD style = 0;            // window styles and DS_*
  DWORD ex_style = 0;
  short x = 0;                // dialog units: the client area's top-left corner ...
  short y = 0;
  short cx = 0;               // ... and its size
  short cy = 0;
  std::u16string caption;
  std::u16string font_face;   // with DS_SETFONT
  WORD font_size = 0;         // points
  std::vector<DialogItemTemplate> items;
};

// Whether a template keeps every rule of the top (counts, lengths, sizes not negative, a font
// with DS_SETFONT); when not, the reason in *why.
VEXO_EXPORT bool check_dialog_template(const DialogTemplate& t, std::string* why);

// Reads a template table (the text of a ".dlg" file). std::nullopt when it breaks a rule, with
// "line N: reason" in *why.
VEXO_EXPORT std::optional<DialogTemplate> parse_dialog_template(std::string_view text, std::string* why);

// Loads the template `name` (a number, MAKEINTRESOURCEW) of a module: the file
// "res/<module>/<id>.dlg" (platform/gdi/icon.h). std::nullopt (written to the debug sink with the
// reason) when the file is missing, breaks a rule or holds another id.
VEXO_EXPORT std::optional<DialogTemplate> load_dialog_template(HINSTANCE instance, LPCWSTR name);

}  // namespace vexo

// The template record the Indirect dialog functions take.
using LPCDLGTEMPLATEW = const vexo::DialogTemplate*;
