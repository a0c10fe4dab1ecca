// The class registry, the live-module list and the functions hosts call on them.
#include "ui/windowbase/modules/module_registry.h"

#include <new>

#include "platform/gdi/icon.h"
#include "platform/text/text.h"
#include "platform/user/class_info.h"
#include "ui/windowbase/modules/internal/module_list.h"

namespace vexo::windowbase {
namespace {

// Owns the registry's entries; they are freed when the library unloads.
struct Registry {
  // New entries go to the front, so a search from here meets the newest registration of a name
  // first.
  ModuleClassEntry* head = nullptr;
  vexoModuleWnd* live = nullptr;  // live-module list, newest first (not owned)

  ~Registry() {
    while (head) {
      ModuleClassEntry* next = head->next;
      delete head;
      head = next;
    }
  }
};

Registry& registry() {
  // Built on the first call, so a registration made during static initialisation already finds it
  // ready.
  static Registry r;
  return r;
}

}  // namespace

const ModuleClassEntry* find_module_class(LPCWSTR name) {
  if (!name) return nullptr;
  for (const ModuleClassEntry* e = registry().head; e; e = e->next) {
    if (_wcsicmp(e->className, name) == 0) return e;
  }
  return nullptr;
}

void link_module(vexoModuleWnd* module) {
  module->m_nextModule = registry().live;
  registry().live = module;
}

void unlink_module(vexoModuleWnd* module) {
  // Walks the links rather than the objects, so removing the newest module and one further down is
  // the same assignment. A module that is not in the list changes nothing.
  for (vexoModuleWnd** link = &registry().live; *link; link = &(*link)->m_nextModule) {
    if (*link == module) {
      *link = module->m_nextModule;
      module->m_nextModule = nullptr;
      return;
    }
  }
}

// Compares addresses without reading through the argument, so it may be asked about a pointer that
// no longer leads to a module.
bool is_live_module(const vexoModuleWnd* module) {
  for (const vexoModuleWnd* m = registry().live; m; m = m->m_nextModule) {
    if (m == module) return true;
  }
  return false;
}

}  // namespace vexo::windowbase

using namespace vexo::windowbase;

int uwpMyRegister(LPCWSTR name, ModuleFactory factory, LONG defaultWidth, LONG defaultHeight) {
  if (!name) return 0;
  WCHAR cut[32];
  // Cut before both the class lookup and the entry, so the two agree on the name; a 40-character
  // name keeps its first 31.
  lstrcpynW(cut, name, 32);
  WNDCLASSW existing;
  if (!GetClassInfoW(nullptr, cut, &existing)) {
    WNDCLASSW wc = {};
    wc.lpfnWndProc = module_window_proc;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = cut;
    RegisterClassW(&wc);
  }
  // An entry is added even when the window class already existed, which lets a later factory take
  // over the name.
  auto* entry = new (std::nothrow) ModuleClassEntry{};
  if (!entry) return 0;
  lstrcpynW(entry->className, cut, 32);
  entry->defaultWidth = defaultWidth;
  entry->defaultHeight = defaultHeight;
  entry->factory = factory;
  entry->next = registry().head;
  registry().head = entry;
  return 1;
}

void uwpGetDefaultWH(LPCWSTR name, LONG& width, LONG& height) {
  width = 0;
  height = 0;
  if (const ModuleClassEntry* e = find_module_class(name)) {
    width = e->defaultWidth;
    height = e->defaultHeight;
  }
}

void uwpResetAllModule() {
  for (vexoModuleWnd* m = registry().live; m;) {
    // Read before the call, because a module unlinked during its own OnEnvReset has its link
    // cleared.
    vexoModuleWnd* next = m->m_nextModule;
    m->OnEnvReset();
    m = next;
  }
}

HWND GetMainHWND(HWND hwnd) {
  HWND last = hwnd;
  for (HWND up = GetParent(hwnd); up; up = GetParent(up)) last = up;
  return last;
}

vexoModuleWnd* vexoModuleWnd::FromHandle(HWND hwnd) {
  if (!hwnd) return nullptr;
  // The value may belong to a window of another kind, so it is looked up in the live list before
  // its m_hWnd is read.
  auto* module = reinterpret_cast<vexoModuleWnd*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  // Another window's user data is not taken for a module.
  if (!module || !is_live_module(module) || module->m_hWnd != hwnd) return nullptr;
  return module;
}
