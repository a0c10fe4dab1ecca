// The small records a chart pane keeps in its tables: time-axis labels, price-axis labels, the
// per-line slots of the value lines and overlays, and the zone record of draw type 24 that a chart
// hands to its pane one per bar.
//
// Ownership: label and slot records live inside the pane (vexoChartBase); zone records live in
// an array the chart owns and points the pane at (m_zoneRecords).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/gdi/dc.h"

#pragma pack(push, 1)
// One bar of draw type 24: a vertical segment, an optional stroke back to an earlier bar and an
// optional zone box reaching back over earlier bars. 62 bytes, packed.
struct tagZoneRecord {
  double segmentFrom;      // 0: start of the bar's vertical segment
  double segmentTo;        // 8: end of that segment
  uint8_t strokeFlags;     // 16: bit 0 the previous bar's segment is not drawn; bit 1 a stroke
  int32_t strokeFar;       // 17: bars back from this bar to the stroke's far end
  int32_t strokeNear;      // 21: bars back to its near end
  double strokeFarValue;   // 25: value at the far end
  double strokeNearValue;  // 33: value at the near end
  uint8_t zoneFlags;       // 41: bit 0 this bar carries a zone box
  double zoneTop;          // 42: top of the zone
  double zoneBottom;       // 50: bottom of the zone
  int32_t zoneBack;        // 58: bars back to the zone's start
};
#pragma pack(pop)

static_assert(sizeof(tagZoneRecord) == 62);
static_assert(offsetof(tagZoneRecord, strokeFlags) == 16);
static_assert(offsetof(tagZoneRecord, strokeFar) == 17);
static_assert(offsetof(tagZoneRecord, strokeNearValue) == 33);
static_assert(offsetof(tagZoneRecord, zoneFlags) == 41);
static_assert(offsetof(tagZoneRecord, zoneBack) == 58);

// A time-axis label: the x index it stands at, its colour and a text of up to 47 characters.
struct tagTimeLabel {
  int32_t index;
  COLORREF color;
  char16_t text[48];
};

// A price-axis label: its value, colour, the left margin's text (up to 31 characters) and the
// right margin's (up to 15).
struct tagPriceLabel {
  double value;
  COLORREF color;
  char16_t left[32];
  char16_t right[16];
};

// The slot of one value line or overlay: its hit-test data (hit points, hit region, whether hit
// testing is on, whether it is selected), whether it is shown, and for value lines whether its
// last value is marked with a line and a tag.
struct tagLineSlot {
  POINT* hitPoints = nullptr;  // owned by the pane
  int32_t hitCapacity = 0;     // points hitPoints holds
  HRGN hitRegion = nullptr;    // owned by the pane
  int32_t hitTest = 0;
  int32_t selected = 0;
  int32_t shown = 1;
  int32_t lastMarker = 0;
};
