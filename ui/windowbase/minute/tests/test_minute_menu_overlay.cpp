// The minute chart's popup menu read back item by item, each command's effect (the watch-list
// file included), and the overlay list: limits, removal and its colours, and the settings file as
// Python's configparser reads and writes it.
#include <gtest/gtest.h>

#include <filesystem>

#include "base/memoryfactory/vexo_log.h"
#include "data/datacache/common_data.h"
#include "platform/user/menu.h"
#include "ui/windowbase/minute/tests/minute_session.h"
#include "ui/windowbase/modules/uwp_env.h"

namespace minute_test {
namespace {

class MenuOverlay : public MinuteSession {
 protected:
  void SetUp() override {
    MinuteSession::SetUp();
    watch_file_ = home() + "trader/config/optional.txt";
    const std::u16string path = wb_test::u16(watch_file_);
    std::memset(__optionalStockConfig__, 0, sizeof(__optionalStockConfig__));
    std::memcpy(__optionalStockConfig__, path.data(), path.size() * sizeof(char16_t));
    common_.GetOptStock();
    _commonData = &common_;
  }
  void TearDown() override {
    _commonData = nullptr;
    __optionalStockConfig__[0] = 0;
    MinuteSession::TearDown();
  }

  // "id text" of each item, submenus as "[text: items]".
  static std::string read_menu(HMENU menu) {
    std::string out;
    for (int k = 0; k < GetMenuItemCount(menu); ++k) {
      char16_t text[64] = {};
      GetMenuStringW(menu, static_cast<UINT>(k), text, 64, MF_BYPOSITION);
      if (HMENU sub = GetSubMenu(menu, k)) {
        out += "[" + wb_test::utf8(text) + ": " + read_menu(sub) + "] ";
      } else {
        char id[16];
        std::snprintf(id, sizeof id, "%#x ", GetMenuItemID(menu, k));
        out += id + wb_test::utf8(text) + " ";
      }
    }
    return out;
  }

  std::string menu_now() {
    int unused = 0;
    HMENU menu = chart_->GetRightMenu(unused);
    EXPECT_NE(menu, nullptr);
    const std::string text = menu ? read_menu(menu) : "";
    DestroyMenu(menu);
    return text;
  }

  std::string settings_file() const { return home() + "trader/config/overlayStock.ini"; }

  // The file's sections and keys as configparser reads them.
  std::string python_ini(const std::string& path) const {
    return wb_test::python(R"(
import configparser, sys
p = configparser.ConfigParser(interpolation=None)
p.optionxform = str
p.read(sys.argv[1], encoding='utf-8')
for s in p.sections():
    print('[' + s + ']', ' '.join(k + '=' + v for k, v in p[s].items()))
)", {path});
  }

  vexoCommonData common_;
  std::string watch_file_;
};

TEST_F(MenuOverlay, MenuShowsTheItemsThatApply) {
  take(stock(0, 0));
  const std::string submenu = "[叠加品种: 0xff0902 叠加指定品种 0xff0904 删除所有叠加 ] ";
  EXPECT_EQ(menu_now(), submenu + "0xff0906 删除所有画线 0xff1001 加入自选股 ");
  chart_->m_nSelLine = 0;
  chart_->m_nSelDrawing = 1;
  EXPECT_EQ(menu_now(), submenu + "0xff0903 删除叠加线 0xff0905 删除选中画线 0xff0906 删除所有画线 0xff1001 加入自选股 ");

  // Adding to the watch list writes the file and turns the item round; removing empties it.
  EXPECT_EQ(send(WM_COMMAND, 0xFF1001, 0), 1);
  EXPECT_EQ(vexo::testing::read_file(watch_file_), "0_600000_0\r\n");
  chart_->m_nSelLine = -1;
  chart_->m_nSelDrawing = -1;
  EXPECT_EQ(menu_now(), submenu + "0xff0906 删除所有画线 0xff1002 从自选股删除 ");
  EXPECT_EQ(send(WM_COMMAND, 0xFF1002, 0), 1);
  EXPECT_EQ(vexo::testing::read_file(watch_file_), "");

  // The watch-list key carries the security type.
  take(stock(5, 0));
  EXPECT_EQ(chart_->WatchListKey(), "5_SR405_5");
}

TEST_F(MenuOverlay, CommandsAndTheirEffects) {
  take(stock(0, 0));
  for (int k = 0; k < 3; ++k) chart_->OverlayStock(stock(7, k));
  take_log();
  EXPECT_EQ(send(WM_COMMAND, 0xFF0902, 0), 1);
  EXPECT_EQ(take_log(), "host overlay-pick 5 0\n");

  // Deleting the selected middle overlay: the third moves up and is not selected.
  chart_->m_nSelLine = 1;
  chart_->m_pPricePane->m_lineSlots[4].selected = 1;
  EXPECT_EQ(send(WM_COMMAND, 0xFF0903, 0), 1);
  EXPECT_EQ(chart_->m_pPricePane->m_lineSlots[4].selected, 0);
  EXPECT_EQ(take_log(), "sub 0 7_A2\n");
  ASSERT_EQ(chart_->m_vecOverlay.size(), 2u);
  EXPECT_STREQ(chart_->m_vecOverlay[1].key, "7_A3");
  EXPECT_EQ(chart_->m_nSelLine, -1);
  chart_->m_nSelLine = 4;  // beyond the list: nothing
  EXPECT_EQ(send(WM_COMMAND, 0xFF0903, 0), 1);
  EXPECT_EQ(chart_->m_vecOverlay.size(), 2u);

  chart_->m_nSelLine = 0;
  chart_->m_pPricePane->m_lineSlots[3].selected = 1;
  EXPECT_EQ(send(WM_COMMAND, 0xFF0904, 0), 1);
  EXPECT_EQ(chart_->m_pPricePane->m_lineSlots[3].selected, 0);
  EXPECT_EQ(chart_->m_nSelLine, -1);
  EXPECT_EQ(take_log(), "sub 0 7_A1\nsub 0 7_A3\n");
  EXPECT_TRUE(chart_->m_vecOverlay.empty());

  for (UINT other : {0xFF0907u, 0xFF0908u, 0x1234u}) EXPECT_EQ(send(WM_COMMAND, other, 0), 0);
}

TEST_F(MenuOverlay, OverlayLimitsAndColoursMoveUpOnRemoval) {
  take(stock(0, 0));
  const tagStockBaseIndex list[] = {stock(7, 0), stock(7, 1), stock(7, 2), stock(0, 1), stock(1, 0), stock(5, 0)};
  for (int k = 0; k < 5; ++k) EXPECT_EQ(chart_->OverlayStock(list[k]), 0);
  EXPECT_EQ(chart_->OverlayStock(list[5]), 2);  // a sixth
  EXPECT_EQ(chart_->OverlayStock(list[0]), 2);  // a full list is reported before a duplicate
  std::vector<tagStockBaseIndex> out = {stock(5, 0)};
  chart_->GetOverlayStock(out);  // emptied before it is filled
  ASSERT_EQ(out.size(), 5u);
  EXPECT_EQ(vexoMinuteChart::KeyOf(out[0]), "7_A1");
  EXPECT_EQ(vexoMinuteChart::KeyOf(out[4]), "1_000001");
  EXPECT_EQ(chart_->DelOverlayStock(&list[4]), 0);
  EXPECT_EQ(chart_->OverlayStock(list[0]), 3);
  EXPECT_EQ(chart_->DelOverlayStock(&list[5]), 1);
  EXPECT_EQ(chart_->DelOverlayStock(nullptr), 1);

  // Three overlays on the first three overlay colours; removing the first.
  chart_->DeleteAllOverlayStock();
  for (int k = 0; k < 3; ++k) chart_->OverlayStock(list[k]);
  const auto pens = [this] {
    std::vector<COLORREF> c;
    for (int slot = 9; slot <= 13; ++slot) c.push_back(chart_->m_pPricePane->GetLineColor(slot));
    return c;
  };
  EXPECT_EQ(pens(), (std::vector<COLORREF>{0xE9CC2A, 0x4BB155, 0x3333FE, 0x9E38BF, 0x337AFC}));
  EXPECT_EQ(chart_->DelOverlayStock(&list[0]), 0);
  EXPECT_EQ(pens(), (std::vector<COLORREF>{0x4BB155, 0x3333FE, 0xE9CC2A, 0x9E38BF, 0x337AFC}));
  // Removing the middle one of three: the third moves up with its colour.
  chart_->DeleteAllOverlayStock();
  for (int k = 0; k < 3; ++k) chart_->OverlayStock(list[k]);
  EXPECT_EQ(chart_->DelOverlayStock(&list[1]), 0);
  EXPECT_STREQ(chart_->m_vecOverlay[1].key, "7_A3");
  EXPECT_EQ(pens(), (std::vector<COLORREF>{0xE9CC2A, 0x3333FE, 0x4BB155, 0x9E38BF, 0x337AFC}));
  // All five in use: the colour of last resort.
  for (int slot = 9; slot <= 13; ++slot) chart_->m_pPricePane->SetLinePen(slot, uwpEnv.color(20 + slot - 9), 1, PS_SOLID);
  EXPECT_EQ(chart_->GetInvaliddColor(5), 0xFF00FFu);
  EXPECT_EQ(chart_->GetInvaliddColor(2), 0x3333FEu);
}

TEST_F(MenuOverlay, SettingsFileWrittenAndReadWithConfigparser) {
  take(stock(0, 0));
  chart_->OverlayStock(stock(0, 1));
  chart_->OverlayStock(stock(1, 0));
  EXPECT_EQ(python_ini(settings_file()), "[stock_min] stock1=0_600001 stock2=1_000001 stock3= stock4= stock5=\n");

  // A file Python writes: market 10 (two digits), empty, unknown, garbled and out-of-range values.
  add_market(10, {instrument(10, "HK700")});
  wb_test::python(R"(
import configparser, sys
p = configparser.ConfigParser(interpolation=None)
p.optionxform = str
p['stock_min'] = {'stock1': '10_HK700', 'stock2': '', 'stock3': '0_999999', 'stock4': '0600001', 'stock5': '17_A1'}
p['etf_min'] = {'stock1': '7_A1'}
with open(sys.argv[1], 'w') as f:
    p.write(f)
)", {settings_file()});
  set_logdir(wb_test::u16(home()).c_str(), nullptr);
  tagStockBaseIndex again = *chart_->m_pStock;
  send(WM_VEXO_SHOW_INSTRUMENT, reinterpret_cast<WPARAM>(&again), 2);
  ASSERT_EQ(chart_->m_vecOverlay.size(), 1u);
  EXPECT_STREQ(chart_->m_vecOverlay[0].key, "10_HK700");
  EXPECT_EQ(take_log(), "sub 0 0_600001\nsub 0 1_000001\nsub 1 10_HK700\nsub 1 0_600000\n");
  // Each skipped value has its log line (the log is UTF-16).
  std::string logged;
  for (const auto& entry : std::filesystem::directory_iterator(home() + "log")) {
    const std::string bytes = vexo::testing::read_file(entry.path().string());
    std::u16string wide(bytes.size() / 2, u'\0');
    std::memcpy(wide.data(), bytes.data(), wide.size() * 2);
    logged += wb_test::utf8(wide);
  }
  for (const char* line : {"overlay setting stock3 of stock_min names no known instrument, skipped",
                           "overlay setting stock4 of stock_min is no instrument, skipped",
                           "overlay setting stock5 of stock_min is no instrument, skipped"}) {
    EXPECT_NE(logged.find(line), std::string::npos) << line;
  }

  // A security type without a section reads and writes nothing.
  const std::string before = vexo::testing::read_file(settings_file());
  chart_->m_nSecType = 12;
  EXPECT_EQ(chart_->ReadOverlayStock(), 0);
  EXPECT_TRUE(chart_->m_vecOverlay.empty());
  chart_->OverlayStock(stock(0, 1));
  EXPECT_EQ(vexo::testing::read_file(settings_file()), before);
  // The day dialog keeps its list.
  chart_->m_bInDayDialog = 1;
  EXPECT_EQ(chart_->ReadOverlayStock(), 1);
  EXPECT_EQ(chart_->m_vecOverlay.size(), 1u);
}

}  // namespace
}  // namespace minute_test
