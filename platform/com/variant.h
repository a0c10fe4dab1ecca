// Automation texts (BSTR) and values (VARIANT) of the COM subset.
//
// A BSTR is a UTF-16 text with its length in bytes in the 4 bytes before the first character
// and a terminating 0 after the last; it may hold 0 characters inside. The pointer is the first
// character. Null stands for the empty text. Whoever owns a BSTR frees it with SysFreeString.
//
// A VARIANT owns what it holds: its BSTR or its interface reference (not what a VT_BYREF value
// points to). VariantClear frees that and leaves VT_EMPTY. Only the value types below exist;
// arrays, records, dates and currency are not part of this subset.
#pragma once

#include "platform/com/com.h"

using BSTR = OLECHAR*;
using VARTYPE = USHORT;
using VARIANT_BOOL = SHORT;
constexpr VARIANT_BOOL VARIANT_TRUE = -1;
constexpr VARIANT_BOOL VARIANT_FALSE = 0;

enum VARENUM : VARTYPE {
  VT_EMPTY = 0,
  VT_NULL = 1,
  VT_I2 = 2,
  VT_I4 = 3,
  VT_R4 = 4,
  VT_R8 = 5,
  VT_BSTR = 8,
  VT_DISPATCH = 9,
  VT_ERROR = 10,
  VT_BOOL = 11,
  VT_VARIANT = 12,  // only with VT_BYREF
  VT_UNKNOWN = 13,
  VT_I1 = 16,
  VT_UI1 = 17,
  VT_UI2 = 18,
  VT_UI4 = 19,
  VT_I8 = 20,
  VT_UI8 = 21,
  VT_INT = 22,
  VT_UINT = 23,
  VT_BYREF = 0x4000,
};

struct tagVARIANT {
  VARTYPE vt;
  WORD wReserved1;
  WORD wReserved2;
  WORD wReserved3;
  union {
    LONGLONG llVal;
    ULONGLONG ullVal;
    LONG lVal;
    ULONG ulVal;
    INT intVal;
    UINT uintVal;
    SHORT iVal;
    USHORT uiVal;
    CHAR cVal;
    BYTE bVal;
    float fltVal;
    double dblVal;
    VARIANT_BOOL boolVal;
    SCODE scode;
    BSTR bstrVal;
    IUnknown* punkVal;
    IDispatch* pdispVal;
    // VT_BYREF | type: a pointer to a value the VARIANT does not own.
    LONG* plVal;
    SHORT* piVal;
    double* pdblVal;
    VARIANT_BOOL* pboolVal;
    BSTR* pbstrVal;
    tagVARIANT* pvarVal;
    void* byref;
  };
};
using VARIANT = tagVARIANT;
using VARIANTARG = VARIANT;
using LPVARIANT = VARIANT*;

// VariantChangeType flags: VARIANT_ALPHABOOL writes a VT_BOOL as "True" / "False" (else as
// "-1" / "0"); the others are accepted and have no effect here.
constexpr USHORT VARIANT_NOVALUEPROP = 0x1;
constexpr USHORT VARIANT_ALPHABOOL = 0x2;
constexpr USHORT VARIANT_NOUSEROVERRIDE = 0x4;
constexpr USHORT VARIANT_LOCALBOOL = 0x10;

extern "C" {

// A new BSTR holding `text` (null-terminated; null gives null). Null when memory runs out.
VEXO_EXPORT BSTR SysAllocString(const OLECHAR* text);
// A new BSTR of `length` characters copied from `text`, or zero-filled when `text` is null.
VEXO_EXPORT BSTR SysAllocStringLen(const OLECHAR* text, UINT length);
// Frees a BSTR; null is accepted.
VEXO_EXPORT void SysFreeString(BSTR text);
// Characters of a BSTR (embedded zeros included); 0 for null.
VEXO_EXPORT UINT SysStringLen(BSTR text);

// Sets vt to VT_EMPTY without freeing anything (for a VARIANT that holds nothing yet).
VEXO_EXPORT void VariantInit(VARIANTARG* v);
// Frees what the VARIANT holds and sets it to VT_EMPTY. DISP_E_BADVARTYPE (nothing freed) for a
// type outside this subset.
VEXO_EXPORT HRESULT VariantClear(VARIANTARG* v);
// Clears `dest` and makes it a copy of `src`: a BSTR is copied, an interface gets a reference;
// a VT_BYREF value copies the pointer.
VEXO_EXPORT HRESULT VariantCopy(VARIANTARG* dest, const VARIANTARG* src);
// Converts to text: with `type` VT_BSTR, `dest` (which may be `src`) receives the text of `src`:
// integers in decimal, VT_R4 / VT_R8 with 7 / 15 significant digits ("0.1", "1E+21"), VT_BOOL
// by VARIANT_ALPHABOOL (above), VT_EMPTY as "", a VT_BSTR copied, and a VT_BYREF value as what
// it points to. VT_NULL, VT_ERROR and interfaces give DISP_E_TYPEMISMATCH. With `type` equal to
// the type of `src` it copies. Any other `type` gives DISP_E_TYPEMISMATCH. `dest` is unchanged
// on failure.
VEXO_EXPORT HRESULT VariantChangeType(VARIANTARG* dest, const VARIANTARG* src, USHORT flags,
                                      VARTYPE type);

}  // extern "C"
