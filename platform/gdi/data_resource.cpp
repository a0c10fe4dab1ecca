#include "platform/gdi/data_resource.h"

#include <sys/auxv.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/files/files.h"
#include "platform/kernel/errors.h"

namespace vexo {
namespace {

// A resource name or type: a number, or a text kept upper-cased (ASCII) for comparison.
struct ResourceKey {
  bool is_number = false;
  uintptr_t number = 0;
  std::u16string text;

  static ResourceKey from(LPCWSTR name) {
    ResourceKey key;
    if (IS_INTRESOURCE(name)) {
      key.is_number = true;
      key.number = reinterpret_cast<uintptr_t>(name);
      return key;
    }
    for (const char16_t* c = name; *c != 0; ++c) {
      key.text.push_back(*c >= u'a' && *c <= u'z' ? static_cast<char16_t>(*c - 32) : *c);
    }
    return key;
  }
  bool operator==(const ResourceKey& o) const {
    return is_number == o.is_number && number == o.number && text == o.text;
  }
};

struct DataResource {
  HMODULE module;
  ResourceKey type;
  ResourceKey name;
  const void* bytes;
  DWORD size;
};

// Entries are never freed: handles given out stay valid until the process ends.
struct ResourceTable {
  std::mutex lock;
  std::vector<DataResource*> entries;
};

ResourceTable& table() {
  static ResourceTable* t = new ResourceTable;
  return *t;
}

// The running program's module: the one that holds its entry point.
HMODULE program_module() {
  return module_from_address(reinterpret_cast<const void*>(getauxval(AT_ENTRY)));
}

DataResource* known(const void* handle) {
  ResourceTable& t = table();
  std::lock_guard<std::mutex> hold(t.lock);
  for (DataResource* r : t.entries) {
    if (r == handle) return r;
  }
  return nullptr;
}

}  // namespace

bool add_data_resource(const void* bytes, size_t size, LPCWSTR type, LPCWSTR name) {
  const HMODULE module = module_from_address(bytes);
  if (module == nullptr || type == nullptr || name == nullptr ||
      size > std::numeric_limits<DWORD>::max()) {
    return false;
  }
  auto entry = std::make_unique<DataResource>(
      DataResource{module, ResourceKey::from(type), ResourceKey::from(name), bytes, static_cast<DWORD>(size)});
  ResourceTable& t = table();
  std::lock_guard<std::mutex> hold(t.lock);
  for (const DataResource* r : t.entries) {
    if (r->module == module && r->type == entry->type && r->name == entry->name) return false;
  }
  t.entries.push_back(entry.release());
  return true;
}

}  // namespace vexo

extern "C" {

HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type) {
  if (name == nullptr || type == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (module == nullptr) module = vexo::program_module();
  const vexo::ResourceKey want_type = vexo::ResourceKey::from(type);
  const vexo::ResourceKey want_name = vexo::ResourceKey::from(name);
  bool type_seen = false;
  vexo::ResourceTable& t = vexo::table();
  std::lock_guard<std::mutex> hold(t.lock);
  for (vexo::DataResource* r : t.entries) {
    if (r->module != module || !(r->type == want_type)) continue;
    type_seen = true;
    if (r->name == want_name) return reinterpret_cast<HRSRC>(r);
  }
  SetLastError(type_seen ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND);
  return nullptr;
}

HGLOBAL LoadResource(HMODULE, HRSRC resource) {
  if (vexo::known(resource) == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return reinterpret_cast<HGLOBAL>(resource);
}

LPVOID LockResource(HGLOBAL loaded) {
  const vexo::DataResource* r = vexo::known(loaded);
  return r == nullptr ? nullptr : const_cast<void*>(r->bytes);
}

DWORD SizeofResource(HMODULE, HRSRC resource) {
  const vexo::DataResource* r = vexo::known(resource);
  return r == nullptr ? 0 : r->size;
}

}  // extern "C"
