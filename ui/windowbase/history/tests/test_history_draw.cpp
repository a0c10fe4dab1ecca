// Painting the panes and the cross-hair over their pictures.
#include <cmath>

#include "platform/testing/testing.h"
#include "platform/user/paint.h"
#include "ui/windowbase/history/tests/history_fixture.h"

namespace history_test {
namespace {

class HistoryDrawing : public HistoryTest {
 protected:
  void SetUp() override {
    HistoryTest::SetUp();
    chart_ = make(1200, 800);
    show_instrument(chart_, instrument());
    int32_t i = 0;
    for (int32_t d : calendar_) {
      if (d < 20150101 || d >= kLastTradeDate) continue;
      const int32_t mid = 1000 + i / 4 + static_cast<int32_t>(150 * std::sin(i / 23.0));
      chart_->m_daySrc[i] = bar(static_cast<uint32_t>(d), mid - 3 + (i % 3) * 4, mid + 12 + i % 7, mid - 11 - i % 5,
                                mid + 4 - (i % 4) * 3, 1000 + (i * 37) % 900);
      ++i;
    }
    chart_->m_daySrcCount = i;
    chart_->OnSize(1200, 800);
    chart_->ResetData(1, 1);
    vexo::testing::run_until_idle();
  }

  // The pixels of pane i as the screen shows them.
  std::vector<uint32_t> on_screen(int i) {
    const vexo::display::Picture picture = vexo::testing::window_image(host_);
    RECT r{};
    GetWindowRect(chart_->m_panes[i].GetSafeHwnd(), &r);
    RECT host{};
    GetWindowRect(host_, &host);
    std::vector<uint32_t> out;
    for (int y = r.top - host.top; y < r.bottom - host.top; ++y) {
      for (int x = r.left - host.left; x < r.right - host.left; ++x) out.push_back(picture.at(x, y) & 0xFFFFFF);
    }
    return out;
  }

  std::vector<uint32_t> memory_picture(int i) {
    std::vector<uint32_t> out = wb_test::pixels_of(static_cast<HBITMAP>(GetCurrentObject(chart_->m_panes[i].m_memDC, OBJ_BITMAP)));
    for (uint32_t& p : out) p &= 0xFFFFFF;
    return out;
  }

  vexoHistoryChart* chart_ = nullptr;
};

TEST_F(HistoryDrawing, TheChartOfTenYears) {
  ASSERT_TRUE(vexo::testing::save_window_png(host_, wb_test::u16(wb_test::picture_dir() + "/history_daily_zoom15.png")));
  EXPECT_GT(chart_->m_visibleCount, 0);
  chart_->m_zoomLevel = 45;
  chart_->OnSize(1200, 800);
  vexo::testing::run_until_idle();
  ASSERT_TRUE(vexo::testing::save_window_png(host_, wb_test::u16(wb_test::picture_dir() + "/history_daily_zoom45.png")));
}

TEST_F(HistoryDrawing, PanesPaintAtOnceUpToZoom22AndLaterAbove) {
  for (int zoom : {22, 23}) {
    SCOPED_TRACE(zoom);
    chart_->m_zoomLevel = zoom;
    vexo::testing::run_until_idle();
    for (int i = 0; i < chart_->m_paneCount; ++i) {
      chart_->m_paneCursorDirty[i] = 0;
      EXPECT_FALSE(GetUpdateRect(chart_->m_panes[i].GetSafeHwnd(), nullptr, FALSE));
    }
    chart_->DrawAllChart(0);
    for (int i = 0; i < chart_->m_paneCount; ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(chart_->m_paneCursorDirty[i], 1);
      EXPECT_EQ(GetUpdateRect(chart_->m_panes[i].GetSafeHwnd(), nullptr, FALSE) != 0, zoom == 23);
      if (zoom == 22) {
        EXPECT_EQ(on_screen(i), memory_picture(i));
      }
    }
  }
}

TEST_F(HistoryDrawing, TheCrossHairComesAndGoesOverTheCleanPictures) {
  chart_->m_cursorMode = 1;
  chart_->m_cursorIndex = 20;
  for (int i = 0; i < chart_->m_paneCount; ++i) chart_->m_crossPoint[i] = POINT{300, i == 1 ? 60 : -1};
  chart_->DrawAllCorssCursor();
  for (int i = 0; i < chart_->m_paneCount; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NE(on_screen(i), memory_picture(i));
    const vexoChartBase& pane = chart_->m_panes[i];
    const int x = static_cast<int>(pane.m_marginLeft + pane.m_barSpacing + pane.m_barWidth / 2 +
                                   20 * (pane.m_barWidth + pane.m_barSpacing));
    EXPECT_EQ(chart_->m_crossCursor[i].m_line1From.x, x);
    EXPECT_EQ(chart_->m_crossCursor[i].m_line2From.y, i == 1 ? 60 : -1);
  }
  ASSERT_TRUE(vexo::testing::save_window_png(host_, wb_test::u16(wb_test::picture_dir() + "/history_cross.png")));
  chart_->m_cursorMode = 0;
  chart_->DrawAllCorssCursor();
  for (int i = 0; i < chart_->m_paneCount; ++i) EXPECT_EQ(on_screen(i), memory_picture(i)) << i;
}

TEST_F(HistoryDrawing, InKeyboardModeTheMainLineSitsAtTheCursorBarsClose) {
  chart_->m_cursorMode = 1;
  chart_->m_keyCursor = 1;
  for (int index : {5, 40, 100000}) {
    SCOPED_TRACE(index);
    chart_->m_cursorIndex = index;
    for (int i = 0; i < chart_->m_paneCount; ++i) chart_->m_crossPoint[i] = POINT{300, 70};
    chart_->DrawAllCorssCursor();
    const int bar = std::min(chart_->m_firstShown + index, chart_->m_showCount - 1);
    const double close = chart_->m_dayShow[bar].close / 100.0;
    EXPECT_EQ(chart_->m_crossCursor[0].m_line2From.y, chart_->m_panes[0].ValueToPixel(close, 0, 1));
    EXPECT_EQ(chart_->m_crossCursor[1].m_line2From.y, 70);
  }
}

}  // namespace
}  // namespace history_test
