// duComboBox: the items, the current item and the keys. The drop-down window and its loop are
// in combo_drop_down.cpp.
#include "ui/guibase/controls/du_combo_box.h"

#include <algorithm>

#include "platform/user/input.h"
#include "shared/skin_events.h"
#include "ui/guibase/core/plugin_exports.h"
#include "ui/guibase/core/plugin_factory.h"
#include "ui/guibase/core/xml_readers.h"

using namespace vexo::guibase;

namespace {

duPlugin* create_combo_box() { return new duComboBox; }

const PluginClassRegistrar kComboBox({"combobox", create_combo_box, nullptr, nullptr});

}  // namespace

duComboBox::~duComboBox() = default;

void duComboBox::Destroy() {
  Plugin_UnHookWindowMessage(this);
  delete this;
}

LPCWSTR duComboBox::GetType() { return u"duComboBox"; }

void duComboBox::OnCreate() {
  duEdit::OnCreate();
  AddProperty(u"window", DU_PROPERTY_STRING, window_);
  AddProperty(u"windowheight", DU_PROPERTY_LONG, &windowheight_);
  AddProperty(u"listbox", DU_PROPERTY_STRING, listbox_);
}

duComboBoxItem* duComboBox::At(int index) const {
  if (index < 0 || static_cast<size_t>(index) >= items_.size()) return nullptr;
  return items_[static_cast<size_t>(index)].get();
}

void duComboBox::OnMouseDbClick(int x, int y) {
  if (!IsReadOnlyMode()) duEdit::OnMouseDbClick(x, y);
}

int duComboBox::OnSetFocus(duPlugin* plugin) { return IsReadOnlyMode() ? 0 : duEdit::OnSetFocus(plugin); }

int duComboBox::OnSetCursor() { return IsReadOnlyMode() ? duPlugin::OnSetCursor() : duEdit::OnSetCursor(); }

void duComboBox::OnKeyDown(UINT key, UINT repeat, UINT flags) {
  if (key != VK_UP && key != VK_DOWN) {
    duEdit::OnKeyDown(key, repeat, flags);
    return;
  }
  if (items_.empty()) return;
  const int last = GetCount() - 1;
  const int index = std::clamp(cur_sel_ + (key == VK_UP ? -1 : 1), 0, last);
  SetCurSel(index);
  if (!is_live(this)) return;
  Plugin_Redraw(this, 1);
  NotifyUser(DUM_COMBOSELCHANGE, index, 0);
}

int duComboBox::GetDropDownClose() { return close_requested_; }
void duComboBox::SetDropDownClose(int flag) { close_requested_ = flag; }
int duComboBox::GetCount() { return static_cast<int>(items_.size()); }

// The current item keeps naming its row: a row inserted before it moves it down.
int duComboBox::InsertItem(int index, LPCWSTR text, LPCWSTR icon) {
  if (index < -1 || index > GetCount()) return 0;
  auto item = std::make_unique<duComboBoxItem>();
  item->iconx = item->icony = item->iconwidth = item->iconheight = DU_COMBO_ICON_DEFAULT;
  if (text != nullptr) item->text = text;
  if (icon != nullptr) item->icon = icon;
  const int at = index == -1 ? GetCount() : index;
  items_.insert(items_.begin() + at, std::move(item));
  if (cur_sel_ >= at) ++cur_sel_;
  return 1;
}

// The current item keeps naming its row; deleting that row leaves no current item.
int duComboBox::DeleteItem(int index) {
  if (At(index) == nullptr) return 0;
  items_.erase(items_.begin() + index);
  if (cur_sel_ == index) {
    cur_sel_ = -1;
  } else if (cur_sel_ > index) {
    --cur_sel_;
  }
  return 1;
}

void duComboBox::ResetContent() {
  items_.clear();
  SetText(u"");
  if (!is_live(this)) return;
  cur_sel_ = -1;
}

LPCWSTR duComboBox::GetItemText(int index) {
  duComboBoxItem* item = At(index);
  return item != nullptr ? item->text.c_str() : nullptr;
}

int duComboBox::SetItemText(int index, LPCWSTR text) {
  duComboBoxItem* item = At(index);
  if (item == nullptr) return 0;
  item->text = text != nullptr ? text : u"";
  return 1;
}

LPCWSTR duComboBox::GetItemIcon(int index) {
  duComboBoxItem* item = At(index);
  return item != nullptr ? item->icon.c_str() : nullptr;
}

int duComboBox::SetItemIcon(int index, LPCWSTR icon) {
  duComboBoxItem* item = At(index);
  if (item == nullptr) return 0;
  item->icon = icon != nullptr ? icon : u"";
  return 1;
}

#define DU_COMBO_ICON_FIELD(Name, field)                          \
  int duComboBox::Get##Name(int index) {                          \
    duComboBoxItem* item = At(index);                             \
    return item != nullptr ? item->field : DU_COMBO_ICON_DEFAULT; \
  }                                                               \
  int duComboBox::Set##Name(int index, int value) {               \
    duComboBoxItem* item = At(index);                             \
    if (item == nullptr) return 0;                                \
    item->field = value;                                          \
    return 1;                                                     \
  }

DU_COMBO_ICON_FIELD(ItemIconX, iconx)
DU_COMBO_ICON_FIELD(ItemIconY, icony)
DU_COMBO_ICON_FIELD(ItemIconWidth, iconwidth)
DU_COMBO_ICON_FIELD(ItemIconHeight, iconheight)

#undef DU_COMBO_ICON_FIELD

int duComboBox::GetCurSel() { return cur_sel_; }

void duComboBox::SetCurSel(int index) {
  if (index < -1 || index >= GetCount() || index == cur_sel_) return;
  if (index == -1) {
    SetText(u"");
  } else {
    const std::u16string text = items_[static_cast<size_t>(index)]->text;
    SetText(text.c_str());
  }
  if (!is_live(this)) return;
  cur_sel_ = index;
}

int duComboBox::GetItemData(int index) {
  duComboBoxItem* item = At(index);
  return item != nullptr ? item->data : 0;
}

void duComboBox::SetItemData(int index, int value) {
  if (duComboBoxItem* item = At(index)) item->data = value;
}

int duComboBox::AddString(LPCWSTR text, LPCWSTR icon) { return InsertItem(-1, text, icon) != 0 ? GetCount() : -1; }

int duComboBox::FindString(LPCWSTR text) {
  if (text == nullptr) return -1;
  for (size_t i = 0; i < items_.size(); ++i) {
    if (items_[i]->text == text) return static_cast<int>(i);
  }
  return -1;
}

int duComboBox::SelectString(LPCWSTR text) {
  const int index = FindString(text);
  if (index >= 0) SetCurSel(index);
  return index;
}

int duComboBox::IsItemDisable(int index) {
  duComboBoxItem* item = At(index);
  return item != nullptr ? item->disable : 0;
}

int duComboBox::SetItemDisable(int index, int flag) {
  duComboBoxItem* item = At(index);
  if (item == nullptr) return 0;
  item->disable = flag;
  return 1;
}
