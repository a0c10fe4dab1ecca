// Painting of the report view: the rows in view with their cells, then the header band, fixed at
// the top over the rows scrolled under it.
#include <algorithm>

#include "platform/gdi/region.h"
#include "ui/guibase/controls/du_report_view.h"
#include "ui/guibase/controls/offscreen_surface.h"
#include "ui/guibase/core/du_style_group.h"
#include "ui/guibase/core/internal/clamp.h"
#include "ui/guibase/core/xml_readers.h"

using namespace vexo::guibase;

// Composes the whole control off screen and puts it on the target in one blend at the end. The
// order sets what covers what: background, own style, rows, cells, header.
void duReportView::DrawObject(HDC dc) {
  RECT r;
  GetRect(&r);
  const int width = r.right - r.left;
  const int height = r.bottom - r.top;
  OffscreenSurface surface(width, height);
  // Without a surface, as for an empty rectangle, nothing is painted.
  if (!surface.ok()) return;
  surface.CopyFrom(dc, 0, 0);
  HDC memory = surface.dc();
  DrawOwnStyle(memory);
  POINT offset{0, 0};
  GetScrollOffset(&offset);
  const int header_width = HeaderWidth();
  const int alpha = GetAlpha();
  auto* cells = static_cast<duStyleGroup*>(GetResObj(cellstyle_, DU_RES_STYLEGROUP));
  const int columns = GetColumnCount();
  // Rows from the first one in view, until one ends at or below the bottom.
  for (int k = RowAtOrBelow(offset.y); k < row_count_; ++k) {
    // Row positions start below the header and move up with the scroll offset: RowTop 90, header
    // 20 and offset 50 give 60. The sums are 64-bit and are clamped only when they go into a RECT,
    // so a long list cannot overflow them.
    const int64_t top = RowTop(k) + headerheight_ - offset.y;
    if (top >= height) break;
    duReportRow* row = rows_[k].get();
    const int64_t bottom = top + row->height;
    const RECT line{-offset.x, clamp_to_int(top), clamp_to_int(int64_t{header_width} - offset.x), clamp_to_int(bottom)};
    if (auto* look = static_cast<duStyleGroup*>(GetResObj(row->style, DU_RES_STYLEGROUP))) {
      // A selected row in the normal state is drawn pressed, while any other state, such as hover,
      // keeps its own look.
      const int state = row->state == static_cast<int>(DU_STATE_NORMAL) && row->selected != 0
                            ? static_cast<int>(DU_STATE_PRESS)
                            : row->state;
      look->Draw(memory, &line, static_cast<UINT>(state), nullptr, alpha);
    }
    if (cells != nullptr) {
      int64_t left = -offset.x;
      for (int c = 0; c < columns; ++c) {
        // The last column ends at the header's full width rather than at its own, so no gap is
        // left at the right.
        const int64_t right = c == columns - 1 ? int64_t{header_width} - offset.x : left + header_->columns[c]->width;
        const RECT cell{clamp_to_int(left), line.top, clamp_to_int(right), line.bottom};
        cells->Draw(memory, &cell, DU_STATE_NORMAL, cell_columns_[c]->cells[k]->text.c_str(), alpha);
        left = right;
      }
    }
  }
  // The header stays at the top: its band is cut out and painted over the rows.
  auto* captions = static_cast<duStyleGroup*>(GetResObj(header_->headerstyle, DU_RES_STYLEGROUP));
  if (captions != nullptr && headerheight_ > 0) {
    POINT origin{0, 0};
    GetViewportOrgEx(memory, &origin);
    // Clip regions are in device units and ignore the viewport origin, so the origin is added
    // here. The band ends at the control's or the header's right edge, whichever comes first.
    HRGN clip = CreateRectRgn(origin.x, origin.y, origin.x + std::min(width, header_width - offset.x),
                              origin.y + headerheight_);
    SelectClipRgn(memory, clip);
    // SelectClipRgn works with a copy, so the region can be deleted at once.
    DeleteObject(clip);
    int64_t left = -offset.x;
    for (int c = 0; c < columns; ++c) {
      const duReportColumn& column = *header_->columns[c];
      const int64_t right = c == columns - 1 ? int64_t{header_width} - offset.x : left + column.width;
      const RECT cell{clamp_to_int(left), 0, clamp_to_int(right), headerheight_};
      captions->Draw(memory, &cell, static_cast<UINT>(column.state), column.caption.c_str(), alpha);
      left = right;
    }
    // Lifts the clip again so that it does not outlast the header band.
    SelectClipRgn(memory, nullptr);
  }
  surface.BlendOnto(dc, 0, 0, 0, width);
}
