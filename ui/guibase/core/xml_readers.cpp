#include "ui/guibase/core/xml_readers.h"

#include <tinyxml2.h>

#include <algorithm>
#include <cstdint>

#include "platform/text/text.h"

namespace vexo::guibase {

namespace {

bool is_blank(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }

// One %d: leading blanks, optional sign, at least one digit. Advances *p past it.
bool scan_int(const char16_t** p, int* out) {
  const char16_t* s = *p;
  while (is_blank(*s)) ++s;
  bool negative = false;
  if (*s == u'+' || *s == u'-') negative = *s++ == u'-';
  if (*s < u'0' || *s > u'9') return false;
  int64_t value = 0;
  for (; *s >= u'0' && *s <= u'9'; ++s) {
    value = std::min<int64_t>(value * 10 + (*s - u'0'), int64_t{1} << 32);
  }
  if (negative) value = -value;
  *out = static_cast<int>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
  *p = s;
  return true;
}

}  // namespace

int scan_numbers(const char16_t* text, const char16_t* prefix, int* values, int count) {
  if (text == nullptr) return 0;
  const char16_t* p = text;
  for (; *prefix != 0; ++prefix, ++p) {
    if (*p != *prefix) return 0;
  }
  int read = 0;
  while (read < count) {
    if (read > 0) {
      if (*p != u',') break;
      ++p;
    }
    if (!scan_int(&p, &values[read])) break;
    ++read;
  }
  return read;
}

}  // namespace vexo::guibase

namespace {

struct StateName {
  const char16_t* name;
  UINT bits;
};

constexpr StateName kStateNames[] = {
    {u"normal", DU_STATE_NORMAL},
    {u"over", DU_STATE_OVER},
    {u"press", DU_STATE_PRESS},
    {u"focus", DU_STATE_FOCUS},
    {u"disable", DU_STATE_DISABLE},
    {u"normalall", DU_STATE_NORMALALL},
    {u"checked", DU_STATE_CHECKED},
    {u"checkedover", DU_STATE_CHECKEDOVER},
    {u"checkedpress", DU_STATE_CHECKEDPRESS},
    {u"checkedfocus", DU_STATE_CHECKEDFOCUS},
    {u"checkeddisable", DU_STATE_CHECKEDDISABLE},
    {u"checkedall", DU_STATE_CHECKEDALL},
    {u"all", DU_STATE_ALL},
};

// The attribute as UTF-16; attribute text that is not valid UTF-8 (a character reference to a
// surrogate) reads with U+FFFD in its place.
std::u16string to_u16(const char* utf8) {
  return vexo::utf8_to_u16(utf8, vexo::OnInvalid::replace).value_or(std::u16string());
}

}  // namespace

const char* XmlGetAttribute(const tinyxml2::XMLElement* element, const char* name) {
  if (element == nullptr || name == nullptr) return nullptr;
  return element->Attribute(name);
}

int XmlGetString(const tinyxml2::XMLElement* element, const char* name, LPWSTR buffer, int size) {
  if (buffer == nullptr || size <= 0) return 0;
  const char* value = XmlGetAttribute(element, name);
  if (value == nullptr) return 0;
  const std::u16string text = to_u16(value);
  std::fill(buffer, buffer + size, u'\0');
  const size_t kept = std::min<size_t>(text.size(), static_cast<size_t>(size) - 1);
  std::copy_n(text.begin(), kept, buffer);
  return static_cast<int>(text.size());
}

std::u16string XmlGetWString(const tinyxml2::XMLElement* element, const char* name) {
  const char* value = XmlGetAttribute(element, name);
  return value == nullptr ? std::u16string() : to_u16(value);
}

int XmlGetInt(const tinyxml2::XMLElement* element, const char* name) {
  const char* value = XmlGetAttribute(element, name);
  return value == nullptr ? 0 : _wtoi(to_u16(value).c_str());
}

int XmlGetBool(const tinyxml2::XMLElement* element, const char* name, int* out) {
  const char* value = XmlGetAttribute(element, name);
  if (value == nullptr || out == nullptr) return 0;
  const std::u16string text = to_u16(value);
  if (_wcsicmp(text.c_str(), u"true") == 0) {
    *out = 1;
    return 1;
  }
  if (_wcsicmp(text.c_str(), u"false") == 0) {
    *out = 0;
    return 1;
  }
  return 0;
}

COLORREF XmlGetColor(const tinyxml2::XMLElement* element, const char* name) {
  int parts[3] = {255, 255, 255};
  const char* value = XmlGetAttribute(element, name);
  if (value != nullptr) vexo::guibase::scan_numbers(to_u16(value).c_str(), u"RGB(", parts, 3);
  return static_cast<COLORREF>(parts[0] & 0xFF) | (static_cast<COLORREF>(parts[1] & 0xFF) << 8) |
         (static_cast<COLORREF>(parts[2] & 0xFF) << 16);
}

int XmlGetPoint(const tinyxml2::XMLElement* element, const char* name, POINT* out) {
  if (out == nullptr) return 0;
  int parts[2] = {0, 0};
  int read = 0;
  const char* value = XmlGetAttribute(element, name);
  if (value != nullptr) read = vexo::guibase::scan_numbers(to_u16(value).c_str(), u"(", parts, 2);
  out->x = parts[0];
  out->y = parts[1];
  return read;
}

UINT StateFromName(const char16_t* name) {
  if (name == nullptr) return 0;
  for (const StateName& s : kStateNames) {
    if (_wcsicmp(name, s.name) == 0) return s.bits;
  }
  return 0;
}

UINT XmlGetState(const tinyxml2::XMLElement* element, const char* name) {
  const char* value = XmlGetAttribute(element, name);
  if (value == nullptr) return DU_STATE_NORMAL;
  const UINT bits = StateFromName(to_u16(value).c_str());
  return bits == 0 ? DU_STATE_NORMAL : bits;
}

int IsCheckedState(UINT state) { return (state & 0xFFFF) >= 0x100 ? 1 : 0; }
