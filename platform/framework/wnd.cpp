// CWnd: ties between objects and windows, the framework's window procedure, window creation and
// the thin calls on the tied window.
#include "platform/framework/wnd.h"

#include <memory>
#include <mutex>
#include <unordered_map>

#include "platform/framework/internal/wnd_internal.h"
#include "platform/gdi/icon.h"
#include "platform/kernel/kernel.h"
#include "platform/user/dialog.h"
#include "platform/user/paint.h"
#include "platform/window/internal/window_internal.h"

// Ties CWnd objects to window handles in one table for the whole process and brings the messages
// of subclassed windows to their objects. CreateEx sets a creation hook that ties and subclasses
// the new window before its first message. AfxWndProc then finds the object and calls WindowProc,
// which tries OnWndMsg and falls back on the former procedure in m_pfnSuper. After WM_NCDESTROY
// the tie ends and PostNcDestroy runs last, so an object may delete itself there. Windows without
// an object get a temporary one, kept per thread.
const CRuntimeClass CObject::classCObject = {"CObject", nullptr};

const CRuntimeClass* CObject::GetRuntimeClass() const { return &classCObject; }

bool CRuntimeClass::IsDerivedFrom(const CRuntimeClass* base) const {
  // Records are compared by address, not by name. The walk ends at CObject, whose base is null, so
  // a null `base` gives false.
  for (const CRuntimeClass* c = this; c; c = c->m_pBaseClass) {
    if (c == base) return true;
  }
  return false;
}

IMPLEMENT_DYNAMIC(CWnd, CObject)

namespace vexo::framework {
namespace {

// Windows tied to objects, for every thread.
struct TieTable {
  // Held for a single lookup or change of the map and not while a handler runs, so handlers are
  // free to create, tie and destroy windows.
  std::mutex mu;
  std::unordered_map<HWND, CWnd*> objects;
};

TieTable& ties() {
  static auto* t = new TieTable;  // asked until the process ends
  return *t;
}

// Temporary objects of the calling thread (FromHandle of windows without an object).
struct TempMap {
  std::unordered_map<HWND, std::unique_ptr<CWnd>> objects;
  void clear() {
    for (auto& [hwnd, wnd] : objects) wnd->m_hWnd = nullptr;  // never destroy a window not ours
    objects.clear();
  }
  ~TempMap() { clear(); }
};

thread_local TempMap t_temp;

bool tie(HWND hwnd, CWnd* wnd) {
  std::lock_guard<std::mutex> lock(ties().mu);
  // emplace leaves an existing entry alone, so the first object keeps the window and the second
  // caller gets false.
  return ties().objects.emplace(hwnd, wnd).second;
}

void untie(HWND hwnd) {
  std::lock_guard<std::mutex> lock(ties().mu);
  ties().objects.erase(hwnd);
}

}  // namespace

LPCWSTR register_framework_class(LPCWSTR name, UINT style) {
  WNDCLASSW wc{};
  wc.style = style;
  // This becomes m_pfnSuper once a window of the class is subclassed, so unhandled messages end in
  // the system's default.
  wc.lpfnWndProc = DefWindowProcW;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  // A system colour is given as its index plus one, which keeps index 0 apart from a null brush.
  wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_WINDOW + 1));
  wc.lpszClassName = name;
  RegisterClassW(&wc);  // a class that cannot be registered shows as a failed creation
  return name;
}

}  // namespace vexo::framework

// The creation hook: the new window is tied and subclassed before WM_NCCREATE.
void framework_tie_new_window(HWND hwnd, void* object) {
  auto* wnd = static_cast<CWnd*>(object);
  // An object holds one window and a window one object; otherwise the new window keeps its own
  // procedure and CreateEx reports failure.
  if (wnd->m_hWnd || !vexo::framework::tie(hwnd, wnd)) return;
  wnd->m_hWnd = hwnd;
  // The tie and m_hWnd are set first, so AfxWndProc finds a complete object from its first message
  // on.
  wnd->m_pfnSuper = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(AfxWndProc)));
}

namespace vexo::framework {

TieNextWindow::TieNextWindow(CWnd* wnd) { set_creation_hook(framework_tie_new_window, wnd); }

TieNextWindow::~TieNextWindow() { set_creation_hook(nullptr, nullptr); }

}  // namespace vexo::framework

extern "C" LRESULT CALLBACK AfxWndProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
  CWnd* wnd = CWnd::FromHandlePermanent(hwnd);
  // Reached once the tie has ended while this procedure is still installed.
  if (!wnd) return DefWindowProcW(hwnd, msg, w, l);
  const MSG current{hwnd, msg, w, l, 0, {}};
  // Messages nest: when a handler of a mouse press sends its own window WM_SETTEXT, this function
  // runs again inside itself. Putting the outer message back afterwards lets Default() in the
  // first handler see the press again.
  const MSG* outer = wnd->current_;
  wnd->current_ = &current;
  const LRESULT result = wnd->WindowProc(msg, w, l);
  // A handler may have destroyed the window, and PostNcDestroy the object with it.
  if (CWnd::FromHandlePermanent(hwnd) != wnd) return result;
  wnd->current_ = outer;
  // Ended only after the handlers of WM_NCDESTROY have run, so they still have their m_hWnd.
  if (msg == WM_NCDESTROY) wnd->end_tie_after_nc_destroy();
  return result;
}

// The order matters. The application is told while the object is still whole; Detach then clears
// m_hWnd, so that a destructor run from PostNcDestroy does not try to destroy the window again.
// Nothing may touch the object after PostNcDestroy.
void CWnd::end_tie_after_nc_destroy() {
  vexo::framework::main_window_gone(this);
  Detach();
  m_pfnSuper = nullptr;
  PostNcDestroy();  // may delete the object
}

CWnd::~CWnd() {
  if (!m_hWnd) return;
  // A window can be destroyed only by the thread that made it. On another thread the object just
  // gives up its tie and the window lives on.
  const bool own_thread = GetWindowThreadProcessId(m_hWnd, nullptr) == GetCurrentThreadId();
  // The object is going: its handlers must not run for the window's last messages.
  HWND hwnd = own_thread ? UnsubclassWindow() : Detach();
  if (own_thread) ::DestroyWindow(hwnd);
}

CWnd* CWnd::FromHandlePermanent(HWND hwnd) {
  if (!hwnd) return nullptr;
  auto& t = vexo::framework::ties();
  std::lock_guard<std::mutex> lock(t.mu);
  auto it = t.objects.find(hwnd);
  return it == t.objects.end() ? nullptr : it->second;
}

CWnd* CWnd::FromHandle(HWND hwnd) {
  if (CWnd* wnd = FromHandlePermanent(hwnd)) return wnd;
  // A dead or null handle gets no object, and no entry is left for it in the map.
  if (!IsWindow(hwnd)) return nullptr;
  auto& temp = vexo::framework::t_temp.objects[hwnd];
  if (!temp) {
    temp = std::make_unique<CWnd>();
    // Only the handle is set, with no tie: FromHandlePermanent still returns null for the window
    // and its messages do not pass through this object.
    temp->m_hWnd = hwnd;
  }
  // The map owns the object: callers must not delete it or keep it beyond DeleteTempMap or the end
  // of the thread.
  return temp.get();
}

void CWnd::DeleteTempMap() { vexo::framework::t_temp.clear(); }

BOOL CWnd::Attach(HWND hwnd) {
  // tie comes last because it is the one test that changes the table; a refusal leaves nothing to
  // undo. The window's procedure is not touched.
  if (m_hWnd || !IsWindow(hwnd) || !vexo::framework::tie(hwnd, this)) return FALSE;
  m_hWnd = hwnd;
  return TRUE;
}

HWND CWnd::Detach() {
  HWND hwnd = m_hWnd;
  // Only the table entry and m_hWnd go; a replaced procedure stays in place unless
  // UnsubclassWindow has put it back.
  if (hwnd) vexo::framework::untie(hwnd);
  m_hWnd = nullptr;
  return hwnd;
}

BOOL CWnd::SubclassWindow(HWND hwnd) {
  // The tie must exist before the procedure is swapped, or AfxWndProc would find no object and
  // bypass the window's own procedure.
  if (!Attach(hwnd)) return FALSE;
  m_pfnSuper = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(AfxWndProc)));
  return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent) {
  HWND item = parent ? ::GetDlgItem(parent->m_hWnd, static_cast<int>(id)) : nullptr;
  return item ? SubclassWindow(item) : FALSE;
}

HWND CWnd::UnsubclassWindow() {
  // Has to precede Detach, which clears the handle. An object that was merely attached has no
  // m_pfnSuper, so its window's procedure is left alone.
  if (m_hWnd && m_pfnSuper) SetWindowLongPtrW(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
  m_pfnSuper = nullptr;
  return Detach();
}

BOOL CWnd::PreCreateWindow(CREATESTRUCTW& cs) {
  // Registered once, when a window is first made through this function; CS_DBLCLKS is what lets
  // its windows receive double-click messages.
  static const LPCWSTR default_class = vexo::framework::register_framework_class(u"AfxWnd", CS_DBLCLKS);
  if (!cs.lpszClass) cs.lpszClass = default_class;
  return TRUE;
}

BOOL CWnd::CreateEx(DWORD ex_style, LPCWSTR class_name, LPCWSTR window_name, DWORD style, int x, int y, int width,
                    int height, HWND parent, HMENU menu_or_id, LPVOID param) {
  if (m_hWnd) return FALSE;
  // The structure's fields run roughly backwards to the parameters: height comes before width and
  // y before x.
  CREATESTRUCTW cs{param, nullptr, menu_or_id, parent, height, width, y, x, static_cast<LONG>(style),
                   window_name, class_name, ex_style};
  // An override may change any field, as the call below reads them all back from `cs`, or stop the
  // creation by returning FALSE.
  if (!PreCreateWindow(cs)) return FALSE;
  HWND made;
  {
    // The inner scope drops the hook right after the call, so a later window of this thread cannot
    // be tied to this object.
    vexo::framework::TieNextWindow tie_next(this);
    made = CreateWindowExW(cs.dwExStyle, cs.lpszClass, cs.lpszName, static_cast<DWORD>(cs.style), cs.x, cs.y, cs.cx,
                           cs.cy, cs.hwndParent, cs.hMenu, cs.hInstance, cs.lpCreateParams);
  }
  // The null test must come first: if creation fails after the tie, PostNcDestroy may already have
  // deleted the object, and m_hWnd can no longer be read.
  return made != nullptr && made == m_hWnd;
}

BOOL CWnd::CreateEx(DWORD ex_style, LPCWSTR class_name, LPCWSTR window_name, DWORD style, const RECT& rect,
                    CWnd* parent, UINT id, LPVOID param) {
  // Edges become a size: 10,20,110,70 gives a window of 100 x 50 at 10,20. For a child window the
  // menu parameter carries its id.
  return CreateEx(ex_style, class_name, window_name, style, rect.left, rect.top, rect.right - rect.left,
                  rect.bottom - rect.top, parent ? parent->m_hWnd : nullptr,
                  reinterpret_cast<HMENU>(static_cast<uintptr_t>(id)), param);
}

BOOL CWnd::Create(LPCWSTR class_name, LPCWSTR window_name, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CreateEx(0, class_name, window_name, style | WS_CHILD, rect, parent, id);
}

BOOL CWnd::DestroyWindow() { return m_hWnd ? ::DestroyWindow(m_hWnd) : FALSE; }

BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }

BOOL CWnd::WalkPreTranslateTree(HWND stop, MSG* msg) {
  // Goes from the message's window outwards until an object returns TRUE. Windows without a tied
  // object are passed over, and `stop` itself is still asked before the walk ends.
  for (HWND hwnd = msg->hwnd; hwnd; hwnd = ::GetParent(hwnd)) {
    CWnd* wnd = FromHandlePermanent(hwnd);
    if (wnd && wnd->PreTranslateMessage(msg)) return TRUE;
    if (hwnd == stop) break;
  }
  return FALSE;
}

LRESULT CWnd::WindowProc(UINT msg, WPARAM w, LPARAM l) {
  LRESULT result = 0;
  if (!OnWndMsg(msg, w, l, &result)) result = DefWindowProc(msg, w, l);
  return result;
}

LRESULT CWnd::DefWindowProc(UINT msg, WPARAM w, LPARAM l) {
  if (!m_hWnd) return 0;
  // An attached window has no former procedure stored here, so its default is the system's.
  return m_pfnSuper ? CallWindowProcW(m_pfnSuper, m_hWnd, msg, w, l) : DefWindowProcW(m_hWnd, msg, w, l);
}

// Repeats the message being handled with its original parameters, whatever the handler did to its
// own copies; outside a message it returns 0.
LRESULT CWnd::Default() { return current_ ? DefWindowProc(current_->message, current_->wParam, current_->lParam) : 0; }

void CWnd::PostNcDestroy() {}

LRESULT CWnd::SendMessage(UINT msg, WPARAM w, LPARAM l) const { return SendMessageW(m_hWnd, msg, w, l); }

BOOL CWnd::PostMessage(UINT msg, WPARAM w, LPARAM l) const { return PostMessageW(m_hWnd, msg, w, l); }

// As with GetParent and SetFocus, the result may be a temporary object, so it should be used at
// once and not stored.
CWnd* CWnd::GetDlgItem(int id) const { return FromHandle(::GetDlgItem(m_hWnd, id)); }

int CWnd::GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }

CWnd* CWnd::GetParent() const { return FromHandle(::GetParent(m_hWnd)); }

void CWnd::SetWindowText(LPCWSTR text) { SetWindowTextW(m_hWnd, text); }

std::u16string CWnd::GetWindowText() const {
  // The extra character is for the terminator, which GetWindowTextW writes but does not count: a
  // text of 2 needs a buffer of 3, returns 2 and is cut back to 2.
  std::u16string text(static_cast<size_t>(std::max(0, GetWindowTextLengthW(m_hWnd))) + 1, u'\0');
  const int n = GetWindowTextW(m_hWnd, text.data(), static_cast<int>(text.size()));
  text.resize(static_cast<size_t>(std::max(0, n)));
  return text;
}

BOOL CWnd::ShowWindow(int command) { return ::ShowWindow(m_hWnd, command); }

void CWnd::UpdateWindow() { ::UpdateWindow(m_hWnd); }

// The null rectangle marks the whole client area for repainting.
void CWnd::Invalidate(BOOL erase) { InvalidateRect(m_hWnd, nullptr, erase); }

BOOL CWnd::EnableWindow(BOOL enable) { return ::EnableWindow(m_hWnd, enable); }

BOOL CWnd::IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }

// Returns the window that had the focus before, or null if there was none.
CWnd* CWnd::SetFocus() { return FromHandle(::SetFocus(m_hWnd)); }

void CWnd::GetClientRect(RECT* rect) const { ::GetClientRect(m_hWnd, rect); }

void CWnd::GetWindowRect(RECT* rect) const { ::GetWindowRect(m_hWnd, rect); }

void CWnd::MoveWindow(int x, int y, int width, int height, BOOL repaint) {
  ::MoveWindow(m_hWnd, x, y, width, height, repaint);
}

// Without a `proc` the timer arrives as WM_TIMER at this window.
UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT elapse_ms, TIMERPROC proc) { return ::SetTimer(m_hWnd, id, elapse_ms, proc); }

BOOL CWnd::KillTimer(UINT_PTR id) { return ::KillTimer(m_hWnd, id); }
