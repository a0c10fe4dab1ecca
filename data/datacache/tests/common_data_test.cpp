// The status ring of vexoCommonData: entries, bounds and wrap, each notice reaching a test window
// with its slot (also from several posting threads), the drawing-tool state and GUID texts.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <thread>
#include <vector>

#include "data/datacache/common_data.h"
#include "data/datacache/datacache_globals.h"
#include "platform/text/text.h"
#include "platform/window/window.h"
#include "shared/messages.h"

namespace vexo::datacache::test {
namespace {

struct Notice {
  uint32_t code;
  int32_t slot;
  std::u16string title;
  std::u16string text;
};

// The notices the test window received, with the ring entry read back on arrival.
std::vector<Notice>* g_notices = nullptr;
vexoCommonData* g_common = nullptr;

LRESULT notice_proc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
  if (msg == WM_VEXO_STATUS_NOTICE) {
    Notice n{static_cast<uint32_t>(w), static_cast<int32_t>(l), {}, {}};
    uint32_t code = 0;
    EXPECT_TRUE(g_common->getMainframeStatusMessage(n.slot, code, n.title, n.text));
    EXPECT_EQ(code, n.code);
    g_notices->push_back(n);
    return 0;
  }
  return DefWindowProcW(hwnd, msg, w, l);
}

class StatusRing : public ::testing::Test {
 protected:
  void SetUp() override {
    static const ATOM registered = [] {
      WNDCLASSW wc{};
      wc.lpfnWndProc = notice_proc;
      wc.lpszClassName = u"vexoStatusRingTest";
      return RegisterClassW(&wc);
    }();
    ASSERT_NE(registered, 0);
    window_ = CreateWindowExW(0, u"vexoStatusRingTest", u"", WS_OVERLAPPED, 0, 0, 10, 10, nullptr,
                              nullptr, nullptr, nullptr);
    ASSERT_NE(window_, nullptr);
    g_notices = &notices_;
    g_common = &common_;
    vexoMainFrameDataCache(window_);
  }
  void TearDown() override {
    vexoMainFrameDataCache(nullptr);
    DestroyWindow(window_);
    g_notices = nullptr;
    g_common = nullptr;
  }
  void pump() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  }

  HWND window_ = nullptr;
  vexoCommonData common_;
  std::vector<Notice> notices_;
};

TEST_F(StatusRing, EachNoticeCarriesItsSlotAndTheRingWrapsAt300) {
  for (int32_t i = 0; i < 301; ++i) {
    const std::u16string text = format(u"message %d", i);
    common_.postMainframeStatusMessage(VEXO_STATUS_RING_TEXT + (i % 2), nullptr, text.c_str());
    pump();
    ASSERT_EQ(notices_.size(), static_cast<std::size_t>(i + 1));
    const Notice& n = notices_.back();
    EXPECT_EQ(n.slot, i % 300);
    EXPECT_EQ(n.code, VEXO_STATUS_RING_TEXT + (i % 2));
    EXPECT_EQ(n.text, text);
    EXPECT_EQ(n.title, u"系统提示");
  }
  EXPECT_EQ(notices_[299].slot, 299);
  EXPECT_EQ(notices_[300].slot, 0);
}

TEST_F(StatusRing, TitlesAndTextsAreCutToTheirEntries) {
  const std::u16string long_title(80, u'标');
  const std::u16string long_text(250, u'x');
  common_.postMainframeStatusMessage(VEXO_STATUS_RING_TEXT, long_title.c_str(), long_text.c_str());
  common_.postMainframeStatusMessage(VEXO_STATUS_RING_TEXT, u"", nullptr);
  common_.postMainframeStatusMessage(VEXO_STATUS_LINK_LOST, u"连接", u"断开");
  pump();
  ASSERT_EQ(notices_.size(), 3u);
  EXPECT_EQ(notices_[0].title, long_title.substr(0, 49));
  EXPECT_EQ(notices_[0].text, long_text.substr(0, 99));
  EXPECT_EQ(notices_[1].title, u"系统提示");
  EXPECT_EQ(notices_[1].text, u"");
  EXPECT_EQ(notices_[2].title, u"连接");
  EXPECT_EQ(notices_[2].text, u"断开");
  uint32_t code = 0;
  std::u16string title;
  std::u16string text;
  EXPECT_FALSE(common_.getMainframeStatusMessage(300, code, title, text));
  EXPECT_FALSE(common_.getMainframeStatusMessage(-1, code, title, text));
}

TEST_F(StatusRing, ThreadsPostingAtOnceTakeDistinctSlots) {
  std::vector<std::thread> posters;
  for (int t = 0; t < 3; ++t) {
    posters.emplace_back([this, t] {
      for (int i = 0; i < 100; ++i) {
        const std::u16string text = format(u"%d", t * 1000 + i);
        common_.postMainframeStatusMessage(0x90000 + t * 1000 + i, nullptr, text.c_str());
      }
    });
  }
  for (std::thread& p : posters) p.join();
  pump();
  ASSERT_EQ(notices_.size(), 300u);
  std::set<int32_t> slots;
  for (const Notice& n : notices_) {
    slots.insert(n.slot);
    EXPECT_EQ(n.text, format(u"%d", static_cast<int32_t>(n.code - 0x90000)));
  }
  EXPECT_EQ(slots.size(), 300u);
}

TEST(CommonData, WithoutAMainFrameNothingIsPosted) {
  vexoCommonData common;
  vexoMainFrameDataCache(nullptr);
  common.postMainframeStatusMessage(VEXO_STATUS_RING_TEXT, nullptr, u"lost");
  MSG msg;
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  uint32_t code = 0;
  std::u16string title;
  std::u16string text;
  ASSERT_TRUE(common.getMainframeStatusMessage(0, code, title, text));
  EXPECT_EQ(text, u"lost");
  ASSERT_TRUE(common.getMainframeStatusMessage(1, code, title, text));
  EXPECT_EQ(text, u"");
  EXPECT_EQ(common.m_drawArmed, 0);
  EXPECT_EQ(common.m_drawDelete, 0);
  EXPECT_EQ(common.m_drawType, -1);
  EXPECT_EQ(common.m_drawColor, 0xFFFF00u);
}

TEST(CommonData, GuidTexts) {
  const std::regex shape("\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}");
  std::set<std::string> seen;
  for (int i = 0; i < 20; ++i) {
    char text[kGuidTextBytes];
    ASSERT_EQ(vexoCommonData::GenerateGUID(text, sizeof text), 38);
    EXPECT_TRUE(std::regex_match(text, shape)) << text;
    seen.insert(text);
  }
  EXPECT_EQ(seen.size(), 20u);
  char small[38] = "untouched";
  EXPECT_EQ(vexoCommonData::GenerateGUID(small, sizeof small), -1);
  EXPECT_STREQ(small, "untouched");
  EXPECT_EQ(vexoCommonData::GenerateGUID(nullptr, 64), -1);
}

}  // namespace
}  // namespace vexo::datacache::test
