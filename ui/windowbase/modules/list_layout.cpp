// The grid core's column layout: edges of every header cell, the record that draws each column,
// and the column edges the window grid offers to its resize tracker.
#include <algorithm>

#include "ui/windowbase/modules/list_grid.h"

namespace {

// Turns column widths into pixel edges, picks the header record that draws each column, and hands
// the edges to the window grid's tracker. RecalcLayout places level 0 first, copies its edges to
// the other levels and only then resolves merges, which need those edges. layout_column_lines
// reads the finished result and so runs last. Throughout, a right edge of 0 marks a record that is
// not shown.
constexpr int kColumnLineId = 0x10000;

}  // namespace

void vexoListGrid::RecalcLayout() {
  if (!windowless()) _tracker.Reset(grid_window_, std::max(_numLevel, 1) * _numColumn + 256);
  if (!drawColumn || !columns[0]) return;
  const int fixed_left = std::clamp(_colFixedLeft, 0, _numColumn);
  const int offset = std::clamp(_colOffset, 0, _numColumn);
  // Scrolling skips columns just after the fixed ones: with 2 fixed and an offset of 3, columns 2,
  // 3 and 4 drop out.
  auto scrolled_out = [&](int c) { return c >= fixed_left && c < fixed_left + offset; };
  int x = 0;
  for (int c = 0; c < _numColumn; ++c) {
    tagListColumn& rec = columns[0][c];
    drawColumn[c] = nullptr;
    if (scrolled_out(c) || rec.hidden) {
      rec.left = rec.right = 0;
      continue;
    }
    rec.left = x;
    rec.right = x + rec.width;
    drawColumn[c] = &rec;
    x = rec.right;
  }
  if (_numLevel > 1) {
    for (int l = 1; l < _numLevel; ++l) {
      for (int c = 0; c < _numColumn; ++c) {
        columns[l][c].left = columns[0][c].left;
        columns[l][c].right = columns[0][c].right;
      }
    }
    for (int c = 0; c < _numColumn; ++c) drawColumn[c] = nullptr;
    // Runs from the deepest level up, and the first record that qualifies keeps the column.
    for (int l = _numLevel - 1; l >= 0; --l) {
      for (int c = 0; c < _numColumn; ++c) {
        tagListColumn& rec = columns[l][c];
        if (rec.mergeColumns > 0 || rec.mergeLevels > 0) {
          // The merged cell ends at the right edge of its last shown column.
          const int last = std::min(c + rec.mergeColumns, _numColumn - 1);
          int right = 0;
          for (int k = last; k >= c && right == 0; --k) right = columns[0][k].right;
          rec.right = right;
        } else if (rec.coveredColumn > 0 || rec.coveredLevel > 0) {
          rec.right = 0;
        }
        // A record spanning several columns cannot draw a single one. A covered record has right
        // 0, so a title merged only across levels is found at its origin above.
        if (scrolled_out(c) || columns[0][c].hidden || drawColumn[c] || rec.right == 0 || rec.mergeColumns > 0) {
          continue;
        }
        drawColumn[c] = &rec;
      }
    }
  }
  if (!windowless() && _traceColumn) layout_column_lines();
  _tracker.fixedLineCount = _tracker.lineCount;
}

void vexoListGrid::layout_column_lines() {
  if (_numLevel <= 1) {
    for (int c = 0; c < _numColumn; ++c) {
      const tagListColumn& rec = columns[0][c];
      if (rec.right != 0) _tracker.AddColumnLine(kColumnLineId + c, rec.right, 1, _heightTitle - 1);
    }
    return;
  }
  for (int l = 0; l < _numLevel; ++l) {
    for (int c = 0; c < _numColumn; ++c) {
      const tagListColumn& rec = columns[l][c];
      if (rec.right == 0 || rec.mergeColumns > 0) continue;
      int top = l * _heightTitle + 1;
      // Up through merged cells of the levels above whose last column this is.
      for (int k = l - 1; k >= 0; --k) {
        // With two levels of height 20 and a level-0 title over columns 0 and 1, the line of
        // column 1 starts at 1 instead of 21, while that of column 0 stays at 21 and does not cut
        // the merged title.
        const tagListColumn& above = columns[k][c];
        if (above.coveredColumn <= 0) break;
        const int origin_level = k - above.coveredLevel;
        const int origin_column = c - above.coveredColumn;
        if (origin_level < 0 || origin_column < 0) break;
        if (origin_column + columns[origin_level][origin_column].mergeColumns != c) break;
        top = k * _heightTitle + 1;
      }
      // Adding l * _numColumn keeps the ids of different levels apart.
      _tracker.AddColumnLine(kColumnLineId + c + l * _numColumn, rec.right, top, (l + 1) * _heightTitle - 1);
    }
  }
}

void vexoListGrid::SetColumnWide(int column, int column_width, BOOL redraw_now) {
  tagListColumn* rec = Column(0, column);
  if (!rec) return;
  rec->width = column_width;
  for (int l = 1; l < _numLevel; ++l) columns[l][column].width = column_width;
  if (windowless() || redraw_now) RecalcLayout();
  if (redraw_now) redraw();
}
