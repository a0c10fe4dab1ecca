// The configuration (ini) functions.
#include "ui/windowbase/modules/ini_functions.h"

#include <cstdarg>
#include <string>
#include <vector>

#include "data/datacache/datacache_globals.h"
#include "platform/config/profile.h"
#include "platform/files/files.h"
#include "platform/text/text.h"

namespace {

constexpr int kListBufferChars = 200;

LPCWSTR file_or_system(LPCWSTR file) { return file ? file : __iniSysConfig__; }

// Leading hexadecimal digits of `text` (after blanks and an optional 0x); 0 without any.
uint32_t parse_hex(const WCHAR* text) {
  while (*text == u' ' || *text == u'\t') ++text;
  if (text[0] == u'0' && (text[1] == u'x' || text[1] == u'X')) text += 2;
  uint32_t value = 0;
  for (; *text; ++text) {
    int digit;
    if (*text >= u'0' && *text <= u'9') {
      digit = *text - u'0';
    } else if (*text >= u'a' && *text <= u'f') {
      digit = *text - u'a' + 10;
    } else if (*text >= u'A' && *text <= u'F') {
      digit = *text - u'A' + 10;
    } else {
      break;
    }
    if (value > 0x0FFFFFFFu) return 0xFFFFFFFFu;
    value = value * 16 + static_cast<uint32_t>(digit);
  }
  return value;
}

// RRGGBB as written in the file -> COLORREF 0x00BBGGRR.
COLORREF colorref_of(uint32_t rrggbb) {
  return ((rrggbb >> 16) & 0xFF) | (rrggbb & 0xFF00) | ((rrggbb & 0xFF) << 16);
}

// The key names of a section, each terminated (the profile reader's list form).
std::vector<std::u16string> key_names(LPCWSTR section, LPCWSTR file) {
  std::vector<WCHAR> buffer(4096);
  for (;;) {
    const DWORD n = GetPrivateProfileStringW(section, nullptr, u"", buffer.data(), static_cast<DWORD>(buffer.size()), file);
    if (n + 2 < buffer.size() || buffer.size() >= (1u << 24)) {
      std::vector<std::u16string> names;
      for (const WCHAR* p = buffer.data(); *p && p < buffer.data() + n; p += vexo::wlen(p) + 1) names.emplace_back(p);
      return names;
    }
    buffer.resize(buffer.size() * 4);
  }
}

}  // namespace

DWORD vexoReadString(LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue, LPWSTR buffer, int size, LPCWSTR file) {
  if (!buffer || size <= 0) return 0;
  return GetPrivateProfileStringW(section, key, defaultValue, buffer, static_cast<DWORD>(size), file_or_system(file));
}

BOOL vexoWriteString(LPCWSTR section, LPCWSTR key, LPCWSTR value, LPCWSTR file) {
  return WritePrivateProfileStringW(section, key, value, file_or_system(file));
}

int32_t vexoReadInt(LPCWSTR section, LPCWSTR key, int32_t defaultValue, LPCWSTR file) {
  return static_cast<int32_t>(GetPrivateProfileIntW(section, key, defaultValue, file_or_system(file)));
}

int32_t vexoReadInt(LPCWSTR section, LPCWSTR key, int32_t defaultValue, int32_t minimum, int32_t maximum,
                    LPCWSTR file) {
  const int32_t value = vexoReadInt(section, key, defaultValue, file);
  return value < minimum || value > maximum ? defaultValue : value;
}

BOOL vexoWriteInt(LPCWSTR section, LPCWSTR key, int32_t value, LPCWSTR file) {
  return vexoWriteString(section, key, vexo::format(u"%d", value).c_str(), file);
}

int64_t vexoReadBigInt(LPCWSTR section, LPCWSTR key, int64_t defaultValue, LPCWSTR file) {
  WCHAR text[64] = {};
  vexoReadString(section, key, u"", text, 64, file);
  if (text[0] == 0) return defaultValue;
  return _wtoi64(text);
}

BOOL vexoWriteBigInt(LPCWSTR section, LPCWSTR key, int64_t value, LPCWSTR file) {
  return vexoWriteString(section, key, vexo::format(u"%lld", static_cast<long long>(value)).c_str(), file);
}

LPWSTR vexoGetApart(LPWSTR text, int& position, WCHAR separator) {
  LPWSTR start = text + position;
  LPWSTR p = start;
  while (*p && *p != separator) ++p;
  if (*p) {
    *p = 0;
    position = static_cast<int>(p - text) + 1;
  } else {
    position = static_cast<int>(p - text);
  }
  return start;
}

void vexoLoadColor(LPCWSTR section, LPCWSTR key, LPWSTR buffer, LPCWSTR file, int n, ...) {
  if (!buffer) return;
  GetPrivateProfileStringW(section, key, u"", buffer, kListBufferChars, file);
  va_list args;
  va_start(args, n);
  int position = 0;
  for (int i = 0; i < n; ++i) {
    auto* out = va_arg(args, COLORREF*);
    const WCHAR* part = vexoGetApart(buffer, position, u'|');
    if (out) *out = colorref_of(parse_hex(part) & 0xFFFFFF);
  }
  va_end(args);
}

void vexoLoadRect(LPCWSTR section, LPCWSTR key, LPWSTR buffer, LPCWSTR file, RECT* rect) {
  if (!buffer || !rect) return;
  GetPrivateProfileStringW(section, key, u"", buffer, kListBufferChars, file);
  int position = 0;
  LONG* fields[4] = {&rect->left, &rect->top, &rect->right, &rect->bottom};
  for (LONG* field : fields) *field = _wtoi(vexoGetApart(buffer, position, u'|'));
}

void vexoSaveRect(LPCWSTR section, LPCWSTR key, LPWSTR buffer, LPCWSTR file, RECT* rect) {
  if (!buffer || !rect) return;
  vexo::swprintf(buffer, kListBufferChars, u"%d|%d|%d|%d", rect->left, rect->top, rect->right, rect->bottom);
  WritePrivateProfileStringW(section, key, buffer, file);
}

int vexoDeleteKeyNode(LPCWSTR section, LPCWSTR key, LPCWSTR file) {
  file = file_or_system(file);
  if (!section || !key || !file || GetFileAttributesW(file) == INVALID_FILE_ATTRIBUTES) return 0;
  for (const std::u16string& name : key_names(section, file)) {
    if (_wcsicmp(name.c_str(), key) == 0) return WritePrivateProfileStringW(section, key, nullptr, file) ? 1 : 0;
  }
  return 0;
}
