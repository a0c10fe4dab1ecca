// duCtrlManager: the engine's side of one attached window. It lives in the window property
// "SYSPLUGIN", builds the window's element tree from its template, subclasses the window and
// turns its messages into element events (mouse with hover, capture and enter/leave tracking,
// keys to the focus element, Tab order, focus, element timers, raw-message hooks, the tooltip),
// keeps the element names, clones and deletes subtrees, paints the window from its z-order list
// (also as a layered window with per-pixel alpha, with a caret drawn by the engine) and tears the
// elements down when the window is destroyed.
//
// Ownership: the manager owns its z-order list, the window bitmap, the caret bitmap, the tooltip
// window and every element of the window; the window manager is not owned (its destruction
// clears the link: the window then draws no resources and calls nothing back).
//
// Re-entrance: hosts answer element events synchronously and may destroy the window or delete
// elements inside a handler. Every entry into the manager that can reach a host holds a Scope;
// elements deleted and the manager itself (after WM_NCDESTROY) are freed only when the last
// Scope ends, and they are out of the live set at once, so the frames still running find them
// dead and stop. Only the thread that owns the window uses the manager.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/gdi/dc.h"
#include "platform/window/window.h"
#include "shared/export.h"

namespace tinyxml2 {
class XMLElement;
}

class duPlugin;
class duResManager;
class duWindow;
class duWindowManager;
class duZorderList;

// The window property that holds an attached window's control manager.
inline constexpr char16_t DU_CTRL_MANAGER_PROPERTY[] = u"SYSPLUGIN";

// Internal event codes of DispatchEvent.
inline constexpr int DUEVT_CHILDSIZE = 0xF01;  // OnChildSize(a)
inline constexpr int DUEVT_CHILDSHOW = 0xF02;  // OnChildShow(a, b)
inline constexpr int DUEVT_MOUSEMOVE = 0xF03;  // OnMouseMove(a, b), not for a disabled element

class VEXO_EXPORT duCtrlManager {
 public:
  explicit duCtrlManager(duWindowManager* window_manager);
  duCtrlManager(const duCtrlManager&) = delete;
  duCtrlManager& operator=(const duCtrlManager&) = delete;

  // Holds the manager (and the elements it deletes) alive while an entry into it runs; the last
  // one to end frees what was deleted meanwhile, and the manager itself once its window is gone.
  class Scope {
   public:
    explicit Scope(duCtrlManager* manager);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    duCtrlManager* manager_;
  };

  // Builds the tree of `window_template` for `hwnd`, subclasses and restyles the window, places
  // it, paints a layered window once and makes the tooltip window. 1 on success; 0 (the window
  // left as it was, no element live, the manager to be deleted by the caller) for an unknown
  // root tag, a root that is not the current keyword set's window element, or a window that is
  // attached already.
  int Attach(HWND hwnd, tinyxml2::XMLElement* window_template);
  // Frees a manager whose Attach failed.
  void Discard();
  // The procedure of every attached window.
  static LRESULT WindowProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l);

  // Focus: flag 1 gives the focus to the element (notifying and redrawing the old and the new
  // one); flag 0 makes the focus element give it up to the root. Nothing for a dead or
  // disabled element. 1 when something was done.
  int SetFocusPlugin(duPlugin* plugin, int flag);
  // The full visibility change behind Plugin_SetVisible: hosted windows shown or hidden, the
  // parent and the host told, and focus, hover and capture given up by elements no longer
  // visible. 0 for a dead element or an unchanged flag.
  int SetPluginVisible(duPlugin* plugin, int visible);
  // The disable change behind Plugin_SetDisable: the previous flag; 0 for a dead element or an
  // unchanged flag. A disabled hover element is told the pointer left and stays the hover element.
  int SetPluginDisable(duPlugin* plugin, int disable);
  // Calls the element handler of an internal event code (DUEVT_*); 0 for a dead element.
  int DispatchEvent(duPlugin* plugin, int code, intptr_t a, intptr_t b);
  // The live element registered under exactly that name, or null.
  duPlugin* GetPluginByName(LPCWSTR name);
  // Registers the element under its name. 0 (and the debug line "error: [name] is repeated\n")
  // when the name is taken; the first registration stays.
  int AddPluginName(duPlugin* plugin);
  // Forgets every name entry that points at the element; the number of entries erased.
  int RemovePluginName(duPlugin* plugin);
  // A copy of the source's skin subtree linked under `parent` after `after` (first child when
  // null), each name followed by `index`; null when the source has no skin element, its tag is
  // unknown, or the skin is gone.
  duPlugin* ClonePlugin(duPlugin* source, duPlugin* parent, duPlugin* after, int index);
  // Deletes the element's subtree (never the root): parents are told, links, focus, hover,
  // capture, timers, layers, names and hooks forget each element. 0.
  int DeletePlugin(duPlugin* plugin);
  // Element timers on the host window: 0 when the id is taken / not in use.
  int SetPluginTimer(duPlugin* plugin, UINT_PTR id, UINT elapse_ms);
  int KillPluginTimer(UINT_PTR id);
  // The live element of a timer id; a timer whose element is gone is stopped and null returned.
  duPlugin* GetTimerPlugin(UINT_PTR id);
  // Elements that see every window message: 1 when added / the number removed.
  int AddHook(duPlugin* plugin);
  int RemoveHook(duPlugin* plugin);
  // Mouse capture for the host window with the element as capture element; the previous live
  // capture element is told and returned.
  duPlugin* SetCapturePlugin(duPlugin* plugin);
  int ReleaseCapturePlugin(duPlugin* plugin);
  // The tooltip of the window: a tracking tip at the cursor for a child of the desktop window,
  // else a tip over the client area shown by the relayed mouse messages. Nothing without a
  // tooltip window or text.
  void ShowToolTip(LPCWSTR text);
  void HideToolTip();
  // Every edit element takes its font again from the current skin.
  void UpdateEditFonts();
  // Gives the focus to the next element in Tab order (visible elements with taborder above 0).
  void NextTabFocus();

  // Painting (paint.cpp). Paints the element on `dc` (a surface whose (0, 0) is the client point
  // `origin`), clipped to `clip` (client coordinates).
  void DrawPlugin(HDC dc, duPlugin* plugin, const RECT& clip, POINT origin = {0, 0});
  // Paints the whole window into the window bitmap and shows it (BitBlt to `dc`, or
  // UpdateLayeredWindow for a layered window).
  void FullPaint(HDC dc);
  // Repaints the element's visible rectangle with what lies below and above it; 0 for a dead
  // element, an empty visible rectangle, or a layered window without window bitmap.
  int RedrawElement(duPlugin* plugin);
  // The caret: the system's in an ordinary window; in a layered window one drawn by the engine
  // into the layered picture, blinking on its own timer.
  int CreateCaret(int width, int height);
  int DestroyCaret();
  int ShowCaret();
  int HideCaret();
  int SetCaretPos(int x, int y);

  HWND GetHwnd() const { return hwnd_; }
  duWindowManager* GetWindowManager() const { return window_manager_; }
  // The skin's resources, or null when the skin is gone.
  duResManager* GetResManager() const;
  duWindow* GetRoot() const;
  duPlugin* GetFocus() const { return focus_; }
  duPlugin* GetHover() const { return hover_; }
  duPlugin* GetCapture() const { return capture_; }
  HWND GetToolTipWindow() const { return tooltip_; }
  duZorderList* GetZorderList() const { return zorder_.get(); }
  // True once WM_NCDESTROY has torn the window down (the manager is freed when its last Scope
  // ends): callers stop after a host callback when this turns true.
  bool IsDestroyed() const { return destroyed_; }
  // The skin is being destroyed: forget it.
  void DetachWindowManager() { window_manager_ = nullptr; }

 private:
  ~duCtrlManager();

  // The window procedure's body (proc.cpp).
  LRESULT HandleMessage(UINT msg, WPARAM w, LPARAM l);
  LRESULT CallPrevious(UINT msg, WPARAM w, LPARAM l);
  LRESULT HandleCaptured(UINT msg, WPARAM w, LPARAM l);
  void TrackHover(UINT msg, WPARAM w, LPARAM l);
  LRESULT HandleButtonDown(UINT msg, WPARAM w, LPARAM l);
  LRESULT HandleButtonUp(UINT msg, WPARAM w, LPARAM l);
  LRESULT HandleSetCursor(WPARAM w, LPARAM l);
  LRESULT HandleWindowPosChanged(WPARAM w, LPARAM l);
  LRESULT HandleTimer(WPARAM w, LPARAM l);
  LRESULT HandleHoverOrLeave(UINT msg, WPARAM w, LPARAM l);
  // The live element, visible with its ancestors, under the client point; null for none.
  duPlugin* HitTestPlugin(int x, int y) const;

  // Element life (ctrl_manager.cpp).
  // Takes every element of the subtree out of the window's lists and the live set and parks it
  // to be freed when the last Scope ends.
  void Retire(duPlugin* plugin);
  void FreeRetired();
  void Teardown();
  bool IsLayered() const;
  bool EnsureSection(HBITMAP* bitmap, void** bits, int* width, int* height, int need_width, int need_height);

  // Painting helpers (paint.cpp).
  // UpdateLayeredWindow of the picture selected into `source` at the window's place and size.
  void PresentLayered(HDC screen, HDC source);
  void CaretBlink();
  void RestartCaretTimer();

  HWND tooltip_ = nullptr;
  duPlugin* focus_ = nullptr;
  duPlugin* hover_ = nullptr;
  duPlugin* capture_ = nullptr;
  std::unique_ptr<duZorderList> zorder_;
  duWindowManager* window_manager_;
  HWND hwnd_ = nullptr;
  WNDPROC previous_proc_ = nullptr;
  HBITMAP window_bitmap_ = nullptr;  // the image of the last full paint
  void* window_bits_ = nullptr;
  int window_width_ = 0;
  int window_height_ = 0;
  HBITMAP caret_bitmap_ = nullptr;   // the drawn caret of a layered window
  int caret_width_ = 0;
  int caret_height_ = 0;
  UINT_PTR caret_timer_id_;
  int caret_x_ = 0;
  int caret_y_ = 0;
  int caret_drawn_ = 0;
  std::map<UINT_PTR, duPlugin*> timers_;
  std::set<duPlugin*> hooks_;
  std::map<std::u16string, duPlugin*> names_;
  std::multimap<duPlugin*, std::u16string> names_of_;  // the entries of names_ by element
  int in_size_move_ = 0;

  HBITMAP scratch_ = nullptr;        // RedrawElement's surface, reused (cleared before use)
  void* scratch_bits_ = nullptr;
  int scratch_width_ = 0;
  int scratch_height_ = 0;
  int depth_ = 0;                    // Scopes running
  bool destroyed_ = false;           // WM_NCDESTROY tore the window down
  std::vector<duPlugin*> retired_;   // deleted elements, freed when depth_ returns to 0
};

// The control manager of an attached window (its property "SYSPLUGIN"), or null.
VEXO_EXPORT duCtrlManager* GetCtrlManager(HWND hwnd);
// The resources of the skin an attached window shows, or null.
VEXO_EXPORT duResManager* GetResManagerByHwnd(HWND hwnd);
