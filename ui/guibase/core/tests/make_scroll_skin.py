#!/usr/bin/python3
"""Writes the skin the tests of the scroll bar, the scrolled views, the hosted windows, the flash
element, the splitter and the tab strip attach windows to: config.xml in UTF-16 with a
byte-order mark (vexogui keywords) and its pictures, drawn with PIL so pixels can be named.

    make_scroll_skin.py FOLDER

Every window lies at (0, 0) of the screen, so client and screen coordinates agree.

Window templates:
  bars       scroll bars in a "scrollprobe" (the tests' element that records its scroll calls): vbar / hbar (maxpos 300, page 20, arrows 15, 200 long, step 20),
             equal (page = maxpos), over (page > maxpos), tiny (maxpos 2000000000, page 1),
             short (30 long: no free track), mini (minthumbsize 40)
  fit        a "sizedview" (the tests' scroll view with a settable content size), 400 x 400,
             with 17-pixel bars vs and hs
  picture    a scroll view of content.png (300 x 200, colour = coordinates) at (10, 10), 200 x 150,
             with 12-pixel bars
  container  a scroll container (10, 10) 200 x 150 of a 180 x 400 layout, and a layout beside it
  remote     an hwndobj (10, 10) 200 x 100 scrolled by a remote control holding two bars
  hosted     an hwndobj at (10, 5) 100 x 50 inside a layout at (20, 30)
  flash      a flash element at (10, 20) 160 x 90 with a 200-character url
  split_a    panes left (fixed 100) | bar (6) | right (stretched), minimum 50 and 40
  split_b    panes left (stretched, right margin 300) | bar | right (fixed, from the far edge)
  split_c    both panes in percent (25 and 73)
  vsplit     stacked: top (fixed 80) / bar (4) / bottom (stretched)
  tabs       tab strips: strip (maxctrlwidth 500) and nolimit (none), pages p0 .. p4
"""
import os
import sys

from PIL import Image

# Colours (RGB) the tests name.
BG = (230, 230, 230)
BAR_BG = (220, 220, 220)
ARROW = {"normal": (0, 0, 160), "over": (0, 160, 0), "press": (160, 0, 0)}
THUMB = {"normal": (100, 100, 100), "over": (0, 200, 200), "press": (200, 200, 0)}
STRIP_BG = (40, 40, 40)
CLOSE = {"normal": (200, 0, 0), "over": (0, 200, 0)}
ICON = (255, 128, 0)
# Frames of the tab image: selected, normal, hovered.
FRAMES = [(250, 250, 250), (160, 170, 200), (120, 200, 255)]
TAB_W, TAB_H, TAB_PART = 60, 30, 10
URL = "http://example.test/" + "a" * 180


def tab_png(path):
    """Three frames stacked; corners of 6 pixels transparent; the left and right parts change
    colour by column, the middle only by row (so a stretched middle looks the same)."""
    im = Image.new("RGBA", (TAB_W, TAB_H * 3), (0, 0, 0, 0))
    for f, (r, g, b) in enumerate(FRAMES):
        for y in range(TAB_H):
            for x in range(TAB_W):
                if x + y < 6 or (TAB_W - 1 - x) + y < 6:
                    continue
                if x < TAB_PART:
                    colour = (r, (g + 7 * x) % 256, b)
                elif x >= TAB_W - TAB_PART:
                    colour = ((r + 9 * (x - TAB_W + TAB_PART)) % 256, g, b)
                else:
                    colour = (r, g, (b + 3 * y) % 256)
                im.putpixel((x, f * TAB_H + y), colour + (255,))
    im.save(path)


def content_png(path):
    im = Image.new("RGBA", (300, 200))
    for y in range(200):
        for x in range(300):
            im.putpixel((x, y), (x & 255, y, 100 + 50 * (x >> 8), 255))
    im.save(path)


def rgb(c):
    return "RGB(%d,%d,%d)" % c


def states(name, colours):
    rows = "".join('<rect state="%s" fill="true" fillcolor="%s"/>' % (s, rgb(c)) for s, c in colours.items())
    return '<style name="%s">%s</style>' % (name, rows)


def bar(name, extra):
    return ('<scrollbar name="%s" style="barbg" upstyle="arrow" downstyle="arrow" thumbstyle="thumb" %s/>'
            % (name, extra))


CONFIG = f"""<?xml version="1.0" encoding="UTF-16"?>
<vexogui>
  <theme>
    <dsimage>
      <image name="content" value="img\\content.png"/>
      <image name="tab" value="img\\tab.png"/>
      <image name="icon" value="img\\icon.png"/>
    </dsimage>
    <dsstyle>
      <style name="bg"><rect fill="true" fillcolor="{rgb(BG)}"/></style>
      <style name="barbg"><rect fill="true" fillcolor="{rgb(BAR_BG)}"/></style>
      <style name="stripbg"><rect state="all" fill="true" fillcolor="{rgb(STRIP_BG)}"/></style>
      <style name="red"><rect fill="true" fillcolor="RGB(200,40,40)"/></style>
      <style name="blue"><rect fill="true" fillcolor="RGB(40,60,200)"/></style>
      <style name="grip"><rect fill="true" fillcolor="RGB(90,90,90)"/></style>
      {states("arrow", ARROW)}
      {states("thumb", THUMB)}
      {states("closebtn", CLOSE)}
    </dsstyle>
  </theme>
  <vexocontrol>
    <vexowindow name="bars" width="300" height="260" x="0" y="0" style="bg">
      <scrollprobe name="sp" left="0" top="0" width="300" height="260">
      {bar("vbar", 'left="10" top="10" width="17" height="200" maxpos="300" page="20" arrowheight="15" step="20"')}
      {bar("hbar", 'vert="false" left="40" top="10" width="200" height="17" maxpos="300" page="20" arrowheight="15" step="20"')}
      {bar("equal", 'vert="false" left="40" top="40" width="200" height="17" maxpos="100" page="100" arrowheight="15"')}
      {bar("over", 'vert="false" left="40" top="70" width="200" height="17" maxpos="100" page="150" arrowheight="15"')}
      {bar("tiny", 'left="250" top="10" width="17" height="200" maxpos="2000000000" page="1" arrowheight="15"')}
      {bar("short", 'left="280" top="10" width="17" height="30" maxpos="100" page="10" arrowheight="15"')}
      {bar("mini", 'vert="false" left="40" top="100" width="200" height="17" maxpos="300" page="20" arrowheight="15" minthumbsize="40"')}
      </scrollprobe>
    </vexowindow>
    <vexowindow name="fit" width="420" height="420" x="0" y="0" style="bg">
      <sizedview name="view" left="0" top="0" width="400" height="400" vertscrollbar="vs" horzscrollbar="hs">
        {bar("vs", 'left="-17" width="17" vertanchor="2" top="0" bottom="0" arrowheight="15"')}
        {bar("hs", 'vert="false" horzanchor="2" left="0" right="0" top="-17" height="17" arrowheight="15"')}
      </sizedview>
    </vexowindow>
    <vexowindow name="picture" width="220" height="170" x="0" y="0" style="bg">
      <scrollview name="pic" left="10" top="10" width="200" height="150" image="content" vertscrollbar="pvs" horzscrollbar="phs">
        {bar("pvs", 'left="-12" width="12" vertanchor="2" top="0" bottom="0" arrowheight="12" step="10"')}
        {bar("phs", 'vert="false" horzanchor="2" left="0" right="0" top="-12" height="12" arrowheight="12"')}
      </scrollview>
    </vexowindow>
    <vexowindow name="container" width="300" height="200" x="0" y="0" style="bg">
      <scrollcontainer name="box" left="10" top="10" width="200" height="150" view="content" vertscrollbar="cvs" horzscrollbar="chs" style="barbg">
        <layout name="content" width="180" height="400" style="red"/>
        {bar("cvs", 'left="-17" width="17" vertanchor="2" top="0" bottom="0" arrowheight="15" step="30"')}
        {bar("chs", 'vert="false" horzanchor="2" left="0" right="0" top="-17" height="17" arrowheight="15"')}
      </scrollcontainer>
      <layout name="outside" left="220" top="10" width="50" height="50" style="blue"/>
    </vexowindow>
    <vexowindow name="remote" width="300" height="200" x="0" y="0" style="bg">
      <hwndobj name="host" left="10" top="10" width="200" height="100"/>
      <remotectrl name="rc" left="0" top="0" width="300" height="200" hwndobj="host" vertscrollbar="rvs" horzscrollbar="rhs">
        {bar("rvs", 'left="220" top="10" width="17" height="100" arrowheight="15"')}
        {bar("rhs", 'vert="false" left="10" top="120" width="200" height="17" arrowheight="15" step="7"')}
      </remotectrl>
    </vexowindow>
    <vexowindow name="hosted" width="300" height="200" x="0" y="0" style="bg">
      <layout name="holder" left="20" top="30" width="200" height="100">
        <hwndobj name="obj" left="10" top="5" width="100" height="50"/>
      </layout>
    </vexowindow>
    <vexowindow name="flash" width="300" height="200" x="0" y="0" style="bg">
      <flash name="movie" left="10" top="20" width="160" height="90" url="{URL}"/>
    </vexowindow>
    <vexowindow name="split_a" width="400" height="200" x="0" y="0" style="bg">
      <layout name="left" left="0" top="0" width="100" vertanchor="2" bottom="0" style="red"/>
      <splitter name="bar" left="100" top="0" width="6" vertanchor="2" bottom="0" firstpluginname="left" secondpluginname="right" firstminpixel="50" secondminpixel="40" style="grip"/>
      <layout name="right" left="106" top="0" horzanchor="2" right="0" vertanchor="2" bottom="0" style="blue"/>
    </vexowindow>
    <vexowindow name="split_b" width="400" height="200" x="0" y="0" style="bg">
      <layout name="left" left="0" horzanchor="2" right="300" top="0" vertanchor="2" bottom="0" style="red"/>
      <splitter name="bar" left="100" top="0" width="6" vertanchor="2" bottom="0" firstpluginname="left" secondpluginname="right" style="grip"/>
      <layout name="right" left="-294" width="294" top="0" vertanchor="2" bottom="0" style="blue"/>
    </vexowindow>
    <vexowindow name="split_c" width="400" height="200" x="0" y="0" style="bg">
      <layout name="left" left="0" horzanchor="1" width="25" top="0" vertanchor="2" bottom="0" style="red"/>
      <splitter name="bar" left="100" top="0" width="6" vertanchor="2" bottom="0" firstpluginname="left" secondpluginname="right" style="grip"/>
      <layout name="right" left="106" horzanchor="1" width="73" top="0" vertanchor="2" bottom="0" style="blue"/>
    </vexowindow>
    <vexowindow name="vsplit" width="200" height="300" x="0" y="0" style="bg">
      <layout name="top" left="0" top="0" height="80" horzanchor="2" right="0" style="red"/>
      <splitter name="bar" vert="true" left="0" top="80" height="4" horzanchor="2" right="0" firstpluginname="top" secondpluginname="bottom" firstminpixel="20" style="grip"/>
      <layout name="bottom" left="0" top="84" horzanchor="2" right="0" vertanchor="2" bottom="0" style="blue"/>
    </vexowindow>
    <vexowindow name="tabs" width="600" height="100" x="0" y="0" style="bg">
      <tabctrlex name="strip" left="10" top="10" width="0" height="30" tabimage="tab" left_part="10" right_part="10" normalitemwidth="120" maxctrlwidth="500" tabspace="10" iconx="6" icony="7" iconwidth="16" iconheight="16" closebuttonx="-18" closebuttony="9" closebuttonwidth="12" closebuttonheight="12" closebuttonstyle="closebtn" style="stripbg"/>
      <tabctrlex name="nolimit" left="10" top="50" width="0" height="30" tabimage="tab" left_part="10" right_part="10" normalitemwidth="120" tabspace="10" style="stripbg"/>
      <layout name="p0" left="0" top="90" width="5" height="5"/>
      <layout name="p1" left="5" top="90" width="5" height="5"/>
      <layout name="p2" left="10" top="90" width="5" height="5"/>
      <layout name="p3" left="15" top="90" width="5" height="5"/>
      <layout name="p4" left="20" top="90" width="5" height="5"/>
    </vexowindow>
  </vexocontrol>
</vexogui>
"""


def main():
    folder = sys.argv[1]
    os.makedirs(os.path.join(folder, "img"), exist_ok=True)
    with open(os.path.join(folder, "config.xml"), "wb") as f:
        f.write(CONFIG.encode("utf-16"))
    tab_png(os.path.join(folder, "img", "tab.png"))
    content_png(os.path.join(folder, "img", "content.png"))
    Image.new("RGBA", (20, 20), ICON + (255,)).save(os.path.join(folder, "img", "icon.png"))


if __name__ == "__main__":
    main()
