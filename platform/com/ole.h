// Interfaces for hosting an embedded control: the in-place site the host implements, the OLE
// object, connection-point and type-information interfaces it calls on the control, and the
// Shockwave Flash player interface. Declarations only: no control class is registered by the
// layer ("ShockwaveFlash.ShockwaveFlash" is unknown to CLSIDFromProgID), so a host takes its
// no-control path; tests register stand-in controls with vexo::register_com_class.
//
// Each interface holds only the members the system calls or implements. Ownership follows COM:
// an interface pointer returned through an out parameter carries one reference for the caller;
// TYPEATTR and FUNCDESC blocks go back to the ITypeInfo that gave them.
#pragma once

#include "platform/com/com.h"
#include "platform/com/variant.h"
#include "platform/window/window.h"

using HREFTYPE = DWORD;

inline constexpr IID IID_IOleObject = {0x00000112, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IOleClientSite = {0x00000118, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IOleWindow = {0x00000114, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IOleInPlaceSite = {0x00000119, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IOleInPlaceObject = {0x00000113, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IProvideClassInfo = {0xB196B283, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
inline constexpr IID IID_IConnectionPointContainer = {0xB196B284, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
inline constexpr IID IID_IEnumConnectionPoints = {0xB196B285, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
inline constexpr IID IID_IConnectionPoint = {0xB196B286, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
inline constexpr IID IID_ITypeInfo = {0x00020401, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_ITypeLib = {0x00020402, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IShockwaveFlash = {0xD27CDB6C, 0xAE6D, 0x11CF, {0x96, 0xB8, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};

// --- OLE embedding ----------------------------------------------------------------------------

constexpr LONG OLEIVERB_SHOW = -1;
constexpr DWORD OLECLOSE_SAVEIFDIRTY = 0;
constexpr DWORD OLECLOSE_NOSAVE = 1;

// Never defined here: a site answers their requests with E_NOTIMPL / E_NOINTERFACE.
struct IMoniker;
struct IOleContainer;
struct IOleInPlaceFrame;
struct IOleInPlaceUIWindow;
struct OLEINPLACEFRAMEINFO;

// What an embedded control knows of its container.
struct IOleClientSite : IUnknown {
  virtual HRESULT SaveObject() = 0;
  virtual HRESULT GetMoniker(DWORD assign, DWORD which, IMoniker** moniker) = 0;
  virtual HRESULT GetContainer(IOleContainer** container) = 0;
  virtual HRESULT ShowObject() = 0;
  virtual HRESULT OnShowWindow(BOOL show) = 0;
  virtual HRESULT RequestNewObjectLayout() = 0;

 protected:
  ~IOleClientSite() = default;
};

// The control as an embedded object.
struct IOleObject : IUnknown {
  virtual HRESULT SetClientSite(IOleClientSite* site) = 0;
  virtual HRESULT Close(DWORD save_option) = 0;
  // Runs a verb (OLEIVERB_SHOW: create and show the control's window inside `parent`).
  virtual HRESULT DoVerb(LONG verb, LPMSG message, IOleClientSite* site, LONG index, HWND parent,
                         const RECT* position) = 0;

 protected:
  ~IOleObject() = default;
};

// An object that has a window.
struct IOleWindow : IUnknown {
  virtual HRESULT GetWindow(HWND* window) = 0;
  virtual HRESULT ContextSensitiveHelp(BOOL enter) = 0;

 protected:
  ~IOleWindow() = default;
};

// The container's side of in-place activation.
struct IOleInPlaceSite : IOleWindow {
  virtual HRESULT CanInPlaceActivate() = 0;
  virtual HRESULT OnInPlaceActivate() = 0;
  virtual HRESULT OnUIActivate() = 0;
  virtual HRESULT GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document,
                                   RECT* position, RECT* clip, OLEINPLACEFRAMEINFO* frame_info) = 0;
  virtual HRESULT Scroll(SIZE extent) = 0;
  virtual HRESULT OnUIDeactivate(BOOL undoable) = 0;
  virtual HRESULT OnInPlaceDeactivate() = 0;
  virtual HRESULT DiscardUndoState() = 0;
  virtual HRESULT DeactivateAndUndo() = 0;
  virtual HRESULT OnPosRectChange(const RECT* position) = 0;

 protected:
  ~IOleInPlaceSite() = default;
};

// The control's side of in-place activation.
struct IOleInPlaceObject : IOleWindow {
  // Moves the control's window to `position`, showing only what lies inside `clip`.
  virtual HRESULT SetObjectRects(const RECT* position, const RECT* clip) = 0;

 protected:
  ~IOleInPlaceObject() = default;
};

// --- Connection points ------------------------------------------------------------------------

// One outgoing (event) interface of a control.
struct IConnectionPoint : IUnknown {
  // The id of the event interface.
  virtual HRESULT GetConnectionInterface(IID* iid) = 0;
  // Connects a sink; the control keeps a reference to it. *cookie names the connection.
  virtual HRESULT Advise(IUnknown* sink, DWORD* cookie) = 0;

 protected:
  ~IConnectionPoint() = default;
};

// Walks the connection points of a control.
struct IEnumConnectionPoints : IUnknown {
  // Hands out up to `count` next points (each with a reference); S_OK when all were given,
  // S_FALSE when fewer were left. *fetched (may be null when count is 1) tells how many.
  virtual HRESULT Next(ULONG count, IConnectionPoint** points, ULONG* fetched) = 0;

 protected:
  ~IEnumConnectionPoints() = default;
};

struct IConnectionPointContainer : IUnknown {
  virtual HRESULT EnumConnectionPoints(IEnumConnectionPoints** points) = 0;

 protected:
  ~IConnectionPointContainer() = default;
};

// --- Type information -------------------------------------------------------------------------

enum TYPEKIND {
  TKIND_ENUM = 0,
  TKIND_RECORD = 1,
  TKIND_MODULE = 2,
  TKIND_INTERFACE = 3,
  TKIND_DISPATCH = 4,
  TKIND_COCLASS = 5,
  TKIND_ALIAS = 6,
  TKIND_UNION = 7,
};

enum INVOKEKIND {
  INVOKE_FUNC = 1,
  INVOKE_PROPERTYGET = 2,
  INVOKE_PROPERTYPUT = 4,
  INVOKE_PROPERTYPUTREF = 8,
};

// The fields of a type description that the system reads.
struct TYPEATTR {
  GUID guid;          // the interface or class id
  TYPEKIND typekind;
  WORD cFuncs;        // number of function descriptions (GetFuncDesc 0 .. cFuncs - 1)
  WORD cImplTypes;    // number of implemented interfaces of a class (GetRefTypeOfImplType)
};

// The fields of a function description that the system reads.
struct FUNCDESC {
  MEMBERID memid;     // the dispatch id of the member
  INVOKEKIND invkind;
  SHORT cParams;
};

struct ITypeLib;

struct ITypeInfo : IUnknown {
  virtual HRESULT GetTypeAttr(TYPEATTR** attr) = 0;
  virtual HRESULT GetFuncDesc(UINT index, FUNCDESC** desc) = 0;
  // The member's name first, then its parameters' names: up to `max_names` BSTRs the caller
  // frees.
  virtual HRESULT GetNames(MEMBERID member, BSTR* names, UINT max_names, UINT* count) = 0;
  virtual HRESULT GetRefTypeOfImplType(UINT index, HREFTYPE* type) = 0;
  virtual HRESULT GetRefTypeInfo(HREFTYPE type, ITypeInfo** info) = 0;
  virtual HRESULT GetContainingTypeLib(ITypeLib** library, UINT* index) = 0;
  virtual void ReleaseTypeAttr(TYPEATTR* attr) = 0;
  virtual void ReleaseFuncDesc(FUNCDESC* desc) = 0;

 protected:
  ~ITypeInfo() = default;
};

struct ITypeLib : IUnknown {
  virtual HRESULT GetTypeInfoOfGuid(REFGUID guid, ITypeInfo** info) = 0;

 protected:
  ~ITypeLib() = default;
};

// A control that describes its own class.
struct IProvideClassInfo : IUnknown {
  virtual HRESULT GetClassInfo(ITypeInfo** info) = 0;

 protected:
  ~IProvideClassInfo() = default;
};

// --- The Flash player control -----------------------------------------------------------------

struct IShockwaveFlash : IDispatch {
  // The address of the movie the control plays.
  virtual HRESULT get_Movie(BSTR* movie) = 0;
  virtual HRESULT put_Movie(BSTR movie) = 0;
  // "true" or "false".
  virtual HRESULT get_AllowFullScreen(BSTR* allow) = 0;
  virtual HRESULT put_AllowFullScreen(BSTR allow) = 0;
  // Calls into the movie: an XML request in, its XML answer out (a BSTR the caller frees).
  virtual HRESULT CallFunction(BSTR request, BSTR* response) = 0;

 protected:
  ~IShockwaveFlash() = default;
};
