// duPlugin: one element of a skin window (one XML element of a window template), the base of
// every element class (the top-level window element, layouts, and the controls). Hosts call the
// virtual operations directly, so their order below is part of the library's interface; element
// classes add theirs after these.
//
// Ownership: the engine owns every element from its creation out of a template to its
// destruction. The window's control manager (du_ctrl_manager.h) creates, deletes and destroys
// elements; a parent never destroys its children, and hosts never free an element (they call
// Plugin_Delete). An element is live (in the live-plugin set) from the end of its creation until
// it is deleted or its window is destroyed, and every engine operation checks that first.
//
// Setters store only (and at most recompute geometry); they neither repaint nor notify. Only user
// input makes an element send a notification. Only the thread that owns the host window uses
// elements.
#pragma once

#include <memory>
#include <string>

#include "platform/gdi/dc.h"
#include "platform/window/window.h"
#include "shared/skin_events.h"
#include "ui/guibase/core/du_geometry.h"
#include "ui/guibase/core/du_object.h"
#include "ui/guibase/core/du_property_group.h"
#include "ui/guibase/core/du_res_base.h"

namespace tinyxml2 {
class XMLElement;
}

class duCtrlManager;

class VEXO_EXPORT duPlugin : public duObject {
 public:
  duPlugin();

  // Frees the element (its property group, region and text) and takes it out of the live set.
  void Destroy() override;
  // "duPlugin"; each class its own name.
  LPCWSTR GetType() override;

  // The XML tag the element was made from (at most 127 characters).
  virtual LPCWSTR GetTypeName();
  virtual LPCWSTR GetName();
  virtual LPCWSTR GetStyle();
  virtual int GetTextLength();
  virtual LPCWSTR GetText();
  virtual LPCWSTR GetCursor();
  // The element's own visible flag (the ancestors count too: Plugin_IsVisible).
  virtual int IsVisible();
  virtual int IsFocus();
  virtual int IsDisable();
  virtual int IsCached();
  virtual int IsOpaque();
  virtual HWND GetHwnd();
  // The effective state of the stored one: a disabled element reports disable (checkeddisable
  // in the checked family), a focused one in exactly normal (checked) reports focus
  // (checkedfocus); otherwise the stored bits.
  virtual int GetState();
  virtual int GetZorder();
  // Copies the rectangle (client coordinates of the host window) into *rect; 0 for null.
  virtual int GetRect(RECT* rect);
  virtual int GetTop();
  virtual int GetLeft();
  virtual int GetRight();
  virtual int GetBottom();
  virtual int GetHorzAnchor();
  virtual int GetVertAnchor();
  virtual int GetWidth();
  virtual int GetHeight();
  virtual int GetAlpha();
  virtual duPlugin* GetParent();
  virtual duPlugin* GetFirstChild();
  virtual duPlugin* GetLastChild();
  virtual duPlugin* GetPrevSibling();
  virtual duPlugin* GetNextSibling();
  // The host's free value; the engine never reads it.
  virtual UINT_PTR GetParam();
  virtual HRGN GetRgn();
  // Copy at most 127 characters; null clears.
  virtual void SetName(LPCWSTR name);
  virtual void SetStyle(LPCWSTR style);
  // Replaces the text (any length); null empties it.
  virtual void SetText(LPCWSTR text);
  virtual void SetCursor(LPCWSTR cursor);
  // Store the field only (Plugin_SetVisible and Plugin_SetDisable make the full changes); a
  // visibility change is also reported to the window's z-order list, whose walks skip hidden
  // elements.
  virtual void SetVisible(int visible);
  virtual void SetFocus(int focus);
  virtual void SetDisable(int disable);
  virtual void SetCached(int cached);
  virtual void SetOpaque(int opaque);
  virtual void SetHwnd(HWND hwnd);
  virtual void SetState(int state);
  virtual void SetZorder(int zorder);
  // Copies the rectangle when given.
  virtual void SetRect(const RECT* rect);
  virtual void SetTop(int top);
  virtual void SetLeft(int left);
  virtual void SetRight(int right);
  virtual void SetBottom(int bottom);
  virtual void SetHorzAnchor(int anchor);
  virtual void SetVertAnchor(int anchor);
  virtual void SetWidth(int width);
  virtual void SetHeight(int height);
  virtual void SetAlpha(int alpha);
  // Store the link only (Plugin_SetParent moves an element in the tree).
  virtual void SetParent(duPlugin* parent);
  virtual void SetFirstChild(duPlugin* child);
  virtual void SetLastChild(duPlugin* child);
  virtual void SetPrevSibling(duPlugin* sibling);
  virtual void SetNextSibling(duPlugin* sibling);
  virtual void SetParam(UINT_PTR param);
  // Deletes the previous region and owns the new one.
  virtual void SetRgn(HRGN region);
  // Places the element: with a parent, by its layout attributes inside `parent_rect` (the
  // parent's rectangle when null), a coordinate the rule leaves unset keeping its value; the
  // root takes the host window's client rectangle. Then every child, first to last, Resize(null).
  virtual void Resize(const RECT* parent_rect);
  // The element of the same window registered under exactly that name; null for a null name.
  virtual duPlugin* GetPluginByName(LPCWSTR name);
  // Input, from the control manager; x and y are client coordinates. The base does nothing.
  virtual void OnMouseIn(int x, int y);
  virtual void OnMouseLeave(int x, int y);
  virtual void OnMouseLDown(int x, int y);
  virtual void OnMouseLUp(int x, int y);
  virtual void OnMouseRDown(int x, int y);
  virtual void OnMouseRUp(int x, int y);
  virtual void OnMouseHover(int x, int y);
  virtual void OnMouseMove(int x, int y);
  virtual void OnMouseDbClick(int x, int y);
  // keys and delta (signed 16-bit), x and y in screen coordinates.
  virtual void OnMouseWheel(int keys, int delta, int x, int y);
  // `plugin` takes the capture, or null.
  virtual void OnCaptureChanged(duPlugin* plugin);
  // `plugin` takes the focus; the base returns 0.
  virtual int OnKillFocus(duPlugin* plugin);
  // `plugin` had the focus; the base returns 0.
  virtual int OnSetFocus(duPlugin* plugin);
  // The key and the low and high word of the key message's second parameter.
  virtual void OnKeyDown(UINT key, UINT repeat, UINT flags);
  virtual void OnKeyUp(UINT key, UINT repeat, UINT flags);
  virtual void OnTimer(UINT id);
  virtual void OnChildShow(duPlugin* child, int visible);
  virtual void OnChildSize(duPlugin* child);
  virtual void OnRedraw();
  virtual void OnVScroll(int code, int position);
  virtual void OnHScroll(int code, int position);
  // Every window message while the element is in its window's hook set; the base returns 0.
  virtual LRESULT OnWindowMessage(HWND hwnd, UINT msg, WPARAM w, LPARAM l);
  // Shows the cursor resource named by the cursor field, or the arrow; 1.
  virtual int OnSetCursor();
  virtual void OnChildDelete(duPlugin* child);
  // Registers the class's attributes (AddProperty). The base registers none.
  virtual void OnCreate();
  // Second step once the whole tree exists and its names are registered. The base does nothing.
  virtual void OnInit();
  // Paints the element on `dc`, whose viewport origin is the element's top-left corner and whose
  // clip is its visible rectangle. The base draws nothing.
  virtual void DrawObject(HDC dc);

  // --- Element services (the control classes use them; none is virtual) ---

  // On a live element of an attached window: sends WM_VEXO_SKIN_EVENT with the element and a
  // duNotifyInfo {code, param1, param2} to the host window and returns the host's result; else 0.
  // The host may destroy the window or delete elements meanwhile: callers check liveness after.
  LRESULT NotifyUser(int code, intptr_t param1, intptr_t param2);
  // Registers a class attribute in the property group (duPropertyGroup::AddProperty); 1 when
  // registered, 0 without a group.
  int AddProperty(LPCWSTR name, int type, void* storage, int capacity = 128);
  // The resource of that name and type in the skin of the element's window, or null.
  duResBase* GetResObj(LPCWSTR name, int type);

  // Builds the element from its XML element for the window of `manager`: the common attributes,
  // the class's attributes (OnCreate, then filled), its place, its layer (a zorder of 0 under a
  // parent becomes the parent's + 1), the live set, and its children in document order (unknown
  // tags skipped with their subtree). Require: the element was made by the factory and, for a
  // child, linked raw to its parent. 1; 0 for a null XML element or manager.
  int CreateFromXml(tinyxml2::XMLElement* xml, duCtrlManager* manager);
  // The class's attribute registry, or null before CreateFromXml.
  duPropertyGroup* GetPropertyGroup() { return property_group_.get(); }
  // The element's XML element in the skin description, or null.
  tinyxml2::XMLElement* GetXmlElement();
  // The host's 64-bit free value and the Tab order (0 or less: not in the Tab order), behind
  // Plugin_GetParam64 and Plugin_GetTabOrder.
  int64_t GetParam64Field() const { return param64_; }
  void SetParam64Field(int64_t value) { param64_ = value; }
  int GetTabOrderField() const { return tab_order_; }
  void SetTabOrderField(int order) { tab_order_ = order; }

 protected:
  virtual ~duPlugin();
  // The type keyword (the XML tag), at most 127 characters.
  void SetTypeName(LPCWSTR keyword);
  // Resize's first step: the element's own rectangle, without its children.
  void PlaceSelf(const RECT* parent_rect);
  // Draws the style group named by the style field over the element's rectangle moved to the
  // origin, with the effective state, the text and the alpha; nothing without such a group.
  void DrawOwnStyle(HDC dc);

 private:
  // Reads the attributes every element takes, in their order.
  void ReadCommonAttributes(tinyxml2::XMLElement* xml);

  WCHAR type_name_[DU_NAME_SIZE] = {};
  WCHAR name_[DU_NAME_SIZE] = {};
  WCHAR style_[DU_NAME_SIZE] = {};
  WCHAR cursor_[DU_NAME_SIZE] = {};
  std::u16string text_;
  int visible_ = 1;
  int focus_ = 0;
  int disabled_ = 0;
  int cached_ = 0;
  int opaque_ = 0;
  HWND hwnd_ = nullptr;
  int zorder_ = 0;
  int state_ = 1;  // stored state bits
  int alpha_ = 255;
  int left_ = 0;
  int top_ = 0;
  int right_ = 0;
  int bottom_ = 0;
  int horz_anchor_ = 0;
  int vert_anchor_ = 0;
  int width_ = 0;
  int height_ = 0;
  UINT_PTR param_ = 0;
  int64_t param64_ = 0;
  duPlugin* parent_ = nullptr;
  duPlugin* first_child_ = nullptr;
  duPlugin* last_child_ = nullptr;
  duPlugin* next_sibling_ = nullptr;
  duPlugin* prev_sibling_ = nullptr;
  std::unique_ptr<duPropertyGroup> property_group_;
  RECT rect_ = {0, 0, 0, 0};
  HRGN region_ = nullptr;
  int tab_order_ = 0;
};

namespace vexo::guibase {

// Whether the pointer is a live element (in the live-plugin set). Any pointer may be asked.
bool is_live(const duPlugin* plugin);
// 1 when the element and every ancestor have their own visible flag.
bool visible_with_ancestors(duPlugin* plugin);
// The element's rectangle cut by the rectangle of each ancestor in turn.
RECT visible_rect_of(duPlugin* plugin);

}  // namespace vexo::guibase
