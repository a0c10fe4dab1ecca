#include "platform/com/com.h"

#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "platform/text/text.h"

namespace {

struct ComClass {
  CLSID clsid;
  std::u16string prog_id;  // empty: none
  vexo::ComClassFactory factory;
};

// The classes of this process. Lives until the process ends (objects may be created by threads
// still running at exit).
struct ClassTable {
  std::mutex mu;
  std::vector<ComClass> classes;
};

ClassTable& class_table() {
  static ClassTable* table = new ClassTable;
  return *table;
}

bool same_prog_id(const std::u16string& a, const char16_t* b) {
  return !a.empty() && _wcsicmp(a.c_str(), b) == 0;
}

thread_local int t_init_count = 0;  // CoInitialize calls not yet taken back on this thread

}  // namespace

extern "C" {

HRESULT CoInitialize(LPVOID) { return t_init_count++ == 0 ? S_OK : S_FALSE; }

void CoUninitialize() {
  if (t_init_count > 0) --t_init_count;
}

HRESULT CLSIDFromProgID(LPCOLESTR prog_id, LPCLSID clsid) {
  if (!prog_id || !clsid) return E_INVALIDARG;
  ClassTable& table = class_table();
  std::lock_guard<std::mutex> lock(table.mu);
  for (const ComClass& c : table.classes) {
    if (same_prog_id(c.prog_id, prog_id)) {
      *clsid = c.clsid;
      return S_OK;
    }
  }
  return CO_E_CLASSSTRING;
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid, LPVOID* object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (t_init_count == 0) return CO_E_NOTINITIALIZED;
  if (outer) return CLASS_E_NOAGGREGATION;
  if (!(context & CLSCTX_INPROC_SERVER)) return REGDB_E_CLASSNOTREG;
  vexo::ComClassFactory factory;
  {
    ClassTable& table = class_table();
    std::lock_guard<std::mutex> lock(table.mu);
    for (const ComClass& c : table.classes) {
      if (c.clsid == clsid) factory = c.factory;
    }
  }
  if (!factory) return REGDB_E_CLASSNOTREG;
  HRESULT hr = factory(iid, object);
  if (FAILED(hr)) *object = nullptr;
  return hr;
}

LPVOID CoTaskMemAlloc(SIZE_T bytes) { return std::malloc(bytes == 0 ? 1 : bytes); }

void CoTaskMemFree(LPVOID block) { std::free(block); }

}  // extern "C"

namespace vexo {

bool register_com_class(REFCLSID clsid, const char16_t* prog_id, ComClassFactory factory) {
  if (!factory || (prog_id && !*prog_id)) return false;
  ClassTable& table = class_table();
  std::lock_guard<std::mutex> lock(table.mu);
  for (const ComClass& c : table.classes) {
    if (c.clsid == clsid || (prog_id && same_prog_id(c.prog_id, prog_id))) return false;
  }
  table.classes.push_back({clsid, prog_id ? std::u16string(prog_id) : std::u16string(), std::move(factory)});
  return true;
}

bool unregister_com_class(REFCLSID clsid) {
  ClassTable& table = class_table();
  std::lock_guard<std::mutex> lock(table.mu);
  for (auto it = table.classes.begin(); it != table.classes.end(); ++it) {
    if (it->clsid == clsid) {
      table.classes.erase(it);
      return true;
    }
  }
  return false;
}

}  // namespace vexo
