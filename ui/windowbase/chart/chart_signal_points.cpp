// vexoChartBase: the signal points: the shared signal icons, AddSignalPoint and the paint step
// that draws the stored points with their names.
#include <cstdio>
#include <string>

#include "data/datacache/datacache_globals.h"
#include "platform/gdi/draw.h"
#include "platform/gdi/font.h"
#include "platform/text/text.h"
#include "ui/windowbase/chart/chart_base.h"
#include "ui/windowbase/chart/internal/pane_geometry.h"
#include "ui/windowbase/chart/internal/signal_icons.h"
#include "ui/windowbase/modules/uwp_env.h"

namespace vexo::chart {
namespace {

// Keeps one set of icon handles for the whole process and draws the stored points with them. Panes
// count in through acquire_signal_icons and out through release_signal_icons; the first one loads
// the files, the last one destroys the handles, and under other host types the slots stay null.
// AddSignalPoint and draw_signal_points both hold m_lock, so AddSignalPoint cannot grow the list
// in the middle of the paint loop.
struct SharedSignalIcons {
  HICON icons[kSignalIcons] = {};
  int panes = 0;
};

SharedSignalIcons& shared_icons() {
  static SharedSignalIcons* icons = new SharedSignalIcons;  // lives to the end of the process
  return *icons;
}

bool counted_host() { return __vexo_app_type__ == APP_TYPE_WSKIN || __vexo_app_type__ == APP_TYPE_FSKIN; }

void load_icons(SharedSignalIcons& shared) {
  const char* folder = __vexo_app_type__ == APP_TYPE_WSKIN ? "wskin//signalIcon" : "fskin//signalIcon";
  // Files are numbered from 1 and slots from 0, so slot 0 holds signal_icon_1.ico. A failed load
  // leaves its slot null and the loop goes on.
  for (int i = 0; i < kSignalIcons; ++i) {
    char path[64];
    std::snprintf(path, sizeof path, "%s//signal_icon_%d.ico", folder, i + 1);
    const std::u16string wide(path, path + std::char_traits<char>::length(path));
    shared.icons[i] = static_cast<HICON>(
        LoadImageW(nullptr, wide.c_str(), IMAGE_ICON, kSignalIconSize, kSignalIconSize, LR_LOADFROMFILE));
  }
}

}  // namespace

void acquire_signal_icons() {
  SharedSignalIcons& shared = shared_icons();
  if (!counted_host()) return;
  if (shared.panes++ == 0) load_icons(shared);
}

void release_signal_icons() {
  SharedSignalIcons& shared = shared_icons();
  if (!counted_host() || shared.panes < 1) return;
  if (--shared.panes > 0) return;
  // Nulling the slots keeps signal_icon from handing out destroyed handles and lets a later first
  // pane load them afresh.
  for (HICON& icon : shared.icons) {
    if (icon) DestroyIcon(icon);
    icon = nullptr;
  }
}

HICON signal_icon(int index) {
  if (index < 0 || index >= kSignalIcons) return nullptr;
  return shared_icons().icons[index];
}

}  // namespace vexo::chart

HICON vexoChartBase::SignalIcon(int index) { return vexo::chart::signal_icon(index); }

void vexoChartBase::AddSignalPoint(const tagSignalPoint* point) {
  if (!point) return;
  vexo::CriticalSectionLock lock(m_lock);
  m_signalPoints.Push(point);
}

void vexoChartBase::draw_signal_points(HDC dc) {
  vexo::CriticalSectionLock lock(m_lock);
  if (m_signalPoints.Count() == 0) return;
  HFONT font = CreateFontW(12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                           DEFAULT_QUALITY, 0, u"宋体");
  HGDIOBJ oldFont = font ? SelectObject(dc, font) : nullptr;
  SetTextColor(dc, uwpEnv.chartTextColor);
  SetBkMode(dc, TRANSPARENT);
  const vexo::chart::PaneGeometry g(*this);
  int lastX = 0;
  int stacked = -1;  // stacking count at lastX; -1 before the first stacked point
  for (int i = 0; i < m_signalPoints.Count(); ++i) {
    const tagSignalPoint* p = m_signalPoints.At(i);
    // Producers hide a point through `shown`; position 0 is the first shown bar and is drawn.
    if (!p || !p->shown) continue;
    int x = vexo::chart::to_pixel(g.centre(p->shownPos));
    int y = ValueToPixel(p->price, 0, 1);
    if (p->placement == 0) {
      y -= vexo::chart::kSignalIconSize / 2;
    } else if (p->placement == 1 || p->placement == 2) {
      // Points of placement 1 and 2 share one counter, which grows while consecutive stacked
      // points have the same x and restarts at 0 otherwise. With y = 100, the third point of a
      // column has stacked = 2 and lands at 124 for placement 1 or at 64 for placement 2.
      stacked = (stacked >= 0 && x == lastX) ? stacked + 1 : 0;
      lastX = x;
      y = p->placement == 1 ? y + stacked * 12 : y - (stacked * 12 + 12);
    }
    x -= vexo::chart::kSignalIconSize / 2;
    if (HICON icon = vexo::chart::signal_icon(p->icon)) {
      DrawIconEx(dc, x, y, icon, vexo::chart::kSignalIconSize, vexo::chart::kSignalIconSize, 0, nullptr, DI_NORMAL);
    }
    // The name may fill its array without a terminator, so the array size bounds the scan.
    size_t length = 0;
    while (length < sizeof p->name && p->name[length]) ++length;
    const std::u16string name = vexo::gbk_to_u16(std::string_view(p->name, length), vexo::OnInvalid::replace).value_or(u"");
    if (!name.empty()) TextOutW(dc, x + 12, y, name.c_str(), static_cast<int>(name.size()));
  }
  // A font still selected into a DC must not be deleted, so the old one goes back first.
  if (oldFont) SelectObject(dc, oldFont);
  if (font) DeleteObject(font);
}
