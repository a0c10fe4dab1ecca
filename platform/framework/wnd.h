// CWnd: the framework's window object, the base of every window class the program derives
// (frames, dialogs, panes, lists, tooltip controls).
//
// An object is tied to at most one window (m_hWnd) and a window to at most one object. Ties are
// made by CreateEx (the object is tied before the window's first message, and the window's
// procedure becomes the framework's, which hands every message to WindowProc), by
// SubclassWindow (the same for an existing window) and by Attach (a tie without taking the
// procedure: the object's handlers are not reached). The tie ends when the window has had
// WM_NCDESTROY (then PostNcDestroy runs, where objects made with new delete themselves), or by
// Detach / UnsubclassWindow.
//
// WindowProc passes each message to OnWndMsg, which calls the virtual handler of the message
// (OnCreate, OnPaint, OnSize ...); a derived class overrides the handlers it wants. A handler
// that is not overridden runs the window's previous procedure with the message being handled
// (Default), so a class that overrides nothing behaves as its window class does.
//
// Threads: an object belongs to the thread of its window; its handlers run there. The tie table
// is shared by all threads (FromHandlePermanent may be asked from any thread). FromHandle on a
// window without an object gives a temporary object of the calling thread, the same one until
// DeleteTempMap (run by CWinApp::OnIdle) or the thread's end.
#pragma once

#include <string>

#include "platform/framework/runtime_class.h"
#include "platform/gdi/dc.h"
#include "platform/window/window.h"
#include "shared/export.h"

// The framework's window procedure (what CreateEx and SubclassWindow install).
extern "C" VEXO_EXPORT LRESULT CALLBACK AfxWndProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l);

class VEXO_EXPORT CWnd : public CObject {
  DECLARE_DYNAMIC(CWnd);

 public:
  CWnd() = default;
  // Destroys a window still tied to the object when called on the window's thread, else only
  // unties it.
  ~CWnd() override;
  CWnd(const CWnd&) = delete;
  CWnd& operator=(const CWnd&) = delete;

  HWND m_hWnd = nullptr;  // the tied window, or null

  HWND GetSafeHwnd() const { return m_hWnd; }

  // The object tied to `hwnd`; else a temporary object of the calling thread (see the top); null
  // for a null or dead window.
  static CWnd* FromHandle(HWND hwnd);
  // The object tied to `hwnd`, or null (never a temporary one).
  static CWnd* FromHandlePermanent(HWND hwnd);
  // Frees the calling thread's temporary objects.
  static void DeleteTempMap();

  // Ties a live window that has no object to this object, which has no window. FALSE otherwise.
  BOOL Attach(HWND hwnd);
  // Unties the window (its procedure stays as it is); returns it.
  HWND Detach();
  // Attach, and the window's procedure becomes the framework's (the old one is Default's).
  BOOL SubclassWindow(HWND hwnd);
  // SubclassWindow of `parent`'s child with the id. FALSE when there is none.
  BOOL SubclassDlgItem(UINT id, CWnd* parent);
  // Gives the window its old procedure back and unties it; returns it.
  HWND UnsubclassWindow();

  // Called by CreateEx before the window is made; may change what is made. FALSE aborts.
  virtual BOOL PreCreateWindow(CREATESTRUCTW& cs);
  // Makes the window tied to this object (see the top). A null class name gives the framework's
  // own window class ("AfxWnd": double clicks, arrow cursor, COLOR_WINDOW background). FALSE when
  // the object has a window already or the window cannot be made.
  virtual BOOL CreateEx(DWORD ex_style, LPCWSTR class_name, LPCWSTR window_name, DWORD style, int x, int y,
                        int width, int height, HWND parent, HMENU menu_or_id, LPVOID param = nullptr);
  BOOL CreateEx(DWORD ex_style, LPCWSTR class_name, LPCWSTR window_name, DWORD style, const RECT& rect,
                CWnd* parent, UINT id, LPVOID param = nullptr);
  // A child window (WS_CHILD added) with the id.
  virtual BOOL Create(LPCWSTR class_name, LPCWSTR window_name, DWORD style, const RECT& rect, CWnd* parent, UINT id);
  virtual BOOL DestroyWindow();

  // Offered each message of the framework's loops before it is translated and dispatched, for
  // this window and its children (WalkPreTranslateTree). TRUE: taken, not dispatched.
  virtual BOOL PreTranslateMessage(MSG* msg);
  // Offers `msg` to PreTranslateMessage of the objects of its window and of each parent (or
  // owner) in turn, up to `stop` or the top. TRUE when one of them took it.
  static BOOL WalkPreTranslateTree(HWND stop, MSG* msg);

  // The object's procedure: OnWndMsg, else DefWindowProc.
  virtual LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l);
  // Calls the handler of the message; FALSE for messages without one.
  virtual BOOL OnWndMsg(UINT msg, WPARAM w, LPARAM l, LRESULT* result);
  // The window's previous procedure (its class's for a window made by CreateEx).
  virtual LRESULT DefWindowProc(UINT msg, WPARAM w, LPARAM l);
  // DefWindowProc with the message being handled (0 outside a handler).
  LRESULT Default();
  // Runs once the tie has ended after WM_NCDESTROY (m_hWnd is null then).
  virtual void PostNcDestroy();

  // Thin calls on the tied window.
  LRESULT SendMessage(UINT msg, WPARAM w = 0, LPARAM l = 0) const;
  BOOL PostMessage(UINT msg, WPARAM w = 0, LPARAM l = 0) const;
  CWnd* GetDlgItem(int id) const;
  int GetDlgCtrlID() const;
  CWnd* GetParent() const;
  void SetWindowText(LPCWSTR text);
  std::u16string GetWindowText() const;
  BOOL ShowWindow(int command);
  void UpdateWindow();
  void Invalidate(BOOL erase = TRUE);
  BOOL EnableWindow(BOOL enable = TRUE);
  BOOL IsWindowVisible() const;
  CWnd* SetFocus();
  void GetClientRect(RECT* rect) const;
  void GetWindowRect(RECT* rect) const;
  void MoveWindow(int x, int y, int width, int height, BOOL repaint = TRUE);
  UINT_PTR SetTimer(UINT_PTR id, UINT elapse_ms, TIMERPROC proc = nullptr);
  BOOL KillTimer(UINT_PTR id);

 protected:
  // Handlers of OnWndMsg. Each runs Default unless overridden; the parameters are the message's.
  virtual int OnCreate(CREATESTRUCTW* cs);
  virtual void OnDestroy();
  virtual void OnClose();
  virtual void OnPaint();
  virtual BOOL OnEraseBkgnd(HDC dc);
  virtual void OnSize(UINT type, int cx, int cy);
  virtual void OnShowWindow(BOOL show, UINT status);
  virtual void OnTimer(UINT_PTR id);
  virtual void OnSetFocus(CWnd* old);
  virtual void OnKillFocus(CWnd* next);
  virtual void OnKeyDown(UINT key, UINT repeat, UINT flags);
  virtual void OnKeyUp(UINT key, UINT repeat, UINT flags);
  virtual void OnChar(UINT ch, UINT repeat, UINT flags);
  virtual void OnMouseMove(UINT flags, POINT point);
  virtual void OnLButtonDown(UINT flags, POINT point);
  virtual void OnLButtonUp(UINT flags, POINT point);
  virtual void OnLButtonDblClk(UINT flags, POINT point);
  virtual void OnRButtonDown(UINT flags, POINT point);
  virtual void OnRButtonUp(UINT flags, POINT point);
  virtual BOOL OnMouseWheel(UINT flags, short delta, POINT point);
  // WM_COMMAND and WM_NOTIFY: TRUE when handled (then Default is not run).
  virtual BOOL OnCommand(WPARAM w, LPARAM l);
  virtual BOOL OnNotify(WPARAM w, LPARAM l, LRESULT* result);

  WNDPROC m_pfnSuper = nullptr;  // the procedure the framework's took over from

 private:
  friend LRESULT CALLBACK(::AfxWndProc)(HWND, UINT, WPARAM, LPARAM);
  friend void framework_tie_new_window(HWND hwnd, void* object);
  friend class CDialog;
  void end_tie_after_nc_destroy();

  const MSG* current_ = nullptr;  // the message being handled (Default's), on the window's thread
};

