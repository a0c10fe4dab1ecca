// The drawing objects of a chart pane: tagDrawGDI (one trend line, channel, level tool, text
// note ...), the tool types of enDrawGDIType and DrawGDIList, the list that owns a pane's objects
// in drawing order.
//
// Ownership: DrawGDIList owns its records, and each record owns its two region handles (hRgn,
// hRgn2): removing a record deletes its regions first. A record copied into the list keeps the
// handles it carried, so callers add records whose regions are null.
//
// Threads: the UI thread of the owning pane.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gdi/dc.h"
#include "shared/export.h"

enum enDrawGDIType : int32_t {
  DRAW_SEGMENT = 1,
  DRAW_LINE = 2,
  DRAW_END_DOT_SEGMENT = 3,
  DRAW_RAY = 4,
  DRAW_GOLDEN_LEVELS = 5,
  DRAW_UP_MARK = 6,
  DRAW_DOWN_MARK = 7,
  DRAW_CHANNEL = 9,
  DRAW_ARC = 10,
  DRAW_RECTANGLE = 11,
  DRAW_GANN_FAN = 12,
  DRAW_SPEED_LINES = 13,
  DRAW_CYCLE_LINES = 14,
  DRAW_FIBONACCI_TIME = 15,
  DRAW_OCTAVE_LINES = 16,
  DRAW_PERCENT_LINES = 17,
  DRAW_TEXT = 18,
  DRAW_HORIZONTAL_LINE = 19,
  DRAW_VERTICAL_LINE = 20,
};

// One drawing object. Bar positions (whole indexes into the chart's bars) and prices are the
// truth; the pixel points are derived from them before every paint.
struct VEXO_EXPORT tagDrawGDI {
  static constexpr int kTextChars = 32;  // 31 characters and the terminator

  // The empty object: every field zero.
  tagDrawGDI();

  int32_t dwType;
  int32_t period;       // bar period of the pane the object was made in
  COLORREF penColor;    // 0: the default colour, made 0x00FFFF by the first paint
  int32_t lineType;     // pen style
  int32_t lineWidth;
  POINT ptStart;
  double xStart;
  double yStart;
  POINT ptEnd;
  double xEnd;
  double yEnd;
  POINT ptThird;        // third anchor of a channel
  double xThrid;
  double yThrid;
  POINT ptGrab;         // where the object was last hit: the origin of a move
  HRGN hRgn;            // hit region, rebuilt on every paint
  HRGN hRgn2;           // the channel's parallel line, the level tools' second base line
  char16_t text[kTextChars];
};

// The drawing objects of one pane, oldest first: the paint order and the hit-test order.
class VEXO_EXPORT DrawGDIList {
 public:
  DrawGDIList() = default;
  // RemoveAll.
  ~DrawGDIList();
  DrawGDIList(const DrawGDIList&) = delete;
  DrawGDIList& operator=(const DrawGDIList&) = delete;

  int GetCount() const;
  // The record of slot `index`; null outside 0 .. count - 1.
  tagDrawGDI* GetAt(int index) const;
  // Appends a copy of `record` (its region handles as they are); returns the new index, or -1
  // when the record cannot be allocated.
  int AddCopy(const tagDrawGDI& record);
  // Deletes the record's regions and the record and closes the gap; other indexes are ignored.
  void RemoveAt(int index);
  // Deletes every record with its regions; the list is then empty.
  void RemoveAll();

 private:
  std::vector<tagDrawGDI*> items_;
};
