#!/usr/bin/python3
"""Writes the skin the tests of the popup menus, the animations and the page switcher attach
windows to: config.xml in UTF-16 with a byte-order mark (vexogui keywords) and its pictures,
drawn with PIL in uniform colours so pixels can be named exactly.

    make_media_skin.py FOLDER

Window templates:
  popup       a 120 x 100 menu of five 20-pixel items: open (icon), more (sub-menu "sub" in
              "subpopup", arrow), off (icon), close, other (sub-menu in a template that does not
              exist)
  subpopup    a 100 x 40 menu of two items: s1, s2
  anim        a frame-strip animation of four 10 x 10 frames over 1000 ms, in a layout to hide
  gif         a three-frame picture (100, 200, 300 ms) and a layout beside it
  gif1        a one-frame picture alone
  pager       a page switcher of 45 items, 10 a page, with a cursor
  bar         a menu bar at (10, 5), 300 x 24, items measured by "baritem" plus 16 pixels
"""
import os
import sys

from PIL import Image

from make_test_skin import cursor_cur

# Colours (RGB) the tests name.
MENU_BG = (230, 230, 230)
ITEM_NORMAL = (250, 250, 250)
ITEM_OVER = (0, 120, 215)
ITEM_DISABLE = (210, 210, 210)
ICON = (200, 100, 0)  # grey: (306 * 200 + 601 * 100) >> 10 = 118
ARROW_NORMAL = (0, 0, 160)
ARROW_OVER = (255, 255, 255)
BAR_BG = (60, 60, 60)
BAR_NORMAL = (90, 90, 90)
BAR_OVER = (0, 160, 0)
BAR_PRESS = (160, 0, 0)
STRIP = [(255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 0)]
GIF = [(255, 0, 0), (0, 255, 0), (0, 0, 255)]
GIF_DELAYS = [100, 200, 300]


def solid(path, size, colour):
    Image.new("RGBA", size, colour + (255,)).save(path)


def halves(path):
    im = Image.new("RGBA", (16, 8), ARROW_NORMAL + (255,))
    im.paste(ARROW_OVER + (255,), (8, 0, 16, 8))
    im.save(path)


def strip(path):
    im = Image.new("RGBA", (40, 10))
    for i, colour in enumerate(STRIP):
        im.paste(colour + (255,), (i * 10, 0, i * 10 + 10, 10))
    im.save(path)


def gif(path, colours, delays):
    palette = []
    for colour in colours:
        palette += list(colour)
    palette += [0] * (256 * 3 - len(palette))
    frames = []
    for index in range(len(colours)):
        im = Image.new("P", (10, 10), index)
        im.putpalette(palette)
        frames.append(im)
    if len(frames) == 1:
        frames[0].save(path)
    else:
        frames[0].save(path, save_all=True, append_images=frames[1:], duration=delays, loop=0, optimize=False,
                       disposal=1)


def rgb(colour):
    return "RGB(%d,%d,%d)" % colour


CONFIG = f"""<?xml version="1.0" encoding="UTF-16"?>
<vexogui>
  <theme>
    <dsfont>
      <font name="small" height="12" weight="400" fontface="宋体"/>
    </dsfont>
    <dscursor>
      <cursor name="hand" value="cur\\hand.cur"/>
    </dscursor>
    <dsimage>
      <image name="arrow" value="img\\arrow.png"/>
      <image name="icon" value="img\\icon.png"/>
      <image name="strip" value="img\\strip.png"/>
      <image name="gif3" value="img\\three.gif"/>
      <image name="gif1" value="img\\one.gif"/>
    </dsimage>
    <dsstyle>
      <style name="bg"><rect fill="true" fillcolor="RGB(240,240,240)"/></style>
      <style name="menubg"><rect fill="true" fillcolor="{rgb(MENU_BG)}"/></style>
      <style name="item">
        <rect state="normal" fill="true" fillcolor="{rgb(ITEM_NORMAL)}"/>
        <rect state="over" fill="true" fillcolor="{rgb(ITEM_OVER)}"/>
        <rect state="disable" fill="true" fillcolor="{rgb(ITEM_DISABLE)}"/>
        <text font="small" state="all" textcolor="RGB(0,0,0)" valign="center" left="40"/>
      </style>
      <style name="pgarrow">
        <rect state="normal" fill="true" fillcolor="RGB(100,100,100)"/>
        <rect state="over" fill="true" fillcolor="RGB(0,200,0)"/>
        <rect state="press" fill="true" fillcolor="RGB(200,0,0)"/>
      </style>
      <style name="pgbutton">
        <rect state="normal" fill="true" fillcolor="RGB(255,255,255)"/>
        <rect state="over" fill="true" fillcolor="RGB(200,255,200)"/>
        <rect state="press" fill="true" fillcolor="RGB(255,200,200)"/>
        <rect state="checked" fill="true" fillcolor="RGB(0,0,255)"/>
        <rect state="checkedover" fill="true" fillcolor="RGB(0,0,128)"/>
        <rect state="checkedpress" fill="true" fillcolor="RGB(128,0,128)"/>
        <text font="small" state="all" textcolor="RGB(0,0,0)" halign="center" valign="center"/>
      </style>
      <style name="barbg"><rect fill="true" fillcolor="{rgb(BAR_BG)}"/></style>
      <style name="baritem">
        <rect state="normal" fill="true" fillcolor="{rgb(BAR_NORMAL)}"/>
        <rect state="over" fill="true" fillcolor="{rgb(BAR_OVER)}"/>
        <rect state="press" fill="true" fillcolor="{rgb(BAR_PRESS)}"/>
        <text font="small" state="all" textcolor="RGB(255,255,255)" halign="center" valign="center"/>
      </style>
    </dsstyle>
  </theme>
  <vexocontrol>
    <vexowindow name="popup" width="120" height="100" style="menubg">
      <menu name="main" left="0" top="0" width="120" height="100">
        <menuitem name="open" text="打开" style="item" width="120" height="20" icon="icon" iconx="4" icony="6" iconwidth="8" iconheight="8"/>
        <menuitem name="more" text="更多" style="item" width="120" height="20" childmenu="sub" window="subpopup" arrow="arrow" arrowright="4"/>
        <menuitem name="off" text="停用" style="item" width="120" height="20" icon="icon" iconx="4" icony="6" iconwidth="8" iconheight="8"/>
        <menuitem name="close" text="关闭" style="item" width="120" height="20"/>
        <menuitem name="other" text="其他" style="item" width="120" height="20" childmenu="nothing" window="missing" arrow="arrow"/>
      </menu>
    </vexowindow>
    <vexowindow name="subpopup" width="100" height="40" style="menubg">
      <menu name="sub" left="0" top="0" width="100" height="40">
        <menuitem name="s1" text="一" style="item" width="100" height="20"/>
        <menuitem name="s2" text="二" style="item" width="100" height="20"/>
      </menu>
    </vexowindow>
    <vexowindow name="anim" width="100" height="60" style="bg">
      <layout name="holder" left="10" top="10" width="40" height="40">
        <animation name="strip" animation="strip" frame="4" time="1000" left="5" top="5" width="10" height="10"/>
      </layout>
    </vexowindow>
    <vexowindow name="gif" width="100" height="60" style="bg">
      <gifctrl name="gif3" gif="gif3" left="10" top="10" width="10" height="10"/>
      <layout name="beside" left="40" top="10" width="30" height="30"/>
    </vexowindow>
    <vexowindow name="gif1" width="100" height="60" style="bg">
      <gifctrl name="gif1" gif="gif1" left="10" top="10" width="10" height="10"/>
    </vexowindow>
    <vexowindow name="pager" width="300" height="60" style="bg">
      <page name="pager" left="10" top="10" cursor="hand" total="45" page="10" arrowwidth="12" arrowheight="16"
            arrowbuttonspace="4" buttonwidth="20" buttonheight="20" buttonspace="2"
            leftarrowstyle="pgarrow" rightarrowstyle="pgarrow" buttonstyle="pgbutton"/>
    </vexowindow>
    <vexowindow name="bar" width="400" height="200" style="bg">
      <menubar name="bar" left="10" top="5" width="300" height="24" style="barbg" itemstyle="baritem"
               itemfixwidth="16"/>
    </vexowindow>
  </vexocontrol>
</vexogui>
"""


def main():
    folder = sys.argv[1]
    for sub in ("img", "cur"):
        os.makedirs(os.path.join(folder, sub), exist_ok=True)
    with open(os.path.join(folder, "config.xml"), "wb") as f:
        f.write(CONFIG.encode("utf-16"))
    img = os.path.join(folder, "img")
    halves(os.path.join(img, "arrow.png"))
    solid(os.path.join(img, "icon.png"), (8, 8), ICON)
    strip(os.path.join(img, "strip.png"))
    gif(os.path.join(img, "three.gif"), GIF, GIF_DELAYS)
    gif(os.path.join(img, "one.gif"), GIF[:1], GIF_DELAYS[:1])
    cursor_cur(os.path.join(folder, "cur", "hand.cur"))


if __name__ == "__main__":
    main()
