#include "platform/config/profile.h"

#include <optional>
#include <string>
#include <vector>

#include "platform/kernel/errors.h"
#include "platform/config/internal/ini_text.h"
#include "platform/files/path.h"
#include "platform/files/whole_file.h"
#include "platform/text/text.h"

namespace {

using namespace vexo::ini;

std::u16string strip_quotes(std::u16string_view v) {
  if (v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front())
    v = v.substr(1, v.size() - 2);
  return std::u16string(v);
}

std::optional<std::string> file_path(LPCWSTR file) {
  if (!file || !*file) return std::nullopt;
  return vexo::native_path(file);
}

bool has_line_break(LPCWSTR text) {
  for (; text && *text; ++text)
    if (*text == u'\r' || *text == u'\n') return true;
  return false;
}

// Copies a double-terminated list of names, cut as the profile functions cut it.
DWORD copy_list(const std::vector<std::u16string>& names, LPWSTR out, DWORD out_chars) {
  std::u16string list;
  for (const auto& n : names) {
    list += n;
    list.push_back(u'\0');
  }
  if (out_chars == 1) {
    out[0] = 0;
    return 0;
  }
  if (list.size() + 1 <= out_chars) {
    list.copy(out, list.size());
    out[list.size()] = 0;
    if (list.empty()) out[1] = 0;
    return static_cast<DWORD>(list.size());
  }
  list.copy(out, out_chars - 2);
  out[out_chars - 2] = 0;
  out[out_chars - 1] = 0;
  return out_chars - 2;
}

DWORD copy_value(const std::u16string& value, LPWSTR out, DWORD out_chars) {
  size_t n = value.size() < out_chars - 1 ? value.size() : out_chars - 1;
  value.copy(out, n);
  out[n] = 0;
  return static_cast<DWORD>(n);
}

// Reads the value of section/key; nullopt when the file, section or key is missing.
std::optional<std::u16string> read_value(const IniText& ini, std::u16string_view section,
                                         std::u16string_view key) {
  auto range = find_section(ini, section);
  if (!range) return std::nullopt;
  std::u16string_view k, v;
  for (size_t i = range->header + 1; i < range->end; ++i)
    if (key_line(ini.lines[i], k, v) && same_name(k, key)) return strip_quotes(v);
  return std::nullopt;
}

}  // namespace

extern "C" {

DWORD GetPrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR default_value, LPWSTR out,
                               DWORD out_chars, LPCWSTR file) {
  if (!out || out_chars == 0) return 0;
  auto path = file_path(file);
  IniText ini = path ? load(*path) : IniText{};
  if (!section) {
    std::vector<std::u16string> names;
    for (const auto& line : ini.lines)
      if (auto s = section_name(line)) names.emplace_back(*s);
    return copy_list(names, out, out_chars);
  }
  if (!key) {
    std::vector<std::u16string> names;
    if (auto range = find_section(ini, section)) {
      std::u16string_view k, v;
      for (size_t i = range->header + 1; i < range->end; ++i)
        if (key_line(ini.lines[i], k, v)) names.emplace_back(k);
    }
    return copy_list(names, out, out_chars);
  }
  if (auto value = read_value(ini, section, key)) return copy_value(*value, out, out_chars);
  std::u16string def = default_value ? std::u16string(default_value) : std::u16string();
  while (!def.empty() && is_blank(def.back())) def.pop_back();
  if (!ini.exists) SetLastError(ERROR_FILE_NOT_FOUND);
  return copy_value(def, out, out_chars);
}

UINT GetPrivateProfileIntW(LPCWSTR section, LPCWSTR key, INT default_value, LPCWSTR file) {
  if (!section || !key) return static_cast<UINT>(default_value);
  std::optional<std::u16string> value;
  if (auto path = file_path(file)) value = read_value(load(*path), section, key);
  if (!value) return static_cast<UINT>(default_value);
  const char16_t* p = value->c_str();
  bool negative = false;
  if (*p == u'-' || *p == u'+') negative = *p++ == u'-';
  uint32_t n = 0;
  for (; *p >= u'0' && *p <= u'9'; ++p) n = n * 10 + static_cast<uint32_t>(*p - u'0');
  return negative ? 0u - n : n;
}

BOOL WritePrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR value, LPCWSTR file) {
  auto path = file_path(file);
  if (!section || !path || has_line_break(section) || has_line_break(key) ||
      has_line_break(value) || (key && wcschr(key, u'=') != nullptr)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  vexo::FileWriteLock lock(*path);
  if (!lock.held()) return FALSE;
  IniText ini = load(*path);
  if (ini.unreadable) return FALSE;
  auto range = find_section(ini, section);
  if (!key) {
    if (!range) return TRUE;
    ini.lines.erase(ini.lines.begin() + static_cast<long>(range->header),
                    ini.lines.begin() + static_cast<long>(range->end));
    return save(*path, ini) ? TRUE : FALSE;
  }
  std::u16string_view k, v;
  if (range) {
    for (size_t i = range->header + 1; i < range->end; ++i) {
      if (!key_line(ini.lines[i], k, v) || !same_name(k, key)) continue;
      if (value)
        ini.set_line(i, std::u16string(k) + u"=" + value);
      else
        ini.lines.erase(ini.lines.begin() + static_cast<long>(i));
      return save(*path, ini) ? TRUE : FALSE;
    }
    if (!value) return TRUE;
    // A new key goes after the section's last non-blank line.
    size_t at = range->end;
    while (at > range->header + 1 && trim(ini.lines[at - 1]).empty()) --at;
    ini.insert_line(at, std::u16string(key) + u"=" + value);
    return save(*path, ini) ? TRUE : FALSE;
  }
  if (!value) return TRUE;
  ini.insert_line(ini.lines.size(), u"[" + std::u16string(section) + u"]");
  ini.insert_line(ini.lines.size(), std::u16string(key) + u"=" + value);
  return save(*path, ini) ? TRUE : FALSE;
}

}  // extern "C"
