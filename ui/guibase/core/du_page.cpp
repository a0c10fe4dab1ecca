#include "ui/guibase/core/du_page.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "platform/gdi/icon.h"
#include "platform/user/input.h"
#include "ui/guibase/core/du_style_group.h"
#include "ui/guibase/core/internal/clamp.h"
#include "ui/guibase/core/plugin_exports.h"
#include "ui/guibase/core/plugin_factory.h"
#include "ui/guibase/core/xml_readers.h"

using vexo::guibase::clamp_to_int;

namespace {

duPlugin* create_page() { return new duPage; }

const vexo::guibase::PluginClassRegistrar kPage({"page", create_page, nullptr, nullptr});

// Button states.
constexpr int kNormal = 1;
constexpr int kOver = 2;
constexpr int kPress = 4;
constexpr int kChecked = 256;
constexpr int kCheckedOver = 1024;
constexpr int kCheckedPress = 2048;

// "total" and "page" come from the skin and the host: a strip never holds more buttons than
// this (more could not be shown, and the state array must not grow without bound).
constexpr int64_t kMaxButtons = 10000;

bool checked(int state) { return state >= kChecked; }

bool inside(const RECT& r, POINT p) { return duRect(r).PtInRect(p.x, p.y); }

RECT make_rect(int64_t left, int64_t top, int64_t width, int64_t height) {
  return RECT{clamp_to_int(left), clamp_to_int(top), clamp_to_int(left + width), clamp_to_int(top + height)};
}

}  // namespace

void duPage::Destroy() { delete this; }
LPCWSTR duPage::GetType() { return u"duPage"; }

void duPage::OnCreate() {
  AddProperty(u"total", DU_PROPERTY_LONG, &total_);
  AddProperty(u"page", DU_PROPERTY_LONG, &page_);
  AddProperty(u"arrowwidth", DU_PROPERTY_LONG, &arrow_width_);
  AddProperty(u"arrowheight", DU_PROPERTY_LONG, &arrow_height_);
  AddProperty(u"arrowbuttonspace", DU_PROPERTY_LONG, &arrow_button_space_);
  AddProperty(u"buttonwidth", DU_PROPERTY_LONG, &button_width_);
  AddProperty(u"buttonheight", DU_PROPERTY_LONG, &button_height_);
  AddProperty(u"buttonspace", DU_PROPERTY_LONG, &button_space_);
  AddProperty(u"leftarrowstyle", DU_PROPERTY_STYLEGROUP, left_arrow_style_);
  AddProperty(u"rightarrowstyle", DU_PROPERTY_STYLEGROUP, right_arrow_style_);
  AddProperty(u"buttonstyle", DU_PROPERTY_STYLEGROUP, button_style_);
}

void duPage::OnInit() { RebuildButtons(); }

int duPage::GetPageCount() {
  if (total_ <= 0 || page_ <= 0) return 0;
  return static_cast<int>((int64_t{total_} + page_ - 1) / page_);
}

void duPage::RebuildButtons() {
  buttons_.clear();
  hot_ = -1;
  if (page_ != 0) buttons_.assign(static_cast<size_t>(std::min<int64_t>(GetPageCount(), kMaxButtons)), kNormal);
  AutoSize();
}

void duPage::AutoSize() {
  const int64_t n = GetButtonCount();
  // A strip without pages takes no room at all, not even for its arrows.
  const int64_t width = n == 0 ? 0
                               : 2 * (int64_t{arrow_button_space_} + arrow_width_) + n * button_width_ +
                                     (n - 1) * button_space_;
  SetHorzAnchor(0);
  SetWidth(clamp_to_int(width));
  SetVertAnchor(0);
  SetHeight(std::max(arrow_height_, button_height_));
  Resize(nullptr);
}

RECT duPage::LeftArrowRect() {
  RECT r;
  GetRect(&r);
  return make_rect(0, (int64_t{r.bottom} - r.top - arrow_height_) / 2, arrow_width_, arrow_height_);
}

RECT duPage::RightArrowRect() {
  RECT r;
  GetRect(&r);
  return make_rect(int64_t{r.right} - r.left - arrow_width_, (int64_t{r.bottom} - r.top - arrow_height_) / 2,
                   arrow_width_, arrow_height_);
}

RECT duPage::ButtonRect(int index) {
  RECT r;
  GetRect(&r);
  const int64_t left = int64_t{arrow_width_} + arrow_button_space_ + int64_t{index} * (int64_t{button_width_} + button_space_);
  return make_rect(left, (int64_t{r.bottom} - r.top - button_height_) / 2, button_width_, button_height_);
}

int duPage::GetButtonState(int index) const {
  return index >= 0 && index < GetButtonCount() ? buttons_[static_cast<size_t>(index)] : -1;
}

POINT duPage::Relative(int x, int y) {
  RECT r;
  GetRect(&r);
  return POINT{clamp_to_int(int64_t{x} - r.left), clamp_to_int(int64_t{y} - r.top)};
}

int duPage::ButtonAt(int x, int y) {
  const POINT p{x, y};
  for (int i = 0; i < GetButtonCount(); ++i) {
    if (inside(ButtonRect(i), p)) return i;
  }
  return -1;
}

bool duPage::CoolHotButton() {
  if (hot_ < 0 || hot_ >= GetButtonCount()) {
    const bool had = hot_ != -1;
    hot_ = -1;
    return had;
  }
  int& state = buttons_[static_cast<size_t>(hot_)];
  state = checked(state) ? kChecked : kNormal;
  hot_ = -1;
  return true;
}

void duPage::DrawObject(HDC dc) {
  DrawOwnStyle(dc);
  const auto draw = [&](LPCWSTR style, const RECT& rect, int state, LPCWSTR text) {
    if (auto* group = static_cast<duStyleGroup*>(GetResObj(style, DU_RES_STYLEGROUP))) {
      group->Draw(dc, &rect, static_cast<UINT>(state), text, GetAlpha());
    }
  };
  draw(left_arrow_style_, LeftArrowRect(), left_state_, u"");
  for (int i = 0; i < GetButtonCount(); ++i) {
    const std::string number = std::to_string(i + 1);
    const std::u16string label(number.begin(), number.end());
    draw(button_style_, ButtonRect(i), buttons_[static_cast<size_t>(i)], label.c_str());
  }
  draw(right_arrow_style_, RightArrowRect(), right_state_, u"");
}

void duPage::OnMouseMove(int x, int y) {
  const POINT p = Relative(x, y);
  bool changed = false;
  const bool left = inside(LeftArrowRect(), p);
  if (left || inside(RightArrowRect(), p)) {
    changed = CoolHotButton();
    int& near = left ? left_state_ : right_state_;
    int& far = left ? right_state_ : left_state_;
    if (near == kNormal) {
      near = kOver;
      far = kNormal;
      changed = true;
    }
  } else if (const int i = ButtonAt(p.x, p.y); i >= 0) {
    if (left_state_ != kNormal || right_state_ != kNormal) {
      left_state_ = right_state_ = kNormal;
      changed = true;
    }
    if (i != hot_) {
      CoolHotButton();
      hot_ = i;
      int& state = buttons_[static_cast<size_t>(i)];
      if (state == kNormal) state = kOver;
      if (state == kChecked) state = kCheckedOver;
      changed = true;
    }
  }
  if (changed) Plugin_Redraw(this, 1);
}

void duPage::OnMouseLeave(int, int) {
  bool changed = left_state_ != kNormal || right_state_ != kNormal;
  left_state_ = right_state_ = kNormal;
  changed = CoolHotButton() || changed;
  if (changed) Plugin_Redraw(this, 1);
}

void duPage::OnMouseLDown(int x, int y) {
  const POINT p = Relative(x, y);
  bool changed = false;
  if (inside(LeftArrowRect(), p) && left_state_ == kOver) {
    left_state_ = kPress;
    changed = true;
  }
  if (inside(RightArrowRect(), p) && right_state_ == kOver) {
    right_state_ = kPress;
    changed = true;
  }
  if (hot_ >= 0 && hot_ < GetButtonCount()) {
    int& state = buttons_[static_cast<size_t>(hot_)];
    if (state == kOver || state == kCheckedOver) {
      state = state == kOver ? kPress : kCheckedPress;
      changed = true;
    }
  }
  if (changed) Plugin_Redraw(this, 1);
}

void duPage::OnMouseLUp(int, int) {
  bool changed = false;
  if (left_state_ == kPress) {
    left_state_ = kNormal;
    changed = true;
    PrevPage(0);
  } else if (right_state_ == kPress) {
    right_state_ = kNormal;
    changed = true;
    NextPage(0);
  }
  if (!vexo::guibase::is_live(this)) return;
  if (hot_ >= 0 && hot_ < GetButtonCount()) {
    int& state = buttons_[static_cast<size_t>(hot_)];
    if (state == kPress) {
      int previous = -1;
      for (int i = 0; i < GetButtonCount(); ++i) {
        if (i != hot_ && checked(buttons_[static_cast<size_t>(i)])) {
          buttons_[static_cast<size_t>(i)] = kNormal;
          previous = i;
        }
      }
      buttons_[static_cast<size_t>(hot_)] = kChecked;
      NotifyUser(DUM_PAGECHANGED, previous, hot_);
      changed = true;
    } else if (state == kCheckedPress) {
      state = kChecked;
      changed = true;
    }
  }
  if (changed && vexo::guibase::is_live(this)) Plugin_Redraw(this, 1);
}

int duPage::OnSetCursor() {
  POINT cursor{0, 0};
  GetCursorPos(&cursor);
  ScreenToClient(GetHwnd(), &cursor);
  const POINT p = Relative(cursor.x, cursor.y);
  if (ButtonAt(p.x, p.y) >= 0 || inside(LeftArrowRect(), p) || inside(RightArrowRect(), p)) {
    return duPlugin::OnSetCursor();
  }
  ::SetCursor(LoadCursorW(nullptr, IDC_ARROW));
  return 1;
}

int duPage::GetCurPage() {
  for (int i = 0; i < GetButtonCount(); ++i) {
    if (checked(buttons_[static_cast<size_t>(i)])) return i;
  }
  return -1;
}

void duPage::Turn(int from, int to) {
  if (from >= 0) buttons_[static_cast<size_t>(from)] = kNormal;
  buttons_[static_cast<size_t>(to)] = kChecked;
  NotifyUser(DUM_PAGECHANGED, from, to);
}

void duPage::SetCurPage(int n) {
  if (n < 0 || n >= GetButtonCount()) return;
  int previous = -1;
  for (int i = 0; i < GetButtonCount(); ++i) {
    if (i != n && checked(buttons_[static_cast<size_t>(i)])) {
      previous = i;
      break;
    }
  }
  Turn(previous, n);
}

int duPage::PrevPage(int redraw) {
  const int k = GetCurPage();
  if (k < 0 && buttons_.empty()) return 1;
  if (k == 0) return 0;
  Turn(k, k < 0 ? GetButtonCount() - 1 : k - 1);
  if (redraw != 0 && vexo::guibase::is_live(this)) Plugin_Redraw(this, 1);
  return 1;
}

int duPage::NextPage(int redraw) {
  const int k = GetCurPage();
  if (k < 0 && buttons_.empty()) return 1;
  if (k == GetButtonCount() - 1) return 0;
  Turn(k, k + 1);
  if (redraw != 0 && vexo::guibase::is_live(this)) Plugin_Redraw(this, 1);
  return 1;
}

int duPage::GetTotal() { return total_; }

void duPage::SetTotal(int total) {
  total_ = total;
  RebuildButtons();
}

int duPage::GetPage() { return page_; }

void duPage::SetPage(int page) {
  if (page < 0) return;
  page_ = page;
  RebuildButtons();
}

int duPage::GetArrowWidth() { return arrow_width_; }
void duPage::SetArrowWidth(int width) {
  arrow_width_ = width;
  AutoSize();
}
int duPage::GetArrowHeight() { return arrow_height_; }
void duPage::SetArrowHeight(int height) {
  arrow_height_ = height;
  AutoSize();
}
int duPage::GetArrowButtonSpace() { return arrow_button_space_; }
void duPage::SetArrowButtonSpace(int space) {
  arrow_button_space_ = space;
  AutoSize();
}
int duPage::GetButtonWidth() { return button_width_; }
void duPage::SetButtonWidth(int width) {
  button_width_ = width;
  AutoSize();
}
int duPage::GetButtonHeight() { return button_height_; }
void duPage::SetButtonHeight(int height) {
  button_height_ = height;
  AutoSize();
}
int duPage::GetButtonSpace() { return button_space_; }
void duPage::SetButtonSpace(int space) {
  button_space_ = space;
  AutoSize();
}
LPCWSTR duPage::GetLeftArrowStyle() { return left_arrow_style_; }
void duPage::SetLeftArrowStyle(LPCWSTR style) { duCopyName(left_arrow_style_, DU_NAME_SIZE, style); }
LPCWSTR duPage::GetRightArrowStyle() { return right_arrow_style_; }
void duPage::SetRightArrowStyle(LPCWSTR style) { duCopyName(right_arrow_style_, DU_NAME_SIZE, style); }
LPCWSTR duPage::GetButtonStyle() { return button_style_; }
void duPage::SetButtonStyle(LPCWSTR style) { duCopyName(button_style_, DU_NAME_SIZE, style); }
