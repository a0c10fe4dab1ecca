#!/usr/bin/python3
"""Writes the skin of the deployment programs, "fesko_trade_install_skin": config.xml and the
images it names (drawn with PIL), through the shared writer of our skins. The same run always
gives the same bytes.

    make_install_skin.py FOLDER

One window template, "install_mainframe" (560 x 380): a title band with the close button
"btn_install_sysbtns_close", a banner, and six page layouts in one place below it, all hidden at
first (the frame shows one at a time):
  0 layout_install_type_build_first      agreement, one-key install, custom install
  1 layout_install_type_build_choose     the install folder, desktop-entry choice, install, back
  2 layout_install_type_build_coverage   an earlier installation: install again
  3 layout_install_type_build_uninstall  the uninstaller's question
  4 layout_install_type_build_process    progress of an installation or removal
  5 layout_install_type_finish_uninstall the uninstaller's end

Look: a light body, a blue accent, the face "微软雅黑".
"""
import os
import sys

from PIL import Image, ImageDraw

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from skin_writer import (E, border, box, button_strip, close_strip, fill, gradient, rgb, strip,  # noqa: E402
                         text)
import skin_writer  # noqa: E402

FACE = "微软雅黑"
WIDTH, HEIGHT = 560, 380
TITLE_HEIGHT = 36
BANNER_HEIGHT = 140
PAGE_TOP = TITLE_HEIGHT + BANNER_HEIGHT
PAGE_HEIGHT = HEIGHT - PAGE_TOP

BODY = (250, 251, 253)
ACCENT = (24, 112, 214)
ACCENT_DARK = (14, 74, 150)
TEXT = (60, 64, 72)
DIM = (130, 136, 146)
LINE = (205, 210, 218)
WHITE = (255, 255, 255)
PRODUCT = "Mervane金融交易终端"

# ------------------------------------------------------------------------------------------------
# Images


def banner():
    # The band below the title: the accent fading to its dark tone, with a rising line chart.
    im = gradient((WIDTH, TITLE_HEIGHT + BANNER_HEIGHT), ACCENT, ACCENT_DARK)
    bars = Image.new("RGBA", im.size, (0, 0, 0, 0))
    points = [(300, 160), (340, 140), (370, 150), (410, 110), (440, 122), (480, 80), (520, 60)]
    for x, y in points:
        ImageDraw.Draw(bars).line([x, y, x, TITLE_HEIGHT + BANNER_HEIGHT], fill=(255, 255, 255, 48), width=14)
    im = Image.alpha_composite(im, bars)
    draw = ImageDraw.Draw(im)
    draw.line(points, fill=(255, 255, 255, 255), width=3)
    for x, y in points:
        draw.ellipse([x - 4, y - 4, x + 4, y + 4], fill=(255, 255, 255, 255))
    return im


def app_icon():
    # 24 x 24: a rounded white square with rising bars of the accent.
    im = Image.new("RGBA", (24, 24), (0, 0, 0, 0))
    draw = ImageDraw.Draw(im)
    draw.rounded_rectangle([0, 0, 23, 23], radius=5, fill=WHITE + (255,))
    for i, h in enumerate((6, 10, 15)):
        draw.rectangle([4 + i * 6, 19 - h, 7 + i * 6, 19], fill=ACCENT + (255,))
    return im


def check_marks():
    # The check box's square, unchecked and checked, 14 x 14 each.
    im = Image.new("RGBA", (28, 14), (0, 0, 0, 0))
    draw = ImageDraw.Draw(im)
    draw.rectangle([0, 0, 13, 13], fill=WHITE + (255,), outline=DIM + (255,))
    draw.rectangle([14, 0, 27, 13], fill=ACCENT + (255,))
    draw.line([(17, 7), (20, 10), (25, 3)], fill=WHITE + (255,), width=2)
    return im


IMAGES = [
    ("install_banner", "img/install_banner.png", banner),
    ("install_app_icon", "img/install_app_icon.png", app_icon),
    ("install_check", "img/install_check.png", check_marks),
    ("install_btn_primary", "img/install_btn_primary.png",
     lambda: button_strip(ACCENT, (46, 132, 232), ACCENT_DARK, (190, 196, 206), size=(80, 36))),
    ("install_btn_plain", "img/install_btn_plain.png",
     lambda: button_strip((236, 239, 244), (226, 232, 241), (212, 218, 228), (240, 240, 240), size=(80, 30))),
    ("install_btn_close", "img/install_btn_close.png",
     lambda: close_strip(WHITE, ((0, 0, 0, 0), (232, 72, 72, 255), (190, 40, 40, 255), (0, 0, 0, 0)))),
]

# ------------------------------------------------------------------------------------------------
# Theme

FONTS = [("font12", 12, 400), ("font14", 14, 400), ("font14b", 14, 700), ("font20b", 20, 700)]


def check_square(index, state):
    return ('<image state="%s" picfile="install_check" paintmode="normal" left="0" top="3" width="14" height="14" '
            'selectleft="%d" selecttop="0" selectwidth="14" selectheight="14"/>' % (state, index * 14))


STYLES = [
    ("install_back", fill(BODY) + '<image state="all" picfile="install_banner" paintmode="normal" left="0" top="0" '
     'width="%d" height="%d"/>' % (WIDTH, PAGE_TOP) + border(LINE)),
    ("install_app_icon", '<image picfile="install_app_icon" paintmode="normal" left="0" top="0" width="24" '
     'height="24"/>'),
    ("install_title", text("font14b", WHITE)),
    ("install_banner_text", text("font20b", WHITE)),
    ("install_banner_note", text("font12", (214, 230, 250))),
    ("install_sysbtn_close", strip("install_btn_close", 28, 24)),
    ("install_btn_primary", strip("install_btn_primary", 80, 36) + text("font14b", WHITE, "center")
     + text("font14b", (245, 245, 245), "center", "disable")),
    ("install_btn_plain", strip("install_btn_plain", 80, 30) + text("font12", TEXT, "center")
     + text("font12", (180, 184, 190), "center", "disable")),
    ("install_btn_link", text("font12", ACCENT, "left", "normal") + text("font12", (46, 132, 232), "left", "over")
     + text("font12", ACCENT_DARK, "left", "press") + text("font12", DIM, "left", "disable")),
    ("install_check_box", check_square(0, "normalall") + check_square(1, "checkedall") + text("font12", TEXT, left=20)),
    ("install_edit", fill(WHITE) + border(LINE) + border(ACCENT, "focus")),
    ("install_text", text("font12", TEXT)),
    ("install_text_dim", text("font12", DIM)),
    ("install_text_right", text("font12", TEXT, "right")),
    ("install_heading", text("font14b", TEXT)),
    ("install_progress_back", fill((226, 230, 236))),
    ("install_progress_fore", fill(ACCENT)),
]

# ------------------------------------------------------------------------------------------------
# The window template


def page(name, children):
    return E("layout", name, children, visible="false", **box(0, PAGE_TOP, WIDTH, PAGE_HEIGHT))


def check_box(name, label, left, top, width, checked=False):
    attrs = {"checked": "true"} if checked else {}
    return E("checkbox", name, text=label, style="install_check_box", **attrs, **box(left, top, width, 20))


def first_page():
    return page("layout_install_type_build_first", [
        E("button", "btn_install_one_key_install", text="一键安装", style="install_btn_primary",
          **box(180, 40, 200, 44)),
        check_box("checkbox_install_wnd_accept_agreement", "我已阅读并同意", 24, 166, 110),
        E("button", "btn_install_wnd_user_agreement", text="《用户协议》", style="install_btn_link",
          **box(132, 166, 90, 20)),
        E("button", "btn_install_wnd_custom", text="自定义安装 >", style="install_btn_link",
          **box(WIDTH - 104, 166, 90, 20)),
    ])


def choose_page():
    return page("layout_install_type_build_choose", [
        E("static", "static_install_wnd_path_label", text="安装位置", style="install_heading", **box(24, 18, 200, 22)),
        E("edit", "edit_install_wnd_path", style="install_edit", font="font12", textcolor=rgb(TEXT),
          leftborder=6, rightborder=6, limittext=259, **box(24, 48, 410, 30)),
        E("button", "btn_install_path_change", text="浏览...", style="install_btn_plain", **box(446, 48, 90, 30)),
        check_box("checkbox_install_wnd_create_shortcut", "创建桌面快捷方式", 24, 92, 160, checked=True),
        E("button", "btn_install_return", text="返回", style="install_btn_plain", **box(320, 148, 90, 36)),
        E("button", "btn_install_begin_create", text="立即安装", style="install_btn_primary", **box(420, 148, 116, 36)),
    ])


def coverage_page():
    return page("layout_install_type_build_coverage", [
        E("static", "static_install_wnd_coverage_text", text="检测到本机已安装%s" % PRODUCT, style="install_heading",
          **box(24, 24, 512, 22)),
        E("static", "static_install_wnd_coverage_note", text="重新安装将更新程序文件，您的数据和设置将被保留。",
          style="install_text_dim", **box(24, 50, 512, 20)),
        E("button", "btn_install_one_key_break_install", text="修复安装", style="install_btn_plain",
          **box(254, 120, 130, 40)),
        E("button", "btn_install_one_key_reinstall", text="重新安装", style="install_btn_primary",
          **box(396, 120, 140, 40)),
    ])


def uninstall_page():
    return page("layout_install_type_build_uninstall", [
        E("static", "static_install_wnd_uninstall_text", text="确定要卸载%s吗？" % PRODUCT, style="install_heading",
          **box(24, 24, 512, 22)),
        check_box("checkbox_clear_user_data", "同时清除用户数据", 24, 62, 160),
        E("button", "btn_install_uninstall_cancle", text="取消", style="install_btn_plain", **box(320, 148, 90, 36)),
        E("button", "btn_install_uninstall_config", text="卸载", style="install_btn_primary", **box(420, 148, 116, 36)),
    ])


def process_page():
    return page("layout_install_type_build_process", [
        E("static", "static_install_wnd_build_process_type", text="正在安装...", style="install_heading",
          **box(24, 40, 360, 22)),
        E("static", "static_install_wnd_build_process_precent", text="完成：0%", style="install_text_right",
          **box(386, 40, 150, 22)),
        E("progress", "progress_install_wnd_process", style="install_progress_back",
          progressstyle="install_progress_fore", progresspos=0, **box(24, 72, 512, 8)),
    ])


def finish_uninstall_page():
    return page("layout_install_type_finish_uninstall", [
        E("static", "static_install_wnd_finish_text", text="卸载完成，感谢您的使用！", style="install_heading",
          **box(24, 40, 512, 22)),
        E("button", "btn_install_finish_uninstall", text="完成", style="install_btn_primary", **box(420, 148, 116, 36)),
    ])


def install_mainframe():
    return E("vexowindow", "install_mainframe", [
        E("static", "static_install_wnd_app_icon", style="install_app_icon", **box(12, 6, 24, 24)),
        E("static", "static_install_wnd_title", text="%s 安装向导" % PRODUCT, style="install_title",
          **box(44, 0, 360, TITLE_HEIGHT)),
        E("button", "btn_install_sysbtns_close", style="install_sysbtn_close", **box(WIDTH - 34, 6, 28, 24)),
        E("static", "static_install_wnd_banner_text", text=PRODUCT, style="install_banner_text",
          **box(40, TITLE_HEIGHT + 36, 320, 32)),
        E("static", "static_install_wnd_banner_note", text="专业的证券期货交易终端", style="install_banner_note",
          **box(40, TITLE_HEIGHT + 72, 320, 20)),
        first_page(), choose_page(), coverage_page(), uninstall_page(), process_page(), finish_uninstall_page(),
    ], style="install_back", captionheight=TITLE_HEIGHT, x=-1, y=-1, width=WIDTH, height=HEIGHT)


WINDOWS = [install_mainframe]

# ------------------------------------------------------------------------------------------------

if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: make_install_skin.py FOLDER")
    skin_writer.write(sys.argv[1], FACE, FONTS, IMAGES, STYLES, WINDOWS)
