// The COM subset of the platform layer: result codes, IUnknown and IDispatch, the per-thread
// initialisation count, and object creation from an in-process class table.
//
// There is no registry of servers and no marshalling: every class is a C++ factory registered
// in this process (vexo::register_com_class), and an object is used on the thread that made it.
// Objects count their own references; whoever receives an interface pointer from an out
// parameter owns one reference and releases it.
//
// Registered by the layer itself: the shell link (platform/shell/shell_link.h) and the XML DOM
// document (platform/com/xmldom.h). Nothing else is registered: CLSIDFromProgID of an unknown
// name gives CO_E_CLASSSTRING, CoCreateInstance of an unknown class REGDB_E_CLASSNOTREG.
#pragma once

#include <cstring>
#include <functional>

#include "platform/kernel/kernel.h"
#include "platform/types.h"
#include "shared/export.h"

using IID = GUID;
using CLSID = GUID;
using REFIID = const IID&;
using REFCLSID = const CLSID&;
using REFGUID = const GUID&;
using LPCLSID = CLSID*;
using OLECHAR = WCHAR;
using LPOLESTR = OLECHAR*;
using LPCOLESTR = const OLECHAR*;
using SCODE = LONG;
using LCID = DWORD;
using DISPID = LONG;
using MEMBERID = DISPID;

// --- Result codes (S_OK and E_FAIL come from platform/kernel/kernel.h) ------------------------

constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
constexpr HRESULT E_ABORT = static_cast<HRESULT>(0x80004004u);
constexpr HRESULT E_UNEXPECTED = static_cast<HRESULT>(0x8000FFFFu);
constexpr HRESULT E_ACCESSDENIED = static_cast<HRESULT>(0x80070005u);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
constexpr HRESULT CLASS_E_NOAGGREGATION = static_cast<HRESULT>(0x80040110u);
constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154u);
constexpr HRESULT CO_E_NOTINITIALIZED = static_cast<HRESULT>(0x800401F0u);
constexpr HRESULT CO_E_CLASSSTRING = static_cast<HRESULT>(0x800401F3u);
constexpr HRESULT DISP_E_MEMBERNOTFOUND = static_cast<HRESULT>(0x80020003u);
constexpr HRESULT DISP_E_TYPEMISMATCH = static_cast<HRESULT>(0x80020005u);
constexpr HRESULT DISP_E_BADVARTYPE = static_cast<HRESULT>(0x80020008u);

inline bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
inline bool FAILED(HRESULT hr) { return hr < 0; }

inline bool IsEqualGUID(REFGUID a, REFGUID b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }
inline bool operator==(REFGUID a, REFGUID b) { return IsEqualGUID(a, b); }

// --- Class contexts ---------------------------------------------------------------------------

// Every registered class is an in-process server: a request must include CLSCTX_INPROC_SERVER.
constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
constexpr DWORD CLSCTX_INPROC_HANDLER = 0x2;
constexpr DWORD CLSCTX_LOCAL_SERVER = 0x4;
constexpr DWORD CLSCTX_REMOTE_SERVER = 0x10;
constexpr DWORD CLSCTX_INPROC = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER;
constexpr DWORD CLSCTX_SERVER = CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER;
constexpr DWORD CLSCTX_ALL = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER |
                             CLSCTX_REMOTE_SERVER;

// --- Interfaces -------------------------------------------------------------------------------

inline constexpr IID IID_NULL = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
inline constexpr IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IDispatch = {0x00020400, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

// The root of every interface. QueryInterface gives another interface of the same object (with
// a reference added) or E_NOINTERFACE (and *object null); AddRef and Release return the new
// count, and the object frees itself when it drops to 0.
struct IUnknown {
  virtual HRESULT QueryInterface(REFIID iid, void** object) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;

 protected:
  ~IUnknown() = default;
};

struct ITypeInfo;

// Arguments of IDispatch::Invoke: rgvarg holds the cArgs arguments in reverse order.
struct tagVARIANT;
struct DISPPARAMS {
  tagVARIANT* rgvarg;
  DISPID* rgdispidNamedArgs;
  UINT cArgs;
  UINT cNamedArgs;
};

struct EXCEPINFO;

constexpr WORD DISPATCH_METHOD = 0x1;
constexpr WORD DISPATCH_PROPERTYGET = 0x2;
constexpr WORD DISPATCH_PROPERTYPUT = 0x4;
constexpr DISPID DISPID_VALUE = 0;
constexpr DISPID DISPID_UNKNOWN = -1;

// Late-bound calls. The layer's own objects answer only GetTypeInfoCount (0) and E_NOTIMPL to
// the rest: the system calls them through their interfaces. Event sinks of hosted controls
// implement Invoke to receive events.
struct IDispatch : IUnknown {
  virtual HRESULT GetTypeInfoCount(UINT* count) = 0;
  virtual HRESULT GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) = 0;
  virtual HRESULT GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale,
                                DISPID* ids) = 0;
  virtual HRESULT Invoke(DISPID member, REFIID iid, LCID locale, WORD flags, DISPPARAMS* params,
                         tagVARIANT* result, EXCEPINFO* exception, UINT* arg_error) = 0;

 protected:
  ~IDispatch() = default;
};

extern "C" {

// --- Initialisation ---------------------------------------------------------------------------

// Counts the calling thread's initialisations: S_OK for the first, S_FALSE for each further one
// (each needs its CoUninitialize). `reserved` is ignored.
VEXO_EXPORT HRESULT CoInitialize(LPVOID reserved);
// Takes one initialisation of the calling thread back; nothing when the thread has none.
VEXO_EXPORT void CoUninitialize();

// --- Objects ----------------------------------------------------------------------------------

// The class registered under a ProgID (compared without regard to ASCII case). S_OK;
// CO_E_CLASSSTRING for a name no class carries; E_INVALIDARG for a null argument.
VEXO_EXPORT HRESULT CLSIDFromProgID(LPCOLESTR prog_id, LPCLSID clsid);

// Creates an object of a registered class and asks it for `iid`. The calling thread must be
// initialised (CO_E_NOTINITIALIZED otherwise); `context` must include CLSCTX_INPROC_SERVER and
// `outer` must be null (no aggregation: CLASS_E_NOAGGREGATION). REGDB_E_CLASSNOTREG for a class
// nobody registered; E_POINTER for a null `object`; otherwise the factory's result. *object is
// null on every failure.
VEXO_EXPORT HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid,
                                     LPVOID* object);

// Memory handed between objects and callers (item lists of the shell, ...). CoTaskMemFree
// accepts null.
VEXO_EXPORT LPVOID CoTaskMemAlloc(SIZE_T bytes);
VEXO_EXPORT void CoTaskMemFree(LPVOID block);

}  // extern "C"

namespace vexo {

// Makes a new object of a class and asks it for `iid` (the result of QueryInterface, with
// *object set as QueryInterface sets it). Called on the thread that calls CoCreateInstance.
using ComClassFactory = std::function<HRESULT(REFIID iid, void** object)>;

// Registers a class of this process under `clsid` and, when `prog_id` is not null, under that
// name. False (nothing changed) when the class or the name is already registered or the factory
// is empty. Any thread may call it.
VEXO_EXPORT bool register_com_class(REFCLSID clsid, const char16_t* prog_id, ComClassFactory factory);

// Removes a class and its name; false when it was not registered. Objects already made live on.
VEXO_EXPORT bool unregister_com_class(REFCLSID clsid);

}  // namespace vexo
