#include "platform/config/registry.h"

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "platform/kernel/errors.h"
#include "platform/config/internal/ini_text.h"
#include "platform/files/whole_file.h"
#include "platform/text/text.h"

namespace {

using namespace vexo::ini;

// An opened key: its root and its path below the root (without leading or trailing '\').
struct OpenKey {
  uintptr_t root;
  std::u16string path;
};

std::mutex& handle_mutex() {
  static std::mutex* m = new std::mutex;
  return *m;
}
std::map<uintptr_t, OpenKey>& open_keys() {
  static auto* keys = new std::map<uintptr_t, OpenKey>;
  return *keys;
}
uintptr_t next_handle = 0x1000;  // under handle_mutex; values are never reused

const char* root_name(uintptr_t root) {
  switch (root) {
    case 0x80000000u: return "HKEY_CLASSES_ROOT";
    case 0x80000001u: return "HKEY_CURRENT_USER";
    case 0x80000002u: return "HKEY_LOCAL_MACHINE";
    case 0x80000003u: return "HKEY_USERS";
  }
  return nullptr;
}

std::string store_dir() {
  if (const char* d = std::getenv("VEXO_REGISTRY_DIR"); d && *d) return d;
  if (const char* d = std::getenv("XDG_DATA_HOME"); d && *d) return std::string(d) + "/vexo/registry";
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : "/tmp") + "/.local/share/vexo/registry";
}

void make_dirs(const std::string& dir) {
  for (size_t i = 1; i <= dir.size(); ++i)
    if (i == dir.size() || dir[i] == '/') mkdir(dir.substr(0, i).c_str(), 0700);
}

std::string root_file(uintptr_t root) { return store_dir() + "/" + root_name(root) + ".ini"; }

// Resolves a handle to its key; nullopt for an unknown or closed handle.
std::optional<OpenKey> resolve(HKEY key) {
  uintptr_t v = reinterpret_cast<uintptr_t>(key);
  if (root_name(v)) return OpenKey{v, u""};
  std::lock_guard<std::mutex> lock(handle_mutex());
  auto it = open_keys().find(v);
  if (it == open_keys().end()) return std::nullopt;
  return it->second;
}

// Joins a key path and a sub-key text ('/' is not a separator in key names); nullopt for a
// name the store cannot hold (empty parts, brackets or line breaks).
std::optional<std::u16string> join_key(const std::u16string& base, LPCWSTR sub) {
  std::u16string path = base;
  std::u16string part;
  auto flush = [&]() -> bool {
    if (part.empty()) return true;
    if (!path.empty()) path += u'\\';
    path += part;
    part.clear();
    return true;
  };
  for (const char16_t* p = sub; p && *p; ++p) {
    if (*p == u'[' || *p == u']' || *p == u'\r' || *p == u'\n') return std::nullopt;
    if (*p == u'\\')
      flush();
    else
      part += *p;
  }
  flush();
  return path;
}

bool key_exists(const IniText& ini, const std::u16string& path) {
  return path.empty() || find_section(ini, path).has_value();
}

HKEY new_handle(const OpenKey& k) {
  std::lock_guard<std::mutex> lock(handle_mutex());
  uintptr_t v = next_handle++;
  open_keys()[v] = k;
  return reinterpret_cast<HKEY>(v);
}

// "@" stands for the unnamed default value.
std::optional<std::u16string> value_name(LPCWSTR name) {
  if (!name || !*name) return std::u16string(u"@");
  std::u16string n(name);
  if (n.find_first_of(u"=\r\n[];") != std::u16string::npos || trim(n) != n) return std::nullopt;
  return n;
}

// The line index of value `name` in the section, or nullopt.
std::optional<size_t> find_value(const IniText& ini, const Range& r, const std::u16string& name) {
  std::u16string_view k, v;
  for (size_t i = r.header + 1; i < r.end; ++i)
    if (key_line(ini.lines[i], k, v) && same_name(k, name)) return i;
  return std::nullopt;
}

IniText load_root(uintptr_t root) {
  IniText ini = load(root_file(root));
  if (!ini.exists) ini.utf16 = true;  // a new store file is UTF-16 with its mark
  return ini;
}

LSTATUS save_root(uintptr_t root, const IniText& ini) {
  return save(root_file(root), ini) ? ERROR_SUCCESS : static_cast<LSTATUS>(GetLastError());
}

// The root's file path, after creating the store folder where it is missing.
std::string store_file_made_ready(uintptr_t root) {
  make_dirs(store_dir());
  return root_file(root);
}

// A change of a root's file: holds the store's write lock (creating the store folder first)
// from before the file is loaded until it is saved.
class RootChange {
 public:
  explicit RootChange(uintptr_t root) : root_(root), lock_(store_file_made_ready(root)) {
    if (!lock_.held()) {
      status_ = static_cast<LSTATUS>(GetLastError());
      return;
    }
    ini_ = load_root(root);
    if (ini_.unreadable) status_ = static_cast<LSTATUS>(GetLastError());
  }
  // ERROR_SUCCESS when the file was loaded and may be changed; else the reason.
  LSTATUS status() const { return status_; }
  IniText& ini() { return ini_; }
  LSTATUS save() { return save_root(root_, ini_); }

 private:
  uintptr_t root_;
  vexo::FileWriteLock lock_;
  IniText ini_;
  LSTATUS status_ = ERROR_SUCCESS;
};

}  // namespace

extern "C" {

LSTATUS RegCreateKeyExW(HKEY key, LPCWSTR sub_key, DWORD, LPWSTR, DWORD, REGSAM, void*,
                        HKEY* result, DWORD* disposition) {
  if (!result) return ERROR_INVALID_PARAMETER;
  auto base = resolve(key);
  if (!base) return ERROR_INVALID_HANDLE;
  auto path = join_key(base->path, sub_key);
  if (!path) return ERROR_INVALID_PARAMETER;
  RootChange change(base->root);
  if (change.status() != ERROR_SUCCESS) return change.status();
  IniText& ini = change.ini();
  bool created = false;
  if (!key_exists(ini, *path)) {
    // Create the key and every missing key on its way.
    size_t pos = 0;
    while (true) {
      pos = path->find(u'\\', pos);
      std::u16string part = path->substr(0, pos);
      if (!key_exists(ini, part)) ini.insert_line(ini.lines.size(), u"[" + part + u"]");
      if (pos == std::u16string::npos) break;
      ++pos;
    }
    if (LSTATUS rc = change.save(); rc != ERROR_SUCCESS) return rc;
    created = true;
  }
  if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  *result = new_handle(OpenKey{base->root, *path});
  return ERROR_SUCCESS;
}

LSTATUS RegOpenKeyExW(HKEY key, LPCWSTR sub_key, DWORD, REGSAM, HKEY* result) {
  if (!result) return ERROR_INVALID_PARAMETER;
  auto base = resolve(key);
  if (!base) return ERROR_INVALID_HANDLE;
  auto path = join_key(base->path, sub_key);
  if (!path) return ERROR_FILE_NOT_FOUND;
  if (!key_exists(load_root(base->root), *path)) return ERROR_FILE_NOT_FOUND;
  *result = new_handle(OpenKey{base->root, *path});
  return ERROR_SUCCESS;
}

LSTATUS RegQueryValueExW(HKEY key, LPCWSTR name, DWORD*, DWORD* type, BYTE* data, DWORD* size) {
  auto k = resolve(key);
  if (!k) return ERROR_INVALID_HANDLE;
  if (data && !size) return ERROR_INVALID_PARAMETER;
  auto vname = value_name(name);
  if (!vname) return ERROR_FILE_NOT_FOUND;
  std::u16string raw;
  {
    IniText ini = load_root(k->root);
    auto range = find_section(ini, k->path);
    if (!range) return ERROR_FILE_NOT_FOUND;
    auto at = find_value(ini, *range, *vname);
    if (!at) return ERROR_FILE_NOT_FOUND;
    std::u16string_view n, value;
    key_line(ini.lines[*at], n, value);
    raw = value;
  }
  DWORD value_type;
  std::string bytes;
  if (raw.rfind(u"dword:", 0) == 0) {
    value_type = REG_DWORD;
    uint32_t v = static_cast<uint32_t>(std::strtoul(vexo::u16_to_utf8(raw.substr(6)).value_or("0").c_str(), nullptr, 16));
    bytes.assign(reinterpret_cast<const char*>(&v), 4);
  } else if (raw.rfind(u"sz:\"", 0) == 0 && raw.size() >= 5 && raw.back() == u'"') {
    value_type = REG_SZ;
    std::u16string text = raw.substr(4, raw.size() - 5);
    text.push_back(u'\0');
    bytes.assign(reinterpret_cast<const char*>(text.data()), text.size() * 2);
  } else {
    return ERROR_BADKEY;  // a line the store did not write
  }
  if (type) *type = value_type;
  if (!size) return ERROR_SUCCESS;
  DWORD need = static_cast<DWORD>(bytes.size());
  if (data && *size < need) {
    *size = need;
    return ERROR_MORE_DATA;
  }
  if (data) std::memcpy(data, bytes.data(), need);
  *size = need;
  return ERROR_SUCCESS;
}

LSTATUS RegSetValueExW(HKEY key, LPCWSTR name, DWORD, DWORD type, const BYTE* data, DWORD size) {
  auto k = resolve(key);
  if (!k) return ERROR_INVALID_HANDLE;
  auto vname = value_name(name);
  if (!vname) return ERROR_INVALID_PARAMETER;
  std::u16string line;
  if (type == REG_DWORD) {
    if (size != 4 || !data) return ERROR_INVALID_PARAMETER;
    uint32_t v;
    std::memcpy(&v, data, 4);
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08x", v);
    line = *vname + u"=dword:" + vexo::utf8_to_u16(hex).value_or(u"");
  } else if (type == REG_SZ) {
    if (!data && size) return ERROR_INVALID_PARAMETER;
    std::u16string text(size / 2, u'\0');
    if (size) std::memcpy(text.data(), data, text.size() * 2);
    text = text.substr(0, text.find(u'\0'));
    if (text.find_first_of(u"\r\n") != std::u16string::npos) return ERROR_INVALID_PARAMETER;
    line = *vname + u"=sz:\"" + text + u"\"";
  } else {
    return ERROR_INVALID_PARAMETER;
  }
  RootChange change(k->root);
  if (change.status() != ERROR_SUCCESS) return change.status();
  IniText& ini = change.ini();
  auto range = find_section(ini, k->path);
  if (!range) return ERROR_BADKEY;  // the key was deleted after it was opened
  if (auto at = find_value(ini, *range, *vname))
    ini.set_line(*at, line);
  else
    ini.insert_line(range->end, line);
  return change.save();
}

LSTATUS RegDeleteValueW(HKEY key, LPCWSTR name) {
  auto k = resolve(key);
  if (!k) return ERROR_INVALID_HANDLE;
  auto vname = value_name(name);
  if (!vname) return ERROR_FILE_NOT_FOUND;
  RootChange change(k->root);
  if (change.status() != ERROR_SUCCESS) return change.status();
  IniText& ini = change.ini();
  auto range = find_section(ini, k->path);
  if (!range) return ERROR_FILE_NOT_FOUND;
  auto at = find_value(ini, *range, *vname);
  if (!at) return ERROR_FILE_NOT_FOUND;
  ini.lines.erase(ini.lines.begin() + static_cast<long>(*at));
  return change.save();
}

LSTATUS RegDeleteKeyW(HKEY key, LPCWSTR sub_key) {
  auto base = resolve(key);
  if (!base) return ERROR_INVALID_HANDLE;
  auto path = join_key(base->path, sub_key);
  if (!path || path->empty()) return ERROR_FILE_NOT_FOUND;
  RootChange change(base->root);
  if (change.status() != ERROR_SUCCESS) return change.status();
  IniText& ini = change.ini();
  auto range = find_section(ini, *path);
  if (!range) return ERROR_FILE_NOT_FOUND;
  std::u16string prefix = *path + u"\\";
  for (const auto& line : ini.lines) {
    auto s = section_name(line);
    if (s && s->size() > prefix.size() && same_name(s->substr(0, prefix.size()), prefix))
      return ERROR_KEY_HAS_CHILDREN;
  }
  ini.lines.erase(ini.lines.begin() + static_cast<long>(range->header),
                  ini.lines.begin() + static_cast<long>(range->end));
  return change.save();
}

LSTATUS RegFlushKey(HKEY key) { return resolve(key) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE; }

LSTATUS RegCloseKey(HKEY key) {
  uintptr_t v = reinterpret_cast<uintptr_t>(key);
  if (root_name(v)) return ERROR_SUCCESS;
  std::lock_guard<std::mutex> lock(handle_mutex());
  return open_keys().erase(v) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

}  // extern "C"
