// The terminal's skin eskin: the script gives the same bytes on every run, the description is
// UTF-16LE with its byte-order mark and parses, every image reads; every name the terminal's
// windows look up is found once its template is attached headless; the pictures of the
// templates (written to <build>/eskin_png for a developer to look at); the edition images.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/testing/testing.h"
#include "platform/window/window.h"
#include "terminal/shell/tests/skin_fixture.h"
#include "terminal/shell/trader_app.h"
#include "testing/support.h"
#include "ui/guibase/core/du_image.h"
#include "ui/guibase/core/du_res_manager.h"
#include "ui/guibase/core/du_window_manager.h"

namespace {

using namespace skin_fixture;
using vexo::testing::run_python;

// Every name the windows of the terminal shell and the trading panels look up in the templates
// of this skin, window by window ("%d" families expanded as far as they are counted).
struct TemplateNames {
  // The name of the template to attach; it can differ from the name of the template's root
  // element, as with top_popup_menu_wnd and top_popup_menu.
  const char16_t* window;
  std::vector<std::u16string> elements;
};

// Fills the numbers 1 to 5 into a format with one %d, so a family such as "..._sell_%d" yields
// "..._sell_1" to "..._sell_5".
std::vector<std::u16string> levels(const char16_t* format) {
  std::vector<std::u16string> names;
  for (int level = 1; level <= 5; ++level) names.push_back(vexo::format(format, level));
  return names;
}

std::vector<TemplateNames> name_table() {
  std::vector<std::u16string> mainframe = {
      u"mainframe", u"static_mainframe_title_name_text", u"btn_mainframe_title_hello_world",
      u"btn_mainframe_title_bar_telphone", u"static_login_register", u"edit_self_choose_stock",
      u"btn_mainframe_sysbtns_menu", u"btn_mainframe_sysbtns_min", u"chk_mainframe_sysbtns_max_restore",
      u"btn_mainframe_sysbtns_close", u"layout_mainframe_top_panel_back",
      u"static_mainframe_top_panel_total_assets_num", u"static_mainframe_top_panel_stock_market_num",
      u"static_mainframe_top_panel_available_money_num", u"static_mainframe_top_panel_forzen_money_num",
      u"static_mainframe_top_panel_hedging_profit_loss_num", u"static_mainframe_top_panel_hedging_margin_num",
      u"static_mainframe_top_panel_precent_num", u"static_mainframe_top_panel_total_precent_num",
      u"static_mainframe_top_panel_endtime_num", u"static_mainframe_top_panel_vert_sep_line_4",
      u"radio_mainframe_left_buy", u"radio_mainframe_left_sell", u"radio_mainframe_left_search",
      u"layout_mainframe_search_area", u"combobox_mainframe_search_type_text", u"button_mainframe_search_ftime",
      u"button_mainframe_search_ttime", u"btn_mainframe_right_listctrl_all_order_search",
      u"layout_right_view_market_chart", u"hwndobj_layout_right_view_market_chart",
      u"layout_mainframe_order_section_area", u"button_hq_chart_show_type",
      u"layout_mainframe_order_section_area_list_info", u"layout_position_list_control",
      u"hwndobj_layout_right_view_one_view_mode", u"radio_position_cursel_list", u"radio_position_order_list",
      u"radio_position_entrust_list", u"chk_mainframe_right_listctrl_all_order",
      u"btn_mainframe_right_listctrl_all_order_del", u"btn_mainframe_right_listctrl_all_order_del_all",
      u"btn_mainframe_right_listctrl_refresh", u"btn_mainframe_right_listctrl_test_start",
      u"btn_mainframe_right_listctrl_test_stop", u"btn_mainframe_status_bar_network_status",
      u"btn_mainframe_status_bar_text", u"static_mainframe_status_bar_local_time",
      // The order section of the order entry panel.
      u"layout_mainframe_order_section_area_buy_tabpage", u"layout_mainframe_order_section_area_sell_tabpage",
      u"edit_order_section_area_buy_tabpage_stock_num", u"edit_order_section_area_sell_tabpage_stock_num",
      u"static_order_section_area_buy_tabpage_stock_name", u"static_order_section_area_sell_tabpage_stock_name",
      u"spin_order_section_area_buy_tabpage_buy_price", u"spin_order_section_area_sell_tabpage_sell_price",
      u"spin_order_section_area_buy_tabpage_buy_num", u"spin_order_section_area_sell_tabpage_sell_num",
      u"static_order_section_area_buy_tabpage_available_buy_num",
      u"static_order_section_area_sell_tabpage_available_sell_num", u"btn_order_section_area_buy_tabpage_buy_text",
      u"btn_order_section_area_sell_tabpage_sell_text", u"btn_order_section_area_buy_tabpage_reset",
      u"btn_order_section_area_sell_tabpage_reset", u"btn_order_section_area_buy_tabpage_buy",
      u"btn_order_section_area_sell_tabpage_sell", u"static_order_section_area_newest_info_num",
      u"static_order_section_area_increase_amount_num", u"static_order_section_area_limit_up_num",
      u"static_order_section_area_limit_down_num", u"static_order_section_area_time",
  };
  // Six families of five levels add 30 names to the mainframe list. Each entry must hold exactly
  // one %d, since levels() passes one number.
  for (const char16_t* family :
       {u"btn_order_section_area_sell_info_sell_%d", u"static_order_section_area_sell_info_sell_num_%d",
        u"progress_order_section_area_sell_info_sell_%d", u"btn_order_section_area_buy_info_buy_%d",
        u"static_order_section_area_buy_info_buy_num_%d", u"progress_order_section_area_buy_info_sell_%d"}) {
    // The loop keeps the vector returned by levels() alive until it ends, so its strings can be
    // moved out instead of copied.
    for (std::u16string& name : levels(family)) mainframe.push_back(std::move(name));
  }
  return {
      {u"login_dlg",
       {u"login_dlg", u"btn_login_sysbtns_close", u"btn_login_dlg_hot_set", u"btn_login_forget_pwd",
        u"btn_login_delegate_server", u"btn_login_dlg_login", u"static_login_dlg_telphone", u"edit_login_username",
        u"edit_login_password", u"layout_login_total_part", u"progress_login_dlg_login",
        u"static_login_progress_text", u"static_login_progress_precent"}},
      {u"mainframe", mainframe},
      {u"top_popup_menu_wnd",
       {u"top_popup_menu", u"top_popup_menu_item_change_pwd", u"top_popup_menu_item_lock_set",
        u"top_popup_menu_item_lock_mainfrm", u"top_popup_menu_item_about_us"}},
  };
}

// Names looked up as resources of the skin rather than as elements of a window, so no template has
// to be attached for them. Each must also have pixels.
const char16_t* const kImages[] = {
    u"login_dlg_main_back", u"mainframe_app_icon", u"about_us_dlg_icon", u"mainframe_title_bar_telphone",
    u"mainframe_status_bar_net_status_icon_ok", u"mainframe_status_bar_net_status_icon_error", u"mainframe_hq_max",
    u"mainframe_hq_min", u"mainframe_hq_normal", u"position_wnd_red_icon", u"position_wnd_green_icon",
    u"position_wnd_white_icon",
};

const char16_t* const kStyles[] = {
    u"mainframe_top_area_normal_style", u"mainframe_top_area_warn_style", u"mainframe_top_area_loss_style",
    u"mainframe_top_panel_vert_sep_line_normal_style", u"mainframe_top_panel_vert_sep_line_warn_style",
    u"mainframe_top_panel_vert_sep_line_loss_style", u"mainframe_red_12_right_text_style",
    u"mainframe_blue_12_right_text_style", u"mainframe_black_12_right_text_style",
    u"mainframe_blue_default_left_text_style", u"mainframe_order_section_area_up_down_num_btn_red_style",
    u"mainframe_order_section_area_up_down_num_btn_green_style",
    u"mainframe_order_section_area_up_down_num_btn_gray_style",
};

// GetResObj takes this number beside the name, so a lookup under the wrong type does not find the
// intended resource. Objects of this type are cast to duImage below.
constexpr int kImageType = 1;
constexpr int kStyleType = 5;

// A plain host window of the headless display, attached to a template of the skin.
HWND attach_host(duWindowManager* skin, const char16_t* name) {
  // The initializer of a static local runs once, at the first call. Registering the same class
  // name again in one process would fail, while this helper is called many times.
  static const ATOM host = [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    // The default procedure gives the window no behaviour of its own, so what a test sees comes
    // from the attached template.
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = u"EskinTestHost";
    return RegisterClassExW(&wc);
  }();
  (void)host;
  // A popup has no system frame or caption that would take space from the template. The 10 by 10
  // size is only a start: the login picture, for example, is later expected to measure 420 by 320.
  HWND window = CreateWindowExW(0, u"EskinTestHost", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  if (window == nullptr) return nullptr;
  if (!WindowManager_Attach(skin, window, name)) {
    // The caller gets only nullptr and has no handle to clean up with, so the window must be
    // destroyed here.
    DestroyWindow(window);
    return nullptr;
  }
  // Showing, updating and draining the messages in this order lets layout and painting finish, so
  // callers can read rectangles or take a picture at once.
  ShowWindow(window, SW_SHOW);
  UpdateWindow(window);
  vexo::testing::run_until_idle();
  return window;
}

// Loads the skin for each test and keeps the windows attached to it. Tests get windows through
// attach() and leave their destruction to TearDown.
class Eskin : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { register_input_stand_ins(); }
  void SetUp() override {
    ASSERT_TRUE(vexo::testing::set_screen(1600, 1000));
    skin_ = LoadStyleW(u16(eskin_folder() + "config.xml").c_str());
    ASSERT_NE(skin_, nullptr) << "the build writes the skin into " << eskin_folder();
  }
  void TearDown() override {
    // The windows go first, then their pending messages, and the skin last: an attached window
    // still refers to the skin, so releasing it earlier would leave windows working with freed
    // objects.
    for (HWND window : windows_) DestroyWindow(window);
    vexo::testing::run_until_idle();
    ReleaseStyle(skin_);
  }
  HWND attach(const char16_t* name) {
    HWND window = attach_host(skin_, name);
    // Only successful windows are recorded, so TearDown never meets a null handle.
    if (window != nullptr) windows_.push_back(window);
    return window;
  }
  // A picture of the window in the folder developers look at, and its path.
  std::string save(HWND window, const std::string& name) {
    const std::string folder = vexo::testing::binary_dir() + "/eskin_png";
    // With -p an existing folder is no error. The exit code is not looked at, because a folder
    // that could not be made shows up as a failed save below.
    vexo::testing::run({"/bin/mkdir", "-p", folder});
    const std::string path = folder + "/" + name + ".png";
    // An EXPECT, so the path is returned even after a failed save and the caller goes on.
    EXPECT_TRUE(vexo::testing::save_window_png(window, u16(path)));
    return path;
  }

  duWindowManager* skin_ = nullptr;
  std::vector<HWND> windows_;
};

TEST(EskinScript, RunsTwiceToTheSameBytesThatParseAndRead) {
  vexo::testing::TempDir dir;
  const std::string script = vexo::testing::source_dir() + "/skins/eskin/make_eskin.py";
  // Two separate folders, so the second run cannot reuse or merely leave in place what the first
  // one wrote.
  for (const char* run : {"a", "b"}) {
    ASSERT_EQ(vexo::testing::run({vexo::testing::python(), script, dir.file(run)}).exit_code, 0);
  }
  // Each Python assert ends the script with a nonzero exit code. The script compares the two lists
  // of files before their contents, and shallow=False forces a comparison of bytes where equal
  // sizes and times could otherwise be enough. It then checks that the theme lists exactly the
  // pictures under img/ and that the editions 0 to 6 have three pictures each.
  const vexo::testing::RunResult check = run_python(R"(
import os, sys, filecmp
import xml.etree.ElementTree as ET
from PIL import Image
a, b = sys.argv[1], sys.argv[2]
files = sorted(os.path.relpath(os.path.join(r, f), a) for r, _, fs in os.walk(a) for f in fs)
other = sorted(os.path.relpath(os.path.join(r, f), b) for r, _, fs in os.walk(b) for f in fs)
assert files == other, (files, other)
for f in files:
    assert filecmp.cmp(os.path.join(a, f), os.path.join(b, f), shallow=False), f
raw = open(os.path.join(a, "config.xml"), "rb").read()
assert raw[:2] == b"\xff\xfe", raw[:4]
root = ET.fromstring(raw[2:].decode("utf-16-le"))
assert root.tag == "vexogui", root.tag
named = [i.get("value").replace("\\", "/") for i in root.find("theme").find("dsimage")]
pictures = [f for f in files if f.endswith(".png")]
assert sorted(named) == sorted(p for p in pictures if p.startswith("img/")), named
for p in pictures:
    with Image.open(os.path.join(a, p)) as im:
        im.load()
editions = sorted(p for p in pictures if not p.startswith("img/"))
assert editions == sorted("%d/%s.png" % (e, n) for e in range(7)
                          for n in ("about_us_dlg_icon", "mainframe_app_icon", "login_dlg_main_back")), editions
windows = [w.get("name") for w in root.find("vexocontrol")]
print(len(pictures), " ".join(windows))
)",
                                                          {dir.file("a"), dir.file("b")});
  ASSERT_EQ(check.exit_code, 0) << check.out;
  // Of the 43 pictures, 7 * 3 = 21 belong to the editions and 22 to the theme. The windows are
  // printed in the order of the description, so adding a picture, or adding or moving a template,
  // means changing this text.
  EXPECT_EQ(check.out,
            "43 login_dlg mainframe top_popup_menu_wnd system_prompt_dlg about_us_dlg change_pwd_dlg "
            "dlg_close_mainfrm_wnd lock_set_dlg login_setting_dlg main_frame_lock "
            "calendar_popup_wnd self_choose_stock_dlg_popup_wnd entrust_confim_dlg position_data_wnd\n");
}

TEST_F(Eskin, EveryNameTheWindowsLookUpIsThere) {
  for (const TemplateNames& window : name_table()) {
    SCOPED_TRACE(utf8(window.window));
    HWND host = attach(window.window);
    ASSERT_NE(host, nullptr);
    // EXPECT rather than ASSERT, so one run lists all missing names of a template.
    for (const std::u16string& name : window.elements) {
      EXPECT_NE(GetPluginByName(host, name.c_str()), nullptr) << utf8(name.c_str());
    }
  }
  duResManager* resources = skin_->GetResManager();
  for (const char16_t* name : kImages) {
    // The cast of a null pointer is null as well, so the check below catches both a missing name
    // and an object that is no duImage.
    auto* image = dynamic_cast<duImage*>(resources->GetResObj(name, kImageType));
    ASSERT_NE(image, nullptr) << utf8(name);
    // A resource can exist under its name while its picture was not loaded; only the bits show the
    // difference.
    EXPECT_NE(image->GetBits(), nullptr) << utf8(name) << " has pixels";
  }
  for (const char16_t* name : kStyles) EXPECT_NE(resources->GetResObj(name, kStyleType), nullptr) << utf8(name);
}

TEST_F(Eskin, TheOrderTestButtonsAreInvisibleAndTheEditableElementsInputs) {
  HWND frame = attach(u"mainframe");
  ASSERT_NE(frame, nullptr);
  for (const char16_t* name : {u"btn_mainframe_right_listctrl_test_start", u"btn_mainframe_right_listctrl_test_stop"}) {
    duPlugin* button = GetPluginByName(frame, name);
    ASSERT_NE(button, nullptr);
    // Asked twice, once through the object and once through the Plugin_ function, so that the two
    // answers cannot drift apart.
    EXPECT_EQ(button->IsVisible(), 0) << utf8(name);
    EXPECT_EQ(Plugin_IsVisible(button), 0) << utf8(name);
  }
  const struct {
    const char16_t* window;
    const char16_t* name;
    // The type is set by the template and does not follow from the prefix of the name:
    // static_login_dlg_telphone is a button and static_login_register a link.
    const char16_t* type;
  } types[] = {
      {u"login_dlg", u"edit_login_username", u"edit"},
      {u"login_dlg", u"edit_login_password", u"edit"},
      {u"login_dlg", u"static_login_dlg_telphone", u"button"},
      {u"login_dlg", u"progress_login_dlg_login", u"progress"},
      {u"mainframe", u"spin_order_section_area_buy_tabpage_buy_price", u"spin"},
      {u"mainframe", u"combobox_mainframe_search_type_text", u"combobox"},
      {u"mainframe", u"static_login_register", u"link"},
      {u"mainframe", u"hwndobj_layout_right_view_market_chart", u"hwndobj"},
      {u"mainframe", u"progress_order_section_area_buy_info_sell_3", u"progress"},
      {u"top_popup_menu_wnd", u"top_popup_menu_item_about_us", u"menuitem"},
  };
  HWND login = attach(u"login_dlg");
  HWND menu = attach(u"top_popup_menu_wnd");
  for (const auto& t : types) {
    // Picks the host by the first letter: 'l' for login_dlg, 'm' for mainframe, otherwise the
    // popup menu. A row for a further template needs this choice extended, or its name is looked
    // up in the wrong window.
    HWND host = t.window[0] == u'l' ? login : t.window[0] == u'm' ? frame : menu;
    duPlugin* plugin = GetPluginByName(host, t.name);
    ASSERT_NE(plugin, nullptr) << utf8(t.name);
    // Compared as UTF-8 so that a failure prints readable text.
    EXPECT_EQ(utf8(plugin->GetTypeName()), utf8(t.type)) << utf8(t.name);
  }
}

TEST_F(Eskin, TheMainFrameLayoutHoldsAtEachShowTypeFrom1280x800) {
  HWND frame = attach(u"mainframe");
  ASSERT_NE(frame, nullptr);
  duPlugin* chart = GetPluginByName(frame, u"layout_right_view_market_chart");
  duPlugin* order = GetPluginByName(frame, u"layout_mainframe_order_section_area");
  duPlugin* list = GetPluginByName(frame, u"layout_mainframe_order_section_area_list_info");
  duPlugin* status = GetPluginByName(frame, u"layout_mainframe_status_bar");
  // Checked together before use because the loops below call methods on the pointers directly.
  ASSERT_TRUE(chart && order && list && status);
  // The offsets the frame writes for show types 1 and 2 (type 3 hides the chart).
  const struct {
    // The bottom of the chart and the top of the order section are the same distance with opposite
    // signs, 49 and -49 or 299 and -299. They describe one shared edge, so changing one alone
    // opens a gap or an overlap.
    int chart_bottom, order_top, list_top, list_left;
  } types[] = {{49, -49, 24, 463}, {299, -299, 24, 463}};
  // Two sizes with two show types each give four layouts, and the same window is reused for all of
  // them.
  for (const SIZE size : {SIZE{1280, 800}, SIZE{1920, 1080}}) {
    for (const auto& t : types) {
      SCOPED_TRACE(std::to_string(size.cx) + "x" + std::to_string(size.cy) + " chart bottom " +
                   std::to_string(t.chart_bottom));
      // The positions are written before the window is resized, and the messages are drained
      // before any rectangle is read; otherwise the checks could see the previous layout.
      chart->SetBottom(t.chart_bottom);
      order->SetTop(t.order_top);
      list->SetTop(t.list_top);
      list->SetLeft(t.list_left);
      // SWP_NOZORDER makes the call ignore the null window given for the stacking order.
      SetWindowPos(frame, nullptr, 0, 0, size.cx, size.cy, SWP_NOZORDER);
      vexo::testing::run_until_idle();
      RECT c{}, o{}, s{};
      Plugin_GetRect(chart, &c);
      Plugin_GetRect(order, &o);
      Plugin_GetRect(status, &s);
      // Together these checks stack the three areas without gaps: chart, order section, then the
      // status bar, which ends on the window's lower edge.
      EXPECT_EQ(c.bottom, o.top) << "the chart ends where the order section starts";
      EXPECT_EQ(o.bottom, s.top) << "the order section ends on the status bar";
      EXPECT_EQ(s.bottom, size.cy);
      EXPECT_EQ(c.right, size.cx);
      EXPECT_GT(c.bottom - c.top, 200) << "a chart area that shows a chart";
      // Show type 1 leaves the order section just a low strip, so the lower bound is small, while
      // the chart must stay above 200 in all four layouts.
      EXPECT_GE(o.bottom - o.top, 19);
    }
  }
}

TEST_F(Eskin, TemplatesRenderAndTheLoginBackgroundIsItsImage) {
  for (const char16_t* name : {u"login_dlg", u"mainframe", u"top_popup_menu_wnd"}) {
    HWND window = attach(name);
    ASSERT_NE(window, nullptr);
    // All three pictures are saved for viewing, but only the login one is compared.
    const std::string png = save(window, utf8(name));
    // The string_view makes this a comparison of the characters; two plain pointers would be
    // compared by address.
    if (name == std::u16string_view(u"login_dlg")) {
      // A strip left of the elements shows the background image as it is (the window has the
      // image's size).
      const vexo::testing::RunResult same = run_python(R"(
import sys
from PIL import Image
shot = Image.open(sys.argv[1]).convert("RGB")
back = Image.open(sys.argv[2]).convert("RGB")
print(shot.size, back.size)
box = (2, 36, 38, 280)
print(list(shot.crop(box).getdata()) == list(back.crop(box).getdata()))
)",
                                                       {png, eskin_folder() + "img/login_dlg_main_back.png"});
      // The sizes are part of the expected text because the crops match by position only if both
      // pictures have the same size. The box covers columns 2 to 37 and rows 36 to 279.
      EXPECT_EQ(same.out, "(420, 320) (420, 320)\nTrue\n");
    }
  }
}

TEST_F(Eskin, AnEditionImageReplacesTheThemeOneAndAMissingFileLeavesItEmpty) {
  // Replaced before the window is attached, so its first painting already uses the new picture.
  ASSERT_TRUE(CtavrinTraderApp::ReplaceSkinImage(skin_, u"login_dlg_main_back",
                                                  u16(eskin_folder() + "4/login_dlg_main_back.png")));
  HWND login = attach(u"login_dlg");
  ASSERT_NE(login, nullptr);
  const std::string png = save(login, "login_dlg_edition_4");
  // Compares the strip with both backgrounds. The second answer is needed because a match with
  // edition 4 would prove nothing if the theme's strip had the same pixels.
  const vexo::testing::RunResult same = run_python(R"(
import sys
from PIL import Image
shot = Image.open(sys.argv[1]).convert("RGB")
back = Image.open(sys.argv[2]).convert("RGB")
theme = Image.open(sys.argv[3]).convert("RGB")
box = (2, 0, 38, 280)
print(list(shot.crop(box).getdata()) == list(back.crop(box).getdata()),
      list(shot.crop(box).getdata()) == list(theme.crop(box).getdata()))
)",
                                                   {png, eskin_folder() + "4/login_dlg_main_back.png",
                                                    eskin_folder() + "img/login_dlg_main_back.png"});
  EXPECT_EQ(same.out, "True False\n") << "edition 4's background, not the theme's";

  // The script writes the folders 0 to 6, so 9/none.png does not exist. The call still succeeds: a
  // true result says that the resource was replaced, not that a picture was loaded.
  ASSERT_TRUE(CtavrinTraderApp::ReplaceSkinImage(skin_, u"mainframe_app_icon", u16(eskin_folder() + "9/none.png")));
  auto* icon = dynamic_cast<duImage*>(skin_->GetResManager()->GetResObj(u"mainframe_app_icon", kImageType));
  ASSERT_NE(icon, nullptr) << "the name stays";
  EXPECT_EQ(icon->GetBits(), nullptr) << "with an empty image";
  // attach() shows and updates the window, so the frame is really painted with the empty icon.
  HWND frame = attach(u"mainframe");
  ASSERT_NE(frame, nullptr) << "a frame with the empty icon paints";
  // Without a skin there is nothing to replace, and this is reported as false, unlike the missing
  // file above.
  EXPECT_FALSE(CtavrinTraderApp::ReplaceSkinImage(nullptr, u"mainframe_app_icon", u"x.png"));
}

}  // namespace
