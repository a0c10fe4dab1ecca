// The library's start (a static object run when the library is loaded), its shared fonts,
// cursors and images, and vexoui_InitInstance / vexoui_ExitInstance.
#include "ui/windowbase/modules/library_start.h"

#include <string>

#include "data/datacache/datacache_globals.h"
#include "platform/config/profile.h"
#include "platform/files/files.h"
#include "platform/gdi/font.h"
#include "platform/gdi/icon.h"
#include "platform/kernel/kernel.h"
#include "platform/text/text.h"
#include "platform/user/class_info.h"
#include "ui/windowbase/minute/dlg_min_chart.h"
#include "ui/windowbase/modules/draw_routines.h"
#include "ui/windowbase/modules/internal/menu_window.h"
#include "ui/windowbase/modules/uwp_env.h"

tagSharedFonts SharedFonts;
tagSharedCursors SharedCursors;
tagSharedImages SharedImages;

namespace {

HINSTANCE g_instance = nullptr;

// The library's own file and folder: __main_home__ (with its trailing '/'), also the current
// folder. A path that does not fit in __main_home__ leaves both as they are.
void set_home_folder() {
  WCHAR path[MAX_PATH];
  const DWORD n = GetModuleFileNameW(g_instance, path, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) {
    OutputDebugStringW(u"vexowindowbase: the library's path does not fit in __main_home__");
    return;
  }
  std::u16string folder(path, n);
  const size_t slash = folder.find_last_of(u"/\\");
  if (slash == std::u16string::npos) return;
  folder.resize(slash + 1);
  lstrcpynW(__main_home__, folder.c_str(), MAX_PATH);
  SetCurrentDirectoryW(__main_home__);
}

void register_menu_class() {
  WNDCLASSW existing;
  if (GetClassInfoW(g_instance, vexo::windowbase::kMenuClassName, &existing)) return;
  WNDCLASSW wc = {};
  wc.lpfnWndProc = vexo::windowbase::menu_window_proc;
  wc.hInstance = g_instance;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.lpszClassName = vexo::windowbase::kMenuClassName;
  RegisterClassW(&wc);
}

HFONT make_font(int pixels, LONG weight, const char16_t* suffix) {
  const std::u16string key = vexo::format(u"font%d%s", pixels, suffix);
  WCHAR face[32] = {};
  GetPrivateProfileStringW(u"sysfont", key.c_str(), u"微软雅黑", face, 32, __iniSysConfig__);
  return CreateFontW(pixels, 0, 0, 0, weight, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                     DEFAULT_QUALITY, DEFAULT_PITCH, face);
}

void delete_font(HFONT& font) {
  if (font) DeleteObject(font);
  font = nullptr;
}

// Runs when the library is loaded, after the libraries it links.
struct LibraryStart {
  LibraryStart() {
    g_instance = vexo::module_from_address(reinterpret_cast<const void*>(&vexoWindowBaseInstance));
    register_menu_class();
    SharedCursors.hand = LoadCursorW(nullptr, IDC_HAND);
    SharedCursors.sizeWE = LoadCursorW(nullptr, IDC_SIZEWE);
    SharedCursors.sizeNS = LoadCursorW(nullptr, IDC_SIZENS);
    SharedCursors.arrow = LoadCursorW(nullptr, IDC_ARROW);
    set_home_folder();
    vexoBuildFontTable();
  }
};

const LibraryStart g_start;

// A bitmap resource of the library recoloured by n pairs; null when it cannot be loaded.
HBITMAP recoloured(UINT resource, int n, const COLORREF* from, const COLORREF* to) {
  HBITMAP source = vexoLoadBitmap(g_instance, resource, 0, 0);
  if (!source) return nullptr;
  HBITMAP result = vexoRecolorBitmap(source, n, from, to);
  DeleteObject(source);
  return result;
}

HICON library_icon(UINT resource) {
  return static_cast<HICON>(LoadImageW(g_instance, MAKEINTRESOURCEW(static_cast<WORD>(resource)), IMAGE_ICON, 0, 0,
                                       LR_DEFAULTCOLOR));
}

void build_menu_images() {
  const COLORREF hot_from[2] = {0xEBEBEB, 0x6E6E6E};
  const COLORREF hot_to[2] = {0x9FB5DE, 0x9FB5DE};
  SharedImages.menuHotBitmap = recoloured(15012, 2, hot_from, hot_to);
  const COLORREF separator_from[2] = {0x0000FA, 0x00FA00};
  const COLORREF separator_to[2] = {0xB7BECB, 0xB7BECB};
  SharedImages.menuSeparatorBitmap = recoloured(15013, 2, separator_from, separator_to);
  // One from-array serves both arrows.
  const COLORREF arrow_from[2] = {0x0000FA, 0xF0F0F0};
  const COLORREF arrow_normal[2] = {0x181818, 0xF0F0F0};
  const COLORREF arrow_hot[2] = {0x404040, 0x9FB5DD};
  SharedImages.menuArrowBitmaps[0] = recoloured(15010, 2, arrow_from, arrow_normal);
  SharedImages.menuArrowBitmaps[1] = recoloured(15010, 2, arrow_from, arrow_hot);
  SharedImages.menuBorderPen = CreatePen(PS_SOLID, 1, 0x8A8A8A);
  SharedImages.menuTextColor = 0;
}

}  // namespace

HINSTANCE vexoWindowBaseInstance() { return g_instance; }

void vexoBuildFontTable() {
  delete_font(SharedFonts.menuFont);
  for (int i = 0; i < 9; ++i) {
    delete_font(SharedFonts.normal[i]);
    delete_font(SharedFonts.medium[i]);
  }
  SharedFonts.menuFont = make_font(18, FW_NORMAL, u"");
  for (int i = 0; i < 9; ++i) SharedFonts.normal[i] = make_font(kSharedFontSizes[i], FW_NORMAL, u"");
  for (int i = 0; i < 9; ++i) SharedFonts.medium[i] = make_font(kSharedFontSizes[i], FW_MEDIUM, u"b");
}

void vexoui_InitInstance() {
  vexoui_ExitInstance();
  build_menu_images();
  const UINT header_bitmaps[3] = {6029, 6030, 6027};
  const UINT list_icons[3] = {6168, 6170, 6169};
  const UINT chart_icons[3] = {6177, 6176, 6180};
  for (int i = 0; i < 3; ++i) {
    SharedImages.listHeaderBitmaps[i] = vexoLoadBitmap(g_instance, header_bitmaps[i], 0, 0);
    SharedImages.listIcons[i] = library_icon(list_icons[i]);
    SharedImages.chartIcons[i] = library_icon(chart_icons[i]);
  }
  uwpEnv.menuColor2 = 0xE0E0E0;
  uwpEnv.menuBkColor = 0xE0E0E0;
  // The terminal has set __iniSysConfig__ by now: the configured faces apply.
  vexoBuildFontTable();
}

void vexoui_ExitInstance() {
  // The one-day window and its chart go with the shared objects, on this (the UI) thread.
  vexoCloseDayMinuteDialog();
  auto drop_bitmap = [](HBITMAP& b) {
    if (b) DeleteObject(b);
    b = nullptr;
  };
  auto drop_icon = [](HICON& icon) {
    if (icon) DestroyIcon(icon);
    icon = nullptr;
  };
  drop_bitmap(SharedImages.menuHotBitmap);
  drop_bitmap(SharedImages.menuSeparatorBitmap);
  for (HBITMAP& b : SharedImages.menuArrowBitmaps) drop_bitmap(b);
  for (HBITMAP& b : SharedImages.listHeaderBitmaps) drop_bitmap(b);
  for (HICON& icon : SharedImages.listIcons) drop_icon(icon);
  for (HICON& icon : SharedImages.chartIcons) drop_icon(icon);
  if (SharedImages.menuBorderPen) DeleteObject(SharedImages.menuBorderPen);
  SharedImages.menuBorderPen = nullptr;
  SharedImages.menuTextColor = 0;
}
