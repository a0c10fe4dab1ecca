#include "ui/guibase/core/internal/scroll_fitting.h"

#include <algorithm>

#include "platform/text/text.h"
#include "ui/guibase/core/du_scroll.h"
#include "ui/guibase/core/du_services.h"
#include "ui/guibase/core/plugin_exports.h"

namespace vexo::guibase {

namespace {

void show(duScroll* bar, int visible) {
  if (visible == 0) bar->SetPos(0);
  Plugin_SetVisible(bar, visible);
}

// maxpos = content, page = the extent shown, the position no further than the new end.
void set_range(duScroll* bar, int content, int page) {
  bar->SetMaxPos(content);
  bar->SetPage(page);
  const int end = std::max(0, content - page);
  if (bar->GetPos() > end) bar->SetPos(end);
}

}  // namespace

duScroll* find_scroll_bar(duPlugin* owner, const char16_t* name) {
  if (name == nullptr || name[0] == 0) return nullptr;
  duPlugin* found = owner->GetPluginByName(name);
  if (found == nullptr || _wcsicmp(found->GetType(), u"duScroll") != 0) return nullptr;
  return static_cast<duScroll*>(found);
}

ScrollFit fit_scroll_bars(duPlugin* owner, duScroll* vert, duScroll* horz, int cx, int cy) {
  RECT r;
  owner->GetRect(&r);
  const int width = r.right - r.left;
  const int height = r.bottom - r.top;
  RECT vr;
  vert->GetRect(&vr);
  RECT hr;
  horz->GetRect(&hr);
  const int64_t vert_width = int64_t{vr.right} - vr.left;
  const int64_t horz_height = int64_t{hr.bottom} - hr.top;

  int show_vert = 0;
  int show_horz = 0;
  if (width < cx && height < cy) {
    show_vert = show_horz = 1;
  } else if (height < cy) {
    show_vert = 1;
    show_horz = vert_width + cx > width ? 1 : 0;
  } else if (width < cx) {
    show_horz = 1;
    show_vert = horz_height + cy > height ? 1 : 0;
  }
  show(vert, show_vert);
  show(horz, show_horz);
  if (show_vert != 0) {
    set_range(vert, cy, show_horz != 0 ? static_cast<int>(height - horz_height) : height);
    vert->SetBottom(0);
    vert->Resize(nullptr);
  }
  if (show_horz != 0) {
    set_range(horz, cx, show_vert != 0 ? static_cast<int>(width - vert_width) : width);
    horz->SetRight(show_vert != 0 ? static_cast<int>(vert_width) : 0);
    horz->Resize(nullptr);
  }
  return ScrollFit{show_horz, show_vert, horz->GetPos(), vert->GetPos()};
}

bool fit_named_bars(duPlugin* owner, const char16_t* vert_name, const char16_t* horz_name, int cx, int cy,
                    ScrollFit* fit) {
  duScroll* vert = find_scroll_bar(owner, vert_name);
  duScroll* horz = find_scroll_bar(owner, horz_name);
  if (vert == nullptr || horz == nullptr) return false;
  *fit = fit_scroll_bars(owner, vert, horz, cx, cy);
  return true;
}

void take_scroll_code(int code, int position, int* offset, bool log_unknown, const std::function<void()>& moved) {
  if (code == DUSB_RESET) {
    *offset = 0;
  } else if (code >= DUSB_LINEUP && code <= DUSB_WHEELDOWN) {
    *offset = position;
    moved();
  } else if (log_unknown) {
    DebugPrint(u"OnVScroll Error pos[%d]\n", position);
  }
}

}  // namespace vexo::guibase
