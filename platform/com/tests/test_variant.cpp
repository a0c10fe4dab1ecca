// BSTR layout and VARIANT ownership and conversion to text.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/com/tests/com_test_util.h"
#include "platform/com/variant.h"

namespace {

// Counts its references; never freed by Release (it lives on the test's stack).
class CountedUnknown final : public ::IUnknown {
 public:
  HRESULT QueryInterface(REFIID, void** object) override {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override { return --refs; }
  ULONG refs = 1;
};

TEST(Bstr, CarriesItsByteLengthAndEmbeddedZeros) {
  const char16_t text[] = {u'a', 0, u'b'};
  BSTR b = SysAllocStringLen(text, 3);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(SysStringLen(b), 3u);
  uint32_t prefix;
  std::memcpy(&prefix, reinterpret_cast<const unsigned char*>(b) - 4, 4);
  EXPECT_EQ(prefix, 6u);  // bytes, not characters
  EXPECT_EQ(b[1], 0);
  EXPECT_EQ(b[3], 0);  // terminated after the last character
  SysFreeString(b);

  BSTR zeroed = SysAllocStringLen(nullptr, 2);
  EXPECT_EQ(zeroed[0], 0);
  EXPECT_EQ(zeroed[1], 0);
  SysFreeString(zeroed);
  EXPECT_EQ(SysAllocString(nullptr), nullptr);
  EXPECT_EQ(SysStringLen(nullptr), 0u);
  SysFreeString(nullptr);
}

TEST(Variant, ChangesTypeToText) {
  struct Case {
    const char* what;
    VARIANT value;
    USHORT flags;
    HRESULT result;
    std::u16string text;
  };
  auto v = [](VARTYPE vt, auto set) {
    VARIANT x;
    VariantInit(&x);
    x.vt = vt;
    set(x);
    return x;
  };
  LONG by_ref_long = -42;
  VARIANT_BOOL by_ref_bool = VARIANT_TRUE;
  const Case cases[] = {
      {"empty", v(VT_EMPTY, [](VARIANT&) {}), 0, S_OK, u""},
      {"I4", v(VT_I4, [](VARIANT& x) { x.lVal = -2147483647 - 1; }), 0, S_OK, u"-2147483648"},
      {"UI4", v(VT_UI4, [](VARIANT& x) { x.ulVal = 4294967295u; }), 0, S_OK, u"4294967295"},
      {"I1", v(VT_I1, [](VARIANT& x) { x.cVal = -5; }), 0, S_OK, u"-5"},
      {"UI1", v(VT_UI1, [](VARIANT& x) { x.bVal = 200; }), 0, S_OK, u"200"},
      {"I8", v(VT_I8, [](VARIANT& x) { x.llVal = -9007199254740993LL; }), 0, S_OK, u"-9007199254740993"},
      {"R8 tenth", v(VT_R8, [](VARIANT& x) { x.dblVal = 0.1; }), 0, S_OK, u"0.1"},
      {"R8 third", v(VT_R8, [](VARIANT& x) { x.dblVal = 1.0 / 3; }), 0, S_OK, u"0.333333333333333"},
      {"R8 large", v(VT_R8, [](VARIANT& x) { x.dblVal = 1e21; }), 0, S_OK, u"1E+21"},
      {"R8 negative", v(VT_R8, [](VARIANT& x) { x.dblVal = -2.5; }), 0, S_OK, u"-2.5"},
      {"R4", v(VT_R4, [](VARIANT& x) { x.fltVal = 0.1f; }), 0, S_OK, u"0.1"},
      {"bool as number", v(VT_BOOL, [](VARIANT& x) { x.boolVal = VARIANT_TRUE; }), 0, S_OK, u"-1"},
      {"bool as word", v(VT_BOOL, [](VARIANT& x) { x.boolVal = VARIANT_FALSE; }), VARIANT_ALPHABOOL, S_OK, u"False"},
      {"by reference", v(VT_BYREF | VT_I4, [&](VARIANT& x) { x.plVal = &by_ref_long; }), 0, S_OK, u"-42"},
      {"bool by reference", v(VT_BYREF | VT_BOOL, [&](VARIANT& x) { x.pboolVal = &by_ref_bool; }),
       VARIANT_ALPHABOOL, S_OK, u"True"},
      {"null", v(VT_NULL, [](VARIANT&) {}), 0, DISP_E_TYPEMISMATCH, u"unchanged"},
      {"error", v(VT_ERROR, [](VARIANT& x) { x.scode = E_FAIL; }), 0, DISP_E_TYPEMISMATCH, u"unchanged"},
      {"unknown", v(VT_UNKNOWN, [](VARIANT& x) { x.punkVal = nullptr; }), 0, DISP_E_TYPEMISMATCH, u"unchanged"},
  };
  for (const Case& c : cases) {
    VARIANT out;
    VariantInit(&out);
    out.vt = VT_BSTR;
    out.bstrVal = SysAllocString(u"unchanged");
    EXPECT_EQ(VariantChangeType(&out, &c.value, c.flags, VT_BSTR), c.result) << c.what;
    ASSERT_EQ(out.vt, VT_BSTR) << c.what;
    EXPECT_EQ(std::u16string(out.bstrVal, SysStringLen(out.bstrVal)), c.text) << c.what;
    VariantClear(&out);
  }
}

TEST(Variant, OwnsItsTextAndReference) {
  VARIANT text;
  VariantInit(&text);
  text.vt = VT_BSTR;
  text.bstrVal = SysAllocString(u"价格 12.5");
  VARIANT copy;
  VariantInit(&copy);
  ASSERT_EQ(VariantCopy(&copy, &text), S_OK);
  EXPECT_NE(copy.bstrVal, text.bstrVal);  // its own text
  EXPECT_EQ(std::u16string(copy.bstrVal), u"价格 12.5");
  EXPECT_EQ(VariantChangeType(&copy, &copy, 0, VT_BSTR), S_OK);  // in place, same type
  EXPECT_EQ(VariantClear(&text), S_OK);
  EXPECT_EQ(text.vt, VT_EMPTY);
  EXPECT_EQ(std::u16string(copy.bstrVal), u"价格 12.5");
  VariantClear(&copy);

  CountedUnknown unknown;
  VARIANT held;
  VariantInit(&held);
  held.vt = VT_UNKNOWN;
  held.punkVal = &unknown;
  VARIANT second;
  VariantInit(&second);
  VariantCopy(&second, &held);
  EXPECT_EQ(unknown.refs, 2u);
  VariantClear(&second);
  VariantClear(&held);
  EXPECT_EQ(unknown.refs, 0u);

  VARIANT number;
  VariantInit(&number);
  number.vt = VT_I4;
  number.lVal = 7;
  ASSERT_EQ(VariantChangeType(&number, &number, 0, VT_BSTR), S_OK);  // in place, to text
  EXPECT_EQ(std::u16string(number.bstrVal), u"7");
  VariantClear(&number);

  VARIANT odd;
  VariantInit(&odd);
  odd.vt = 0x0FFF;
  EXPECT_EQ(VariantClear(&odd), DISP_E_BADVARTYPE);
  VARIANT target;
  VariantInit(&target);
  EXPECT_EQ(VariantChangeType(&target, &number, 0, VT_I4), DISP_E_TYPEMISMATCH);  // only text
}

}  // namespace
