#include "ui/guibase/core/du_tab_ctrl_ex.h"

#include <algorithm>

#include "platform/text/text.h"
#include "ui/guibase/core/draw_text_alpha.h"
#include "ui/guibase/core/du_font.h"
#include "ui/guibase/core/du_image.h"
#include "ui/guibase/core/image_painters.h"
#include "ui/guibase/core/internal/clamp.h"
#include "ui/guibase/core/plugin_exports.h"
#include "ui/guibase/core/plugin_factory.h"

using vexo::guibase::clamp_to_int;

namespace {

duPlugin* create_tab_ctrl_ex() { return new duTabCtrlEx; }

const vexo::guibase::PluginClassRegistrar kTabCtrlEx({"tabctrlex", create_tab_ctrl_ex, nullptr, nullptr});

// The frames of the tab image, top to bottom.
constexpr int kFrameSelected = 0;
constexpr int kFrameNormal = 1;
constexpr int kFrameHovered = 2;

// DrawTextAlpha: centred vertically, one line ending in "...".
constexpr UINT kTabTextFlags = 0x4 | 0x20;
constexpr int kTextGap = 4;

}  // namespace

duTabCtrlEx::~duTabCtrlEx() { DeleteAllItems(); }

void duTabCtrlEx::OnCreate() {
  AddProperty(u"tabimage", DU_PROPERTY_IMAGE, tab_image_);
  AddProperty(u"left_part", DU_PROPERTY_LONG, &left_part_);
  AddProperty(u"right_part", DU_PROPERTY_LONG, &right_part_);
  AddProperty(u"normalitemwidth", DU_PROPERTY_LONG, &normal_item_width_);
  AddProperty(u"maxctrlwidth", DU_PROPERTY_LONG, &max_ctrl_width_);
  AddProperty(u"tabspace", DU_PROPERTY_LONG, &tab_space_);
  AddProperty(u"iconx", DU_PROPERTY_LONG, &icon_x_);
  AddProperty(u"icony", DU_PROPERTY_LONG, &icon_y_);
  AddProperty(u"iconwidth", DU_PROPERTY_LONG, &icon_width_);
  AddProperty(u"iconheight", DU_PROPERTY_LONG, &icon_height_);
  AddProperty(u"closebuttonx", DU_PROPERTY_LONG, &close_x_);
  AddProperty(u"closebuttony", DU_PROPERTY_LONG, &close_y_);
  AddProperty(u"closebuttonwidth", DU_PROPERTY_LONG, &close_width_);
  AddProperty(u"closebuttonheight", DU_PROPERTY_LONG, &close_height_);
  AddProperty(u"closebuttonstyle", DU_PROPERTY_STYLEGROUP, close_style_);
  AddProperty(u"font", DU_PROPERTY_FONT, font_);
}

void duTabCtrlEx::OnInit() {
  tab_width_ = normal_item_width_;
  BuildShape();
}

void duTabCtrlEx::BuildShape() {
  shape_.clear();
  shape_width_ = shape_height_ = shape_box_height_ = 0;
  auto* image = static_cast<duImage*>(GetResObj(tab_image_, DU_RES_IMAGE));
  if (image == nullptr || image->GetBits() == nullptr) return;
  const int width = image->GetWidth();
  const int height = image->GetHeight() / 3;
  if (width <= 0 || height <= 0) return;
  const auto* pixels = static_cast<const uint32_t*>(image->GetBits());
  shape_.assign(static_cast<size_t>(width) * height, 0);
  int top = height;
  int bottom = -1;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const bool opaque = (pixels[static_cast<size_t>(y) * width + x] >> 24) != 0;
      shape_[static_cast<size_t>(y) * width + x] = opaque ? 1 : 0;
      if (opaque) {
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
    }
  }
  shape_width_ = width;
  shape_height_ = height;
  shape_box_height_ = bottom >= top ? bottom - top + 1 : 0;
}

bool duTabCtrlEx::InTabShape(int x, int y) const {
  if (shape_.empty() || x < 0 || y < 0) return false;
  auto mask = [this](int64_t mx, int y) {
    return mx >= 0 && mx < shape_width_ && y < shape_height_ && shape_[static_cast<size_t>(y) * shape_width_ + mx] != 0;
  };
  const int64_t right_start = int64_t{tab_width_} - right_part_;
  if (x < left_part_) return mask(x, y);
  if (x >= right_start) return mask(int64_t{shape_width_} - right_part_ + (x - right_start), y);
  return y < shape_box_height_;
}

int duTabCtrlEx::FrameHeight() {
  auto* image = static_cast<duImage*>(GetResObj(tab_image_, DU_RES_IMAGE));
  return image != nullptr ? image->GetHeight() / 3 : 0;
}

RECT duTabCtrlEx::GetTabRect(int index) {
  RECT r;
  GetRect(&r);
  const int64_t left = int64_t{index} * (int64_t{tab_width_} - tab_space_);
  const int height = r.bottom - r.top;
  return RECT{clamp_to_int(left), height - FrameHeight(), clamp_to_int(left + tab_width_), height};
}

RECT duTabCtrlEx::CloseRect(const RECT& tab) const {
  const int64_t left = int64_t{tab.right} + close_x_;
  const int64_t top = int64_t{tab.top} + close_y_;
  return RECT{clamp_to_int(left), clamp_to_int(top), clamp_to_int(left + close_width_), clamp_to_int(top + close_height_)};
}

int duTabCtrlEx::GetCloseState(int index) const { return Valid(index) ? items_[index]->close_state : 0; }

int duTabCtrlEx::HitTab(int x, int y) {
  auto hit = [&](int i) {
    const RECT tab = GetTabRect(i);
    return duRect(tab).PtInRect(x, y) && InTabShape(x - tab.left, y - tab.top);
  };
  if (Valid(selected_) && hit(selected_)) return selected_;
  for (int i = 0; i < static_cast<int>(items_.size()); ++i) {
    if (hit(i)) return i;
  }
  return -1;
}

void duTabCtrlEx::ClearHover() {
  if (hovered_ == -1) return;
  if (Valid(hovered_)) items_[hovered_]->close_state = 1;
  hovered_ = -1;
  Plugin_Redraw(this, 1);
}

void duTabCtrlEx::OnMouseMove(int x, int y) {
  if (items_.empty() || GetResObj(tab_image_, DU_RES_IMAGE) == nullptr) return;
  RECT r;
  GetRect(&r);
  const int px = x - r.left;
  const int py = y - r.top;
  const int hit = HitTab(px, py);
  if (hit < 0) {
    ClearHover();
    return;
  }
  bool changed = false;
  if (hit != hovered_) {
    if (Valid(hovered_) && items_[hovered_]->close_state == 2) items_[hovered_]->close_state = 1;
    hovered_ = hit;
    changed = true;
  }
  const int close = duRect(CloseRect(GetTabRect(hit))).PtInRect(px, py) ? 2 : 1;
  if (items_[hit]->close_state != close) {
    items_[hit]->close_state = close;
    changed = true;
  }
  if (changed) Plugin_Redraw(this, 1);
}

void duTabCtrlEx::OnMouseLeave(int, int) { ClearHover(); }

void duTabCtrlEx::OnMouseLDown(int x, int y) {
  if (!Valid(hovered_)) return;
  RECT r;
  GetRect(&r);
  if (GetResObj(tab_image_, DU_RES_IMAGE) != nullptr &&
      duRect(CloseRect(GetTabRect(hovered_))).PtInRect(x - r.left, y - r.top)) {
    RemoveItem(hovered_);
    Plugin_Redraw(this, 1);
    return;
  }
  if (selected_ == hovered_) return;
  selected_ = hovered_;
  Plugin_Redraw(this, 1);
}

void duTabCtrlEx::DrawTab(HDC dc, int index, int frame) {
  auto* image = static_cast<duImage*>(GetResObj(tab_image_, DU_RES_IMAGE));
  const duTabItem* item = items_[index];
  const RECT tab = GetTabRect(index);
  const int alpha = GetAlpha();
  const int frame_height = image->GetHeight() / 3;
  DrawImageStretchHorz(dc, tab.left, tab.top, tab.right - tab.left, tab.bottom - tab.top, image, 0,
                       frame * frame_height, image->GetWidth(), frame_height, left_part_, right_part_, alpha);
  if (auto* icon = static_cast<duImage*>(GetResObj(item->icon, DU_RES_IMAGE))) {
    DrawImageNormal(dc, clamp_to_int(int64_t{tab.left} + icon_x_), clamp_to_int(int64_t{tab.top} + icon_y_), icon_width_,
                    icon_height_, icon, 0, 0, alpha);
  }
  const RECT close = CloseRect(tab);
  DrawByStyle(this, close_style_, dc, &close, static_cast<UINT>(item->close_state), nullptr, alpha);
  const RECT box{clamp_to_int(int64_t{tab.left} + icon_x_ + icon_width_ + kTextGap), tab.top,
                 clamp_to_int(int64_t{tab.right} + close_x_ - kTextGap), tab.bottom};
  const int length = static_cast<int>(vexo::wlen(item->text));
  if (duRect(box).IsEmpty() || length == 0) return;
  DrawTextAlpha(dc, static_cast<duFont*>(GetResObj(font_, DU_RES_FONT)), GetTextColor(dc), item->text, length, &box,
                kTabTextFlags, alpha);
}

void duTabCtrlEx::DrawObject(HDC dc) {
  DrawOwnStyle(dc);
  if (GetResObj(tab_image_, DU_RES_IMAGE) == nullptr) return;
  for (int i = static_cast<int>(items_.size()) - 1; i >= 0; --i) {
    if (i != selected_) DrawTab(dc, i, i == hovered_ ? kFrameHovered : kFrameNormal);
  }
  if (Valid(selected_)) DrawTab(dc, selected_, kFrameSelected);
}

void duTabCtrlEx::DeleteAllItems() {
  for (duTabItem* item : items_) delete item;
  items_.clear();
}

int duTabCtrlEx::InsertItem(LPCWSTR text, LPCWSTR icon, duPlugin* page) {
  auto* item = new duTabItem{};
  duCopyName(item->text, DU_NAME_SIZE, text);
  duCopyName(item->icon, DU_NAME_SIZE, icon);
  if (vexo::guibase::is_live(page)) duCopyName(item->page, DU_NAME_SIZE, page->GetName());
  item->close_state = 1;
  items_.push_back(item);
  const int64_t n = static_cast<int64_t>(items_.size());
  int64_t total = n * tab_width_ - (n - 1) * tab_space_;
  // A limit of 0 is no limit: a strip without "maxctrlwidth" keeps its tabs at full width.
  if (max_ctrl_width_ > 0 && max_ctrl_width_ < total) {
    tab_width_ = clamp_to_int((int64_t{max_ctrl_width_} + (n - 1) * tab_space_) / n);
    total = max_ctrl_width_;
  }
  SetWidth(clamp_to_int(total));
  Resize(nullptr);
  return static_cast<int>(n - 1);
}

int duTabCtrlEx::RemoveItem(int index) {
  if (!Valid(index)) return 0;
  duTabItem* item = items_[index];
  duPlugin* page = item->page[0] != 0 ? GetPluginByName(item->page) : nullptr;
  if (page != nullptr) page->SetVisible(0);
  delete item;
  items_.erase(items_.begin() + index);
  const int n = static_cast<int>(items_.size());
  // The selection stays on its tab: one down when a tab before it went, the tab before it when
  // it went itself, and never past the list.
  if (index == selected_) {
    selected_ = std::max(0, index - 1);
  } else if (selected_ > index) {
    --selected_;
  }
  selected_ = std::clamp(selected_, 0, std::max(0, n - 1));
  if (hovered_ == index) {
    hovered_ = -1;
  } else if (hovered_ > index) {
    --hovered_;
  }
  if (n > 0) {
    tab_width_ = clamp_to_int(std::min<int64_t>(normal_item_width_, (int64_t{n - 1} * tab_space_ + GetWidth()) / n));
    SetWidth(clamp_to_int(int64_t{n} * tab_width_ - int64_t{n - 1} * tab_space_));
  } else {
    SetWidth(0);
  }
  Resize(nullptr);
  return 1;
}

int duTabCtrlEx::GetItemCount() { return static_cast<int>(items_.size()); }

duPlugin* duTabCtrlEx::GetItemPage(int index) {
  if (!Valid(index) || items_[index]->page[0] == 0) return nullptr;
  return GetPluginByName(items_[index]->page);
}

void duTabCtrlEx::SetItemPage(int index, duPlugin* page) {
  if (!Valid(index)) return;
  duCopyName(items_[index]->page, DU_NAME_SIZE, vexo::guibase::is_live(page) ? page->GetName() : nullptr);
}

LPCWSTR duTabCtrlEx::GetItemIcon(int index) { return Valid(index) ? items_[index]->icon : nullptr; }

void duTabCtrlEx::SetItemIcon(int index, LPCWSTR icon) {
  if (Valid(index)) duCopyName(items_[index]->icon, DU_NAME_SIZE, icon);
}

LPCWSTR duTabCtrlEx::GetItemText(int index) { return Valid(index) ? items_[index]->text : nullptr; }

void duTabCtrlEx::SetItemText(int index, LPCWSTR text) {
  if (Valid(index)) duCopyName(items_[index]->text, DU_NAME_SIZE, text);
}

int duTabCtrlEx::GetItemData(int index) { return Valid(index) ? items_[index]->data : 0; }

void duTabCtrlEx::SetItemData(int index, int data) {
  if (Valid(index)) items_[index]->data = data;
}
