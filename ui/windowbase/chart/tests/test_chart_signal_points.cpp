// Signal points: the chunked store, the shared icons of application types 1 and 2 (from ICO files
// Python writes), the stacked drawing of the points, and points added from other threads while
// the pane paints.
#include <cstring>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include "data/datacache/datacache_globals.h"
#include "platform/gdi/icon.h"
#include "testing/support.h"
#include "ui/windowbase/chart/tests/tool_test_util.h"

namespace {

using chart_test::px;
using chart_test::py;

tagSignalPoint point(int shownPos, double price, int placement, int icon = 0, const char* name = "") {
  tagSignalPoint p{};
  // The record starts zeroed and at most size - 1 characters are copied, so a name that is too
  // long is cut but still terminated.
  std::strncpy(p.name, name, sizeof p.name - 1);
  p.icon = icon;
  p.shownPos = shownPos;
  p.price = price;
  p.placement = placement;
  // Equal to the shown position by default; the thread test overwrites it with a value it can
  // check.
  p.barIndex = shownPos;
  p.shown = 1;
  return p;
}

TEST(ChartSignalPoints, StoreOpensABlockPerHundredRecords) {
  SignalPointStore store;
  EXPECT_EQ(store.At(0), nullptr);
  // 101 records are one more than a block holds, so the last push has to open a second one.
  for (int i = 0; i < 101; ++i) {
    tagSignalPoint p = point(i, i * 1.5, 0);
    store.Push(&p);
    if (i == 99) {
      EXPECT_EQ(store.capacity, 100);
      // The write position stands just past record 99, at 100 * 38 bytes. A full block does not
      // open the next one until another record comes.
      EXPECT_EQ(store.write, store.first + 100 * 38);
    }
  }
  EXPECT_EQ(store.Count(), 101);
  EXPECT_EQ(store.capacity, 200);
  ASSERT_NE(store.At(100), nullptr);
  // The braces make a copy. Records follow each other every 38 bytes, so their fields can be
  // unaligned, and EXPECT_EQ would otherwise bind a reference to one.
  EXPECT_EQ(int32_t{store.At(100)->shownPos}, 100);
  EXPECT_EQ(double{store.At(100)->price}, 150.0);
  // Blocks are separate, so a record's address cannot be worked out as first + i * 38 across them;
  // At has to find the block.
  EXPECT_NE(reinterpret_cast<uint8_t*>(store.At(100)), reinterpret_cast<uint8_t*>(store.At(99)) + 38)
      << "record 100 opens the second block";
  EXPECT_EQ(reinterpret_cast<uint8_t*>(store.At(100)) + 38, store.write);
  // At is limited by the count, not by the capacity: 101 is below 200 but holds no record.
  EXPECT_EQ(store.At(101), nullptr);
  EXPECT_EQ(store.At(-1), nullptr);
  store.Clear();
  EXPECT_EQ(store.Count(), 0);
  EXPECT_EQ(store.At(0), nullptr);
  // Clear gives up the blocks themselves and does not just reset the count.
  EXPECT_EQ(store.first, nullptr);
}

// Thirteen 12 x 12 icons, icon k a solid colour (k * 10, 200, 40), in <dir>/wskin//signalIcon.
void write_icons(const std::string& dir) {
  // Each ICO file is a 6-byte header, one 16-byte directory entry and a PNG, which is why the
  // image offset is 22. File numbers start at 1 and icon indexes at 0, so signal_icon_1 is icon 0.
  // The folder must not exist yet, or makedirs fails.
  const std::string script = R"(
import io, os, struct, sys
from PIL import Image
folder = os.path.join(sys.argv[1], 'wskin', 'signalIcon')
os.makedirs(folder)
for k in range(1, 14):
    png = io.BytesIO()
    Image.new('RGBA', (12, 12), ((k - 1) * 10, 200, 40, 255)).save(png, format='PNG')
    data = png.getvalue()
    with open(os.path.join(folder, 'signal_icon_%d.ico' % k), 'wb') as f:
        f.write(struct.pack('<HHH', 0, 1, 1) + struct.pack('<BBBBHHII', 12, 12, 0, 0, 1, 32, len(data), 22) + data)
print('ok')
)";
  ASSERT_EQ(wb_test::python(script, {dir}), "ok\n");
}

class ChartSignalIcons : public ::testing::Test {
 protected:
  // The icons are found relative to the current directory and chosen by the application type, so
  // files, directory and type must be ready before a test creates its first pane.
  void SetUp() override {
    write_icons(dir_.path());
    old_cwd_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());
    old_type_ = __vexo_app_type__;
    __vexo_app_type__ = APP_TYPE_WSKIN;
  }
  // Directory and application type belong to the whole process and would carry over into later
  // tests. The directory is left before dir_ is destroyed.
  void TearDown() override {
    __vexo_app_type__ = old_type_;
    std::filesystem::current_path(old_cwd_);
  }

  vexo::testing::TempDir dir_;
  std::filesystem::path old_cwd_;
  enAppType old_type_ = APP_TYPE_TRADER;
};

TEST_F(ChartSignalIcons, TwoPanesShareTheIconsAndTheLastReleasesThem) {
  auto first = std::make_unique<vexoChartBase>();
  const HICON icon = vexoChartBase::SignalIcon(0);
  ASSERT_NE(icon, nullptr);
  ICONINFO info{};
  // 12 is the last of the thirteen icons.
  ASSERT_TRUE(GetIconInfo(vexoChartBase::SignalIcon(12), &info));
  // GetIconInfo creates two bitmaps that the caller has to delete.
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  auto second = std::make_unique<vexoChartBase>();
  EXPECT_EQ(vexoChartBase::SignalIcon(0), icon);
  // The pane that was created first goes first, which shows that the icons live as long as some
  // pane does and are not tied to the one that loaded them.
  first.reset();
  EXPECT_EQ(vexoChartBase::SignalIcon(0), icon);
  second.reset();
  EXPECT_EQ(vexoChartBase::SignalIcon(0), nullptr);
  EXPECT_FALSE(GetIconInfo(icon, &info)) << "destroyed with the last pane";
}

TEST_F(ChartSignalIcons, PointsStackByPlacementAndPositionZeroIsDrawn) {
  vexoChartBase pane;
  chart_test::tool_pane(pane);
  pane._numData = 20;
  // icon k is colour (k * 10, 200, 40)
  const tagSignalPoint points[] = {
      point(0, 100, 0, 0),   // the first shown bar: centred on the price
      point(3, 200, 2, 1),   // three stacked upwards at bar 3
      point(3, 200, 2, 2),
      point(3, 200, 2, 3),
      point(4, 200, 2, 4),   // the next bar starts again
      point(6, 150, 1, 5),   // two stacked downwards at bar 6
      point(6, 150, 1, 6),
  };
  // The order of adding is the order of stacking: the first point at a bar stands nearest to the
  // price.
  for (const tagSignalPoint& p : points) pane.AddSignalPoint(&p);
  tagSignalPoint hidden = point(8, 150, 0, 7);
  hidden.shown = 0;
  pane.AddSignalPoint(&hidden);
  wb_test::Canvas canvas(600, 400);
  pane.DrawPane(canvas.dc());
  ASSERT_TRUE(canvas.save("chart_signal_points.png"));
  auto colour = [](int icon) { return wb_test::rgb_of(RGB(icon * 10, 200, 40)); };
  struct Probe {
    int x, y;  // top-left corner of the icon
    int icon;
  };
  // Icons are 12 pixels wide and high, so the left edge is the bar's x less 6. Placement 0 starts
  // 6 above the price, placement 2 puts its icons 12, 24 and 36 above it, and placement 1 starts
  // at the price and goes on 12 below.
  const Probe probes[] = {
      {px(0) - 6, py(100) - 6, 0},       {px(3) - 6, py(200) - 12, 1}, {px(3) - 6, py(200) - 24, 2},
      {px(3) - 6, py(200) - 36, 3},      {px(4) - 6, py(200) - 12, 4}, {px(6) - 6, py(150), 5},
      {px(6) - 6, py(150) + 12, 6},
  };
  for (const Probe& p : probes) {
    // The left part of each icon: the icon of the next bar overlaps its right part.
    EXPECT_EQ(canvas.at(p.x + 1, p.y + 1), colour(p.icon)) << "icon " << p.icon;
    EXPECT_EQ(canvas.at(p.x + 3, p.y + 10), colour(p.icon)) << "icon " << p.icon;
    // The pixel just above the icon must differ, which together with the two probes inside fixes
    // its top edge.
    EXPECT_NE(canvas.at(p.x + 3, p.y - 1), colour(p.icon)) << "icon " << p.icon;
  }
  EXPECT_NE(canvas.at(px(8), py(150)), colour(7)) << "a hidden point is not drawn";
  // Clearing the pane's data drops its signal points as well.
  pane.ClearData();
  EXPECT_EQ(pane.m_signalPoints.Count(), 0);
}

// Four threads add points while the UI thread paints: every record arrives whole.
TEST(ChartSignalPointThreads, PointsAddedDuringPaintsArriveWhole) {
  vexoChartBase pane;
  chart_test::tool_pane(pane);
  pane._numData = 20;
  constexpr int kThreads = 4, kEach = 300;
  std::vector<std::thread> feeds;
  for (int t = 0; t < kThreads; ++t) {
    // t is captured by value because the loop goes on changing it while the threads run. The pane
    // is shared by reference and outlives them, since they are joined below.
    feeds.emplace_back([&pane, t] {
      for (int i = 0; i < kEach; ++i) {
        // The fields depend on each other, so a mixed-up record shows: thread 2's record 125 has
        // position 725, price 102 and bar index -725.
        tagSignalPoint p = point(t * kEach + i, 100 + t, t % 3, t, "sig");
        p.barIndex = -(t * kEach + i);
        pane.AddSignalPoint(&p);
      }
    });
  }
  wb_test::Canvas canvas(600, 400);
  for (int paint = 0; paint < 20; ++paint) pane.DrawPane(canvas.dc());
  for (std::thread& t : feeds) t.join();
  EnterCriticalSection(&pane.m_lock);
  std::vector<bool> seen(kThreads * kEach);
  for (int i = 0; i < pane.m_signalPoints.Count(); ++i) {
    const tagSignalPoint* p = pane.m_signalPoints.At(i);
    const int32_t position = p->shownPos;
    ASSERT_EQ(int32_t{p->barIndex}, -position);
    // Integer division recovers the thread: 725 / 300 = 2, hence a price of 102.
    ASSERT_EQ(double{p->price}, 100 + position / kEach);
    ASSERT_STREQ(p->name, "sig");
    // at throws for a position outside 0 to 1199 instead of writing out of bounds.
    seen.at(static_cast<size_t>(position)) = true;
  }
  LeaveCriticalSection(&pane.m_lock);
  // A false entry would be a point that was lost between the threads.
  EXPECT_EQ(std::count(seen.begin(), seen.end(), false), 0);
}

}  // namespace
