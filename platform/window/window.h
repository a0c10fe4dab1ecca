// Windows, messages and timers of the platform layer: a window is a record with a procedure, a
// rectangle, a text, styles and properties. What windows look like and how input reaches them
// (painting, frames, activation, pointer and keys, states) is the window manager's
// (platform/user/user.h), which carries out ShowWindow, SetWindowPos and DefWindowProcW.
//
// Ownership and threads:
// - A window belongs to the thread that created it; its procedure runs only on that thread.
// - Each thread that uses messages has one queue, made on first use (GetMessageW, PeekMessageW,
//   CreateWindowExW, SetTimer ...). It holds posted messages, messages sent from other threads,
//   queued input, the quit request and the thread's timers. When the thread ends, its windows
//   die without further messages and its queue refuses every later message.
// - PostMessageW never blocks and keeps FIFO order; it fails for a dead window or a window of a
//   thread that has ended, and the sender then still owns what it posted.
// - SendMessageW calls the procedure directly on the window's own thread. From another thread it
//   queues the call and blocks; the owner runs it inside any message loop (GetMessageW,
//   PeekMessageW, a SendMessageW of its own, nested loops included).
// - Retrieval order: messages sent from other threads (run at once), posted messages, queued
//   input (made into messages by the window manager as it is retrieved), WM_QUIT, WM_PAINT of a
//   window that needs painting, then WM_TIMER of a due timer. Timers run on the platform clock
//   (platform/clock.h), so a virtual clock drives them in tests.
// - Handles come from the kernel handle table: 32-bit values with a generation, so a destroyed
//   window's handle stays dead even after a new window reuses its slot. Every function takes an
//   unknown or dead handle and answers FALSE or 0.
// - Windows of the user's other processes: FindWindowW also looks at their top-level windows and
//   SendMessageW/SendMessageTimeoutW deliver WM_COPYDATA to them (platform/ipc.h). Such a window
//   is an HWND of a reserved range (bit 31 set).
#pragma once

#include <string>

#include "platform/kernel/kernel.h"
#include "platform/types.h"
#include "shared/export.h"

#ifndef CALLBACK
#define CALLBACK
#endif

struct HICON__;
using HICON = HICON__*;
using HCURSOR = HICON;
struct HBRUSH__;
using HBRUSH = HBRUSH__*;
struct HMENU__;
using HMENU = HMENU__*;

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
using TIMERPROC = void (*)(HWND, UINT, UINT_PTR, DWORD);
using WNDENUMPROC = BOOL (*)(HWND, LPARAM);

// A class name may be an atom: MAKEINTATOM(atom) as the name pointer.
inline LPCWSTR MAKEINTATOM(ATOM a) { return reinterpret_cast<LPCWSTR>(static_cast<uintptr_t>(a)); }
inline LPARAM MAKELPARAM(WORD lo, WORD hi) { return static_cast<LPARAM>(MAKELONG(lo, hi)); }
inline WPARAM MAKEWPARAM(WORD lo, WORD hi) { return static_cast<WPARAM>(MAKELONG(lo, hi)); }
inline int GET_X_LPARAM(LPARAM l) { return static_cast<SHORT>(LOWORD(static_cast<uintptr_t>(l))); }
inline int GET_Y_LPARAM(LPARAM l) { return static_cast<SHORT>(HIWORD(static_cast<uintptr_t>(l))); }

struct WNDCLASSW {
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;  // bytes at GetWindowLongPtrW offsets 0..cbWndExtra-8
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  LPCWSTR lpszMenuName;
  LPCWSTR lpszClassName;
};

struct WNDCLASSEXW {
  UINT cbSize;
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  LPCWSTR lpszMenuName;
  LPCWSTR lpszClassName;
  HICON hIconSm;
};

// What WM_NCCREATE and WM_CREATE carry in lParam; lpCreateParams is CreateWindowExW's param.
struct CREATESTRUCTW {
  LPVOID lpCreateParams;
  HINSTANCE hInstance;
  HMENU hMenu;
  HWND hwndParent;
  int cy;
  int cx;
  int y;
  int x;
  LONG style;
  LPCWSTR lpszName;
  LPCWSTR lpszClass;
  DWORD dwExStyle;
};

struct MSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;  // GetTickCount when queued
  POINT pt;
};
using LPMSG = MSG*;

// WM_COPYDATA's lParam: cbData bytes at lpData, valid only during the call.
struct COPYDATASTRUCT {
  ULONG_PTR dwData;
  DWORD cbData;
  LPVOID lpData;
};

// WM_WINDOWPOSCHANGED's lParam.
struct WINDOWPOS {
  HWND hwnd;
  HWND hwndInsertAfter;
  int x;
  int y;
  int cx;
  int cy;
  UINT flags;
};

// --- Message values (as on Windows) ----------------------------------------------------------
constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_MOVE = 0x0003;
constexpr UINT WM_SIZE = 0x0005;
constexpr UINT WM_ACTIVATE = 0x0006;
constexpr UINT WM_SETFOCUS = 0x0007;
constexpr UINT WM_KILLFOCUS = 0x0008;
constexpr UINT WM_ENABLE = 0x000A;
constexpr UINT WM_SETTEXT = 0x000C;
constexpr UINT WM_GETTEXT = 0x000D;
constexpr UINT WM_GETTEXTLENGTH = 0x000E;
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_ERASEBKGND = 0x0014;
constexpr UINT WM_SHOWWINDOW = 0x0018;
constexpr UINT WM_SETCURSOR = 0x0020;
constexpr UINT WM_MOUSEACTIVATE = 0x0021;
constexpr UINT WM_GETMINMAXINFO = 0x0024;
constexpr UINT WM_WINDOWPOSCHANGING = 0x0046;
constexpr UINT WM_WINDOWPOSCHANGED = 0x0047;
constexpr UINT WM_COPYDATA = 0x004A;
constexpr UINT WM_NOTIFY = 0x004E;
constexpr UINT WM_NCCREATE = 0x0081;
constexpr UINT WM_NCDESTROY = 0x0082;
constexpr UINT WM_NCHITTEST = 0x0084;
constexpr UINT WM_NCPAINT = 0x0085;
constexpr UINT WM_NCACTIVATE = 0x0086;
constexpr UINT WM_GETDLGCODE = 0x0087;
constexpr UINT WM_NCMOUSEMOVE = 0x00A0;
constexpr UINT WM_NCLBUTTONDOWN = 0x00A1;
constexpr UINT WM_NCLBUTTONUP = 0x00A2;
constexpr UINT WM_NCLBUTTONDBLCLK = 0x00A3;
constexpr UINT WM_NCRBUTTONDOWN = 0x00A4;
constexpr UINT WM_NCRBUTTONUP = 0x00A5;
constexpr UINT WM_NCRBUTTONDBLCLK = 0x00A6;
constexpr UINT WM_NCMBUTTONDOWN = 0x00A7;
constexpr UINT WM_NCMBUTTONUP = 0x00A8;
constexpr UINT WM_NCMBUTTONDBLCLK = 0x00A9;
constexpr UINT WM_KEYFIRST = 0x0100;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_CHAR = 0x0102;
constexpr UINT WM_DEADCHAR = 0x0103;
constexpr UINT WM_SYSKEYDOWN = 0x0104;
constexpr UINT WM_SYSKEYUP = 0x0105;
constexpr UINT WM_SYSCHAR = 0x0106;
constexpr UINT WM_SYSDEADCHAR = 0x0107;
constexpr UINT WM_UNICHAR = 0x0109;
constexpr UINT WM_KEYLAST = 0x0109;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_SYSCOMMAND = 0x0112;
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_SYSTIMER = 0x0118;  // the window manager's own timers (caret blink)
constexpr UINT WM_ENTERIDLE = 0x0121;
constexpr UINT WM_MOUSEFIRST = 0x0200;
constexpr UINT WM_MOUSEMOVE = 0x0200;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
constexpr UINT WM_RBUTTONDOWN = 0x0204;
constexpr UINT WM_RBUTTONUP = 0x0205;
constexpr UINT WM_RBUTTONDBLCLK = 0x0206;
constexpr UINT WM_MBUTTONDOWN = 0x0207;
constexpr UINT WM_MBUTTONUP = 0x0208;
constexpr UINT WM_MBUTTONDBLCLK = 0x0209;
constexpr UINT WM_MOUSEWHEEL = 0x020A;
constexpr UINT WM_MOUSELAST = 0x020D;
constexpr UINT WM_CAPTURECHANGED = 0x0215;
constexpr UINT WM_ENTERSIZEMOVE = 0x0231;
constexpr UINT WM_EXITSIZEMOVE = 0x0232;
constexpr UINT WM_MOUSEHOVER = 0x02A1;
constexpr UINT WM_MOUSELEAVE = 0x02A3;
constexpr UINT WM_USER = 0x0400;
constexpr UINT WM_APP = 0x8000;

// --- Styles, indices, flags ------------------------------------------------------------------
constexpr DWORD WS_OVERLAPPED = 0x00000000;
constexpr DWORD WS_POPUP = 0x80000000;
constexpr DWORD WS_CHILD = 0x40000000;
constexpr DWORD WS_MINIMIZE = 0x20000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_DISABLED = 0x08000000;
constexpr DWORD WS_CLIPSIBLINGS = 0x04000000;
constexpr DWORD WS_CLIPCHILDREN = 0x02000000;
constexpr DWORD WS_MAXIMIZE = 0x01000000;
constexpr DWORD WS_CAPTION = 0x00C00000;  // WS_BORDER | WS_DLGFRAME
constexpr DWORD WS_BORDER = 0x00800000;
constexpr DWORD WS_DLGFRAME = 0x00400000;
constexpr DWORD WS_VSCROLL = 0x00200000;  // controls that scroll show a vertical scroll bar
constexpr DWORD WS_HSCROLL = 0x00100000;  // ... and a horizontal one
constexpr DWORD WS_SYSMENU = 0x00080000;
constexpr DWORD WS_THICKFRAME = 0x00040000;
constexpr DWORD WS_GROUP = 0x00020000;
constexpr DWORD WS_TABSTOP = 0x00010000;
constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;
constexpr DWORD WS_OVERLAPPEDWINDOW = 0x00CF0000;
constexpr DWORD WS_POPUPWINDOW = 0x80880000;
constexpr DWORD WS_EX_DLGMODALFRAME = 0x00000001;
constexpr DWORD WS_EX_TOPMOST = 0x00000008;
constexpr DWORD WS_EX_TOOLWINDOW = 0x00000080;
constexpr DWORD WS_EX_WINDOWEDGE = 0x00000100;
constexpr DWORD WS_EX_CLIENTEDGE = 0x00000200;
constexpr DWORD WS_EX_STATICEDGE = 0x00020000;
constexpr DWORD WS_EX_LAYERED = 0x00080000;

// Class styles.
constexpr UINT CS_VREDRAW = 0x0001;  // a height change repaints the whole window
constexpr UINT CS_HREDRAW = 0x0002;  // a width change repaints the whole window
constexpr UINT CS_DBLCLKS = 0x0008;  // the client area gets double-click messages
constexpr int CW_USEDEFAULT = static_cast<int>(0x80000000u);

constexpr int GWLP_WNDPROC = -4;
constexpr int GWLP_HINSTANCE = -6;
constexpr int GWLP_HWNDPARENT = -8;
constexpr int GWLP_ID = -12;
constexpr int GWL_STYLE = -16;
constexpr int GWL_EXSTYLE = -20;
constexpr int GWLP_USERDATA = -21;
constexpr int GWL_USERDATA = GWLP_USERDATA;

constexpr UINT GW_HWNDFIRST = 0;
constexpr UINT GW_HWNDLAST = 1;
constexpr UINT GW_HWNDNEXT = 2;
constexpr UINT GW_HWNDPREV = 3;
constexpr UINT GW_OWNER = 4;
constexpr UINT GW_CHILD = 5;

constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_NORMAL = 1;
constexpr int SW_SHOWMINIMIZED = 2;
constexpr int SW_SHOWMAXIMIZED = 3;
constexpr int SW_MAXIMIZE = 3;
constexpr int SW_SHOWNOACTIVATE = 4;
constexpr int SW_SHOW = 5;
constexpr int SW_MINIMIZE = 6;
constexpr int SW_SHOWMINNOACTIVE = 7;
constexpr int SW_SHOWNA = 8;
constexpr int SW_RESTORE = 9;
constexpr int SW_SHOWDEFAULT = 10;

constexpr UINT SWP_NOSIZE = 0x0001;
constexpr UINT SWP_NOMOVE = 0x0002;
constexpr UINT SWP_NOZORDER = 0x0004;
constexpr UINT SWP_NOREDRAW = 0x0008;
constexpr UINT SWP_NOACTIVATE = 0x0010;
constexpr UINT SWP_FRAMECHANGED = 0x0020;
constexpr UINT SWP_SHOWWINDOW = 0x0040;
constexpr UINT SWP_HIDEWINDOW = 0x0080;
constexpr UINT SWP_NOCOPYBITS = 0x0100;
constexpr UINT SWP_NOOWNERZORDER = 0x0200;
constexpr UINT SWP_NOSENDCHANGING = 0x0400;
// Set by the window layer in WM_WINDOWPOSCHANGED when the client area kept its size / origin,
// so that DefWindowProcW sends no WM_SIZE / WM_MOVE.
constexpr UINT SWP_NOCLIENTSIZE = 0x0800;
constexpr UINT SWP_NOCLIENTMOVE = 0x1000;
#define HWND_TOP (reinterpret_cast<HWND>(static_cast<intptr_t>(0)))
#define HWND_BOTTOM (reinterpret_cast<HWND>(static_cast<intptr_t>(1)))
#define HWND_TOPMOST (reinterpret_cast<HWND>(static_cast<intptr_t>(-1)))
#define HWND_NOTOPMOST (reinterpret_cast<HWND>(static_cast<intptr_t>(-2)))

constexpr WPARAM SIZE_RESTORED = 0;
constexpr WPARAM SIZE_MINIMIZED = 1;
constexpr WPARAM SIZE_MAXIMIZED = 2;

constexpr UINT PM_NOREMOVE = 0x0000;
constexpr UINT PM_REMOVE = 0x0001;
constexpr UINT PM_NOYIELD = 0x0002;

constexpr UINT SMTO_NORMAL = 0x0000;
constexpr UINT SMTO_BLOCK = 0x0001;
constexpr UINT SMTO_ABORTIFHUNG = 0x0002;

constexpr DWORD QS_ALLINPUT = 0x04FF;
constexpr DWORD QS_ALLEVENTS = 0x04BF;

constexpr UINT USER_TIMER_MINIMUM = 10;  // ms; shorter intervals are raised to it

extern "C" {

// --- Classes ---------------------------------------------------------------------------------

// Registers a class for this process. Names compare without regard to case. Returns the class
// atom, or 0 when the name is taken, empty, or the procedure is null.
VEXO_EXPORT ATOM RegisterClassW(const WNDCLASSW* wc);
VEXO_EXPORT ATOM RegisterClassExW(const WNDCLASSEXW* wc);
// Removes a class that no live window uses. FALSE otherwise.
VEXO_EXPORT BOOL UnregisterClassW(LPCWSTR class_name, HINSTANCE instance);
// Copies the window's class name (truncated, NUL-terminated); returns its length, 0 on failure.
VEXO_EXPORT int GetClassNameW(HWND hwnd, LPWSTR buffer, int max_count);

// --- Creation and destruction ----------------------------------------------------------------

// Creates a window of a registered class on the calling thread. A WS_CHILD window needs a parent
// (its position is relative to the parent's client area, menu is its id); a WS_CHILD window whose
// parent is the desktop window (GetDesktopWindow) is a top-level window placed in screen
// coordinates, and GetParent gives the desktop window for it; for any other window `parent` is
// the owner. New top-level windows go to the top of their band (WS_EX_TOPMOST or not). Sends
// WM_NCCREATE (FALSE aborts) and WM_CREATE (-1 aborts) with a CREATESTRUCTW whose
// lpCreateParams is `param`, then WM_SIZE (client size) and WM_MOVE (client origin), and shows
// it with ShowWindow(SW_SHOW) when the style has WS_VISIBLE (which activates a top-level
// window). CW_USEDEFAULT gives position 0 and size 640 x 480. Returns nullptr on failure
// (unknown class, dead parent or owner, a WS_CHILD parent of another thread, aborted creation;
// an owner may belong to another thread).
VEXO_EXPORT HWND CreateWindowExW(DWORD ex_style, LPCWSTR class_name, LPCWSTR window_name,
                                 DWORD style, int x, int y, int width, int height, HWND parent,
                                 HMENU menu, HINSTANCE instance, LPVOID param);
// Destroys the window, its owned windows and its children: the window is hidden first (an
// active window hands the activation on, see platform/user/activation.h), then WM_DESTROY goes
// to the window, then to each descendant top-down; WM_NCDESTROY goes to the children before their parent and is the
// last message each window receives. Timers, focus, capture, caret, update region, window
// region and every DC the window layer handed out for the windows end with them. Safe to call
// from the window's own handlers (a second call while destruction runs returns FALSE). Only the
// owner thread may destroy a window.
VEXO_EXPORT BOOL DestroyWindow(HWND hwnd);
// TRUE while the window lives (from WM_NCCREATE until WM_NCDESTROY has returned). For a window
// of another process: TRUE while that process runs.
VEXO_EXPORT BOOL IsWindow(HWND hwnd);

// --- State -----------------------------------------------------------------------------------

// Shows, hides or changes the state of the window (the window manager, platform/user, carries it
// out): SW_HIDE hides it (an active window hands the activation on); SW_SHOW, SW_SHOWNORMAL
// show it and activate a top-level window, SW_SHOWNA and SW_SHOWNOACTIVATE without activating;
// SW_SHOWNORMAL and SW_RESTORE also restore a minimised or maximised window to its normal
// rectangle; SW_SHOWMAXIMIZED (SW_MAXIMIZE) fills the work area of its monitor as
// WM_GETMINMAXINFO allows (a top-level window; a frame with WS_THICKFRAME hangs outside it),
// SW_MINIMIZE and SW_SHOWMINIMIZED minimise it (not shown on the screen; the next window is
// activated). Sends WM_SHOWWINDOW when the visibility changes and WM_WINDOWPOSCHANGING/CHANGED
// (so WM_SIZE with SIZE_MAXIMIZED, SIZE_MINIMIZED or SIZE_RESTORED) when the rectangle or state
// changes; showing invalidates the whole window, hiding a child invalidates what it covered.
// Returns whether it was visible before.
VEXO_EXPORT BOOL ShowWindow(HWND hwnd, int cmd);
// Whether the window is minimised (WS_MINIMIZE) / maximised (WS_MAXIMIZE).
VEXO_EXPORT BOOL IsIconic(HWND hwnd);
VEXO_EXPORT BOOL IsZoomed(HWND hwnd);
// TRUE when the window and all its ancestors have WS_VISIBLE.
VEXO_EXPORT BOOL IsWindowVisible(HWND hwnd);
// Enables or disables input; sends WM_ENABLE on a change; disabling takes the keyboard focus
// from the window and its descendants. Runs on the window's own thread: from another thread the
// change is carried out there (as a sent message is) while the caller waits. Returns whether it
// was disabled before.
VEXO_EXPORT BOOL EnableWindow(HWND hwnd, BOOL enable);
VEXO_EXPORT BOOL IsWindowEnabled(HWND hwnd);
// The parent of a child window (the desktop window for a WS_CHILD top-level window), the owner
// of any other, or nullptr.
VEXO_EXPORT HWND GetParent(HWND hwnd);
// Walks the window tree: GW_CHILD (first child), GW_HWNDNEXT/PREV (siblings in z-order, first =
// top), GW_HWNDFIRST/LAST, GW_OWNER. Top-level windows are siblings of each other.
VEXO_EXPORT HWND GetWindow(HWND hwnd, UINT cmd);
// Window values by index (GWLP_WNDPROC, GWLP_USERDATA, GWL_STYLE, GWL_EXSTYLE, GWLP_ID,
// GWLP_HINSTANCE, GWLP_HWNDPARENT) or by byte offset into the class's cbWndExtra bytes. Set
// returns the previous value (for GWLP_WNDPROC the previous procedure: subclassing); 0 for a
// bad window or index. Setting GWL_STYLE changes visibility and enabling as the bits say.
VEXO_EXPORT LONG_PTR GetWindowLongPtrW(HWND hwnd, int index);
VEXO_EXPORT LONG_PTR SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value);
VEXO_EXPORT LONG GetWindowLongW(HWND hwnd, int index);
VEXO_EXPORT LONG SetWindowLongW(HWND hwnd, int index, LONG value);
// Calls a window procedure (the previous one of a subclassed window) with the message.
VEXO_EXPORT LRESULT CallWindowProcW(WNDPROC proc, HWND hwnd, UINT msg, WPARAM w, LPARAM l);
// The default procedure (the window manager, platform/user/def_window_proc.cpp): text messages on
// the window's text, WM_CLOSE destroys the window, WM_WINDOWPOSCHANGED sends WM_MOVE and WM_SIZE,
// WM_NCCREATE is TRUE, and the painting, frame, input, activation and system-command defaults
// listed in platform/user/user.h; everything else gives 0.
VEXO_EXPORT LRESULT DefWindowProcW(HWND hwnd, UINT msg, WPARAM w, LPARAM l);
// Text (sent as WM_SETTEXT; a null text clears it). GetWindowTextW copies at most max_count-1
// characters plus NUL and returns the number copied; GetWindowTextLengthW the full length.
VEXO_EXPORT BOOL SetWindowTextW(HWND hwnd, LPCWSTR text);
VEXO_EXPORT int GetWindowTextW(HWND hwnd, LPWSTR buffer, int max_count);
VEXO_EXPORT int GetWindowTextLengthW(HWND hwnd);
// Properties: a data value per name (case-insensitive). RemovePropW returns the removed value.
VEXO_EXPORT BOOL SetPropW(HWND hwnd, LPCWSTR name, HANDLE data);
VEXO_EXPORT HANDLE GetPropW(HWND hwnd, LPCWSTR name);
VEXO_EXPORT HANDLE RemovePropW(HWND hwnd, LPCWSTR name);
// The thread that created the window (and its process id in *process_id).
VEXO_EXPORT DWORD GetWindowThreadProcessId(HWND hwnd, DWORD* process_id);

// --- Geometry --------------------------------------------------------------------------------
//
// A window's rectangle includes its non-client area: the frame its styles give it (WS_BORDER 1
// pixel, WS_DLGFRAME and WS_CAPTION 3, WS_THICKFRAME 4, WS_EX_CLIENTEDGE 2 more) and the
// caption (WS_CAPTION, 22 pixels); the client area is what is left inside (empty while
// minimised). The metrics are the window manager's (GetSystemMetrics, AdjustWindowRectEx).

// (0, 0, client width, client height).
VEXO_EXPORT BOOL GetClientRect(HWND hwnd, RECT* rect);
// The window's rectangle in screen coordinates (its position plus its ancestors' client origins).
VEXO_EXPORT BOOL GetWindowRect(HWND hwnd, RECT* rect);
// Converts a point between a window's client coordinates and the screen.
VEXO_EXPORT BOOL ClientToScreen(HWND hwnd, POINT* point);
VEXO_EXPORT BOOL ScreenToClient(HWND hwnd, POINT* point);
// Converts count points from `from`'s client coordinates to `to`'s (nullptr or the desktop
// window: the screen). Returns the offset (x in the low word, y in the high word, each a signed
// 16-bit value), 0 for a bad window (with the points unchanged).
VEXO_EXPORT int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count);
// Moves / sizes / re-orders / shows / hides (SWP_* flags; carried out by the window manager,
// platform/user/window_pos.cpp). Sends WM_WINDOWPOSCHANGING with the WINDOWPOS the window may
// change, then WM_WINDOWPOSCHANGED when something changed; DefWindowProcW turns that into WM_MOVE
// and WM_SIZE (client origin and size). Position is relative to the parent's client area for a
// child. insert_after: a sibling, HWND_TOP, HWND_BOTTOM, HWND_TOPMOST (sets WS_EX_TOPMOST) or
// HWND_NOTOPMOST; top-level windows keep their bands (topmost first) and owned windows stay
// above their owner, which comes along unless SWP_NOOWNERZORDER. A visible top-level window
// moved in z-order is activated unless SWP_NOACTIVATE. What the change uncovers or resizes is
// invalidated (CS_HREDRAW/CS_VREDRAW: all of it).
VEXO_EXPORT BOOL SetWindowPos(HWND hwnd, HWND insert_after, int x, int y, int cx, int cy, UINT flags);
VEXO_EXPORT BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint);
// The desktop window: the screen as a window (its rectangle is the primary monitor's). A
// WS_CHILD window made with it as parent is a top-level window. Messages to it do nothing.
VEXO_EXPORT HWND GetDesktopWindow();

// --- Focus and capture (per thread) ----------------------------------------------------------

// Gives the keyboard focus to a window of the calling thread (nullptr: nobody): WM_KILLFOCUS to
// the old one (wParam = new), WM_SETFOCUS to the new one (wParam = old). Returns the old one,
// nullptr for a window of another thread or a dead one.
VEXO_EXPORT HWND SetFocus(HWND hwnd);
VEXO_EXPORT HWND GetFocus();
// Mouse capture of the calling thread: while a window holds it, every mouse message of the
// thread goes to it, in its client coordinates (negative beyond its left and top edges).
// SetCapture returns the previous holder; the previous holder gets WM_CAPTURECHANGED (lParam =
// new holder) from SetCapture and ReleaseCapture.
VEXO_EXPORT HWND SetCapture(HWND hwnd);
VEXO_EXPORT BOOL ReleaseCapture();
VEXO_EXPORT HWND GetCapture();

// --- Finding windows -------------------------------------------------------------------------

// Calls proc for each top-level window of this process until it returns FALSE.
VEXO_EXPORT BOOL EnumWindows(WNDENUMPROC proc, LPARAM l);
// The first top-level window whose class and title match (each without regard to case; a null
// one matches any): this process's windows first, then the user's other processes'.
VEXO_EXPORT HWND FindWindowW(LPCWSTR class_name, LPCWSTR window_name);

// --- Messages --------------------------------------------------------------------------------

// Queues a message for the window's thread (hwnd nullptr: the calling thread). FALSE for a dead
// window, a window of another process, or a thread that has ended; the caller keeps ownership of
// whatever lParam points to.
VEXO_EXPORT BOOL PostMessageW(HWND hwnd, UINT msg, WPARAM w, LPARAM l);
// Queues a message with hwnd nullptr for a thread that has a queue. FALSE otherwise.
VEXO_EXPORT BOOL PostThreadMessageW(DWORD thread_id, UINT msg, WPARAM w, LPARAM l);
// Calls the window's procedure and returns its result: directly on the owner thread, else on the
// owner thread inside its message loop while the caller waits (running messages sent to it
// meanwhile). 0 for a dead window or an ended thread. WM_COPYDATA to another process's window
// waits at most 5000 ms.
VEXO_EXPORT LRESULT SendMessageW(HWND hwnd, UINT msg, WPARAM w, LPARAM l);
// As SendMessageW with a time-out in ms (platform clock; real time across processes) for the
// owner to take the message; a call the owner has already begun is waited for, since it uses the
// caller's parameters. Returns non-zero with *result set when the procedure ran, 0 on time-out or
// failure.
VEXO_EXPORT LRESULT SendMessageTimeoutW(HWND hwnd, UINT msg, WPARAM w, LPARAM l, UINT flags,
                                        UINT timeout_ms, DWORD_PTR* result);
// Waits for and removes the next message (running sent messages meanwhile). Filters: hwnd (the
// window, nullptr any; (HWND)-1 thread messages only) and the range [min, max] (0, 0: all).
// Returns 0 for WM_QUIT, else non-zero.
VEXO_EXPORT BOOL GetMessageW(MSG* msg, HWND hwnd, UINT min, UINT max);
// As GetMessageW without waiting: FALSE when nothing is there. PM_NOREMOVE leaves it queued.
VEXO_EXPORT BOOL PeekMessageW(MSG* msg, HWND hwnd, UINT min, UINT max, UINT remove);
// Posts the characters of a key-down: for a key that came from the display's input (or
// vexo::testing::inject_key), WM_CHAR (WM_SYSCHAR for WM_SYSKEYDOWN) for each UTF-16 unit of
// the text it typed, and for Enter, Backspace, Tab and Escape their control character; for a
// key-down made otherwise (queue_input), the character of a character key (digits, letters as
// lower case, space, Enter, Backspace, Tab, Escape). TRUE for a key-down message.
VEXO_EXPORT BOOL TranslateMessage(const MSG* msg);
// Calls the message's window procedure (or the TIMERPROC in a WM_TIMER's lParam). Returns its
// result; 0 for a dead window or a thread message.
VEXO_EXPORT LRESULT DispatchMessageW(const MSG* msg);
// Asks the calling thread's loop to end: GetMessageW returns 0 with wParam = code once the
// posted messages are done.
VEXO_EXPORT void PostQuitMessage(int code);
// Waits for one of the handles (wait_all must be FALSE) or for a message in the calling thread's
// queue: WAIT_OBJECT_0 + i, WAIT_OBJECT_0 + count for a message (posted, sent, input, quit, due
// timer; wake_mask is not looked at, any message counts), WAIT_TIMEOUT, WAIT_FAILED.
VEXO_EXPORT DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL wait_all,
                                            DWORD timeout_ms, DWORD wake_mask);

// --- Timers ----------------------------------------------------------------------------------

// Starts (or restarts, for the same window and id) a timer of a window of the calling thread:
// every elapse_ms (at least USER_TIMER_MINIMUM) a WM_TIMER with wParam = id and lParam = proc is
// made when the thread's queue has no posted message; one at a time, never piled up. With
// hwnd nullptr the id is chosen here. Returns the id (1 for id 0), 0 on failure.
VEXO_EXPORT UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse_ms, TIMERPROC proc);
// Stops it; FALSE when there is no such timer.
VEXO_EXPORT BOOL KillTimer(HWND hwnd, UINT_PTR id);

}  // extern "C"
