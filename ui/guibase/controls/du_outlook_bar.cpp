/*
 * Draws a column of headers and shows the selected item's plugin in the gap that opens below its
 * header. Pointer moves, presses and releases drive each item's state value; a release on a
 * pressed header runs SetSel, which hides every content and has PlaceContent fit the chosen one.
 * Header positions are computed from the selection whenever they are needed, so hit testing and
 * drawing agree. The Ex class reuses this flow and overrides its hooks for content placement, an
 * icon on each header and a notification to the host.
 */
#include "ui/guibase/controls/du_outlook_bar.h"

#include <algorithm>

#include "ui/guibase/core/du_image.h"
#include "ui/guibase/core/du_style_group.h"
#include "ui/guibase/core/image_painters.h"
#include "ui/guibase/core/internal/clamp.h"
#include "ui/guibase/core/plugin_exports.h"
#include "ui/guibase/core/plugin_factory.h"
#include "ui/guibase/core/xml_readers.h"

using namespace vexo::guibase;

namespace {

duPlugin* create_outlook_bar() { return new duOutlookBar; }
duPlugin* create_outlook_bar_ex() { return new duOutlookBarEx; }

const PluginClassRegistrar kOutlookBar({"outlookbar", create_outlook_bar, nullptr, nullptr});
const PluginClassRegistrar kOutlookBarEx({"outlookbarex", create_outlook_bar_ex, nullptr, nullptr});

// The state mask that draws every item of a style group, whatever its state.
constexpr UINT kAllStates = 0x3D1F;

}  // namespace

// The object must come from new, as the two factory functions make it, and nothing may touch it
// afterwards.
void duOutlookBar::Destroy() { delete this; }

LPCWSTR duOutlookBar::GetType() { return u"duOutlookBar"; }

void duOutlookBar::OnCreate() {
  AddProperty(u"itemstyle", DU_PROPERTY_STYLEGROUP, itemstyle_);
  AddProperty(u"itemheight", DU_PROPERTY_LONG, &itemheight_);
}

void duOutlookBar::OnInit() {}

duOutlookItem* duOutlookBar::Item(int index) {
  return index >= 0 && index < GetItemCount() ? items_[index].get() : nullptr;
}

// Repeats the range check because Item is not const; an index out of range gives 0.
int duOutlookBar::ItemState(int index) const {
  return index >= 0 && index < static_cast<int>(items_.size()) ? items_[index]->state : 0;
}

// Items keep plain plugin pointers, stored unchecked. Each use passes through here, so one that
// Plugin_IsValid rejects reads as null and is not called.
duPlugin* duOutlookBar::Content(duOutlookItem* item) {
  return item != nullptr && Plugin_IsValid(item->plugin) != 0 ? item->plugin : nullptr;
}

int duOutlookBar::GetItemCount() { return static_cast<int>(items_.size()); }

int duOutlookBar::InsertItem(int index, LPCWSTR text, duPlugin* plugin) {
  // An index equal to the count is allowed and appends.
  if (index < 0 || index > GetItemCount()) return 0;
  auto item = std::make_unique<duOutlookItem>();
  item->text = text != nullptr ? text : u"";
  item->plugin = plugin;
  items_.insert(items_.begin() + index, std::move(item));
  return 1;
}

LPCWSTR duOutlookBar::GetItemText(int index) {
  duOutlookItem* item = Item(index);
  return item != nullptr ? item->text.c_str() : nullptr;
}

void duOutlookBar::SetItemText(int index, LPCWSTR text) {
  if (duOutlookItem* item = Item(index)) item->text = text != nullptr ? text : u"";
}

duPlugin* duOutlookBar::GetItemPlugin(int index) { return Content(Item(index)); }

void duOutlookBar::SetItemPlugin(int index, duPlugin* plugin) {
  if (duOutlookItem* item = Item(index)) item->plugin = plugin;
}

int duOutlookBar::DeleteItem(int index) {
  duOutlookItem* item = Item(index);
  if (item == nullptr) return 0;
  // The plugin is only hidden, not destroyed. This must precede the erase, which frees the item
  // holding the pointer.
  if (duPlugin* content = Content(item)) content->SetVisible(0);
  items_.erase(items_.begin() + index);
  return 1;
}

int duOutlookBar::GetSel() {
  for (int i = 0; i < GetItemCount(); ++i) {
    if (items_[i]->selected != 0) return i;
  }
  return -1;
}

// An index out of range, such as -1, hides all contents and leaves nothing selected.
void duOutlookBar::SetSel(int index) {
  for (auto& item : items_) {
    item->selected = 0;
    if (duPlugin* content = Content(item.get())) content->SetVisible(0);
  }
  duOutlookItem* item = Item(index);
  if (item == nullptr) return;
  item->selected = 1;
  if (duPlugin* content = Content(item)) PlaceContent(index, content);
}

void duOutlookBar::PlaceContent(int index, duPlugin* content) {
  RECT r;
  GetRect(&r);
  // 64-bit arithmetic keeps large item heights from overflowing before the clamp.
  const int64_t h = itemheight_;
  content->SetTop(clamp_to_int((index + 1) * h));
  // A bar lower than its headers leaves the content no room, not a negative height.
  content->SetHeight(clamp_to_int(std::max<int64_t>(int64_t{r.bottom} - r.top - GetItemCount() * h, 0)));
  content->Resize(&r);
  content->SetVisible(1);
}

// Headers up to the selected one stack from the top, later ones from the bottom; with no selection
// all stack from the top. With three headers of 20 in a bar from 0 to 100 and item 0 selected, the
// tops are 0, 60 and 80, and the content fills 20 to 60.
RECT duOutlookBar::HeaderRect(int index) {
  RECT r;
  GetRect(&r);
  const int selected = GetSel();
  const int64_t h = itemheight_;
  const int64_t top = selected < 0 || index <= selected ? r.top + index * h
                                                         : r.bottom - (int64_t{GetItemCount()} - index) * h;
  return RECT{r.left, clamp_to_int(top), r.right, clamp_to_int(top + h)};
}

int duOutlookBar::HeaderAt(int x, int y) {
  for (int i = 0; i < GetItemCount(); ++i) {
    if (duRect(HeaderRect(i)).PtInRect(x, y)) return i;
  }
  return -1;
}

void duOutlookBar::OnMouseMove(int x, int y) {
  const int under = HeaderAt(x, y);
  bool changed = false;
  for (int i = 0; i < GetItemCount(); ++i) {
    duOutlookItem& item = *items_[i];
    // Only state 1 becomes 2, so a pressed header (4) stays pressed while the pointer moves within
    // it. Moving off resets it to 1, so a release elsewhere selects nothing.
    if (i == under && item.state == 1) {
      item.state = 2;
      changed = true;
    } else if (i != under && item.state != 1) {
      item.state = 1;
      changed = true;
    }
  }
  if (changed) Plugin_Redraw(this, 1);
}

void duOutlookBar::OnMouseLeave(int, int) {
  bool changed = false;
  for (auto& item : items_) {
    // Must be read before the state is overwritten.
    changed = changed || item->state != 1;
    item->state = 1;
  }
  if (changed) Plugin_Redraw(this, 1);
}

void duOutlookBar::OnMouseLDown(int x, int y) {
  duOutlookItem* item = Item(HeaderAt(x, y));
  if (item == nullptr || item->state != 2) return;
  item->state = 4;
  Plugin_Redraw(this, 1);
}

void duOutlookBar::OnMouseLUp(int x, int y) {
  const int index = HeaderAt(x, y);
  duOutlookItem* item = Item(index);
  if (item == nullptr || item->state != 4) return;
  // Goes to 1, not 2; the next move over the header sets 2 again.
  item->state = 1;
  if (item->selected == 0) {
    SetSel(index);
    // On false, return without touching any member, since the bar may be gone. The selection is
    // already updated when the hook runs.
    if (!OnClickSelected(index)) return;
  }
  Plugin_Redraw(this, 1);
}

bool duOutlookBar::OnClickSelected(int) { return true; }

void duOutlookBar::DrawHeaderExtra(HDC, int, const RECT&) {}

void duOutlookBar::DrawObject(HDC dc) {
  RECT r;
  GetRect(&r);
  const RECT own{0, 0, r.right - r.left, r.bottom - r.top};
  if (auto* style = static_cast<duStyleGroup*>(GetResObj(GetStyle(), DU_RES_STYLEGROUP))) {
    style->Draw(dc, &own, kAllStates, GetText(), GetAlpha());
  }
  auto* look = static_cast<duStyleGroup*>(GetResObj(itemstyle_, DU_RES_STYLEGROUP));
  for (int i = 0; i < GetItemCount(); ++i) {
    duRect header(HeaderRect(i));
    // HeaderRect uses the same coordinates as GetRect, while drawing is relative to the bar's own
    // corner.
    header.Offset(-r.left, -r.top);
    if (look != nullptr) {
      look->Draw(dc, &header, static_cast<UINT>(items_[i]->state), items_[i]->text.c_str(), GetAlpha());
    }
    DrawHeaderExtra(dc, i, header);
  }
}

void duOutlookBarEx::Destroy() { delete this; }

LPCWSTR duOutlookBarEx::GetType() { return u"duOutlookBarEx"; }

void duOutlookBarEx::OnCreate() {
  // Registers the item style and height, which this class needs as well.
  duOutlookBar::OnCreate();
  AddProperty(u"iconx", DU_PROPERTY_LONG, &iconx_);
  AddProperty(u"icony", DU_PROPERTY_LONG, &icony_);
  AddProperty(u"iconwidth", DU_PROPERTY_LONG, &iconwidth_);
  AddProperty(u"iconheight", DU_PROPERTY_LONG, &iconheight_);
}

LPCWSTR duOutlookBarEx::GetItemIcon(int index) {
  duOutlookItem* item = Item(index);
  return item != nullptr ? item->icon : nullptr;
}

void duOutlookBarEx::SetItemIcon(int index, LPCWSTR icon) {
  if (duOutlookItem* item = Item(index)) duCopyName(item->icon, DU_NAME_SIZE, icon);
}

// Gives the content a top and a bottom distance in place of a computed height. With three headers
// of 20 and item 0 selected, top is 20 and bottom is 40, the room of the two headers below.
void duOutlookBarEx::PlaceContent(int index, duPlugin* content) {
  const int64_t h = ItemHeight();
  content->SetTop(clamp_to_int((index + 1) * h));
  content->SetBottom(clamp_to_int((int64_t{GetItemCount()} - index - 1) * h));
  content->SetVertAnchor(2);
  content->Resize(nullptr);
  content->SetVisible(1);
}

void duOutlookBarEx::DrawHeaderExtra(HDC dc, int index, const RECT& header) {
  // The index must be valid, as Item's result is not checked; DrawObject passes only existing
  // items.
  auto* icon = static_cast<duImage*>(GetResObj(Item(index)->icon, DU_RES_IMAGE));
  if (icon == nullptr) return;
  DrawImageStretch(dc, header.left + iconx_, header.top + icony_, iconwidth_, iconheight_, icon, 0, 0,
                   icon->GetWidth(), icon->GetHeight(), GetAlpha());
}

bool duOutlookBarEx::OnClickSelected(int index) {
  NotifyUser(DUM_OUTLOOKBAREXSELCHANGED, index, 0);
  // The host may have deleted the bar in its handler.
  return is_live(this);
}
