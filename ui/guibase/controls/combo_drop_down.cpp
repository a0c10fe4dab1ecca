// duComboBox: the drop-down window ("DUCOMBOXLISTBOXWND") and its nested modal loop.
#include <algorithm>

#include "platform/gdi/icon.h"
#include "platform/kernel/kernel.h"
#include "platform/user/activation.h"
#include "platform/user/input.h"
#include "platform/user/paint.h"
#include "shared/messages.h"
#include "shared/skin_events.h"
#include "ui/guibase/controls/du_combo_box.h"
#include "ui/guibase/core/du_ctrl_manager.h"
#include "ui/guibase/core/du_scroll.h"
#include "ui/guibase/core/du_window_manager.h"
#include "ui/guibase/core/exports.h"
#include "ui/guibase/core/internal/ascii.h"
#include "ui/guibase/core/plugin_exports.h"
#include "ui/guibase/core/xml_readers.h"

#include <tinyxml2.h>

using namespace vexo::guibase;

namespace {

constexpr char16_t kDropDownClass[] = u"DUCOMBOXLISTBOXWND";
constexpr int kUnrollSteps = 6;
constexpr DWORD kUnrollPauseMs = 40;
constexpr DWORD kUnrollMostMs = 200;

void register_drop_down_class() {
  WNDCLASSW wc{};
  wc.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
  wc.lpfnWndProc = duComboBox::DropDownProc;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<intptr_t>(COLOR_WINDOW + 1));
  wc.lpszClassName = kDropDownClass;
  RegisterClassW(&wc);  // a second registration fails, the first stays
}

// The first ancestor of the window (itself included) that is not a child window.
HWND top_level_of(HWND hwnd) {
  while (hwnd != nullptr && (GetWindowLongW(hwnd, GWL_STYLE) & static_cast<LONG>(WS_CHILD)) != 0) {
    HWND parent = GetParent(hwnd);
    if (parent == nullptr || parent == GetDesktopWindow()) break;
    hwnd = parent;
  }
  return hwnd;
}

bool is_nonclient_mouse(UINT msg) { return msg >= WM_NCLBUTTONDOWN && msg <= WM_NCMBUTTONDBLCLK; }
bool is_client_mouse(UINT msg) { return msg >= WM_MOUSEMOVE && msg <= WM_MBUTTONDBLCLK; }
bool is_key(UINT msg) { return msg >= WM_KEYDOWN && msg <= WM_SYSDEADCHAR; }

}  // namespace

int duComboBox::DropDownHeight() {
  int height = windowheight_;
  duCtrlManager* manager = GetCtrlManager(GetHwnd());
  duWindowManager* skin = manager != nullptr ? manager->GetWindowManager() : nullptr;
  tinyxml2::XMLElement* window = skin != nullptr ? skin->FindWindowTemplate(window_) : nullptr;
  if (items_.empty() || window == nullptr) return height;
  for (tinyxml2::XMLElement* child = window->FirstChildElement(); child != nullptr; child = child->NextSiblingElement()) {
    if (!ascii_iequal(child->Name(), "listbox")) continue;
    const int64_t rows = int64_t{XmlGetInt(child, "itemheight")} * GetCount();
    const int64_t wanted = int64_t{XmlGetInt(child, "top")} + XmlGetInt(child, "bottom") + rows;
    height = static_cast<int>(std::clamp<int64_t>(wanted, INT32_MIN, height));
    break;
  }
  return height;
}

void duComboBox::OnMouseLDown(int x, int y) {
  if (!IsReadOnlyMode() && InTextArea(x, y)) {
    PressAt(x, y);
    return;
  }
  OpenDropDown();
}

// Press look, the window made and unrolled, the loop; then the combo's normal look again. A
// message the loop took but did not dispatch (the click or activation that ended it) is
// dispatched last, after the combo is done with itself.
void duComboBox::OpenDropDown() {
  SetState(DU_STATE_PRESS);
  Plugin_Redraw(this, 1);
  if (!is_live(this)) return;
  register_drop_down_class();
  HWND window = CreateDropDown();
  if (window == nullptr || !is_live(this)) return;
  drop_down_ = window;
  RunDropDownLoop(window);
}

HWND duComboBox::CreateDropDown() {
  RECT rect;
  GetRect(&rect);
  POINT corner{rect.left, rect.bottom};
  ClientToScreen(GetHwnd(), &corner);
  const int height = DropDownHeight();
  const int width = rect.right - rect.left;
  HWND window = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, kDropDownClass, u"", WS_CHILD, corner.x, corner.y,
                                width, height, GetDesktopWindow(),
                                reinterpret_cast<HMENU>(static_cast<intptr_t>(DU_COMBO_DROPDOWN_ID)), nullptr, this);
  if (window == nullptr || !is_live(this)) return window;
  constexpr UINT kShow = SWP_NOACTIVATE | SWP_SHOWWINDOW;
  if (height <= 6) {
    SetWindowPos(window, HWND_TOPMOST, corner.x, corner.y, width, height, kShow);
    UpdateWindow(window);
    return window;
  }
  const int step = height / 5 + 1;
  const DWORD start = GetTickCount();
  for (int i = 1; i <= kUnrollSteps && IsWindow(window); ++i) {
    const int shown = std::min(step * i, height);
    SetWindowPos(window, HWND_TOPMOST, corner.x, corner.y, width, shown, kShow);
    UpdateWindow(window);
    if (shown == height) break;
    Sleep(kUnrollPauseMs);
    if (GetTickCount() - start > kUnrollMostMs) {
      SetWindowPos(window, HWND_TOPMOST, corner.x, corner.y, width, height, kShow);
      UpdateWindow(window);
      break;
    }
  }
  return IsWindow(window) ? window : nullptr;
}

bool duComboBox::RunDropDownLoop(HWND window) {
  HWND host = GetHwnd();
  HWND top = top_level_of(host);
  MSG msg{};
  bool quit = false;
  bool pending = false;  // msg was fetched but not dispatched
  auto ended = [&] { return close_requested_ != 0 || GetActiveWindow() != top || !IsWindow(window); };
  while (!ended()) {
    if (!GetMessageW(&msg, nullptr, 0, 0)) {
      quit = true;
      break;
    }
    if (ended()) {
      pending = true;
      break;
    }
    if (is_nonclient_mouse(msg.message)) {
      pending = true;
      break;
    }
    if (is_client_mouse(msg.message) && msg.hwnd != window) {
      POINT point{GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)};
      MapWindowPoints(msg.hwnd, window, &point, 1);
      msg.lParam = MAKELPARAM(static_cast<WORD>(point.x), static_cast<WORD>(point.y));
      msg.hwnd = window;
    } else if (msg.message == WM_NCMOUSEMOVE || is_key(msg.message) || msg.message == WM_MOUSEWHEEL) {
      msg.hwnd = window;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
    if (!is_live(this)) {
      // The host deleted the combo (or destroyed its window) meanwhile.
      if (IsWindow(window)) DestroyWindow(window);
      return false;
    }
  }
  if (IsWindow(window)) DestroyWindow(window);
  if (quit) PostQuitMessage(static_cast<int>(msg.wParam));
  if (is_live(this)) {
    close_requested_ = 0;
    drop_down_ = nullptr;
    SetState(DU_STATE_NORMAL);
    Plugin_Redraw(this, 1);
  }
  // The message that ended the loop still goes to its window, whatever became of the combo.
  if (pending) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return is_live(this);
}

duListBox* duComboBox::DropDownList(HWND window) {
  return dynamic_cast<duListBox*>(::GetPluginByName(window, listbox_));
}

// The attach places the window by its template; it goes back under the combo at the size it was
// made with, which the template's root element takes.
bool duComboBox::FillDropDown(HWND window, const CREATESTRUCTW& create) {
  duCtrlManager* manager = GetCtrlManager(GetHwnd());
  duWindowManager* skin = manager != nullptr ? manager->GetWindowManager() : nullptr;
  if (skin == nullptr || WindowManager_Attach(skin, window, window_) == 0) return false;
  ::SetWindowPos(window, nullptr, create.x, create.y, create.cx, create.cy, SWP_NOZORDER | SWP_NOACTIVATE);
  duPlugin* root = ::GetPluginByName(window, window_);
  duListBox* list = DropDownList(window);
  if (root == nullptr || list == nullptr) return false;
  root->SetWidth(create.cx);
  root->SetHeight(create.cy);
  root->Resize(nullptr);
  list->SetHoverSelection(1);
  for (const auto& item : items_) {
    if (list->InsertItem(-1, item->text.c_str(), item->icon.c_str()) == 0) continue;
    const int at = list->GetCount() - 1;
    if (item->iconx != DU_COMBO_ICON_DEFAULT) list->SetItemIconX(at, item->iconx);
    if (item->icony != DU_COMBO_ICON_DEFAULT) list->SetItemIconY(at, item->icony);
    if (item->iconwidth != DU_COMBO_ICON_DEFAULT) list->SetItemIconWidth(at, item->iconwidth);
    if (item->iconheight != DU_COMBO_ICON_DEFAULT) list->SetItemIconHeight(at, item->iconheight);
    list->SetItemDisable(at, item->disable);
  }
  Plugin_SetFocus(list, 1);
  return true;
}

void duComboBox::OnListChoice(HWND window, int index) {
  duListBox* list = DropDownList(window);
  LPCWSTR text = list != nullptr ? list->GetItemText(index) : nullptr;
  const std::u16string chosen = text != nullptr ? text : u"";
  cur_sel_ = index;
  SetText(chosen.c_str());
  if (!is_live(this)) return;
  close_requested_ = 1;
  NotifyUser(DUM_COMBOSELCHANGE, index, 0);
}

LRESULT CALLBACK duComboBox::DropDownProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
  if (msg == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(l);
    auto* combo = static_cast<duComboBox*>(static_cast<duPlugin*>(create->lpCreateParams));
    if (!is_live(combo)) return FALSE;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(combo));
    return DefWindowProcW(hwnd, msg, w, l);
  }
  auto* combo = reinterpret_cast<duComboBox*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (combo == nullptr || !is_live(combo)) return DefWindowProcW(hwnd, msg, w, l);
  switch (msg) {
    case WM_MOUSEACTIVATE:
      // A child of the desktop is never activated by a click: the host's window stays active
      // and the loop goes on.
      return MA_NOACTIVATE;
    case WM_CREATE:
      return combo->FillDropDown(hwnd, *reinterpret_cast<const CREATESTRUCTW*>(l)) ? 0 : -1;
    case WM_LBUTTONDOWN: {
      duListBox* list = combo->DropDownList(hwnd);
      duPlugin* bar = list != nullptr ? list->GetVertScrollBar() : nullptr;
      RECT bar_rect{};
      if (bar != nullptr) Plugin_GetRect(bar, &bar_rect);
      const bool on_bar = bar != nullptr && duRect(bar_rect).PtInRect(GET_X_LPARAM(l), GET_Y_LPARAM(l));
      if (!on_bar) combo->close_requested_ = 1;
      return 0;
    }
    case WM_VEXO_SKIN_EVENT: {
      const auto* info = reinterpret_cast<const duNotifyInfo*>(l);
      duListBox* list = combo->DropDownList(hwnd);
      if (info != nullptr && list != nullptr && reinterpret_cast<duPlugin*>(w) == list &&
          info->code == DUM_LBSELCHANGED) {
        combo->OnListChoice(hwnd, static_cast<int>(info->param2));
      }
      return 0;
    }
    default:
      return DefWindowProcW(hwnd, msg, w, l);
  }
}
