// Icons, cursors and numbered resources of the platform layer's GDI.
//
// An icon or cursor is a 32-bit premultiplied picture with a 1-bit mask (0 = opaque) and, for
// a cursor, a hot spot; the system cursors (IDC_*) are pictures of our own that also carry their
// id, so a display can show its own cursor of that kind. HICON and HCURSOR come from the GDI
// handle table (dc.h); the caller destroys what LoadImageW and LoadIconW give (DestroyIcon,
// DestroyCursor), system cursors excepted (shared, never destroyed).
//
// Resources: a module's numbered bitmaps, icons and cursors are files of our own in the folder
// "res/<module>" beside the module's file, named by number and kind: "<id>.bmp", "<id>.ico",
// "<id>.cur" (<module> is the file name without "lib" and ".so": libvexowindowbase.so ->
// "vexowindowbase", vexoTrader -> "vexoTrader"; a null instance is the program).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/gdi/dc.h"

inline LPCWSTR MAKEINTRESOURCEW(WORD id) { return reinterpret_cast<LPCWSTR>(static_cast<uintptr_t>(id)); }
inline bool IS_INTRESOURCE(LPCWSTR name) { return (reinterpret_cast<uintptr_t>(name) >> 16) == 0; }

#define IDC_ARROW MAKEINTRESOURCEW(32512)
#define IDC_IBEAM MAKEINTRESOURCEW(32513)
#define IDC_SIZENWSE MAKEINTRESOURCEW(32642)
#define IDC_SIZENESW MAKEINTRESOURCEW(32643)
#define IDC_SIZEWE MAKEINTRESOURCEW(32644)
#define IDC_SIZENS MAKEINTRESOURCEW(32645)
#define IDC_HAND MAKEINTRESOURCEW(32649)
#define IDI_APPLICATION MAKEINTRESOURCEW(32512)

constexpr UINT IMAGE_BITMAP = 0;
constexpr UINT IMAGE_ICON = 1;
constexpr UINT IMAGE_CURSOR = 2;

constexpr UINT LR_DEFAULTCOLOR = 0x0000;
constexpr UINT LR_LOADFROMFILE = 0x0010;
constexpr UINT LR_DEFAULTSIZE = 0x0040;
constexpr UINT LR_CREATEDIBSECTION = 0x2000;
constexpr UINT LR_SHARED = 0x8000;

constexpr UINT DI_MASK = 0x0001;
constexpr UINT DI_IMAGE = 0x0002;
constexpr UINT DI_NORMAL = 0x0003;
constexpr UINT DI_DEFAULTSIZE = 0x0008;

struct ICONINFO {
  BOOL fIcon;        // TRUE for an icon, FALSE for a cursor
  DWORD xHotspot;
  DWORD yHotspot;
  HBITMAP hbmMask;   // 1 bit per pixel, 1 = transparent; the caller deletes it
  HBITMAP hbmColor;  // 32-bit premultiplied; the caller deletes it
};

extern "C" {

// Loads a bitmap (IMAGE_BITMAP), icon or cursor from a file (LR_LOADFROMFILE: `name` is the
// path) or from the instance's resources (`name` a number, MAKEINTRESOURCEW, or a name that is a
// safe file name). Bitmaps: BMP files keep their depth (24 or 32 bits, rows as stored; other
// depths become 24 bits); other picture formats become 32-bit premultiplied top-down; cx, cy
// other than 0 scale it. Icons and cursors (ICO, CUR, or any picture): the entry nearest
// cx x cy, or 32 x 32 for 0 with LR_DEFAULTSIZE, or the first entry's size for 0 without it;
// an entry of another size is scaled. Null on failure (ERROR_FILE_NOT_FOUND,
// ERROR_INVALID_DATA ...).
VEXO_EXPORT HANDLE LoadImageW(HINSTANCE instance, LPCWSTR name, UINT type, int cx, int cy,
                              UINT flags);
// A resource icon at 32 x 32, or with a null instance IDI_APPLICATION (shared).
VEXO_EXPORT HICON LoadIconW(HINSTANCE instance, LPCWSTR name);
// With a null instance the shared system cursor IDC_ARROW, IDC_IBEAM, IDC_HAND, IDC_SIZEWE,
// IDC_SIZENS, IDC_SIZENWSE or IDC_SIZENESW; else a resource cursor at its default size.
VEXO_EXPORT HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR name);
// Copies of the icon's mask and colour bitmaps and its hot spot.
VEXO_EXPORT BOOL GetIconInfo(HICON icon, ICONINFO* info);
// Destroy an icon or cursor. TRUE without effect for a shared one; FALSE for a bad handle.
VEXO_EXPORT BOOL DestroyIcon(HICON icon);
VEXO_EXPORT BOOL DestroyCursor(HCURSOR cursor);
// Draws the icon at (x, y) scaled to cx x cy (0: its own size, or 32 x 32 with DI_DEFAULTSIZE).
// DI_NORMAL blends the picture by its alpha; DI_MASK alone copies the mask (0 bits in the text
// colour, 1 bits in the background colour); DI_IMAGE alone copies the picture. `step` and
// `background` must be 0 and null.
VEXO_EXPORT BOOL DrawIconEx(HDC dc, int x, int y, HICON icon, int cx, int cy, UINT step,
                            HBRUSH background, UINT flags);

}  // extern "C"

namespace vexo {

// The file of a resource: the instance's resource folder (see the top) joined with the name
// (a number becomes its decimal text) and `extension` (".bmp", ".ico", ".cur" ...).
// std::nullopt when the instance names no module or a name is not a safe file name.
VEXO_EXPORT std::optional<std::u16string> resource_path(HINSTANCE instance, LPCWSTR name,
                                                        std::u16string_view extension);

}  // namespace vexo
