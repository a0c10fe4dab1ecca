#!/usr/bin/python3
"""Writes the terminal's skin "eskin": config.xml (UTF-16LE with a byte-order mark, vexogui
keywords) and every image it names, drawn with PIL. The same run always gives the same bytes.

    make_eskin.py FOLDER

Layout of FOLDER:
  config.xml          the skin description
  img/*.png           the images of the theme
  0/ .. 6/            one folder per edition (the [remote] usertype), each with the three images
                      start-up puts in place of the theme's own: about_us_dlg_icon.png,
                      mainframe_app_icon.png, login_dlg_main_back.png

Look: a dark background (0x303030, the module windows' brush), rises red, falls green, the face
"微软雅黑". Window templates: "login_dlg", "mainframe" (with the order section of the trading
panels) and "top_popup_menu_wnd" with the menu "top_popup_menu". The panel windows of the trading
panels add their templates to WINDOWS, their images to IMAGES and their styles to STYLES.

The "mainframe" layout follows the frame's layout operations: the chart area
"layout_right_view_market_chart" and the order section "layout_mainframe_order_section_area" are
stretched vertically (vertanchor 2), so the offsets the frame writes (chart bottom 49/299, order
section top -49/-299, list area top 24 and left 463, query page chart top 123 bottom 28) give a
whole screen from 1280 x 800 up: the status bar is 30 pixels high at the bottom, the order
section ends on it, the chart ends where the order section starts.
"""
import os
import sys

from PIL import Image, ImageDraw

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from skin_writer import E, box, button_strip, close_strip, fill, gradient, line_style, rgb, strip, text  # noqa: E402
import skin_writer  # noqa: E402

FACE = "微软雅黑"
BACKGROUND = (48, 48, 48)       # 0x303030
PANEL = (38, 38, 38)
TITLE_BAR = (28, 28, 30)
LINE = (77, 77, 77)             # 0x4D4D4D
TEXT = (200, 200, 200)
BRIGHT = (235, 235, 235)
DIM = (140, 140, 140)
RED = (255, 51, 51)             # rises
GREEN = (84, 178, 74)           # falls
GRAY = (230, 230, 230)
BLUE = (80, 150, 240)
YELLOW = (249, 207, 112)
ACCENT = (196, 40, 40)
EDITIONS = 7

# ------------------------------------------------------------------------------------------------
# Images

def login_back(accent):
    # The login dialog's background: a band of the edition's colour at the top, the dark body
    # below, a frame line.
    im = gradient((420, 320), (36, 36, 40), (48, 48, 48))
    draw = ImageDraw.Draw(im)
    draw.rectangle([0, 0, 419, 31], fill=accent + (255,))
    for x in range(0, 420, 6):
        draw.line([x, 32, x + 40, 62], fill=tuple(min(255, c + 12) for c in (40, 40, 46)) + (255,))
    draw.rectangle([0, 0, 419, 319], outline=LINE + (255,))
    return im


def app_icon(accent):
    # 24 x 24: a rounded square of the edition's colour with a rising bar chart.
    im = Image.new("RGBA", (24, 24), (0, 0, 0, 0))
    draw = ImageDraw.Draw(im)
    draw.rounded_rectangle([0, 0, 23, 23], radius=5, fill=accent + (255,))
    for i, h in enumerate((6, 10, 15)):
        draw.rectangle([4 + i * 6, 19 - h, 7 + i * 6, 19], fill=(255, 255, 255, 255))
    return im


def about_icon(accent):
    # 64 x 64: the application icon drawn large on a ring.
    im = Image.new("RGBA", (64, 64), (0, 0, 0, 0))
    draw = ImageDraw.Draw(im)
    draw.ellipse([0, 0, 63, 63], fill=accent + (255,))
    draw.ellipse([6, 6, 57, 57], fill=(30, 30, 30, 255))
    for i, h in enumerate((12, 20, 30)):
        draw.rectangle([16 + i * 11, 46 - h, 23 + i * 11, 46], fill=accent + (255,))
    return im


def telephone():
    im = Image.new("RGBA", (16, 16), (0, 0, 0, 0))
    draw = ImageDraw.Draw(im)
    draw.rounded_rectangle([4, 1, 11, 14], radius=2, fill=YELLOW + (255,))
    draw.rectangle([6, 3, 9, 10], fill=(40, 40, 40, 255))
    draw.point([7, 12], fill=(40, 40, 40, 255))
    return im


def dot(colour):
    im = Image.new("RGBA", (12, 12), (0, 0, 0, 0))
    ImageDraw.Draw(im).ellipse([1, 1, 10, 10], fill=colour + (255,))
    return im


def show_type_icon(kind):
    # 16 x 16: the chart area's share of the screen: max (chart fills), min (chart small) and
    # normal (no chart).
    im = Image.new("RGBA", (16, 16), (0, 0, 0, 0))
    draw = ImageDraw.Draw(im)
    draw.rectangle([1, 1, 14, 14], outline=TEXT + (255,))
    split = {"max": 12, "min": 6, "normal": 1}[kind]
    if split > 1:
        draw.rectangle([2, 2, 13, split], fill=BLUE + (255,))
    return im


def triangle(colour, up):
    im = Image.new("RGBA", (10, 10), (0, 0, 0, 0))
    points = [(5, 1), (9, 8), (1, 8)] if up else [(1, 1), (9, 1), (5, 8)]
    ImageDraw.Draw(im).polygon(points, fill=colour + (255,))
    return im


def spin_arrow(up):
    # 16 x 11: the arrow of a spin's step button.
    im = Image.new("RGBA", (16, 11), (0, 0, 0, 0))
    points = [(8, 3), (12, 7), (4, 7)] if up else [(4, 3), (12, 3), (8, 7)]
    ImageDraw.Draw(im).polygon(points, fill=TEXT + (255,))
    return im


# The theme's images: name -> (file, drawing).
IMAGES = [
    ("login_dlg_main_back", "img/login_dlg_main_back.png", lambda: login_back(ACCENT)),
    ("mainframe_app_icon", "img/mainframe_app_icon.png", lambda: app_icon(ACCENT)),
    ("about_us_dlg_icon", "img/about_us_dlg_icon.png", lambda: about_icon(ACCENT)),
    ("mainframe_title_bar_telphone", "img/mainframe_title_bar_telphone.png", telephone),
    ("mainframe_status_bar_net_status_icon_ok", "img/net_status_ok.png", lambda: dot(GREEN)),
    ("mainframe_status_bar_net_status_icon_error", "img/net_status_error.png", lambda: dot(RED)),
    ("mainframe_hq_max", "img/mainframe_hq_max.png", lambda: show_type_icon("max")),
    ("mainframe_hq_min", "img/mainframe_hq_min.png", lambda: show_type_icon("min")),
    ("mainframe_hq_normal", "img/mainframe_hq_normal.png", lambda: show_type_icon("normal")),
    ("position_wnd_red_icon", "img/position_wnd_red_icon.png", lambda: triangle(RED, True)),
    ("position_wnd_green_icon", "img/position_wnd_green_icon.png", lambda: triangle(GREEN, False)),
    ("position_wnd_white_icon", "img/position_wnd_white_icon.png", lambda: dot(GRAY)),
    ("btn_primary", "img/btn_primary.png", lambda: button_strip(ACCENT, (220, 60, 60), (160, 30, 30), (90, 90, 90))),
    ("btn_plain", "img/btn_plain.png", lambda: button_strip((70, 70, 74), (90, 90, 96), (56, 56, 60), (60, 60, 60))),
    ("btn_close", "img/btn_close.png", close_strip),
    ("spin_up_arrow", "img/spin_up_arrow.png", lambda: spin_arrow(True)),
    ("spin_down_arrow", "img/spin_down_arrow.png", lambda: spin_arrow(False)),
]

# Each edition's colour: its three images are drawn in it.
EDITION_ACCENTS = [ACCENT, (30, 110, 200), (40, 150, 110), (200, 120, 20), (120, 60, 180), (20, 140, 160),
                   (150, 150, 40)]
EDITION_IMAGES = [("about_us_dlg_icon.png", about_icon), ("mainframe_app_icon.png", app_icon),
                  ("login_dlg_main_back.png", login_back)]

# ------------------------------------------------------------------------------------------------
# Theme: fonts, styles

FONTS = [
    ("font12", 12, 400), ("font12b", 12, 700), ("font14", 14, 400), ("font14b", 14, 700),
    ("font16", 16, 400), ("font16b", 16, 700), ("font18b", 18, 700),
]


STYLES = [
    # The caption (the window element's text) in the title band.
    ("login_dlg_back", '<image picfile="login_dlg_main_back" paintmode="stretch"/>'
     '<text state="all" font="font14b" textcolor="%s" halign="left" valign="center" left="12" top="0" right="-40" '
     'height="32"/>' % rgb(BRIGHT)),
    ("mainframe_back", fill(BACKGROUND)),
    ("title_bar_back", fill(TITLE_BAR)),
    ("panel_back", fill(PANEL)),
    ("app_icon", '<image picfile="mainframe_app_icon" paintmode="normal" left="0" top="0" width="24" height="24"/>'),
    ("sysbtn_close", strip("btn_close", 28, 24)),
    ("sysbtn", fill((70, 70, 74), "over") + fill((56, 56, 60), "press")
     + fill((70, 70, 74), "checkedover") + text("font14b", BRIGHT, "center")),
    ("btn_primary", strip("btn_primary", 80, 30) + text("font16b", (255, 255, 255), "center")),
    ("btn_plain", strip("btn_plain", 80, 30) + text("font12", BRIGHT, "center")),
    ("btn_link", text("font12", (150, 180, 230), "center", "normal") + text("font12", (200, 220, 255), "center", "over")
     + text("font12", (120, 150, 200), "center", "press") + text("font12", DIM, "center", "disable")),
    ("edit_box", fill((30, 30, 32)) + '<rect state="all" border="true" bordercolor="%s" borderwidth="1"/>' % rgb(LINE)
     + '<rect state="focus" border="true" bordercolor="%s" borderwidth="1"/>' % rgb(BLUE)),
    # The step buttons of a spin: pressed a shade lighter.
    ("spin_up", fill((44, 44, 48)) + fill((70, 70, 74), "press")
     + '<image state="all" picfile="spin_up_arrow" paintmode="stretch"/>'),
    ("spin_down", fill((44, 44, 48)) + fill((70, 70, 74), "press")
     + '<image state="all" picfile="spin_down_arrow" paintmode="stretch"/>'),
    ("progress_back", fill((60, 60, 64))),
    ("progress_fore", fill(ACCENT)),
    ("bar_fore_red", fill((120, 40, 40))),
    ("bar_fore_green", fill((40, 100, 40))),
    ("text_left", text("font12", TEXT)),
    ("text_left_dim", text("font12", DIM)),
    ("text_right", text("font12", TEXT, "right", right=-4)),
    ("text_center", text("font12", TEXT, "center")),
    ("text_title", text("font14b", BRIGHT)),
    ("text_status", text("font12", TEXT, left=20)),
    ("phone_text", text("font12", YELLOW, left=20)),
    ("figure", text("font14b", YELLOW, "center")),
    ("figure_label", text("font12", DIM, "center")),
    ("radio_left", fill(PANEL, "normal") + fill((60, 60, 64), "over") + fill(ACCENT, "checked")
     + fill((220, 60, 60), "checkedover") + text("font14", BRIGHT, "center")),
    ("radio_tab", fill(PANEL, "normal") + fill((60, 60, 64), "over") + fill((70, 70, 74), "checked")
     + fill((80, 80, 84), "checkedover") + text("font12", BRIGHT, "center")),
    ("check_box", text("font12", TEXT, left=16) + '<rect state="normalall" border="true" bordercolor="%s" '
     'borderwidth="1" left="2" top="5" width="10" height="10"/>' % rgb(TEXT)
     + '<rect state="checkedall" fill="true" fillcolor="%s" left="2" top="5" width="10" height="10"/>' % rgb(ACCENT)),
    ("menu_back", fill((40, 40, 44)) + '<rect state="all" border="true" bordercolor="%s" borderwidth="1"/>' % rgb(LINE)),
    ("menu_item", fill((40, 40, 44), "normal") + fill(ACCENT, "over") + text("font12", BRIGHT, left=16)),
    ("sep_line", line_style(LINE)),
    # The top panel by the account's risk: normal, warn and loss, each with its separator lines.
    ("mainframe_top_area_normal_style", fill((36, 40, 48))),
    ("mainframe_top_area_warn_style", fill((72, 60, 20))),
    ("mainframe_top_area_loss_style", fill((80, 28, 28))),
    ("mainframe_top_panel_vert_sep_line_normal_style", line_style((70, 76, 90))),
    ("mainframe_top_panel_vert_sep_line_warn_style", line_style((130, 110, 40))),
    ("mainframe_top_panel_vert_sep_line_loss_style", line_style((150, 60, 60))),
    # Right-aligned 12-pixel texts of the change: rise, no change, fall.
    ("mainframe_red_12_right_text_style", text("font12", RED, "right", right=-4)),
    ("mainframe_blue_12_right_text_style", text("font12", GREEN, "right", right=-4)),
    ("mainframe_black_12_right_text_style", text("font12", GRAY, "right", right=-4)),
    ("mainframe_blue_default_left_text_style", text("font12", BLUE)),
    # Price texts of the order section's levels: above, below and at the previous close.
    ("mainframe_order_section_area_up_down_num_btn_red_style",
     text("font12", RED, "right", right=-4) + fill((60, 60, 64), "over")),
    ("mainframe_order_section_area_up_down_num_btn_green_style",
     text("font12", GREEN, "right", right=-4) + fill((60, 60, 64), "over")),
    ("mainframe_order_section_area_up_down_num_btn_gray_style",
     text("font12", GRAY, "right", right=-4) + fill((60, 60, 64), "over")),
]

# ------------------------------------------------------------------------------------------------
# Window templates


# The step buttons at a spin's right edge: 16 pixels wide, one above the other inside the border.
SPIN_BUTTONS = {"spinleft": 17, "spinwidth": 16, "spintop": 1, "spinbottom": 1, "upstyle": "spin_up",
                "downstyle": "spin_down"}


def login_dlg():
    total = E("layout", "layout_login_total_part", [
        E("static", "static_login_user_label", text="账户", style="text_left_dim", **box(0, 0, 340, 20)),
        E("edit", "edit_login_username", style="edit_box", font="font14", textcolor=rgb(BRIGHT),
          leftborder=8, rightborder=8, limittext=32, taborder=1, **box(0, 20, 340, 32)),
        E("static", "static_login_password_label", text="密码", style="text_left_dim", **box(0, 58, 340, 20)),
        E("edit", "edit_login_password", style="edit_box", font="font14", textcolor=rgb(BRIGHT),
          leftborder=8, rightborder=8, password="true", limittext=64, taborder=2, **box(0, 78, 340, 32)),
        E("button", "btn_login_dlg_hot_set", text="网络设置", style="btn_link", **box(0, 116, 80, 22)),
        E("button", "btn_login_forget_pwd", text="忘记密码", style="btn_link", **box(130, 116, 80, 22)),
        E("button", "btn_login_delegate_server", text="免费注册", style="btn_link", **box(260, 116, 80, 22)),
        E("button", "btn_login_dlg_login", text="登  录", style="btn_primary", taborder=3, **box(0, 146, 340, 36)),
        E("progress", "progress_login_dlg_login", style="progress_back", progressstyle="progress_fore",
          progresspos=0, **box(0, 190, 340, 4)),
        E("static", "static_login_progress_text", visible="false", style="text_left", **box(0, 198, 240, 20)),
        E("static", "static_login_progress_precent", visible="false", style="text_right", **box(240, 198, 100, 20)),
    ], **box(40, 62, 340, 222))
    return E("vexowindow", "login_dlg", [
        E("button", "btn_login_sysbtns_close", style="sysbtn_close", **box(-32, 4, 28, 24)),
        total,
        E("button", "static_login_dlg_telphone", style="phone_text", iconx=0, icony=4, iconwidth=16, iconheight=16,
          **box(40, 290, 340, 24)),
    ], style="login_dlg_back", captionheight=32, x=0, y=0, width=420, height=320)


def top_panel():
    # Nine account figures, each a label over its number, between separator lines.
    figures = [("total_assets", "总资产"), ("stock_market", "证券市值"), ("available_money", "可用资金"),
               ("forzen_money", "冻结资金"), ("hedging_profit_loss", "浮动盈亏"), ("hedging_margin", "保证金"),
               ("precent", "风险度"), ("total_precent", "总收益率"), ("endtime", "到期日")]
    children = []
    width = 120
    for i, (key, label) in enumerate(figures):
        left = 10 + i * (width + 1)
        children.append(E("static", "static_mainframe_top_panel_%s_text" % key, text=label, style="figure_label",
                          **box(left, 4, width, 18)))
        children.append(E("static", "static_mainframe_top_panel_%s_num" % key, text="--", style="figure",
                          **box(left, 22, width, 20)))
        if i + 1 < len(figures):
            children.append(E("static", "static_mainframe_top_panel_vert_sep_line_%d" % (i + 1),
                              style="mainframe_top_panel_vert_sep_line_normal_style",
                              **box(left + width, 8, 1, 30)))
    return E("layout", "layout_mainframe_top_panel_back", children, style="mainframe_top_area_normal_style",
             horzanchor=2, left=0, right=0, top=36, height=46)


def title_bar():
    return E("layout", "layout_mainframe_title_bar", [
        E("static", "static_mainframe_title_app_icon", style="app_icon", **box(8, 6, 24, 24)),
        E("static", "static_mainframe_title_name_text", style="text_title", **box(40, 0, 200, 36)),
        E("button", "btn_mainframe_title_hello_world", style="text_left", **box(250, 0, 200, 36)),
        E("edit", "edit_self_choose_stock", style="edit_box", font="font12", textcolor=rgb(DIM), leftborder=6,
          rightborder=6, limittext=20, **box(470, 6, 180, 24)),
        E("link", "static_login_register", text="免费注册", style="btn_link", visible="false", **box(660, 6, 80, 24)),
        E("button", "btn_mainframe_title_bar_telphone", style="phone_text", iconx=0, icony=10, iconwidth=16,
          iconheight=16, **box(-380, 0, 200, 36)),
        E("button", "btn_mainframe_sysbtns_menu", text="≡", style="sysbtn", **box(-120, 6, 28, 24)),
        E("button", "btn_mainframe_sysbtns_min", text="–", style="sysbtn", **box(-90, 6, 28, 24)),
        E("checkbox", "chk_mainframe_sysbtns_max_restore", text="□", style="sysbtn", **box(-60, 6, 28, 24)),
        E("button", "btn_mainframe_sysbtns_close", style="sysbtn_close", **box(-30, 6, 28, 24)),
    ], style="title_bar_back", horzanchor=2, left=0, right=0, top=0, height=36)


def left_bar():
    radios = [("buy", "买入"), ("sell", "卖出"), ("search", "查询")]
    return E("layout", "layout_mainframe_left_bar", [
        E("radio", "radio_mainframe_left_%s" % key, text=label, style="radio_left", groupid=1,
          **box(2, 6 + i * 62, 60, 56)) for i, (key, label) in enumerate(radios)
    ], style="panel_back", vertanchor=2, left=0, width=64, top=82, bottom=30)


def search_area():
    return E("layout", "layout_mainframe_search_area", [
        E("combobox", "combobox_mainframe_search_type_text", text="当日委托", style="edit_box", font="font12",
          textcolor=rgb(TEXT), **box(8, 8, 120, 25)),
        E("button", "button_mainframe_search_ftime", style="btn_plain", **box(140, 8, 100, 25)),
        E("static", "static_mainframe_search_to", text="至", style="text_center", **box(240, 8, 24, 25)),
        E("button", "button_mainframe_search_ttime", style="btn_plain", **box(264, 8, 100, 25)),
        E("button", "btn_mainframe_right_listctrl_all_order_search", text="查询", style="btn_primary",
          **box(376, 8, 80, 25)),
    ], style="panel_back", visible="false", horzanchor=2, left=64, right=0, top=82, height=41)


def chart_area():
    return E("layout", "layout_right_view_market_chart", [
        E("hwndobj", "hwndobj_layout_right_view_market_chart", horzanchor=2, vertanchor=2, left=0, right=0, top=0,
          bottom=0),
    ], style="mainframe_back", horzanchor=2, vertanchor=2, left=64, right=0, top=82, bottom=299)


def order_page(side, label):
    # The buy or the sell page of the order section.
    other = "buy" if side == "buy" else "sell"
    prefix = "order_section_area_%s_tabpage" % side
    rows = [
        E("static", "static_%s_code_label" % prefix, text="证券代码", style="text_left_dim", **box(8, 4, 70, 24)),
        E("edit", "edit_%s_stock_num" % prefix, style="edit_box", font="font12", textcolor=rgb(BRIGHT),
          number="true", limittext=6, leftborder=4, **box(78, 4, 140, 24)),
        E("static", "static_%s_name_label" % prefix, text="证券名称", style="text_left_dim", **box(8, 32, 70, 24)),
        E("static", "static_%s_stock_name" % prefix, style="text_left", **box(78, 32, 140, 24)),
        E("static", "static_%s_price_label" % prefix, text="%s价格" % label, style="text_left_dim", **box(8, 60, 70, 24)),
        E("spin", "spin_%s_%s_price" % (prefix, other), style="edit_box", font="font12", textcolor=rgb(BRIGHT),
          number="true", leftborder=4, bfloat="true", **SPIN_BUTTONS, **box(78, 60, 140, 24)),
        E("static", "static_%s_available_label" % prefix, text="可%s数量" % label, style="text_left_dim",
          **box(8, 88, 70, 24)),
        E("static", "static_%s_available_%s_num" % (prefix, other), text="0", style="mainframe_blue_default_left_text_style",
          **box(78, 88, 140, 24)),
        E("static", "static_%s_num_label" % prefix, text="%s数量" % label, style="text_left_dim", **box(8, 116, 70, 24)),
        E("spin", "spin_%s_%s_num" % (prefix, other), style="edit_box", font="font12", textcolor=rgb(BRIGHT),
          number="true", leftborder=4, **SPIN_BUTTONS, **box(78, 116, 140, 24)),
        E("button", "btn_%s_%s_text" % (prefix, other), style="text_left", **box(8, 144, 210, 24)),
        E("button", "btn_%s_reset" % prefix, text="重填", style="btn_plain", **box(8, 176, 100, 30)),
        E("button", "btn_%s_%s" % (prefix, other), text=label, style="btn_primary", **box(118, 176, 100, 30)),
    ]
    visible = {"visible": "false"} if side == "sell" else {}
    return E("layout", "layout_mainframe_order_section_area_%s_tabpage" % side, rows, **visible,
             **box(0, 24, 226, 216))


def quote_block():
    rows = []
    y = 0
    for level in range(5, 0, -1):
        rows += level_row("sell", "卖%d" % level, level, y)
        y += 17
    rows.append(E("static", "static_order_section_area_level_sep", style="sep_line", **box(0, y + 1, 233, 1)))
    y += 4
    for level in range(1, 6):
        rows += level_row("buy", "买%d" % level, level, y)
        y += 17
    y += 2
    for key, label, left in (("newest_info_num", "最新", 0), ("increase_amount_num", "涨幅", 117),
                             ("limit_up_num", "涨停", 0), ("limit_down_num", "跌停", 117)):
        rows.append(E("static", "static_order_section_area_%s_label" % key, text=label, style="text_left_dim",
                      **box(left + 4, y, 40, 17)))
        rows.append(E("static", "static_order_section_area_%s" % key, style="mainframe_black_12_right_text_style",
                      **box(left + 40, y, 72, 17)))
        if left:
            y += 17
    rows.append(E("static", "static_order_section_area_time", style="text_right", **box(0, y, 233, 17)))
    return E("layout", "layout_mainframe_order_section_area_quote", rows, **box(228, 24, 233, 240))


def level_row(side, label, level, y):
    # One level of the quote block: its name, price (a button used as text), volume and bar.
    bar_name = "progress_order_section_area_%s_info_sell_%d" % (side, level)  # both sides carry "info_sell"
    price_name = "btn_order_section_area_%s_info_%s_%d" % (side, side, level)
    volume_name = "static_order_section_area_%s_info_%s_num_%d" % (side, side, level)
    return [
        E("static", "static_order_section_area_%s_info_%s_label_%d" % (side, side, level), text=label,
          style="text_left_dim", **box(4, y, 32, 17)),
        E("button", price_name, style="mainframe_order_section_area_up_down_num_btn_gray_style", **box(36, y, 70, 17)),
        E("static", volume_name, style="text_right", **box(106, y, 60, 17)),
        E("progress", bar_name, style="panel_back",
          progressstyle="bar_fore_red" if side == "sell" else "bar_fore_green", progresspos=0,
          **box(170, y + 4, 60, 9)),
    ]


def order_section():
    header = E("layout", "layout_mainframe_order_section_area_header", [
        E("button", "button_hq_chart_show_type", style="sysbtn", icon="mainframe_hq_min", iconx=-1, icony=-1,
          iconwidth=16, iconheight=16, **box(-24, 1, 22, 18)),
    ], horzanchor=2, left=0, right=0, top=0, height=20, style="title_bar_back")
    list_control = E("layout", "layout_position_list_control", [
        E("radio", "radio_position_cursel_list", text="持仓", style="radio_tab", groupid=2, checked="true",
          **box(0, 0, 60, 24)),
        E("radio", "radio_position_order_list", text="成交", style="radio_tab", groupid=2, **box(62, 0, 60, 24)),
        E("radio", "radio_position_entrust_list", text="委托", style="radio_tab", groupid=2, **box(124, 0, 60, 24)),
        E("checkbox", "chk_mainframe_right_listctrl_all_order", text="只显示可撤", style="check_box", visible="false",
          **box(200, 0, 90, 24)),
        E("button", "btn_mainframe_right_listctrl_all_order_del", text="撤单", style="btn_plain", visible="false",
          **box(296, 2, 60, 20)),
        E("button", "btn_mainframe_right_listctrl_all_order_del_all", text="全撤", style="btn_plain",
          visible="false", **box(360, 2, 60, 20)),
        # The order-test mode's buttons: never shown to users.
        E("button", "btn_mainframe_right_listctrl_test_start", text="测试", style="btn_plain", visible="false",
          **box(430, 2, 50, 20)),
        E("button", "btn_mainframe_right_listctrl_test_stop", text="停止", style="btn_plain", visible="false",
          **box(484, 2, 50, 20)),
        E("button", "btn_mainframe_right_listctrl_refresh", text="刷新", style="btn_plain", **box(-64, 2, 60, 20)),
    ], horzanchor=2, left=0, right=0, top=0, height=24, style="panel_back")
    list_info = E("layout", "layout_mainframe_order_section_area_list_info", [
        list_control,
        E("hwndobj", "hwndobj_layout_right_view_one_view_mode", horzanchor=2, vertanchor=2, left=0, right=0,
          top=24, bottom=0),
    ], horzanchor=2, vertanchor=2, left=463, right=0, top=24, bottom=0, style="mainframe_back")
    return E("layout", "layout_mainframe_order_section_area", [
        header, order_page("buy", "买入"), order_page("sell", "卖出"), quote_block(), list_info,
    ], style="panel_back", horzanchor=2, vertanchor=2, left=64, right=0, top=-299, bottom=30, height=269)


def status_bar():
    return E("layout", "layout_mainframe_status_bar", [
        E("button", "btn_mainframe_status_bar_network_status", text="连接正常", style="text_status",
          icon="mainframe_status_bar_net_status_icon_ok", iconx=2, icony=9, iconwidth=12, iconheight=12,
          **box(8, 0, 120, 30)),
        E("button", "btn_mainframe_status_bar_text", style="text_left", **box(140, 0, 700, 30)),
        E("static", "static_mainframe_status_bar_local_time", style="text_right", **box(-200, 0, 190, 30)),
    ], style="title_bar_back", horzanchor=2, left=0, right=0, top=-30, height=30)


def mainframe():
    return E("vexowindow", "mainframe", [
        title_bar(), top_panel(), left_bar(), search_area(), chart_area(), order_section(), status_bar(),
    ], style="mainframe_back", captionheight=36, minwidth=1280, minheight=800, x=0, y=0, width=1280, height=800)


def top_popup_menu_wnd():
    items = [("change_pwd", "修改密码"), ("lock_set", "锁屏设置"), ("lock_mainfrm", "锁定"), ("about_us", "关于我们")]
    return E("vexowindow", "top_popup_menu_wnd", [
        E("menu", "top_popup_menu", [
            E("menuitem", "top_popup_menu_item_%s" % key, text=label, style="menu_item", width=120, height=26)
            for key, label in items
        ], **box(0, 0, 120, 104)),
    ], style="menu_back", width=120, height=104)


WINDOWS = [login_dlg, mainframe, top_popup_menu_wnd]

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import panel_windows  # noqa: E402  (the dialogs of the trading panels)

panel_windows.add(sys.modules[__name__])
import entrust_window  # noqa: E402  (the order confirmation of the order section)

entrust_window.add(sys.modules[__name__])

import position_data_wnd  # noqa: E402  (the quote detail panel)

position_data_wnd.add(sys.modules[__name__])

# ------------------------------------------------------------------------------------------------


def write(folder):
    skin_writer.write(folder, FACE, FONTS, IMAGES, STYLES, WINDOWS)
    for edition in range(EDITIONS):
        sub = os.path.join(folder, str(edition))
        os.makedirs(sub, exist_ok=True)
        for file_name, draw in EDITION_IMAGES:
            draw(EDITION_ACCENTS[edition]).save(os.path.join(sub, file_name), optimize=False)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: make_eskin.py FOLDER")
    write(sys.argv[1])
