// The drawing of one grid into a paint bitmap: header cells, rows, the empty area.
#include "ui/windowbase/modules/list_paint.h"

#include <algorithm>
#include <string>

#include "platform/gdi/draw.h"
#include "platform/gdi/font.h"
#include "platform/gdi/icon.h"
#include "ui/windowbase/modules/draw_routines.h"
#include "ui/windowbase/modules/library_start.h"

namespace vexo::windowbase {

namespace {

constexpr COLORREF kImageTransparent = 0xFFFFFF;  // the white ground of the header images

// Selects a GDI object for a scope and puts the previous one back.
class Selected {
 public:
  // A null object is not selected: old_ stays null and the destructor then leaves the DC alone.
  // The scope has to end before the selected object is deleted.
  Selected(HDC dc, HGDIOBJ object) : dc_(dc), old_(object ? SelectObject(dc, object) : nullptr) {}
  ~Selected() {
    if (old_) SelectObject(dc_, old_);
  }
  Selected(const Selected&) = delete;
  Selected& operator=(const Selected&) = delete;

 private:
  HDC dc_;
  HGDIOBJ old_;
};

void line(HDC dc, int x1, int y1, int x2, int y2) {
  MoveToEx(dc, x1, y1, nullptr);
  LineTo(dc, x2, y2);
}

// Measures with the font now selected in dc, so the caller must select the drawing font first.
// Empty text gives 0 without a GDI call.
int text_width(HDC dc, const std::u16string& text) {
  SIZE size{};
  if (!text.empty()) GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
  return size.cx;
}

void draw_text(HDC dc, const std::u16string& text, RECT rect, UINT format) {
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &rect, format);
}

UINT align_of(uint32_t format) {
  if (format == 1) return DT_CENTER;
  if (format == 2) return DT_RIGHT;
  return DT_LEFT;
}

// Removes every occurrence of `what`; true when there was one.
bool strip(std::u16string& text, std::u16string_view what) {
  bool found = false;
  // The search resumes where the erased piece stood, so adjacent occurrences go too. With "---",
  // the text "5----" becomes "5-": one match is removed at position 1 and the single dash left
  // does not match.
  for (size_t at = text.find(what); at != std::u16string::npos; at = text.find(what, at)) {
    text.erase(at, what.size());
    found = true;
  }
  return found;
}

// Scales the whole bitmap into w x h and leaves its white pixels out. A null handle, or one
// GetObjectW cannot describe as a bitmap, draws nothing.
void draw_image(HDC dc, HBITMAP image, int x, int y, int w, int h) {
  if (!image) return;
  BITMAP info{};
  if (GetObjectW(image, sizeof info, &info) != sizeof info) return;
  HDC src = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(src, image);
  TransparentBlt(dc, x, y, w, h, src, 0, 0, info.bmWidth, info.bmHeight, kImageTransparent);
  SelectObject(src, old);
  DeleteDC(src);
}

int image_width(HBITMAP image) {
  BITMAP info{};
  return image && GetObjectW(image, sizeof info, &info) == sizeof info ? info.bmWidth : 0;
}

// One header cell of level l.
void draw_header_cell(HDC dc, vexoListGrid& g, tagListColumn& rec, int l, int y0, bool host) {
  const int h = g._heightTitle;
  const int left = rec.left, right = rec.right;
  // Keeps a merged cell inside the header: with 3 levels, a cell at level 1 can cover at most 1
  // more. The upper bound is not negative because list_draw_header passes only levels below
  // _numLevel.
  const int merge_levels = std::clamp(+rec.mergeLevels, 0, g._numLevel - 1 - l);
  const int top = y0 + l * h;
  const int bottom = y0 + (l + merge_levels + 1) * h;
  SetTextColor(dc, rec.textColor);
  if (g._titleBorder) {
    // A cell reaching the last level gets its lower edge one pixel higher. With y0 = 0 and two
    // levels of 24 pixels, bottom is 48, the first line below the header, so the edge is drawn at
    // 47.
    const int b = (l + merge_levels + 1 >= g._numLevel) ? bottom - 1 : bottom;
    const POINT outline[5] = {{left, top}, {right, top}, {right, b}, {left, b}, {left, top}};
    Polyline(dc, outline, 5);
  }
  RECT text_rect{left + 3, top, right - 3, bottom};
  if (rec.chooseCount > 0) {
    draw_text(dc, u"∨", RECT{right - 20, top, right - 3, bottom}, DT_CENTER | DT_SINGLELINE | DT_VCENTER);
    // The last 20 pixels belong to the choose mark, so the title is aligned and shortened in what
    // remains.
    text_rect.right = right - 20;
  }
  std::u16string title = list_title(rec);
  // The arrow characters in the title carry the sort direction. They are noted before being
  // stripped from this local copy, since an image stands for them on a sortable column.
  const bool had_down = title.find(u'↓') != std::u16string::npos;
  const bool had_up = title.find(u'↑') != std::u16string::npos;
  strip(title, u"↑");
  strip(title, u"↓");
  rec.titleLength = static_cast<int32_t>(title.size());
  const uint32_t format = rec.format;
  // A title spanning several columns is centred whatever its own format says.
  const UINT align = (rec.mergeColumns > 0) ? DT_CENTER : align_of(format);
  if (rec.sortable && (had_down || had_up)) {
    // "↓" (ascending) shows the upward-pointing image, "↑" the downward-pointing one.
    HBITMAP image = SharedImages.listHeaderBitmaps[had_down ? 0 : 1];
    const int tw = text_width(dc, title);
    const int iw = image_width(image);
    const int width = right - left;
    int x;
    // The image follows the end of the text. For a centred title 40 wide in a cell from 0 to 100,
    // x is 50 + 20 = 70, plus 5 without a host. A right-aligned title has the image at the cell's
    // right end instead, and the spaces added below move the text away from it.
    if (align == DT_CENTER) x = left + width / 2 + tw / 2 + (host ? 0 : 5);
    else if (align == DT_LEFT) x = left + tw + (host ? 0 : 5);
    else x = host ? right - 18 : right - iw;
    if (align == DT_RIGHT) title += host ? u"  " : u" ";
    const int iy = host ? top + (h - 18) / 2 : top + (h - 12) / 2;
    draw_image(dc, image, x, iy, iw, 12);
  }
  if (g._traceColumn && !host) {
    draw_image(dc, SharedImages.listHeaderBitmaps[2], right - 2, top + h / 4, 2, h / 2);
  }
  draw_text(dc, title, text_rect, align | DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
}

// The font a cell's text is drawn in.
HFONT cell_font(const vexoListGrid& g, const tagListColumn& column, const tagListCell& cell) {
  // A column font equal to the grid's data font counts as no choice, so the cell's own font can
  // still apply. Any other column font wins over the cell's.
  HFONT column_font = list_handle<HFONT>(column.font);
  if (column_font && column_font != g._fontData) return column_font;
  if (cell.font) return list_handle<HFONT>(cell.font);
  return g._fontData;
}

// What a covered cell draws: the origin of its block, or null when the cell is drawn as a plain
// cell (not the block's bottom-right cell, or an origin that lies outside the rows or does not
// cover it, as after a sort or a delete).
const tagListCell* block_origin(const vexoListGrid& g, int id, int c, const tagListCell& cell, int* origin_id,
                                int* origin_column, bool* skip) {
  *skip = false;
  // The covered offsets lead back to the origin by row number, not display position. With an
  // origin at row 5, column 2 spanning 1 more row and 2 more columns, cell (6, 4) holds offsets 1
  // and 2, finds (5, 2) and draws the block; cell (6, 3) is skipped.
  const int dr = cell.coveredRow, dc = cell.coveredColumn;
  const int oid = id - dr, oc = c - dc;
  const tagListCell* origin = g.CellOf(oid, oc);
  if (!origin || dr < 0 || dc < 0) return nullptr;
  const int span_rows = origin->mergeRows, span_cols = origin->mergeColumns;
  if (dr > span_rows || dc > span_cols) return nullptr;
  if (dr != span_rows || dc != span_cols) {
    *skip = true;  // drawn with its block's bottom-right cell
    return nullptr;
  }
  *origin_id = oid;
  *origin_column = oc;
  return origin;
}

// For a merged block, rect covers the whole block and cell and column are the origin's, while
// position remains that of the row being drawn.
struct CellText {
  RECT rect;         // the cell
  int position;      // display position of the row
  int column;        // the column whose record gives format and markers
  const tagListCell* cell;
  bool first_column;
};

// Draws the tree mark in the first shown column and moves text.left past it, so the caller's text
// starts after the mark. A collapsed parent gets "+"; an expanded parent and its children get line
// pieces that join from row to row. Other row kinds change nothing.
void draw_tree_glyph(HDC dc, const vexoListGrid& g, const tagListDIndex& head, int position, RECT& text, RECT cell) {
  const int middle = (cell.top + cell.bottom) / 2;
  const int x = cell.left + 2;
  if (head.indexType == __index_type_parent__ && !head.expanded) {
    draw_text(dc, u"+", text, DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    text.left += text_width(dc, u"+") + 2;
    return;
  }
  if (head.indexType != __index_type_parent__ && head.indexType != __index_type_child__) return;
  HPEN black = CreatePen(PS_SOLID, 1, 0x000000);
  {
    // The inner scope puts the old pen back before DeleteObject, because a pen must not be deleted
    // while selected.
    Selected pen(dc, black);
    line(dc, x, middle, x + 10, middle);
    if (head.indexType == __index_type_parent__) {
      line(dc, x + 10, middle, x + 10, cell.bottom);
    } else {
      // LineTo leaves out its end point, so aiming at top - 1 makes the line include the cell's
      // top pixel and meet the row above.
      line(dc, x + 10, middle, x + 10, cell.top - 1);
      // RowAt gives null past the last row, so the last child has no line going down.
      const tagListDIndex* next = g.RowAt(position + 1);
      if (next && next->indexType == __index_type_child__) line(dc, x + 10, middle, x + 10, cell.bottom);
    }
  }
  DeleteObject(black);
  text.left += 15;
}

void draw_cell_content(HDC dc, const vexoListGrid& g, const CellText& c, const tagListDIndex& head) {
  // Format, capacity and markers come from the level 0 record, even when another level's record
  // draws the column and sets its edges.
  const tagListColumn& column = g.columns[0][c.column];
  const tagListCell& cell = *c.cell;
  const int row_height = c.rect.bottom - c.rect.top;
  SetTextColor(dc, cell.textColor);
  UINT format = align_of(column.format) | DT_NOPREFIX;
  RECT text{c.rect.left + 3, c.rect.top, c.rect.right - 3, c.rect.bottom};
  // The stored length is limited to the field's capacity in 16-bit characters, so a wrong length
  // cannot read past the cell's text.
  std::u16string value(list_cell_text(&cell), std::clamp(+cell.textLength, 0, column.capacityBytes / 2));
  // Cuts at the first null character. Without one, find gives npos, the largest size_t, and the
  // size stays as it is.
  value.resize(std::min(value.size(), value.find(u'\0')));
  // Selected before the tree mark and the wrap test, as both measure text with the current font.
  Selected font(dc, cell_font(g, column, cell));
  if (c.first_column) draw_tree_glyph(dc, g, head, c.position, text, c.rect);
  // The 6 is the 3 pixel margin on both sides: in a column 100 wide, text of 94 pixels wraps and
  // text of 93 stays on one line.
  const bool wrap = !g._singleLine && text_width(dc, value) + 6 >= c.rect.right - c.rect.left;
  if (wrap) {
    format |= DT_WORDBREAK;
    text.top += 3;
    text.bottom -= 3;
    // Vertically centred: measure, then move the block to the middle.
    RECT measure = text;
    DrawTextW(dc, value.c_str(), static_cast<int>(value.size()), &measure, format | DT_CALCRECT);
    // DT_VCENTER works only for single-line text, so wrapped text is centred by hand. In a row of
    // 50 pixels the area is 44 high; text measuring 32 leaves 12 spare and starts 6 lower.
    const int spare = (text.bottom - text.top) - (measure.bottom - measure.top);
    if (spare > 0) text.top += spare / 2;
  } else {
    format |= DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS;
  }
  if (cell.icon) {
    // The icon stands at the left of the cell: its 18 pixels are kept free of text there.
    text.left += 18;
    DrawIconEx(dc, c.rect.left + 5, c.rect.top + row_height / 2 - 8, list_handle<HICON>(cell.icon), cell.iconWidth, 16,
               0, nullptr, DI_NORMAL);
    draw_text(dc, value, text, format);
    return;
  }
  // Turns marker characters into an icon: "12.5↑" is drawn as "12.5" with icon 0. If several kinds
  // occur, up wins over down and down over "---", but all are removed. Cells with their own icon
  // have returned above and keep these characters as text.
  if (column.arrowMarkers == 1) {
    int marker = -1;
    if (value.find(u"↑") != std::u16string::npos) marker = 0;
    else if (value.find(u"↓") != std::u16string::npos) marker = 1;
    else if (value.find(u"---") != std::u16string::npos) marker = 2;
    strip(value, u"↑");
    strip(value, u"↓");
    strip(value, u"---");
    if (marker >= 0) {
      const UINT align = align_of(column.format);
      // The spaces push right-aligned text left, clear of the icon that starts 10 pixels before
      // the text's right edge.
      if (align == DT_RIGHT) value += u"    ";
      const int tw = text_width(dc, value);
      int x;
      if (align == DT_CENTER) x = (text.left + text.right) / 2 + tw / 2;
      else if (align == DT_RIGHT) x = text.right - 10;
      else x = text.left + tw;
      const int y = c.rect.top + (row_height - 10) / 2;
      DrawIconEx(dc, x, y, SharedImages.listIcons[marker], 8, 10, 0, nullptr, DI_NORMAL);
    }
  }
  draw_text(dc, value, text, format);
}

}  // namespace

// Returns the largest right edge among the cells drawn, or 0 when there are none. The font and pen
// are selected once here, and draw_header_cell relies on them for measuring, text and outlines.
int list_draw_header(HDC dc, vexoListGrid& g, int y0, bool host) {
  int widest = 0;
  if (g._numLevel < 1) return 0;
  Selected font(dc, g._fontTitle);
  Selected pen(dc, g._penCutapart);
  for (int l = 0; l < g._numLevel; ++l) {
    if (!g.columns[l]) continue;
    for (int c = 0; c < g._numColumn; ++c) {
      tagListColumn& rec = g.columns[l][c];
      if (rec.right == 0) continue;
      draw_header_cell(dc, g, rec, l, y0, host);
      widest = std::max(widest, +rec.right);
    }
  }
  return widest;
}

// A height stored in the row head wins. Otherwise a single-line grid uses the data height, and a
// wrapping grid the tallest wrapped cell, never less than the data height.
int list_row_height(HDC dc, const vexoListGrid& g, int position) {
  const tagListDIndex* head = g.RowAt(position);
  if (!head) return list_data_height(g);
  if (head->height) return head->height;
  int height = list_data_height(g);
  if (g._singleLine || !g.drawColumn) return height;
  const int id = g._rowIndex[position];
  for (int c = 0; c < g._numColumn; ++c) {
    const tagListColumn* rec = g.drawColumn[c];
    const tagListCell* cell = g.CellOf(id, c);
    if (!rec || !cell || cell->textLength <= 0) continue;
    const tagListColumn& column = g.columns[0][c];
    Selected font(dc, cell_font(g, column, *cell));
    std::u16string value(list_cell_text(cell), std::clamp(+cell->textLength, 0, column.capacityBytes / 2));
    // The width must match the text area of draw_cell_content, hence the 6 pixels off; a column
    // narrower than that is measured at 1 pixel.
    RECT measure{0, 0, std::max(rec->right - rec->left - 6, 1), 0};
    DrawTextW(dc, value.c_str(), static_cast<int>(value.size()), &measure, DT_WORDBREAK | DT_CALCRECT | DT_NOPREFIX);
    // Adds the 3 pixels kept free above and below wrapped text: 32 pixels of text need a row of
    // 38, which replaces a data height of 22.
    height = std::max<int>(height, measure.bottom - measure.top + 6);
  }
  return height;
}

// Paints from back to front: row colour, focus, row line, then cells. Returns the row's bottom,
// which is the y for the next row; a position without a row returns y unchanged.
int list_draw_row(HDC dc, vexoListGrid& g, int position, int y, int counter, const ListRowPaint& how) {
  tagListDIndex* head = g.RowAt(position);
  if (!head) return y;
  const int id = g._rowIndex[position];
  const int bottom = y + list_row_height(dc, g, position);
  // The extents are kept in the row head because a merged block, drawn with its last row, reads
  // its origin row's top from there.
  head->top = y;
  head->bottom = bottom;
  const uint8_t type = head->indexType;
  const bool alternate = (counter & 1) && g._colorBkAlt != g._colorBk;
  // Fills start at y + 1 because the line at y is the separator drawn by the row above.
  if (type == __index_type_parent__) vexoFillRect(dc, g._colorParent, 1, y + 1, how.width, bottom);
  else if (type == __index_type_child__) vexoFillRect(dc, g._colorChild, 1, y + 1, how.width, bottom);
  else if (type == __index_type_fixed__) vexoFillRect(dc, g._colorFixed, 1, y + 1, how.width, bottom);
  else if (type == __index_type_normal__ && alternate) vexoFillRect(dc, g._colorBkAlt, 1, y + 1, how.width, bottom);
  const bool focus = position == g._rowFocus && !g._noFocusRow;
  if (focus) vexoFillRect(dc, g._colorFocus, 1, y + 1, how.focus_right, bottom);
  if (g._gridRow) {
    Selected pen(dc, g._penRow);
    line(dc, 1, bottom, how.width - 1, bottom);
  }
  if (!g.drawColumn) return bottom;
  bool drew = false;
  bool first = true;
  Selected grid_pen(dc, g._penCutapart);
  for (int c = 0; c < g._numColumn; ++c) {
    if (!g.drawColumn[c]) continue;
    const bool first_column = first;
    first = false;
    const tagListCell* cell = g.CellOf(id, c);
    if (!cell) continue;
    // The edges of the record that draws the column (level 0 may be covered by a header merge).
    const tagListColumn& edges = *g.drawColumn[c];
    if (cell->mergeColumns > 0 || cell->mergeRows > 0) continue;  // drawn with its block
    CellText text{{edges.left, y, edges.right, bottom}, position, c, cell, first_column};
    if (cell->coveredRow != 0 || cell->coveredColumn != 0) {
      int oid = 0, oc = 0;
      bool skip = false;
      const tagListCell* origin = block_origin(g, id, c, *cell, &oid, &oc, &skip);
      if (skip) continue;
      if (origin) {
        // The block: from the origin column's left (or the first shown column after it) and the
        // origin row's drawn top, clipped to the data area.
        int left = edges.left;
        // The origin column may be hidden, so the block starts at the first shown column from
        // there. Column c itself is shown, so the search succeeds.
        for (int k = oc; k <= c; ++k) {
          if (g.drawColumn[k]) {
            left = g.drawColumn[k]->left;
            break;
          }
        }
        const tagListDIndex* origin_head = g.RowHead(oid);
        // An origin row with an empty extent has no drawn top, so the block starts at the top of
        // the data area. origin_head is not null, since block_origin found a cell in that row.
        int top = (origin_head->bottom > origin_head->top) ? origin_head->top : how.data_top;
        top = std::clamp(top, how.data_top, y);
        // Clears what the earlier rows painted inside the block, such as their separators, before
        // the origin's content is drawn across it.
        vexoFillRect(dc, (counter & 1) ? g._colorBk : g._colorBkAlt, left + 1, top + 1, edges.right, bottom);
        text = CellText{{left, top, edges.right, bottom}, position, oc, origin, false};
      }
    }
    const bool has_back = text.cell->backColor != 0;
    // A back colour of 0 means none. On the focused row the focus colour stays visible instead of
    // the cell's colour, except with a host.
    if (has_back && (!focus || how.host)) {
      vexoFillRect(dc, text.cell->backColor, text.rect.left + (how.host ? 1 : 0), text.rect.top + 1, text.rect.right,
                   text.rect.bottom);
    }
    if (g._gridColumn) line(dc, text.rect.right - 1, text.rect.top, text.rect.right - 1, text.rect.bottom);
    draw_cell_content(dc, g, text, *head);
    drew = true;
  }
  // The tracker key is built from the row number, not the display position, and is registered only
  // when at least one cell was drawn.
  if (drew && how.register_rows && g._traceRow) g._tracker.AddRowLine(0x20000 + id, 1, how.width - 1, bottom);
  return bottom;
}

void list_draw_empty_area(HDC dc, vexoListGrid& g, int y, int bottom, int width, int counter) {
  const int step = list_data_height(g);
  Selected pen(dc, g._penRow);
  // Continues the row pattern below the last row, with counter carrying on the alternation. The
  // step must be above 0 for the loop to end. The last band may pass bottom: from 100 to 130 with
  // step 22, bands start at 100 and 122 and the second ends at 144.
  for (; y < bottom; y += step, ++counter) {
    if ((counter & 1) && g._colorBkAlt != g._colorBk) vexoFillRect(dc, g._colorBkAlt, 1, y + 1, width, y + step);
    if (g._gridColumn && g.drawColumn) {
      // Lives only in this block, so the row pen is selected again for the horizontal line below.
      Selected grid_pen(dc, g._penCutapart);
      for (int c = 0; c < g._numColumn; ++c) {
        if (g.drawColumn[c]) line(dc, g.drawColumn[c]->right - 1, y, g.drawColumn[c]->right - 1, y + step);
      }
    }
    if (g._gridRow) line(dc, 1, y + step, width, y + step);
  }
}

}  // namespace vexo::windowbase
