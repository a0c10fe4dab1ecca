// vexoModuleWnd: the base of every module window (the chart modules, the terminal's account
// lists). A module is an object behind a plain child window of a class registered with
// uwpMyRegister (module_registry.h); the library's module window procedure builds the object
// through the class's factory at WM_CREATE, drives it with a 100 ms cycle timer and maps window
// messages to the virtual operations below, whose order is shared with every derived module and
// must not change.
//
// Ownership: a factory makes the object with `new`; the window procedure deletes it at
// WM_NCDESTROY while m_autoDelete is nonzero (a module that must outlive its window clears it and
// is then deleted by whoever keeps it). The object owns its three GDI objects (m_moduleBrush,
// m_modulePen, m_whitePen): the base destructor deletes whatever they hold at that time. A derived
// module never deletes them itself; to use another one it calls the Replace* operation, which
// deletes the replaced object, so each object is deleted exactly once.
//
// Threads: the UI thread that owns the window, only.
#pragma once

#include <cstdint>

#include "platform/gdi/dc.h"
#include "platform/window/window.h"
#include "shared/export.h"

class VEXO_EXPORT vexoModuleWnd {
 public:
  // Paint modes (m_paintMode).
  static constexpr int32_t kPaintBuffered = 1;  // OnPaint draws into a memory bitmap
  static constexpr int32_t kPaintDirect = 2;    // OnPaint draws on the paint DC
  // The cycle timer's id and period.
  static constexpr UINT_PTR kCycleTimerId = 0x8866;
  static constexpr UINT kCycleMs = 100;
  // The background OnPaint fills by default.
  static constexpr COLORREF kDefaultBackground = 0xF0E6DC;

  // Fields as the table of the framework; the brush and pens are created here.
  vexoModuleWnd();
  vexoModuleWnd(const vexoModuleWnd&) = delete;
  vexoModuleWnd& operator=(const vexoModuleWnd&) = delete;

  // --- Virtual operations, in their fixed order --------------------------------------------
  virtual void OnCreate();
  virtual void OnNcDestory();
  virtual void LoadFromConfig(LPCWSTR section, LPCWSTR key, LPWSTR buffer);
  virtual void SaveToConfig(LPCWSTR section, LPCWSTR key, LPWSTR buffer);
  // Derived modules rebuild their pens and colours from uwpEnv here.
  virtual void OnEnvReset();
  // WM_COMMAND; the procedure returns the result unchanged. Base: 0.
  virtual LRESULT OnCommand(WPARAM wParam, LPARAM lParam);
  // Appends `id` while fewer than 5 are kept.
  virtual void OnSetMenuTrace(UINT id, LONG ignored);
  // Appends the pair (a, b) while fewer than 3 pairs are kept.
  virtual void OnSetListTrace(UINT a, LONG b);
  // Appends the pair (a, b) while fewer than 9 pairs are kept.
  virtual void OnSetInnerPanelTrace(UINT a, LONG b);
  // Each writes the number of kept words to *count (when not null), forgets them and returns the
  // array (valid until the next append).
  virtual int32_t* OnGetMenuTrace(int* count);
  virtual int32_t* OnGetListTrace(int* count);
  virtual int32_t* OnGetInnerPanelTrace(int* count);
  virtual void OnRMTCommand(DWORD command, void* data, int length);
  // Every message the procedure does not map elsewhere; base: DefWindowProcW.
  virtual LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam);
  // Mouse move and left press at a client point (signed: left of or above the window under
  // capture gives negative coordinates). Nonzero: handled; zero: DefWindowProcW follows.
  virtual LRESULT OnMouseMove(WPARAM keys, POINT& pt);
  virtual LRESULT OnLButtonDown(WPARAM keys, POINT& pt);
  // Base: fills m_rcClient with kDefaultBackground (opaque text-out of an empty text).
  virtual void OnPaint(HDC dc);
  virtual void OnSize(LONG width, LONG height);
  virtual void OnShowWindow(int shown);
  // Once per cycle (every 100 ms), after m_tickCount has been raised.
  virtual void OnTimeCycle();
  // WM_TIMER of every other timer id.
  virtual void OnTimer(WPARAM id, LPARAM lParam);
  virtual void SetStyle(int64_t style);
  virtual void SetUrl(LPCWSTR url);
  // Base: null.
  virtual HMENU GetRightMenu(int& out);
  // Copies m_userData1 and m_userData2 into `other` (not null).
  virtual void OnCopyModule(vexoModuleWnd* other);
  virtual void InitHistoryQuotes(int a, int b);
  // Deletes the brush and pens the object holds.
  virtual ~vexoModuleWnd();

  // --- Non-virtual -----------------------------------------------------------------------------
  // The query rate limiter: 0 when the window is gone or hidden (hiding clears m_shownFlag);
  // the first call after the window became visible passes at once; afterwards 1 only when more
  // than m_queryInterval ticks have passed since the last call that passed.
  int CanQuery();
  // The module object of a window (from its GWLP_USERDATA), or null.
  static vexoModuleWnd* FromHandle(HWND hwnd);

  // Replace one of the owned GDI objects: the previous one is deleted, the new one (may be null)
  // is held and deleted by the destructor or by the next replacement.
  void ReplaceModuleBrush(HBRUSH brush);
  void ReplaceModulePen(HPEN pen);
  void ReplaceWhitePen(HPEN pen);

  // --- Fields ----------------------------------------------------------------------------------
  HWND m_hWnd = nullptr;            // the module's window (WM_CREATE)
  HWND m_hParent = nullptr;         // the parent at creation (WM_CREATE)
  RECT m_rcClient = {};             // client rectangle (WM_SIZE)
  int64_t m_style = 0;              // opaque style word of derived modules (SetStyle)
  int32_t m_width = 0;              // client width, also the paint buffer's (WM_SIZE, before OnSize)
  int32_t m_height = 0;             // client height
  int32_t m_autoDelete = 0;         // 1 from WM_CREATE: the procedure deletes the object at WM_NCDESTROY
  int32_t m_paintMode = kPaintBuffered;
  vexoModuleWnd* m_nextModule = nullptr;  // live-module list link (framework)
  int32_t m_tickCount = 0x10000;    // module clock in cycles of 100 ms
  int32_t m_lastQueryTick = 0;      // tick of the last query CanQuery allowed
  int32_t m_queryInterval = 30;     // cycles between allowed queries (3 s)
  int32_t m_userData1 = 0;          // the two words OnCopyModule copies
  int32_t m_userData2 = 0;
  HWND m_notifyHwnd = nullptr;      // host window that receives the module's notices (0 until the creator sets it)
  int32_t m_shownFlag = 0;          // the window was visible at the last query check
  HBRUSH m_moduleBrush = nullptr;   // background brush, solid 0x303030
  HPEN m_modulePen = nullptr;       // frame pen, solid 1 pixel 0x4D4D4D
  HPEN m_whitePen = nullptr;        // cross-hair pen, solid 1 pixel white
  int32_t m_menuTrace[5] = {};      // recent menu command ids
  int32_t m_menuTraceCount = 0;
  int32_t m_listTrace[6] = {};      // recent list event pairs
  int32_t m_listTraceCount = 0;
  int32_t m_innerPanelTrace[18] = {};  // recent inner-panel event pairs
  int32_t m_innerPanelTraceCount = 0;

  // The same fields under the names the terminal's modules use.
  HWND& m_hHostWnd = m_notifyHwnd;
  int32_t& m_nWidth = m_width;
  int32_t& m_nHeight = m_height;
};
