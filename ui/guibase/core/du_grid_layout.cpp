#include "ui/guibase/core/du_grid_layout.h"

#include "ui/guibase/core/internal/clamp.h"
#include "ui/guibase/core/plugin_factory.h"

using vexo::guibase::clamp_to_int;

namespace {

duPlugin* create_grid_layout() { return new duGridLayout; }

const vexo::guibase::PluginClassRegistrar kGridLayout({"gridlayout", create_grid_layout, nullptr, nullptr});

}  // namespace

void duGridLayout::Destroy() { delete this; }

void duGridLayout::OnCreate() {
  AddProperty(u"grid", DU_PROPERTY_BOOL, &grid_);
  AddProperty(u"startx", DU_PROPERTY_LONG, &start_x_);
  AddProperty(u"starty", DU_PROPERTY_LONG, &start_y_);
  AddProperty(u"xspace", DU_PROPERTY_LONG, &x_space_);
  AddProperty(u"yspace", DU_PROPERTY_LONG, &y_space_);
  AddProperty(u"maxcount", DU_PROPERTY_LONG, &max_count_);
  AddProperty(u"itemwidth", DU_PROPERTY_LONG, &item_width_);
  AddProperty(u"itemheight", DU_PROPERTY_LONG, &item_height_);
}

void duGridLayout::OnInit() {
  if (grid_ != 0) Arrange();
}

void duGridLayout::DrawObject(HDC dc) { DrawOwnStyle(dc); }

int duGridLayout::IsGrid() { return grid_; }
void duGridLayout::SetGrid(int grid) { grid_ = grid; }
int duGridLayout::GetStartX() { return start_x_; }
void duGridLayout::SetStartX(int x) { start_x_ = x; }
int duGridLayout::GetStartY() { return start_y_; }
void duGridLayout::SetStartY(int y) { start_y_ = y; }
int duGridLayout::GetXSpace() { return x_space_; }
void duGridLayout::SetXSpace(int space) { x_space_ = space; }
int duGridLayout::GetYSpace() { return y_space_; }
void duGridLayout::SetYSpace(int space) { y_space_ = space; }
int duGridLayout::GetMaxCount() { return max_count_; }
int duGridLayout::GetItemWidth() { return item_width_; }
void duGridLayout::SetItemWidth(int width) { item_width_ = width; }
int duGridLayout::GetItemHeight() { return item_height_; }
void duGridLayout::SetItemHeight(int height) { item_height_ = height; }

void duGridLayout::Arrange() {
  int count = 0;
  for (duPlugin* child = GetFirstChild(); child != nullptr; child = child->GetNextSibling()) ++count;
  if (max_count_ < count) return;
  RECT rect;
  GetRect(&rect);
  const int64_t width = int64_t{rect.right} - rect.left;
  const int64_t row_step = int64_t{item_height_} + y_space_;
  int64_t x = start_x_;
  int64_t y = start_y_;
  const int span = max_count_ - count;
  int index = 0;
  for (duPlugin* child = GetFirstChild(); child != nullptr; child = child->GetNextSibling(), ++index) {
    if (index < span) {
      child->SetLeft(clamp_to_int(x));
      child->SetTop(clamp_to_int(y));
      child->SetWidth(clamp_to_int(int64_t{x_space_} + 2 * int64_t{item_width_}));
      x = start_x_;
      y += row_step;
    } else {
      child->SetTop(clamp_to_int(y));
      child->SetLeft(clamp_to_int(x));
      x += int64_t{item_width_} + x_space_;
      if (x + item_width_ > width) {
        x = start_x_;
        y += row_step;
      }
    }
  }
  Resize(nullptr);
}
