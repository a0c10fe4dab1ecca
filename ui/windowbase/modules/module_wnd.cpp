// The base module object: its defaults, the trace buffers and the query rate limiter.
#include "ui/windowbase/modules/module_wnd.h"

#include "platform/gdi/font.h"

namespace {

// Appends `value` to a trace of `capacity` words while there is room.
void append_trace(int32_t* trace, int32_t& count, int32_t capacity, int32_t value) {
  // When the trace is full the new value is dropped and the oldest ones stay.
  if (count < capacity) trace[count++] = value;
}

// Resets the count but not the words, so the returned array stays readable until the next append
// writes from index 0 again.
int32_t* take_trace(int32_t* trace, int32_t& count, int* out) {
  if (out) *out = count;
  count = 0;
  return trace;
}

template <class Handle>
void replace_object(Handle& held, Handle next) {
  // Passing the handle already held must not delete it, or the module would go on drawing with a
  // dead object.
  if (held && held != next) DeleteObject(held);
  held = next;
}

}  // namespace

vexoModuleWnd::vexoModuleWnd()
    : m_moduleBrush(CreateSolidBrush(0x303030)),
      m_modulePen(CreatePen(PS_SOLID, 1, 0x4D4D4D)),
      m_whitePen(CreatePen(PS_SOLID, 1, 0xFFFFFF)) {}

vexoModuleWnd::~vexoModuleWnd() {
  // A null replacement deletes whatever is held now, which may be an object handed over through a
  // Replace call.
  replace_object(m_moduleBrush, HBRUSH{});
  replace_object(m_modulePen, HPEN{});
  replace_object(m_whitePen, HPEN{});
}

void vexoModuleWnd::OnCreate() {}
void vexoModuleWnd::OnNcDestory() {}
void vexoModuleWnd::LoadFromConfig(LPCWSTR, LPCWSTR, LPWSTR) {}
void vexoModuleWnd::SaveToConfig(LPCWSTR, LPCWSTR, LPWSTR) {}
void vexoModuleWnd::OnEnvReset() {}
LRESULT vexoModuleWnd::OnCommand(WPARAM, LPARAM) { return 0; }

void vexoModuleWnd::OnSetMenuTrace(UINT id, LONG) {
  append_trace(m_menuTrace, m_menuTraceCount, 5, static_cast<int32_t>(id));
}

void vexoModuleWnd::OnSetListTrace(UINT a, LONG b) {
  // Checks for room for both words first, so a pair is never stored by halves: a count of 4 still
  // accepts one, a count of 6 refuses.
  if (m_listTraceCount > 6 - 2) return;
  append_trace(m_listTrace, m_listTraceCount, 6, static_cast<int32_t>(a));
  append_trace(m_listTrace, m_listTraceCount, 6, b);
}

void vexoModuleWnd::OnSetInnerPanelTrace(UINT a, LONG b) {
  if (m_innerPanelTraceCount > 18 - 2) return;
  append_trace(m_innerPanelTrace, m_innerPanelTraceCount, 18, static_cast<int32_t>(a));
  append_trace(m_innerPanelTrace, m_innerPanelTraceCount, 18, b);
}

int32_t* vexoModuleWnd::OnGetMenuTrace(int* count) { return take_trace(m_menuTrace, m_menuTraceCount, count); }
int32_t* vexoModuleWnd::OnGetListTrace(int* count) { return take_trace(m_listTrace, m_listTraceCount, count); }
int32_t* vexoModuleWnd::OnGetInnerPanelTrace(int* count) {
  return take_trace(m_innerPanelTrace, m_innerPanelTraceCount, count);
}

void vexoModuleWnd::OnRMTCommand(DWORD, void*, int) {}

LRESULT vexoModuleWnd::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcW(m_hWnd, msg, wParam, lParam);
}

LRESULT vexoModuleWnd::OnMouseMove(WPARAM, POINT&) { return 0; }
LRESULT vexoModuleWnd::OnLButtonDown(WPARAM, POINT&) { return 0; }

void vexoModuleWnd::OnPaint(HDC dc) {
  SetBkColor(dc, kDefaultBackground);
  // ETO_OPAQUE fills the rectangle with the background colour even when the DC's background mode
  // is TRANSPARENT, as it is in buffered painting.
  ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &m_rcClient, u"", 0, nullptr);
}

void vexoModuleWnd::OnSize(LONG, LONG) {}
void vexoModuleWnd::OnShowWindow(int) {}
void vexoModuleWnd::OnTimeCycle() {}
void vexoModuleWnd::OnTimer(WPARAM, LPARAM) {}
void vexoModuleWnd::SetStyle(int64_t style) { m_style = style; }
void vexoModuleWnd::SetUrl(LPCWSTR) {}
HMENU vexoModuleWnd::GetRightMenu(int&) { return nullptr; }

void vexoModuleWnd::OnCopyModule(vexoModuleWnd* other) {
  if (!other) return;
  // The copy goes from this module into the other one, not the reverse.
  other->m_userData1 = m_userData1;
  other->m_userData2 = m_userData2;
}

void vexoModuleWnd::InitHistoryQuotes(int, int) {}

int vexoModuleWnd::CanQuery() {
  // A module with m_autoDelete cleared can outlive its window and still hold the old handle, hence
  // the IsWindow test.
  if (!m_hWnd || !IsWindow(m_hWnd)) return 0;
  if (!IsWindowVisible(m_hWnd)) {
    m_shownFlag = 0;
    return 0;
  }
  if (!m_shownFlag) {
    m_shownFlag = 1;
    // Far enough back for the test below to pass at once: with the default interval of 30 the sum
    // is -7170, below the clock's starting value of 65536.
    m_lastQueryTick = -7200;
  }
  // Equality still refuses: after a query at tick 65536 with interval 30, tick 65566 gives 0 and
  // 65567 gives 1. The sum is taken in 64 bits so that a large interval cannot overflow.
  if (int64_t{m_lastQueryTick} + m_queryInterval >= m_tickCount) return 0;
  m_lastQueryTick = m_tickCount;
  return 1;
}

void vexoModuleWnd::ReplaceModuleBrush(HBRUSH brush) { replace_object(m_moduleBrush, brush); }
void vexoModuleWnd::ReplaceModulePen(HPEN pen) { replace_object(m_modulePen, pen); }
void vexoModuleWnd::ReplaceWhitePen(HPEN pen) { replace_object(m_whitePen, pen); }
