#include "platform/com/variant.h"

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

namespace {

// Memory of a BSTR: [byte length: 4 bytes][characters][0].
constexpr size_t kPrefix = sizeof(uint32_t);
constexpr UINT kMaxChars = 0x3FFFFFF0u;  // the byte length must fit in 32 bits

std::u16string ascii(const char* text, size_t length) { return std::u16string(text, text + length); }

template <class T>
std::u16string decimal(T value) {
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, value);
  return ascii(buf, static_cast<size_t>(r.ptr - buf));
}

// `digits` significant digits, shortest form, upper-case exponent: "0.1", "1E+21", "-2.5".
std::u16string real(double value, int digits) {
  if (value == 0) return u"0";
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, digits);
  std::u16string text = ascii(buf, static_cast<size_t>(r.ptr - buf));
  for (char16_t& c : text) {
    if (c == u'e') c = u'E';
  }
  return text;
}

bool is_byref_type(VARTYPE vt, VARTYPE base) { return vt == (VT_BYREF | base); }

// The text of a value, or nullopt when it has none.
std::optional<std::u16string> text_of(const VARIANT& v, USHORT flags) {
  const bool alpha = flags & VARIANT_ALPHABOOL;
  switch (v.vt) {
    case VT_EMPTY: return std::u16string();
    case VT_I1: return decimal(static_cast<int>(v.cVal));
    case VT_UI1: return decimal(static_cast<unsigned>(v.bVal));
    case VT_I2: return decimal(v.iVal);
    case VT_UI2: return decimal(v.uiVal);
    case VT_I4: return decimal(v.lVal);
    case VT_UI4: return decimal(v.ulVal);
    case VT_INT: return decimal(v.intVal);
    case VT_UINT: return decimal(v.uintVal);
    case VT_I8: return decimal(v.llVal);
    case VT_UI8: return decimal(v.ullVal);
    case VT_R4: return real(v.fltVal, 7);
    case VT_R8: return real(v.dblVal, 15);
    case VT_BOOL:
      if (alpha) return std::u16string(v.boolVal ? u"True" : u"False");
      return std::u16string(v.boolVal ? u"-1" : u"0");
    case VT_BSTR: return std::u16string(v.bstrVal ? v.bstrVal : u"", SysStringLen(v.bstrVal));
    default: break;
  }
  if (!v.byref) return std::nullopt;
  if (is_byref_type(v.vt, VT_I2)) return decimal(*v.piVal);
  if (is_byref_type(v.vt, VT_I4)) return decimal(*v.plVal);
  if (is_byref_type(v.vt, VT_R8)) return real(*v.pdblVal, 15);
  if (is_byref_type(v.vt, VT_BOOL)) {
    VARIANT value{};
    value.vt = VT_BOOL;
    value.boolVal = *v.pboolVal;
    return text_of(value, flags);
  }
  if (is_byref_type(v.vt, VT_BSTR)) return std::u16string(*v.pbstrVal ? *v.pbstrVal : u"", SysStringLen(*v.pbstrVal));
  if (is_byref_type(v.vt, VT_VARIANT) && !(v.pvarVal->vt & VT_BYREF)) return text_of(*v.pvarVal, flags);
  return std::nullopt;
}

bool known_type(VARTYPE vt) {
  if (vt & VT_BYREF) return true;
  switch (vt) {
    case VT_EMPTY: case VT_NULL: case VT_I1: case VT_UI1: case VT_I2: case VT_UI2: case VT_I4:
    case VT_UI4: case VT_INT: case VT_UINT: case VT_I8: case VT_UI8: case VT_R4: case VT_R8:
    case VT_BOOL: case VT_BSTR: case VT_ERROR: case VT_DISPATCH: case VT_UNKNOWN:
      return true;
    default:
      return false;
  }
}

}  // namespace

extern "C" {

BSTR SysAllocStringLen(const OLECHAR* text, UINT length) {
  if (length > kMaxChars) return nullptr;
  size_t bytes = static_cast<size_t>(length) * sizeof(OLECHAR);
  auto* block = static_cast<unsigned char*>(std::malloc(kPrefix + bytes + sizeof(OLECHAR)));
  if (!block) return nullptr;
  auto byte_length = static_cast<uint32_t>(bytes);
  std::memcpy(block, &byte_length, kPrefix);
  auto* chars = reinterpret_cast<OLECHAR*>(block + kPrefix);
  if (text) {
    std::memcpy(chars, text, bytes);
  } else {
    std::memset(chars, 0, bytes);
  }
  chars[length] = 0;
  return chars;
}

BSTR SysAllocString(const OLECHAR* text) {
  if (!text) return nullptr;
  size_t length = 0;
  while (text[length]) ++length;
  if (length > kMaxChars) return nullptr;
  return SysAllocStringLen(text, static_cast<UINT>(length));
}

void SysFreeString(BSTR text) {
  if (text) std::free(reinterpret_cast<unsigned char*>(text) - kPrefix);
}

UINT SysStringLen(BSTR text) {
  if (!text) return 0;
  uint32_t byte_length;
  std::memcpy(&byte_length, reinterpret_cast<unsigned char*>(text) - kPrefix, kPrefix);
  return byte_length / sizeof(OLECHAR);
}

void VariantInit(VARIANTARG* v) {
  v->vt = VT_EMPTY;
  v->wReserved1 = v->wReserved2 = v->wReserved3 = 0;
  v->llVal = 0;
}

HRESULT VariantClear(VARIANTARG* v) {
  if (!v) return E_INVALIDARG;
  if (!known_type(v->vt)) return DISP_E_BADVARTYPE;
  if (v->vt == VT_BSTR) SysFreeString(v->bstrVal);
  if ((v->vt == VT_UNKNOWN || v->vt == VT_DISPATCH) && v->punkVal) v->punkVal->Release();
  VariantInit(v);
  return S_OK;
}

HRESULT VariantCopy(VARIANTARG* dest, const VARIANTARG* src) {
  if (!dest || !src) return E_INVALIDARG;
  if (!known_type(src->vt)) return DISP_E_BADVARTYPE;
  if (dest == src) return S_OK;
  VARIANT copy = *src;
  if (src->vt == VT_BSTR && src->bstrVal) {
    copy.bstrVal = SysAllocStringLen(src->bstrVal, SysStringLen(src->bstrVal));
    if (!copy.bstrVal) return E_OUTOFMEMORY;
  }
  if ((src->vt == VT_UNKNOWN || src->vt == VT_DISPATCH) && src->punkVal) src->punkVal->AddRef();
  HRESULT hr = VariantClear(dest);
  if (FAILED(hr)) {
    VariantClear(&copy);
    return hr;
  }
  *dest = copy;
  return S_OK;
}

HRESULT VariantChangeType(VARIANTARG* dest, const VARIANTARG* src, USHORT flags, VARTYPE type) {
  if (!dest || !src) return E_INVALIDARG;
  if (type == src->vt) return VariantCopy(dest, src);
  if (type != VT_BSTR) return DISP_E_TYPEMISMATCH;
  std::optional<std::u16string> text = text_of(*src, flags);
  if (!text) return DISP_E_TYPEMISMATCH;
  if (text->size() > kMaxChars) return E_OUTOFMEMORY;
  BSTR value = SysAllocStringLen(text->data(), static_cast<UINT>(text->size()));
  if (!value) return E_OUTOFMEMORY;
  HRESULT hr = VariantClear(dest);
  if (FAILED(hr)) {
    SysFreeString(value);
    return hr;
  }
  dest->vt = VT_BSTR;
  dest->bstrVal = value;
  return S_OK;
}

}  // extern "C"
