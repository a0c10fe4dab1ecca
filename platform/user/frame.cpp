// Non-client frames: the metrics, drawing the frame and caption, and the default hit test.
#include "platform/user/frame.h"

#include <algorithm>
#include <array>

#include "platform/gdi/draw.h"
#include "platform/gdi/font.h"
#include "platform/gdi/icon.h"
#include "platform/user/internal/paint_util.h"
#include "platform/user/internal/rect_util.h"
#include "platform/user/internal/wm.h"
#include "platform/user/screen.h"
#include "platform/user/window_icons.h"
#include "platform/window/internal/nonclient.h"

namespace vexo::user {
namespace {

// Draws window frames and captions, tells which part of a window a screen point falls on, and
// answers the metric and window-size queries built on the same constants. caption_buttons lays out
// the caption boxes for both draw_caption and frame_hit_test, so what is painted and what can be
// clicked stay in step. paint_frame copies the window's fields under window_mutex, then draws
// through a DC clipped to the non-client area and presents the result. frame_hit_test works in the
// same window coordinates but holds the mutex until it returns.
constexpr int kCaptionButtonWidth = 20;
constexpr int kCaptionButtonHeight = 18;
constexpr int kButtonInset = 2;   // from the band's right edge and top, and between boxes
constexpr int kCornerGrip = 16;   // how far along an edge a corner's sizing code reaches
constexpr int kTitleInset = 4;    // between the title and the band's left edge or the boxes
constexpr int kCaptionIcon = 16;  // the window's small icon at the caption's left (SM_CXSMICON)

// One box: hit is both the code frame_hit_test returns for it and the key by which draw_caption
// picks its glyph. The right and bottom of rect are exclusive.
struct CaptionButton {
  LRESULT hit;
  RECT rect;  // window coordinates
};

// The caption boxes of a window W pixels wide, from the right.
std::vector<CaptionButton> caption_buttons(DWORD style, DWORD ex_style, int width) {
  std::vector<CaptionButton> out;
  // WS_CAPTION is more than one bit, so the whole mask is compared; a plain non-zero test would
  // also accept a window with only WS_BORDER. Without WS_SYSMENU there are no boxes at all,
  // whatever the maximise and minimise bits say.
  if ((style & WS_CAPTION) != WS_CAPTION || !(style & WS_SYSMENU)) return out;
  const int f = frame_width(style, ex_style);
  // For a window 200 wide with f = 4, right starts at 194: the close box spans 174 to 194, the
  // next 152 to 172, the third 130 to 150, all from row 6 to 24.
  int right = width - f - kButtonInset;
  const int top = f + kButtonInset;
  auto add = [&](LRESULT hit) {
    out.push_back(CaptionButton{hit, RECT{right - kCaptionButtonWidth, top, right, top + kCaptionButtonHeight}});
    right -= kCaptionButtonWidth + kButtonInset;
  };
  // The order matters: boxes are added from right to left, so the last element is the leftmost,
  // which draw_caption uses as the title's limit. A box that is left out leaves no gap; the next
  // one takes its place.
  add(HTCLOSE);
  if (style & WS_MAXIMIZEBOX) add(HTMAXBUTTON);
  if (style & WS_MINIMIZEBOX) add(HTMINBUTTON);
  return out;
}

// Glyphs of the caption boxes ('#' = caption text colour).
constexpr std::array<const char*, 8> kCloseGlyph = {
    "##....##", ".##..##.", "..####..", "...##...", "...##...", "..####..", ".##..##.", "##....##"};
constexpr std::array<const char*, 8> kMaxGlyph = {
    "#########", "#########", "#.......#", "#.......#", "#.......#", "#.......#", "#.......#", "#########"};
constexpr std::array<const char*, 8> kRestoreGlyph = {
    "..#######", "..#######", "..#.....#", "#######.#", "#######.#", "#.....###", "#.....#..", "#######.."};
// The empty rows belong to the glyph: draw_glyph centres all eight rows, which puts the bar in the
// lower part of the box.
constexpr std::array<const char*, 8> kMinGlyph = {
    "........", "........", "........", "........", "........", "........", "########", "########"};

void draw_glyph(HDC dc, const std::array<const char*, 8>& glyph, const RECT& box, COLORREF color) {
  // The width is taken from the first row alone, so the rows of a glyph must all be equally long.
  // An 8 x 8 glyph in a 20 x 18 box starts 6 pixels in and 5 down; a 9-pixel one starts 5 in, as
  // the division rounds down.
  const int gw = static_cast<int>(std::char_traits<char>::length(glyph[0]));
  const int gh = static_cast<int>(glyph.size());
  const int x0 = box.left + (rect_width(box) - gw) / 2;
  const int y0 = box.top + (rect_height(box) - gh) / 2;
  for (int y = 0; y < gh; ++y) {
    for (int x = 0; x < gw;) {  // runs of '#' as one rectangle
      if (glyph[y][x] != '#') {
        ++x;
        continue;
      }
      int end = x;
      while (end < gw && glyph[y][end] == '#') ++end;
      // The row "##....##" becomes two fills, columns 0 to 2 and 6 to 8, ends exclusive.
      fill_rect(dc, RECT{x0 + x, y0 + y, x0 + end, y0 + y + 1}, color);
      x = end;
    }
  }
}

// The caption's font: 12-pixel "MS Shell Dlg", made once for the process.
HFONT caption_font() {
  // The negative height asks for the character height instead of the cell height. The handle is
  // shared by later calls, so callers may select it but must not delete it.
  static HFONT font = CreateFontW(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                  CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, u"MS Shell Dlg");
  return font;
}

// The caption band: the window's icon (a window with the system menu that has one) and the
// title from the left, the boxes from the right.
void draw_caption(HDC dc, DWORD style, DWORD ex_style, int width, bool active, const std::u16string& title, HICON icon) {
  const int f = frame_width(style, ex_style);
  fill_rect(dc, RECT{f, f, width - f, f + kCaptionHeight}, active ? kCaptionActive : kCaptionInactive);
  const COLORREF text = active ? kCaptionTextActive : kCaptionTextInactive;
  const std::vector<CaptionButton> buttons = caption_buttons(style, ex_style, width);
  int title_left = f + kTitleInset;
  // The title moves right only if the icon was really drawn; if DrawIconEx fails, the text starts
  // where the icon would have. With f = 4 the icon sits at (8, 7) and the title then starts at 28.
  if (icon && (style & WS_SYSMENU) &&
      DrawIconEx(dc, title_left, f + (kCaptionHeight - kCaptionIcon) / 2, icon, kCaptionIcon, kCaptionIcon, 0, nullptr, DI_NORMAL)) {
    title_left += kCaptionIcon + kTitleInset;
  }
  if (!title.empty()) {
    // The title ends 4 pixels before the leftmost box, or before the band's right edge when there
    // are none.
    RECT r{title_left, f, (buttons.empty() ? width - f : buttons.back().rect.left) - kTitleInset, f + kCaptionHeight};
    HGDIOBJ old_font = SelectObject(dc, caption_font());
    // Without this the text would paint its own background over the band's fill.
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, text);
    // DT_NOPREFIX keeps an '&' in the title as a plain character, and DT_END_ELLIPSIS shortens a
    // title that doesn't fit.
    DrawTextW(dc, title.c_str(), static_cast<int>(title.size()), &r,
              DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
    // Puts the old font back so that the shared caption font doesn't stay selected in the DC.
    SelectObject(dc, old_font);
  }
  for (const CaptionButton& b : buttons) {
    fill_rect(dc, b.rect, kButtonFace);
    frame_rect(dc, b.rect, kFrameOutline);
    if (b.hit == HTCLOSE) draw_glyph(dc, kCloseGlyph, b.rect, text);
    // A maximised window shows the restore glyph, but the box keeps the code HTMAXBUTTON.
    if (b.hit == HTMAXBUTTON) draw_glyph(dc, (style & WS_MAXIMIZE) ? kRestoreGlyph : kMaxGlyph, b.rect, text);
    if (b.hit == HTMINBUTTON) draw_glyph(dc, kMinGlyph, b.rect, text);
  }
}

// The sunken edge of WS_EX_CLIENTEDGE around the client rectangle c.
void draw_client_edge(HDC dc, const RECT& c) {
  // Both rings lie outside c, so the client pixels stay untouched. In each ring the dark top and
  // left lines stop one pixel short, which gives the top-right and bottom-left corners to the
  // light lines.
  const RECT outer{c.left - 2, c.top - 2, c.right + 2, c.bottom + 2};
  const RECT inner{c.left - 1, c.top - 1, c.right + 1, c.bottom + 1};
  fill_rect(dc, RECT{outer.left, outer.top, outer.right - 1, outer.top + 1}, GetSysColor(COLOR_3DSHADOW));
  fill_rect(dc, RECT{outer.left, outer.top + 1, outer.left + 1, outer.bottom - 1}, GetSysColor(COLOR_3DSHADOW));
  fill_rect(dc, RECT{outer.left, outer.bottom - 1, outer.right, outer.bottom}, GetSysColor(COLOR_3DHILIGHT));
  fill_rect(dc, RECT{outer.right - 1, outer.top, outer.right, outer.bottom - 1}, GetSysColor(COLOR_3DHILIGHT));
  fill_rect(dc, RECT{inner.left, inner.top, inner.right - 1, inner.top + 1}, kEdgeDarkShadow);
  fill_rect(dc, RECT{inner.left, inner.top + 1, inner.left + 1, inner.bottom - 1}, kEdgeDarkShadow);
  fill_rect(dc, RECT{inner.left, inner.bottom - 1, inner.right, inner.bottom}, kEdgeLight);
  fill_rect(dc, RECT{inner.right - 1, inner.top, inner.right, inner.bottom - 1}, kEdgeLight);
}

// Expects p inside the window, since a point beyond an edge would count as on it. Only the outer f
// pixels hit; kCornerGrip just stretches the corners along them. In a 200 x 100 window with f = 4,
// (2, 10) gives HTTOPLEFT, (2, 50) HTLEFT and (10, 10) HTNOWHERE. Corners are tested before plain
// edges, or they would never be reported.
LRESULT border_hit(POINT p, int width, int height, int f) {
  const bool left = p.x < f, right = p.x >= width - f, top = p.y < f, bottom = p.y >= height - f;
  if (!(left || right || top || bottom)) return HTNOWHERE;
  const bool near_left = p.x < kCornerGrip, near_right = p.x >= width - kCornerGrip;
  const bool near_top = p.y < kCornerGrip, near_bottom = p.y >= height - kCornerGrip;
  if ((top && near_left) || (left && near_top)) return HTTOPLEFT;
  if ((top && near_right) || (right && near_top)) return HTTOPRIGHT;
  if ((bottom && near_left) || (left && near_bottom)) return HTBOTTOMLEFT;
  if ((bottom && near_right) || (right && near_bottom)) return HTBOTTOMRIGHT;
  if (top) return HTTOP;
  if (bottom) return HTBOTTOM;
  return left ? HTLEFT : HTRIGHT;
}

RECT virtual_screen() {
  RECT all{0, 0, 0, 0};
  for (const Monitor& m : monitors()) all = rect_union(all, m.rect);
  return all;
}

// Takes the first monitor as the primary one, so the list must not be empty. With work set, it
// gives the work area in place of the full rectangle.
RECT primary_rect(bool work) {
  std::vector<Monitor> list = monitors();
  return work ? list.front().work : list.front().rect;
}

}  // namespace

// A negative active_look takes the look from the current activation, 0 forces the inactive look
// and any other value the active one.
void paint_frame(const std::shared_ptr<Window>& w, int active_look) {
  DWORD style, ex_style;
  int width, height;
  RECT client;
  POINT off;
  std::u16string title;
  HICON icon;
  {
    // Everything the drawing needs from the window is copied here, so the lock can be dropped
    // before any drawing starts.
    std::lock_guard<std::mutex> lock(window_mutex());
    title = w->text;
    icon = w->small_icon ? w->small_icon : w->big_icon;
    style = w->style;
    ex_style = w->ex_style;
    width = rect_width(w->rect);
    height = rect_height(w->rect);
    client = client_rect_in_window(*w);
    off = surface_offset_locked(*w);
  }
  const int f = frame_width(style, ex_style);
  if ((f == 0 && !(ex_style & WS_EX_CLIENTEDGE)) || (style & WS_MINIMIZE)) return;
  auto top = top_level_of(w);
  // When the look isn't forced, a window with a parent is drawn inactive.
  const bool active = active_look < 0 ? w->parent == nullptr && is_active(w->hwnd) : active_look != 0;
  // Cutting the client rectangle out of the clip keeps the frame fills from overwriting the
  // client's pixels.
  gdi::RectList nonclient = gdi::RectList::combine(gdi::RectList(RECT{0, 0, width, height}), gdi::RectList(client), RGN_DIFF);
  // The clip is moved by the window's offset in the surface, while the drawing below stays in
  // window coordinates.
  nonclient.offset(off.x, off.y);
  HDC dc = surface_dc(w, false, &nonclient);
  if (!dc) return;
  if (f > 0) {
    frame_rect(dc, RECT{0, 0, width, height}, kFrameOutline);
    const COLORREF ring = active ? kFrameActive : kFrameInactive;
    // Ring 0 is the outline, so f = 4 gives three filled rings and f = 1 none.
    for (int i = 1; i < f; ++i) frame_rect(dc, RECT{i, i, width - i, height - i}, ring);
  }
  if ((style & WS_CAPTION) == WS_CAPTION) draw_caption(dc, style, ex_style, width, active, title, icon);
  if (ex_style & WS_EX_CLIENTEDGE) draw_client_edge(dc, client);
  release_surface_dc(*w, dc);
  // Covers the whole window rectangle, shifted by the same offset as the clip.
  present(top, RECT{off.x, off.y, off.x + width, off.y + height});
}

LRESULT frame_hit_test(HWND hwnd, POINT screen) {
  auto w = find_window(hwnd);
  if (!w) return HTNOWHERE;
  std::lock_guard<std::mutex> lock(window_mutex());
  const POINT origin = window_screen_origin(*w);
  const POINT p{screen.x - origin.x, screen.y - origin.y};
  const int width = rect_width(w->rect), height = rect_height(w->rect);
  if (!rect_contains(RECT{0, 0, width, height}, p)) return HTNOWHERE;
  const WindowState* st = state(*w);
  // The region is in window coordinates; a point cut away by it counts as outside the window.
  if (st && st->has_region && !st->region.contains(p.x, p.y)) return HTNOWHERE;
  // Comes before the client and border tests, so every point of a minimised window acts as
  // caption.
  if (w->style & WS_MINIMIZE) return HTCAPTION;
  if (rect_contains(client_rect_in_window(*w), p)) return HTCLIENT;
  const int f = frame_width(w->style, w->ex_style);
  // A maximised window gets no sizing codes; its border falls through to HTBORDER below.
  if ((w->style & WS_THICKFRAME) && !(w->style & WS_MAXIMIZE)) {
    // HTNOWHERE from border_hit only means that the point isn't on the sizing border, so the
    // search goes on.
    if (LRESULT hit = border_hit(p, width, height, f); hit != HTNOWHERE) return hit;
  }
  if ((w->style & WS_CAPTION) == WS_CAPTION && rect_contains(RECT{f, f, width - f, f + kCaptionHeight}, p)) {
    for (const CaptionButton& b : caption_buttons(w->style, w->ex_style, width)) {
      if (rect_contains(b.rect, p)) return b.hit;
    }
    return HTCAPTION;
  }
  // What is left is the border of a window that can't be sized and the sunken client edge.
  return HTBORDER;
}

}  // namespace vexo::user

extern "C" {

// Screen values are worked out from the monitor list on each call, with nothing kept here between
// calls. An unknown index gives 0, which can't be told apart from a metric that is 0, such as
// SM_XVIRTUALSCREEN may be.
int GetSystemMetrics(int index) {
  using vexo::user::rect_height;
  using vexo::user::rect_width;
  switch (index) {
    case SM_CXSCREEN: return rect_width(vexo::user::primary_rect(false));
    case SM_CYSCREEN: return rect_height(vexo::user::primary_rect(false));
    case SM_CXFULLSCREEN: return rect_width(vexo::user::primary_rect(true));
    case SM_CYFULLSCREEN: return rect_height(vexo::user::primary_rect(true)) - vexo::kCaptionHeight;
    case SM_CXVIRTUALSCREEN: return rect_width(vexo::user::virtual_screen());
    case SM_CYVIRTUALSCREEN: return rect_height(vexo::user::virtual_screen());
    case SM_XVIRTUALSCREEN: return vexo::user::virtual_screen().left;
    case SM_YVIRTUALSCREEN: return vexo::user::virtual_screen().top;
    case SM_CMONITORS: return static_cast<int>(vexo::monitors().size());
    case SM_CXMAXTRACK: return rect_width(vexo::user::virtual_screen()) + 12;
    case SM_CYMAXTRACK: return rect_height(vexo::user::virtual_screen()) + 12;
    // A maximised window's frame hangs outside the work area on both sides, so a work area 1920
    // wide gives 1928 with a 4-pixel frame.
    case SM_CXMAXIMIZED: return rect_width(vexo::user::primary_rect(true)) + 2 * vexo::kSizeFrameWidth;
    case SM_CYMAXIMIZED: return rect_height(vexo::user::primary_rect(true)) + 2 * vexo::kSizeFrameWidth;
    case SM_CYCAPTION: return vexo::kCaptionHeight;
    case SM_CXBORDER:
    case SM_CYBORDER: return vexo::kBorderWidth;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME: return vexo::kFixedFrameWidth;
    case SM_CXFRAME:
    case SM_CYFRAME: return vexo::kSizeFrameWidth;
    case SM_CXEDGE:
    case SM_CYEDGE: return vexo::kClientEdgeWidth;
    // Uses the constants of caption_buttons, so the reported size follows the boxes as drawn.
    case SM_CXSIZE: return vexo::user::kCaptionButtonWidth;
    case SM_CYSIZE: return vexo::user::kCaptionButtonHeight;
    case SM_CXMINTRACK: return 136;
    case SM_CYMINTRACK: return 39;
    case SM_CXMIN: return 136;
    case SM_CYMIN: return 39;
    case SM_CXMINIMIZED: return 160;
    case SM_CYMINIMIZED: return 28;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK:
    case SM_CXMOUSEHOVER:
    case SM_CYMOUSEHOVER:
    case SM_CXDRAG:
    case SM_CYDRAG: return 4;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL: return 17;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR: return 32;
    case SM_CXSMICON:
    // Must match kCaptionIcon, the size draw_caption uses.
    case SM_CYSMICON: return 16;
    default: return 0;
  }
}

BOOL AdjustWindowRectEx(RECT* rect, DWORD style, BOOL menu, DWORD ex_style) {
  // On failure the rectangle is left unchanged.
  if (rect == nullptr || menu) return FALSE;
  // The fields of insets are the thickness of each side, not corners. With a sizing frame of 4 and
  // a 22-row caption, {0, 0, 200, 100} becomes {-4, -26, 204, 104}.
  const RECT insets = vexo::nonclient_insets(style, ex_style);
  rect->left -= insets.left;
  rect->top -= insets.top;
  rect->right += insets.right;
  rect->bottom += insets.bottom;
  return TRUE;
}

// Passes no extended style, so a window with WS_EX_CLIENTEDGE needs AdjustWindowRectEx to have its
// edge counted.
BOOL AdjustWindowRect(RECT* rect, DWORD style, BOOL menu) { return AdjustWindowRectEx(rect, style, menu, 0); }

}  // extern "C"
