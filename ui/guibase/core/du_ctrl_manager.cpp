// The control manager's attach and teardown, element life (names, clones, deletion), focus,
// visibility, timers, hooks, capture and the tooltip. The window procedure is in
// ctrl_manager_proc.cpp, painting and the caret in ctrl_manager_paint.cpp.
#include "ui/guibase/core/du_ctrl_manager.h"

#include <tinyxml2.h>

#include <algorithm>

#include "platform/text/text.h"
#include "platform/user/user.h"
#include "ui/guibase/core/du_plugin.h"
#include "ui/guibase/core/du_services.h"
#include "ui/guibase/core/du_window.h"
#include "ui/guibase/core/du_window_manager.h"
#include "ui/guibase/core/du_zorder_list.h"
#include "ui/guibase/core/internal/ascii.h"
#include "ui/guibase/core/internal/guibase_state.h"
#include "ui/guibase/core/internal/plugin_tree.h"
#include "ui/guibase/core/internal/tooltip.h"
#include "ui/guibase/core/plugin_exports.h"
#include "ui/guibase/core/plugin_factory.h"

using vexo::guibase::is_live;
using vexo::guibase::subtree_breadth_first;
using vexo::guibase::visible_with_ancestors;

namespace {

// What attach does to the window's styles: double clicks and full repaints on resize for the
// class; no caption or sizing frame, children and siblings clipped; no edges.
constexpr ULONG_PTR kClassStyles = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
constexpr LONG_PTR kStyleKeep = 0xF93BFFFF;
constexpr LONG_PTR kStyleAdd = WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
constexpr LONG_PTR kExStyleDrop = WS_EX_STATICEDGE | WS_EX_CLIENTEDGE | WS_EX_WINDOWEDGE | WS_EX_DLGMODALFRAME;
constexpr UINT kFrameChanged =
    SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED | SWP_NOOWNERZORDER;

std::string keyword_of(duPlugin* plugin) {
  return vexo::u16_to_utf8(plugin->GetTypeName()).value_or(std::string());
}

}  // namespace

duCtrlManager* GetCtrlManager(HWND hwnd) {
  return hwnd != nullptr ? static_cast<duCtrlManager*>(GetPropW(hwnd, DU_CTRL_MANAGER_PROPERTY)) : nullptr;
}

duResManager* GetResManagerByHwnd(HWND hwnd) {
  duCtrlManager* manager = GetCtrlManager(hwnd);
  return manager != nullptr ? manager->GetResManager() : nullptr;
}

duCtrlManager::Scope::Scope(duCtrlManager* manager) : manager_(manager) {
  if (manager_ != nullptr) ++manager_->depth_;
}

duCtrlManager::Scope::~Scope() {
  if (manager_ == nullptr || --manager_->depth_ > 0) return;
  manager_->FreeRetired();
  if (manager_->destroyed_) delete manager_;
}

duCtrlManager::duCtrlManager(duWindowManager* window_manager)
    : window_manager_(window_manager), caret_timer_id_(static_cast<UINT_PTR>(AllocTimerId())) {}

duCtrlManager::~duCtrlManager() {
  FreeRetired();
  for (HBITMAP* bitmap : {&window_bitmap_, &caret_bitmap_, &scratch_}) {
    if (*bitmap != nullptr) DeleteObject(*bitmap);
    *bitmap = nullptr;
  }
}

void duCtrlManager::Discard() { delete this; }

duResManager* duCtrlManager::GetResManager() const {
  return window_manager_ != nullptr ? window_manager_->GetResManager() : nullptr;
}

duWindow* duCtrlManager::GetRoot() const {
  return zorder_ != nullptr ? static_cast<duWindow*>(zorder_->GetRoot()) : nullptr;
}

bool duCtrlManager::IsLayered() const { return (GetWindowLongPtrW(hwnd_, GWL_EXSTYLE) & WS_EX_LAYERED) != 0; }

int duCtrlManager::Attach(HWND hwnd, tinyxml2::XMLElement* window_template) {
  if (!IsWindow(hwnd) || window_template == nullptr || GetCtrlManager(hwnd) != nullptr) return 0;
  duPlugin* root = vexo::guibase::create_plugin(window_template->Name());
  if (root == nullptr) return 0;
  SetPropW(hwnd, DU_CTRL_MANAGER_PROPERTY, this);
  hwnd_ = hwnd;
  root->SetZorder(0);
  root->CreateFromXml(window_template, this);
  zorder_ = std::make_unique<duZorderList>(root);
  if (zorder_->GetRoot() == nullptr) {
    // Not the window element of the keyword set: nothing of the tree stays live.
    for (duPlugin* plugin : subtree_breadth_first(root)) plugin->Destroy();
    zorder_.reset();
    RemovePropW(hwnd, DU_CTRL_MANAGER_PROPERTY);
    hwnd_ = nullptr;
    return 0;
  }
  // Names first, then OnInit, each from the highest layer down and each layer last to first:
  // of two elements with one name, the one on top is registered.
  std::vector<duPlugin*> top_down;
  zorder_->FindTopDown([&top_down](duPlugin* plugin) {
    top_down.push_back(plugin);
    return false;
  });
  for (duPlugin* plugin : top_down) AddPluginName(plugin);
  for (duPlugin* plugin : top_down) plugin->OnInit();

  SetClassLongPtrW(hwnd, GCL_STYLE, static_cast<LONG_PTR>(GetClassLongPtrW(hwnd, GCL_STYLE) | kClassStyles));
  SetWindowLongPtrW(hwnd, GWL_STYLE, (GetWindowLongPtrW(hwnd, GWL_STYLE) & kStyleKeep) | kStyleAdd);
  SetWindowLongPtrW(hwnd, GWL_EXSTYLE, GetWindowLongPtrW(hwnd, GWL_EXSTYLE) & ~kExStyleDrop);
  previous_proc_ = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&duCtrlManager::WindowProc)));
  ::SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, kFrameChanged);
  GetRoot()->PlaceWindow();
  if (IsLayered()) {
    HDC dc = GetDC(hwnd);
    FullPaint(dc);
    ReleaseDC(hwnd, dc);
  }
  tooltip_ = CreateWindowExW(0, vexo::guibase::kTooltipClass, u"", WS_POPUP, 0, 0, 0, 0, hwnd, nullptr, nullptr, nullptr);
  if (tooltip_ != nullptr) {
    ::SetWindowPos(tooltip_, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOOWNERZORDER | SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);
  }
  return 1;
}

void duCtrlManager::Retire(duPlugin* plugin) {
  if (!is_live(plugin)) return;
  if (focus_ == plugin) focus_ = nullptr;
  if (hover_ == plugin) hover_ = nullptr;
  if (capture_ == plugin) {
    capture_ = nullptr;
    if (::GetCapture() == hwnd_) ReleaseCapture();
    plugin->OnCaptureChanged(nullptr);
  }
  if (zorder_ != nullptr) zorder_->Remove(plugin);
  RemovePluginName(plugin);
  hooks_.erase(plugin);
  // Its timers stop with it: liveness is an address test, and an element made later at the
  // same address must not inherit them.
  for (auto it = timers_.begin(); it != timers_.end();) {
    if (it->second == plugin) {
      KillTimer(hwnd_, it->first);
      it = timers_.erase(it);
    } else {
      ++it;
    }
  }
  vexo::guibase::state().live_plugins.erase(plugin);
  retired_.push_back(plugin);
}

void duCtrlManager::FreeRetired() {
  while (!retired_.empty()) {
    std::vector<duPlugin*> batch;
    batch.swap(retired_);
    for (duPlugin* plugin : batch) plugin->Destroy();
  }
}

void duCtrlManager::Teardown() {
  HideToolTip();
  if (IsWindow(tooltip_)) DestroyWindow(tooltip_);
  tooltip_ = nullptr;
  std::vector<duPlugin*> plugins;
  if (zorder_ != nullptr) {
    zorder_->ForEachBottomUp([&](duPlugin* plugin) {
      if (is_live(plugin)) plugins.push_back(plugin);
    });
  }
  zorder_.reset();
  timers_.clear();
  hooks_.clear();
  names_.clear();
  names_of_.clear();
  focus_ = hover_ = capture_ = nullptr;
  for (duPlugin* plugin : plugins) {
    vexo::guibase::state().live_plugins.erase(plugin);
    retired_.push_back(plugin);
  }
}

int duCtrlManager::SetFocusPlugin(duPlugin* plugin, int flag) {
  if (!is_live(plugin) || plugin->GetHwnd() != hwnd_ || plugin->IsDisable() != 0) return 0;
  Scope scope(this);
  duPlugin* root = GetRoot();
  if (flag == 0) {
    if (plugin != focus_ || plugin == root) return 0;
    plugin->SetFocus(0);
    plugin->NotifyUser(DUM_KILLFOCUS, 0, 0);
    if (destroyed_) return 1;
    if (is_live(plugin)) plugin->OnKillFocus(plugin);
    Plugin_Redraw(plugin, 1);
    if (destroyed_) return 1;
    focus_ = root;
    if (root != nullptr) root->SetFocus(1);
    return 1;
  }
  if (plugin == focus_) return 0;
  duPlugin* old = focus_;
  if (is_live(old)) {
    old->SetFocus(0);
    old->NotifyUser(DUM_KILLFOCUS, 0, 0);
    if (destroyed_) return 1;
    if (is_live(old)) old->OnKillFocus(plugin);
    Plugin_Redraw(old, 1);
    if (destroyed_) return 1;
  }
  if (is_live(plugin)) {
    plugin->SetFocus(1);
    plugin->NotifyUser(DUM_SETFOCUS, 0, 0);
    if (destroyed_) return 1;
    if (is_live(plugin)) plugin->OnSetFocus(old);
    Plugin_Redraw(plugin, 1);
    if (destroyed_) return 1;
  }
  focus_ = is_live(plugin) ? plugin : root;
  return 1;
}

int duCtrlManager::SetPluginVisible(duPlugin* plugin, int visible) {
  if (!is_live(plugin) || (plugin->IsVisible() != 0) == (visible != 0)) return 0;
  Scope scope(this);
  plugin->SetVisible(visible);
  for (duPlugin* p : subtree_breadth_first(plugin)) {
    const vexo::guibase::PluginClass* cls = vexo::guibase::find_plugin_class(keyword_of(p).c_str());
    HWND hosted = cls != nullptr && cls->hosted_window != nullptr ? cls->hosted_window(p) : nullptr;
    if (IsWindow(hosted)) ShowWindow(hosted, visible_with_ancestors(p) ? SW_SHOW : SW_HIDE);
  }
  if (plugin->GetParent() != nullptr) {
    DispatchEvent(plugin->GetParent(), DUEVT_CHILDSHOW, reinterpret_cast<intptr_t>(plugin), visible);
  }
  if (destroyed_) return 1;
  plugin->NotifyUser(DUM_SHOWCONTROL, visible, 0);
  if (destroyed_) return 1;
  duPlugin* lost_focus = nullptr;
  if (is_live(focus_) && !visible_with_ancestors(focus_)) {
    lost_focus = focus_;
    focus_ = nullptr;
    lost_focus->SetFocus(0);
    RECT r;
    lost_focus->GetRect(&r);
    lost_focus->OnMouseLeave(r.left - 1, r.top - 1);
    if (destroyed_) return 1;
  }
  if (is_live(hover_) && !visible_with_ancestors(hover_)) {
    duPlugin* hover = hover_;
    hover_ = nullptr;
    RECT r;
    hover->GetRect(&r);
    if (hover != lost_focus) hover->OnMouseLeave(r.left - 1, r.top - 1);
    if (destroyed_) return 1;
  }
  if (is_live(capture_) && !visible_with_ancestors(capture_)) ReleaseCapturePlugin(capture_);
  return 1;
}

int duCtrlManager::SetPluginDisable(duPlugin* plugin, int disable) {
  if (!is_live(plugin) || (plugin->IsDisable() != 0) == (disable != 0)) return 0;
  Scope scope(this);
  const int previous = plugin->IsDisable();
  plugin->SetDisable(disable);
  if (disable != 0 && plugin == hover_) {
    RECT r;
    plugin->GetRect(&r);
    plugin->OnMouseLeave(r.left - 1, r.top - 1);
  }
  return previous;
}

int duCtrlManager::DispatchEvent(duPlugin* plugin, int code, intptr_t a, intptr_t b) {
  if (!is_live(plugin)) return 0;
  switch (code) {
    case DUEVT_CHILDSIZE:
      plugin->OnChildSize(reinterpret_cast<duPlugin*>(a));
      break;
    case DUEVT_CHILDSHOW:
      plugin->OnChildShow(reinterpret_cast<duPlugin*>(a), static_cast<int>(b));
      break;
    case DUEVT_MOUSEMOVE:
      if (plugin->IsDisable() == 0) plugin->OnMouseMove(static_cast<int>(a), static_cast<int>(b));
      break;
    default:
      break;
  }
  return 1;
}

duPlugin* duCtrlManager::GetPluginByName(LPCWSTR name) {
  if (name == nullptr) return nullptr;
  auto it = names_.find(name);
  return it != names_.end() && is_live(it->second) ? it->second : nullptr;
}

int duCtrlManager::AddPluginName(duPlugin* plugin) {
  if (plugin == nullptr) return 0;
  if (!names_.emplace(plugin->GetName(), plugin).second) {
    DebugPrint(u"error: [%s] is repeated\n", plugin->GetName());
    return 0;
  }
  names_of_.emplace(plugin, plugin->GetName());
  return 1;
}

int duCtrlManager::RemovePluginName(duPlugin* plugin) {
  // Only the entries that point at this element: after SetName, or with a name that another
  // element registered first, the entry of its current name belongs to someone else.
  // The element's own index finds them without a walk over every name of the window.
  int erased = 0;
  auto [first, last] = names_of_.equal_range(plugin);
  for (auto it = first; it != last; ++it) {
    auto entry = names_.find(it->second);
    if (entry != names_.end() && entry->second == plugin) {
      names_.erase(entry);
      ++erased;
    }
  }
  names_of_.erase(first, last);
  return erased;
}

duPlugin* duCtrlManager::ClonePlugin(duPlugin* source, duPlugin* parent, duPlugin* after, int index) {
  // The clone is made from the skin description, which goes with the skin.
  if (window_manager_ == nullptr || !is_live(source) || !is_live(parent)) return nullptr;
  tinyxml2::XMLElement* xml = source->GetXmlElement();
  duPlugin* clone = xml != nullptr ? vexo::guibase::create_plugin(xml->Name()) : nullptr;
  if (clone == nullptr) return nullptr;
  clone->SetParent(parent);
  if (!clone->CreateFromXml(xml, this)) {
    clone->Destroy();
    return nullptr;
  }
  const std::vector<duPlugin*> subtree = subtree_breadth_first(clone);
  for (duPlugin* plugin : subtree) {
    plugin->SetName(vexo::format(u"%s%d", plugin->GetName(), index).c_str());
    zorder_->Add(plugin);
    AddPluginName(plugin);
  }
  for (duPlugin* plugin : subtree) plugin->OnInit();
  vexo::guibase::insert_child_after(parent, clone, after);
  return clone;
}

int duCtrlManager::DeletePlugin(duPlugin* plugin) {
  if (!is_live(plugin) || plugin == GetRoot()) return 0;
  Scope scope(this);
  for (duPlugin* p : subtree_breadth_first(plugin)) {
    duPlugin* parent = p->GetParent();
    if (is_live(parent)) parent->OnChildDelete(p);
    if (destroyed_) return 0;
  }
  if (!is_live(plugin)) return 0;
  vexo::guibase::unlink_from_siblings(plugin);
  for (duPlugin* p : subtree_breadth_first(plugin)) Retire(p);
  return 0;
}

int duCtrlManager::SetPluginTimer(duPlugin* plugin, UINT_PTR id, UINT elapse_ms) {
  if (!is_live(plugin) || !timers_.emplace(id, plugin).second) return 0;
  SetTimer(hwnd_, id, elapse_ms, nullptr);
  return 1;
}

int duCtrlManager::KillPluginTimer(UINT_PTR id) {
  if (timers_.erase(id) == 0) return 0;
  KillTimer(hwnd_, id);
  return 1;
}

duPlugin* duCtrlManager::GetTimerPlugin(UINT_PTR id) {
  auto it = timers_.find(id);
  if (it == timers_.end()) return nullptr;
  if (is_live(it->second)) return it->second;
  KillTimer(hwnd_, id);
  timers_.erase(it);
  return nullptr;
}

int duCtrlManager::AddHook(duPlugin* plugin) {
  return is_live(plugin) && hooks_.insert(plugin).second ? 1 : 0;
}

int duCtrlManager::RemoveHook(duPlugin* plugin) { return static_cast<int>(hooks_.erase(plugin)); }

duPlugin* duCtrlManager::SetCapturePlugin(duPlugin* plugin) {
  if (!is_live(plugin)) return nullptr;
  Scope scope(this);
  ::SetCapture(hwnd_);
  duPlugin* previous = capture_;
  capture_ = plugin;
  if (!is_live(previous)) return nullptr;
  previous->OnCaptureChanged(plugin);
  return previous;
}

int duCtrlManager::ReleaseCapturePlugin(duPlugin* plugin) {
  Scope scope(this);
  capture_ = nullptr;
  ReleaseCapture();
  if (is_live(plugin)) plugin->OnCaptureChanged(nullptr);
  return 1;
}

namespace {

// Whether the tooltip tracks the cursor: for a child window of the desktop window.
bool tracking_tooltip(HWND hwnd) {
  return (GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_CHILD) != 0 && GetParent(hwnd) == GetDesktopWindow();
}

}  // namespace

void duCtrlManager::ShowToolTip(LPCWSTR text) {
  using namespace vexo::guibase;
  if (tooltip_ == nullptr || text == nullptr || text[0] == 0) return;
  ToolInfo tool{};
  tool.cbSize = kToolInfoShortSize;
  tool.hwnd = hwnd_;
  tool.lpszText = const_cast<LPWSTR>(text);
  if (tracking_tooltip(hwnd_)) {
    tool.uFlags = kTtfTrack | kTtfAbsolute | kTtfIdIsHwnd;
    tool.uId = 0;
    SendMessageW(tooltip_, kTtmAddToolW, 0, reinterpret_cast<LPARAM>(&tool));
    POINT cursor{0, 0};
    GetCursorPos(&cursor);
    SendMessageW(tooltip_, kTtmTrackPosition, 0,
                 MAKELPARAM(static_cast<WORD>(cursor.x + 15), static_cast<WORD>(cursor.y + 15)));
    SendMessageW(tooltip_, kTtmTrackActivate, TRUE, reinterpret_cast<LPARAM>(&tool));
  } else {
    tool.uId = 1;
    GetClientRect(hwnd_, &tool.rect);
    SendMessageW(tooltip_, kTtmAddToolW, 0, reinterpret_cast<LPARAM>(&tool));
    SendMessageW(tooltip_, kTtmPop, 0, 0);
  }
}

void duCtrlManager::HideToolTip() {
  using namespace vexo::guibase;
  if (tooltip_ == nullptr) return;
  ToolInfo tool{};
  tool.cbSize = kToolInfoShortSize;
  tool.hwnd = hwnd_;
  if (tracking_tooltip(hwnd_)) {
    tool.uId = 0;
    SendMessageW(tooltip_, kTtmTrackActivate, FALSE, reinterpret_cast<LPARAM>(&tool));
  } else {
    tool.uId = 1;
  }
  SendMessageW(tooltip_, kTtmDelToolW, 0, reinterpret_cast<LPARAM>(&tool));
}

void duCtrlManager::UpdateEditFonts() {
  if (zorder_ == nullptr) return;
  zorder_->ForEachBottomUp([](duPlugin* plugin) {
    const std::string keyword = keyword_of(plugin);
    if (!is_live(plugin) || !vexo::guibase::ascii_iequal(keyword, "edit")) return;
    const vexo::guibase::PluginClass* cls = vexo::guibase::find_plugin_class(keyword.c_str());
    if (cls != nullptr && cls->refresh_font != nullptr) cls->refresh_font(plugin);
  });
}

void duCtrlManager::NextTabFocus() {
  if (zorder_ == nullptr) return;
  std::vector<duPlugin*> order;
  zorder_->ForEachBottomUp([&](duPlugin* plugin) {
    if (is_live(plugin) && visible_with_ancestors(plugin) && plugin->GetTabOrderField() > 0) order.push_back(plugin);
  });
  if (order.empty()) return;
  std::stable_sort(order.begin(), order.end(),
                   [](duPlugin* a, duPlugin* b) { return a->GetTabOrderField() < b->GetTabOrderField(); });
  auto current = std::find(order.begin(), order.end(), focus_);
  duPlugin* next = current == order.end() || current + 1 == order.end() ? order.front() : *(current + 1);
  SetFocusPlugin(next, 1);
}
