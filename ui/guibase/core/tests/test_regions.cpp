// Region resources: arced rectangles, and the outline of an image's opaque pixels mapped to a
// window's size by the paint mode, against PIL's reading of the same PNG.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "platform/gdi/region.h"
#include "testing/support.h"
#include "ui/guibase/core/du_image_style.h"
#include "ui/guibase/core/du_res_manager.h"
#include "ui/guibase/core/du_rgn.h"
#include "ui/guibase/core/du_style_group.h"
#include "ui/guibase/core/du_window_manager.h"
#include "ui/guibase/core/exports.h"
#include "ui/guibase/core/tests/skin_test_util.h"

using skin_test::u16;

namespace {

// Rows of '#' (inside) and '.' for the pixels (0, 0) to (w, h) of a region.
std::vector<std::string> picture(HRGN region, int w, int h) {
  std::vector<std::string> rows;
  for (int y = 0; y < h; ++y) {
    std::string row;
    for (int x = 0; x < w; ++x) row += PtInRegion(region, x, y) ? '#' : '.';
    rows.push_back(row);
  }
  return rows;
}

int64_t area(HRGN region) {
  const DWORD size = GetRegionData(region, 0, nullptr);
  std::vector<char> data(size);
  GetRegionData(region, size, reinterpret_cast<RGNDATA*>(data.data()));
  const auto* header = reinterpret_cast<const RGNDATAHEADER*>(data.data());
  const auto* rects = reinterpret_cast<const RECT*>(data.data() + header->dwSize);
  int64_t total = 0;
  for (DWORD i = 0; i < header->nCount; ++i) total += int64_t{rects[i].right - rects[i].left} * (rects[i].bottom - rects[i].top);
  return total;
}

// The mask of mask.png (alpha above 0) mapped as the paint mode maps it, by PIL: rows of '#'.
constexpr char kMappedMask[] = R"(
import math, sys
from PIL import Image
path, mode, tw, th = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
im = Image.open(path).convert('RGBA')
W, H = im.size
def band(v, a, b, size, target):
    if v <= a:
        return v
    if v >= size - b:
        return v + target - size
    k = (target - b - a) / (size - b - a)
    return math.trunc(a + (v - a) * k)
grid = [['.'] * tw for _ in range(th)]
for y in range(H):
    for x in range(W):
        if im.getpixel((x, y))[3] == 0:
            continue
        y0, y1 = (band(y, 10, 10, H, th), band(y + 1, 10, 10, H, th)) if mode == 'stretchvert' else (y, y + 1)
        for yy in range(max(y0, 0), min(y1, th)):
            if x < tw:
                grid[yy][x] = '#'
print('\n'.join(''.join(row) for row in grid))
)";

class Regions : public skin_test::SkinSuite {
 protected:
  static duRgn* rgn(const char16_t* name) {
    return static_cast<duRgn*>(skin()->GetResManager()->GetResObj(name, DU_RES_RGN));
  }
  static duImageStyle* outline_item() {
    auto* group = static_cast<duStyleGroup*>(skin()->GetResManager()->GetResObj(u"outline", DU_RES_STYLEGROUP));
    return static_cast<duImageStyle*>(group->GetStyle(0));
  }
  static std::vector<std::string> expected(const std::string& mode, int w, int h) {
    std::vector<std::string> rows;
    std::string line;
    std::istringstream out(skin_test::python(
        kMappedMask, {folder() + "/img/mask.png", mode, std::to_string(w), std::to_string(h)}));
    while (std::getline(out, line)) rows.push_back(line);
    return rows;
  }

};

TEST_F(Regions, ArcedRectanglesTable) {
  HRGN half = rgn(u"half")->GetRegion(100, 40);
  HRGN round = rgn(u"round")->GetRegion(100, 40);
  ASSERT_NE(half, nullptr);
  ASSERT_NE(round, nullptr);
  struct Case {
    int x, y;
    bool in_half, in_round;
  };
  const Case cases[] = {
      {0, 40, true, false},   // lower corners square only in the half-round outline
      {100, 40, true, false}, {0, 0, false, false},  // upper corners arced in both
      {100, 0, false, false}, {50, 20, true, true},  {4, 0, true, true},
      {101, 20, false, false}, {50, 41, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PtInRegion(half, c.x, c.y) != 0, c.in_half) << c.x << "," << c.y;
    EXPECT_EQ(PtInRegion(round, c.x, c.y) != 0, c.in_round) << c.x << "," << c.y;
  }
  DeleteObject(half);
  DeleteObject(round);
}

TEST_F(Regions, StyleOutlinesFollowThePaintMode) {
  duRgn* outline = rgn(u"outline");
  ASSERT_NE(outline, nullptr);
  duImageStyle* item = outline_item();
  ASSERT_EQ(std::u16string(item->GetPaintMode()), u"stretchvert");
  // Two sizes, each mapped for its own: rows up to 10 stay, rows from 40 move by h - 50, the
  // rows between scale by (h - 20) / 30.
  for (const int h : {150, 80}) {
    HRGN region = outline->GetRegion(40, h);
    ASSERT_NE(region, nullptr);
    const std::vector<std::string> actual = picture(region, 40, h);
    const std::vector<std::string> wanted = expected("stretchvert", 40, h);
    ASSERT_EQ(actual.size(), wanted.size());
    for (size_t y = 0; y < actual.size(); ++y) EXPECT_EQ(actual[y], wanted[y]) << "height " << h << " row " << y;
    DeleteObject(region);
  }
  // Unscaled, the mask is every pixel PIL sees with alpha above 0.
  item->SetPaintMode(u"Normal");
  HRGN normal = outline->GetRegion(999, 999);
  ASSERT_NE(normal, nullptr);
  const std::vector<std::string> mask = expected("normal", 40, 50);
  int64_t opaque = 0;
  for (const std::string& row : mask) opaque += std::count(row.begin(), row.end(), '#');
  EXPECT_EQ(area(normal), opaque);
  EXPECT_EQ(picture(normal, 40, 50), mask);
  DeleteObject(normal);
  // Stretched twice as wide and high: four times the area.
  item->SetPaintMode(u"stretch");
  HRGN doubled = outline->GetRegion(80, 100);
  ASSERT_NE(doubled, nullptr);
  EXPECT_EQ(area(doubled), 4 * opaque);
  DeleteObject(doubled);
  item->SetPaintMode(u"tile");
  EXPECT_EQ(outline->GetRegion(40, 50), nullptr);
  item->SetPaintMode(u"stretchvert");
}

TEST_F(Regions, MissingPiecesGiveNoRegion) {
  duResManager* resources = skin()->GetResManager();
  auto* other = static_cast<duRgn*>(resources->CreateResObj(u"r", DU_RES_RGN));
  other->SetShape(u"ellipse");
  EXPECT_EQ(other->GetRegion(10, 10), nullptr);
  other->SetShape(u"style");
  other->SetStyle(u"no such group");
  EXPECT_EQ(other->GetRegion(10, 10), nullptr);
  other->SetStyle(u"text");  // a group without an image item
  EXPECT_EQ(other->GetRegion(10, 10), nullptr);
  other->SetStyle(nullptr);
  EXPECT_EQ(std::u16string(other->GetStyle()), u"");
  other->Destroy();
}

}  // namespace
