// The image painters as pixel tables: tiles, the three-band cases, and source rectangles from the
// skin that reach outside the image.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/gdi/tests/gdi_test_util.h"
#include "ui/guibase/core/du_image.h"
#include "ui/guibase/core/du_res_manager.h"
#include "ui/guibase/core/image_painters.h"
#include "ui/guibase/core/tests/guibase_test_util.h"

namespace {


// Opaque pixels whose blue byte is the value given, so a drawn pixel shows where it came from.
class Strip {
 public:
  Strip(int w, int h, const std::vector<uint8_t>& values) : image_(new duImage) {
    image_->CreateBlank(w, h);
    auto* p = static_cast<uint32_t*>(image_->GetBits());
    for (size_t i = 0; i < values.size(); ++i) p[i] = 0xFF000000u | values[i];
  }
  duImage* get() const { return image_.get(); }

 private:
  std::unique_ptr<duImage, guibase_test::DestroyObject> image_;
};

// The blue bytes of a row or column of the surface; 0 where nothing was drawn (the surface
// starts transparent black).
std::vector<int> row(const gdi_test::Surface& s, int y, int from, int to) {
  std::vector<int> out;
  for (int x = from; x < to; ++x) out.push_back(static_cast<int>(s.at(x, y) & 0xFF));
  return out;
}
std::vector<int> column(const gdi_test::Surface& s, int x, int from, int to) {
  std::vector<int> out;
  for (int y = from; y < to; ++y) out.push_back(static_cast<int>(s.at(x, y) & 0xFF));
  return out;
}

std::vector<uint8_t> ramp(int n, int first) {
  std::vector<uint8_t> v;
  for (int i = 0; i < n; ++i) v.push_back(static_cast<uint8_t>(first + i));
  return v;
}

TEST(Painters, TilesRepeatThePieceAndTheLastShowsItsLeftPart) {
  // A piece 30 wide at x 5 of a 40-wide strip, into 100 pixels: tiles at 0, 30, 60 and 90, the
  // last 10 wide showing the piece's left 10 pixels; nothing past 100.
  Strip strip(40, 1, ramp(40, 100));
  gdi_test::Surface surface(120, 2);
  ASSERT_EQ(DrawImageTile(surface.dc(), 0, 0, 100, 1, strip.get(), 5, 0, 30, 1, 255), 1);
  std::vector<int> expected;
  for (int x = 0; x < 100; ++x) expected.push_back(105 + x % 30);
  expected.insert(expected.end(), 20, 0);
  EXPECT_EQ(row(surface, 0, 0, 120), expected);
  EXPECT_EQ(row(surface, 1, 0, 120), std::vector<int>(120, 0));

  // Rows too: a 2 x 2 piece over 5 x 3.
  Strip square(2, 2, {1, 2, 3, 4});
  gdi_test::Surface grid(6, 4);
  ASSERT_EQ(DrawImageTile(grid.dc(), 0, 0, 5, 3, square.get(), 0, 0, 2, 2, 255), 1);
  EXPECT_EQ(row(grid, 0, 0, 6), (std::vector<int>{1, 2, 1, 2, 1, 0}));
  EXPECT_EQ(row(grid, 1, 0, 6), (std::vector<int>{3, 4, 3, 4, 3, 0}));
  EXPECT_EQ(row(grid, 2, 0, 6), (std::vector<int>{1, 2, 1, 2, 1, 0}));
  EXPECT_EQ(row(grid, 3, 0, 6), std::vector<int>(6, 0));
  EXPECT_EQ(DrawImageTile(grid.dc(), 0, 0, 5, 3, square.get(), 0, 0, 0, 2, 255), 0);
}

// A source column: top rows 1..5, a uniform middle of 50, bottom rows 11..15.
std::vector<uint8_t> three_bands() {
  std::vector<uint8_t> v = ramp(5, 1);
  v.insert(v.end(), 20, 50);
  for (uint8_t b : ramp(5, 11)) v.push_back(b);
  return v;
}

TEST(Painters, ThreeBandCases) {
  struct Case {
    const char* what;
    int height;
    std::vector<int> expected;
  };
  const Case cases[] = {
      {"lower than the top part: one band of the first rows", 3, {1, 2, 3}},
      {"between: the top band and the middle squeezed, no bottom band", 8, {1, 2, 3, 4, 5, 50, 50, 50}},
      {"exactly top + bottom: no middle", 10, {1, 2, 3, 4, 5, 11, 12, 13, 14, 15}},
      {"taller: all three", 14, {1, 2, 3, 4, 5, 50, 50, 50, 50, 11, 12, 13, 14, 15}},
  };
  Strip vertical(1, 30, three_bands());
  Strip horizontal(30, 1, three_bands());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<int> expected = c.expected;
    expected.push_back(0);  // nothing below or right of the destination
    gdi_test::Surface down(3, 20);
    ASSERT_EQ(DrawImageStretchVert(down.dc(), 0, 0, 3, c.height, vertical.get(), 0, 0, 1, 30, 5, 5, 255), 1);
    EXPECT_EQ(column(down, 0, 0, c.height + 1), expected);
    EXPECT_EQ(column(down, 2, 0, c.height + 1), expected);  // stretched across from 1 to 3
    gdi_test::Surface across(20, 3);
    ASSERT_EQ(DrawImageStretchHorz(across.dc(), 0, 0, c.height, 3, horizontal.get(), 0, 0, 30, 1, 5, 5, 255), 1);
    EXPECT_EQ(row(across, 0, 0, c.height + 1), expected);
    EXPECT_EQ(row(across, 2, 0, c.height + 1), expected);
  }
  gdi_test::Surface s(4, 4);
  EXPECT_EQ(DrawImageStretchVert(s.dc(), 0, 0, 3, 3, vertical.get(), 0, 0, 1, 30, -1, 5, 255), 0);
  EXPECT_EQ(DrawImageStretchHorz(s.dc(), 0, 0, 3, 3, horizontal.get(), 0, 0, 30, 1, 5, -1, 255), 0);
  EXPECT_EQ(DrawImageStretchPartAll(s.dc(), 0, 0, 3, 3, horizontal.get(), 0, 0, 30, 1, 0, 0, -1, 0, 255), 0);
}

TEST(Painters, SourceRectanglesAreCutToTheImage) {
  Strip strip(30, 1, ramp(30, 100));
  {
    // Half the piece lies past the image: the rest is drawn, scaled as the whole piece was.
    gdi_test::Surface s(40, 1);
    ASSERT_EQ(DrawImageStretch(s.dc(), 0, 0, 40, 1, strip.get(), 20, 0, 20, 1, 255), 1);
    std::vector<int> expected;
    for (int x = 0; x < 20; ++x) expected.push_back(120 + x / 2);
    expected.insert(expected.end(), 20, 0);
    EXPECT_EQ(row(s, 0, 0, 40), expected);
  }
  {
    // Starting left of the image: the destination starts where the image does.
    gdi_test::Surface s(10, 1);
    ASSERT_EQ(DrawImageNormal(s.dc(), 0, 0, 10, 1, strip.get(), -5, 0, 255), 1);
    EXPECT_EQ(row(s, 0, 0, 10), (std::vector<int>{0, 0, 0, 0, 0, 100, 101, 102, 103, 104}));
  }
  {
    // Wholly outside: nothing.
    gdi_test::Surface s(10, 1);
    DrawImageNormal(s.dc(), 0, 0, 10, 1, strip.get(), 30, 0, 255);
    DrawImageStretch(s.dc(), 0, 0, 10, 1, strip.get(), 0, 1, 30, 1, 255);
    DrawImageTile(s.dc(), 0, 0, 10, 1, strip.get(), -400, 0, 30, 1, 255);
    DrawImageStretchPartAll(s.dc(), 0, 0, 10, 1, strip.get(), 2000000000, 2000000000, 2000000000, 1, 1, 1, 0, 0, 255);
    EXPECT_EQ(row(s, 0, 0, 10), std::vector<int>(10, 0));
  }
  gdi_test::Surface s(2, 2);
  EXPECT_EQ(DrawImageNormal(s.dc(), 0, 0, 2, 2, nullptr, 0, 0, 255), 0);
  duImage* empty = new duImage;
  EXPECT_EQ(DrawImageNormal(s.dc(), 0, 0, 2, 2, empty, 0, 0, 255), 0);
  empty->Destroy();
  EXPECT_EQ(DrawImageNormal(s.dc(), 0, 0, 0, 2, strip.get(), 0, 0, 255), 0);
}

TEST(Painters, ConstantAlphaScalesThePixels) {
  Strip strip(1, 1, {200});
  gdi_test::Surface s(1, 1);
  ASSERT_EQ(DrawImageNormal(s.dc(), 0, 0, 1, 1, strip.get(), 0, 0, 128), 1);
  // 200 and 255 at half strength over transparent black.
  EXPECT_NEAR(static_cast<int>(s.at(0, 0) & 0xFF), 100, 1);
  EXPECT_NEAR(static_cast<int>(s.at(0, 0) >> 24), 128, 1);
}

}  // namespace
