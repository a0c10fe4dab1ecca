/*
 * Gives every element its shared behavior: field storage behind virtual accessors, placement
 * inside a parent, drawing through a named style group, and the build from XML. CreateFromXml
 * drives the build: common attributes, then OnCreate so that the class can register its own, then
 * Fill, placement, entry into the live set and finally the children, recursively. The live set in
 * state() is shared by all elements; NotifyUser consults it before sending, and the destructor
 * removes the element from it. Resources, names and the z-order list are reached through hwnd_,
 * which is therefore set before OnCreate runs.
 */
#include "ui/guibase/core/du_plugin.h"

#include <tinyxml2.h>

#include <algorithm>

#include "platform/gdi/icon.h"
#include "platform/text/text.h"
#include "platform/user/input.h"
#include "shared/messages.h"
#include "ui/guibase/core/du_ctrl_manager.h"
#include "ui/guibase/core/du_cursor.h"
#include "ui/guibase/core/du_res_manager.h"
#include "ui/guibase/core/du_style_group.h"
#include "ui/guibase/core/du_zorder_list.h"
#include "ui/guibase/core/internal/guibase_state.h"
#include "ui/guibase/core/internal/plugin_tree.h"
#include "ui/guibase/core/plugin_factory.h"
#include "ui/guibase/core/xml_readers.h"

namespace vexo::guibase {

// Looks the address up without dereferencing it, so a pointer to an element already deleted can be
// asked about.
bool is_live(const duPlugin* plugin) {
  return plugin != nullptr && state().live_plugins.count(plugin) != 0;
}

// Climbs from the element to the root and stops at the first hidden one. For null the loop does
// not run and the final test gives false.
bool visible_with_ancestors(duPlugin* plugin) {
  for (duPlugin* p = plugin; p != nullptr; p = p->GetParent()) {
    if (p->IsVisible() == 0) return false;
  }
  return plugin != nullptr;
}

RECT visible_rect_of(duPlugin* plugin) {
  RECT visible{0, 0, 0, 0};
  if (plugin == nullptr) return visible;
  plugin->GetRect(&visible);
  for (duPlugin* p = plugin->GetParent(); p != nullptr; p = p->GetParent()) {
    RECT r;
    p->GetRect(&r);
    visible = {std::max(visible.left, r.left), std::max(visible.top, r.top), std::min(visible.right, r.right),
               std::min(visible.bottom, r.bottom)};
  }
  // Without overlap the edges cross: 100..150 inside 0..80 gives left 100 and right 80. Such a
  // result becomes all zeros, so callers get one form of empty.
  if (visible.right <= visible.left || visible.bottom <= visible.top) visible = {0, 0, 0, 0};
  return visible;
}

}  // namespace vexo::guibase

namespace {

// The "left" and "top" forms: an integer, or "center" (any case) when the integer is 0.
int read_position(tinyxml2::XMLElement* xml, const char* name) {
  const int value = XmlGetInt(xml, name);
  if (value != 0) return value;
  // A plain 0 gets here too; only the text tells it from the word.
  return _wcsicmp(XmlGetWString(xml, name).c_str(), u"center") == 0 ? DU_CENTER : 0;
}

}  // namespace

duPlugin::duPlugin() = default;

// Erasing is harmless for an element that never became live. No tree link is undone and no child
// is deleted here, so neighbors that still point to this element have to be relinked by the code
// that deletes it.
duPlugin::~duPlugin() {
  vexo::guibase::state().live_plugins.erase(this);
  if (region_ != nullptr) DeleteObject(region_);
}

// The destructor is protected, so outside code ends an element through this call. It requires an
// object made with new, and nothing may touch the element afterwards.
void duPlugin::Destroy() { delete this; }

LPCWSTR duPlugin::GetType() { return u"duPlugin"; }
LPCWSTR duPlugin::GetTypeName() { return type_name_; }
LPCWSTR duPlugin::GetName() { return name_; }
LPCWSTR duPlugin::GetStyle() { return style_; }
// Counts UTF-16 units, so a surrogate pair counts as two.
int duPlugin::GetTextLength() { return static_cast<int>(text_.size()); }
// Points into text_: valid only until the text is next changed or the element is destroyed.
LPCWSTR duPlugin::GetText() { return text_.c_str(); }
LPCWSTR duPlugin::GetCursor() { return cursor_; }
int duPlugin::IsVisible() { return visible_; }
int duPlugin::IsFocus() { return focus_; }
int duPlugin::IsDisable() { return disabled_; }
int duPlugin::IsCached() { return cached_; }
int duPlugin::IsOpaque() { return opaque_; }
HWND duPlugin::GetHwnd() { return hwnd_; }

// Derives the state on each call and leaves state_ alone, so clearing disabled_ or focus_ brings
// the stored state back. Any bit in 0xFF00 selects the checked family: 1024 belongs to it, 2 does
// not. Disabled wins over focus, and focus replaces only the resting state, so over and pressed
// still show on a focused element.
int duPlugin::GetState() {
  const int stored = state_;
  if ((stored & 0xFF00) != 0) {
    if (disabled_ != 0) return DU_STATE_CHECKEDDISABLE;
    if (focus_ != 0 && stored == DU_STATE_CHECKED) return DU_STATE_CHECKEDFOCUS;
    return stored;
  }
  if (disabled_ != 0) return DU_STATE_DISABLE;
  if (focus_ != 0 && stored == DU_STATE_NORMAL) return DU_STATE_FOCUS;
  return stored;
}

int duPlugin::GetZorder() { return zorder_; }

int duPlugin::GetRect(RECT* rect) {
  if (rect == nullptr) return 0;
  *rect = rect_;
  return 1;
}

int duPlugin::GetTop() { return top_; }
int duPlugin::GetLeft() { return left_; }
int duPlugin::GetRight() { return right_; }
int duPlugin::GetBottom() { return bottom_; }
int duPlugin::GetHorzAnchor() { return horz_anchor_; }
int duPlugin::GetVertAnchor() { return vert_anchor_; }
int duPlugin::GetWidth() { return width_; }
int duPlugin::GetHeight() { return height_; }
int duPlugin::GetAlpha() { return alpha_; }
duPlugin* duPlugin::GetParent() { return parent_; }
duPlugin* duPlugin::GetFirstChild() { return first_child_; }
duPlugin* duPlugin::GetLastChild() { return last_child_; }
duPlugin* duPlugin::GetPrevSibling() { return prev_sibling_; }
duPlugin* duPlugin::GetNextSibling() { return next_sibling_; }
UINT_PTR duPlugin::GetParam() { return param_; }
HRGN duPlugin::GetRgn() { return region_; }

// Changes the field only; the manager, which GetPluginByName asks, is not told here.
void duPlugin::SetName(LPCWSTR name) { duCopyName(name_, DU_NAME_SIZE, name); }
void duPlugin::SetStyle(LPCWSTR style) { duCopyName(style_, DU_NAME_SIZE, style); }
// Null has to be mapped to an empty string, because a std::u16string cannot be assigned from a
// null pointer.
void duPlugin::SetText(LPCWSTR text) { text_ = text != nullptr ? text : u""; }
void duPlugin::SetCursor(LPCWSTR cursor) { duCopyName(cursor_, DU_NAME_SIZE, cursor); }
void duPlugin::SetVisible(int visible) {
  // Compares truth, not value: going from 1 to 2 is stored but not reported.
  const bool changed = (visible_ != 0) != (visible != 0);
  visible_ = visible;
  if (!changed) return;
  // The window's walks skip hidden elements: tell its list.
  duCtrlManager* manager = GetCtrlManager(hwnd_);
  if (manager != nullptr && manager->GetZorderList() != nullptr) manager->GetZorderList()->UpdateShown(this);
}
void duPlugin::SetFocus(int focus) { focus_ = focus; }
void duPlugin::SetDisable(int disable) { disabled_ = disable; }
void duPlugin::SetCached(int cached) { cached_ = cached; }
void duPlugin::SetOpaque(int opaque) { opaque_ = opaque; }
void duPlugin::SetHwnd(HWND hwnd) { hwnd_ = hwnd; }
void duPlugin::SetState(int state) { state_ = state; }
void duPlugin::SetZorder(int zorder) { zorder_ = zorder; }

void duPlugin::SetRect(const RECT* rect) {
  if (rect != nullptr) rect_ = *rect;
}

void duPlugin::SetTop(int top) { top_ = top; }
void duPlugin::SetLeft(int left) { left_ = left; }
void duPlugin::SetRight(int right) { right_ = right; }
void duPlugin::SetBottom(int bottom) { bottom_ = bottom; }
void duPlugin::SetHorzAnchor(int anchor) { horz_anchor_ = anchor; }
void duPlugin::SetVertAnchor(int anchor) { vert_anchor_ = anchor; }
void duPlugin::SetWidth(int width) { width_ = width; }
void duPlugin::SetHeight(int height) { height_ = height; }
void duPlugin::SetAlpha(int alpha) { alpha_ = alpha; }
void duPlugin::SetParent(duPlugin* parent) { parent_ = parent; }
void duPlugin::SetFirstChild(duPlugin* child) { first_child_ = child; }
void duPlugin::SetLastChild(duPlugin* child) { last_child_ = child; }
void duPlugin::SetPrevSibling(duPlugin* sibling) { prev_sibling_ = sibling; }
void duPlugin::SetNextSibling(duPlugin* sibling) { next_sibling_ = sibling; }
void duPlugin::SetParam(UINT_PTR param) { param_ = param; }

void duPlugin::SetRgn(HRGN region) {
  // The same handle may be set again: without the second test it would be deleted and then kept.
  // Null just drops the current region.
  if (region_ != nullptr && region_ != region) DeleteObject(region_);
  region_ = region;
}

// The element goes first because each child, given null, reads this element's new rectangle. An
// explicit parent_rect thus affects this element directly and its descendants only through the
// result.
void duPlugin::Resize(const RECT* parent_rect) {
  PlaceSelf(parent_rect);
  for (duPlugin* child = first_child_; child != nullptr; child = child->GetNextSibling()) child->Resize(nullptr);
}

void duPlugin::PlaceSelf(const RECT* parent_rect) {
  if (parent_ != nullptr) {
    RECT reference;
    if (parent_rect != nullptr) {
      reference = *parent_rect;
    } else {
      parent_->GetRect(&reference);
    }
    // rect_ is passed in with its old values, which is how a coordinate the rule leaves unset
    // survives.
    CalcAnchorRect(left_, top_, right_, bottom_, horz_anchor_, vert_anchor_, width_, height_, &reference, &rect_);
  } else {
    // The root's own layout attributes play no part here.
    GetClientRect(hwnd_, &rect_);
  }
}

void duPlugin::DrawOwnStyle(HDC dc) {
  auto* group = static_cast<duStyleGroup*>(GetResObj(style_, DU_RES_STYLEGROUP));
  if (group == nullptr) return;
  // The device context's origin is already the element's corner, so only the size is kept: 30..130
  // becomes 0..100.
  const RECT at_origin{0, 0, rect_.right - rect_.left, rect_.bottom - rect_.top};
  group->Draw(dc, &at_origin, static_cast<UINT>(GetState()), GetText(), GetAlpha());
}

duPlugin* duPlugin::GetPluginByName(LPCWSTR name) {
  duCtrlManager* manager = GetCtrlManager(hwnd_);
  return name != nullptr && manager != nullptr ? manager->GetPluginByName(name) : nullptr;
}

// The handlers from here on are empty so that a class overrides just the events it needs.
void duPlugin::OnMouseIn(int, int) {}
void duPlugin::OnMouseLeave(int, int) {}
void duPlugin::OnMouseLDown(int, int) {}
void duPlugin::OnMouseLUp(int, int) {}
void duPlugin::OnMouseRDown(int, int) {}
void duPlugin::OnMouseRUp(int, int) {}
void duPlugin::OnMouseHover(int, int) {}
void duPlugin::OnMouseMove(int, int) {}
void duPlugin::OnMouseDbClick(int, int) {}
void duPlugin::OnMouseWheel(int, int, int, int) {}
void duPlugin::OnCaptureChanged(duPlugin*) {}
int duPlugin::OnKillFocus(duPlugin*) { return 0; }
int duPlugin::OnSetFocus(duPlugin*) { return 0; }
void duPlugin::OnKeyDown(UINT, UINT, UINT) {}
void duPlugin::OnKeyUp(UINT, UINT, UINT) {}
void duPlugin::OnTimer(UINT) {}
void duPlugin::OnChildShow(duPlugin*, int) {}
void duPlugin::OnChildSize(duPlugin*) {}
void duPlugin::OnRedraw() {}
void duPlugin::OnVScroll(int, int) {}
void duPlugin::OnHScroll(int, int) {}
LRESULT duPlugin::OnWindowMessage(HWND, UINT, WPARAM, LPARAM) { return 0; }

int duPlugin::OnSetCursor() {
  auto* cursor = static_cast<duCursor*>(GetResObj(cursor_, DU_RES_CURSOR));
  // A missing resource and a resource without a handle both end in the arrow.
  HCURSOR shape = cursor != nullptr ? cursor->GetHCursor() : nullptr;
  ::SetCursor(shape != nullptr ? shape : LoadCursorW(nullptr, IDC_ARROW));
  return 1;
}

void duPlugin::OnChildDelete(duPlugin*) {}
void duPlugin::OnCreate() {}
void duPlugin::OnInit() {}
void duPlugin::DrawObject(HDC) {}

LRESULT duPlugin::NotifyUser(int code, intptr_t param1, intptr_t param2) {
  // Liveness is tested first, so hwnd_ is read only on a live element. An element still in
  // OnCreate is not live yet and sends nothing.
  if (!vexo::guibase::is_live(this) || GetCtrlManager(hwnd_) == nullptr) return 0;
  // Lives on the stack, which works because SendMessageW returns only after the host has handled
  // it; the host must not keep the pointer.
  duNotifyInfo info{code, param1, param2};
  return SendMessageW(hwnd_, WM_VEXO_SKIN_EVENT, reinterpret_cast<WPARAM>(this), reinterpret_cast<LPARAM>(&info));
}

int duPlugin::AddProperty(LPCWSTR name, int type, void* storage, int capacity) {
  // The group keeps the storage pointer for Fill, so storage has to outlast that call; members of
  // the element do.
  return property_group_ != nullptr ? property_group_->AddProperty(name, type, storage, capacity) : 0;
}

// Callers downcast the result according to the type they asked for, so the type and the cast have
// to agree.
duResBase* duPlugin::GetResObj(LPCWSTR name, int type) {
  duResManager* resources = GetResManagerByHwnd(hwnd_);
  return resources != nullptr && name != nullptr ? resources->GetResObj(name, type) : nullptr;
}

tinyxml2::XMLElement* duPlugin::GetXmlElement() {
  return property_group_ != nullptr ? property_group_->GetXmlElement() : nullptr;
}

void duPlugin::SetTypeName(LPCWSTR keyword) { duCopyName(type_name_, DU_NAME_SIZE, keyword); }

void duPlugin::ReadCommonAttributes(tinyxml2::XMLElement* xml) {
  XmlGetString(xml, "name", name_, DU_NAME_SIZE);
  XmlGetString(xml, "style", style_, DU_NAME_SIZE);
  XmlGetString(xml, "cursor", cursor_, DU_NAME_SIZE);
  // Text is replaced only when the attribute exists, so a text set earlier survives. The integer
  // fields below are assigned in any case.
  if (XmlGetAttribute(xml, "text") != nullptr) text_ = XmlGetWString(xml, "text");
  XmlGetBool(xml, "visible", &visible_);
  XmlGetBool(xml, "cached", &cached_);
  XmlGetBool(xml, "opaque", &opaque_);
  zorder_ = XmlGetInt(xml, "zorder");
  left_ = read_position(xml, "left");
  const std::u16string alpha = XmlGetWString(xml, "alpha");
  // Clamped to a byte's range: 300 becomes 255 and -5 becomes 0. Without the attribute alpha_
  // keeps its value, 255 by default.
  if (!alpha.empty()) alpha_ = std::clamp(_wtoi(alpha.c_str()), 0, 255);
  top_ = read_position(xml, "top");
  right_ = XmlGetInt(xml, "right");
  bottom_ = XmlGetInt(xml, "bottom");
  horz_anchor_ = XmlGetInt(xml, "horzanchor");
  vert_anchor_ = XmlGetInt(xml, "vertanchor");
  width_ = XmlGetInt(xml, "width");
  height_ = XmlGetInt(xml, "height");
  tab_order_ = XmlGetInt(xml, "taborder");
}

int duPlugin::CreateFromXml(tinyxml2::XMLElement* xml, duCtrlManager* manager) {
  if (xml == nullptr || manager == nullptr) return 0;
  hwnd_ = manager->GetHwnd();
  SetTypeName(vexo::utf8_to_u16(xml->Name(), vexo::OnInvalid::replace).value_or(std::u16string()).c_str());
  ReadCommonAttributes(xml);
  property_group_ = std::make_unique<duPropertyGroup>(xml);
  // Has to come before Fill, which writes only registered entries. Values a class assigns here act
  // as defaults, since Fill skips empty attributes.
  OnCreate();
  property_group_->Fill();
  if (parent_ != nullptr) {
    // No children exist yet, so this places just the element. The parent already has its rectangle
    // and its layer, because it finishes these steps before building children.
    Resize(nullptr);
    // A written 0 counts as unset: under a parent on layer 3 both give 4.
    if (zorder_ == 0) zorder_ = parent_->GetZorder() + 1;
  } else {
    // The root starts with its declared size, and the children built below are placed against it;
    // a later Resize switches to the client rectangle.
    rect_ = {0, 0, width_, height_};
  }
  vexo::guibase::state().live_plugins.insert(this);
  for (tinyxml2::XMLElement* child_xml = xml->FirstChildElement(); child_xml != nullptr;
       child_xml = child_xml->NextSiblingElement()) {
    duPlugin* child = vexo::guibase::create_plugin(child_xml->Name());
    if (child == nullptr) continue;
    // Linking comes before the child's build, because the child needs its parent to place itself
    // and to derive its layer.
    vexo::guibase::append_child(this, child);
    child->CreateFromXml(child_xml, manager);
  }
  return 1;
}
