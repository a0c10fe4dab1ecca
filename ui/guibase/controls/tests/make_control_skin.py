#!/usr/bin/python3
"""Writes the fixture skin of the control tests: config.xml in UTF-16 with a byte-order mark
(vexogui keywords) and the pictures it names, drawn with PIL.

    make_control_skin.py FOLDER

Every window template sits at screen (0, 0) on a white background, so client and screen
coordinates agree. The style group "looks" paints each state with its own solid colour (the
table STATE_COLOURS; control_test_util.h holds the same table for the C++ side) and writes the
element's text centred in white; probes of a look go away from the text.

To add a family (later control issues): add its styles to STYLES and a template to TEMPLATES;
add pictures in write_pictures. Names already here must keep their meaning.

Pictures:
  img/icon.png    8 x 8 of ICON_COLOUR (stretched into icon rectangles)
  img/badge.png   6 x 6 of BADGE_COLOUR (the status icon)
  img/sep.png     2 x 24 of SEP_COLOUR (the header's separator)
  img/ckstrip.png three 10 x 10 check frames side by side in CHECK_FRAMES (unchecked, checked, mixed)
  img/led.png     the LED strip: 12 glyphs of LED_GLYPH_W x LED_GLYPH_H in the order
                  "1234567890:-"; pixel (x, y) of glyph g is led_pixel(g, x, y)
"""
import os
import sys

from PIL import Image

# State bit -> colour of its look in the style group "looks".
STATE_COLOURS = [
    ("normal", 0x1, (10, 100, 200)),
    ("over", 0x2, (20, 160, 60)),
    ("press", 0x4, (200, 40, 40)),
    ("focus", 0x8, (230, 200, 0)),
    ("disable", 0x10, (150, 60, 170)),
    ("checked", 0x100, (0, 120, 120)),
    ("checkedover", 0x400, (90, 200, 200)),
    ("checkedpress", 0x800, (250, 130, 0)),
    ("checkedfocus", 0x1000, (250, 250, 150)),
    ("checkeddisable", 0x2000, (60, 60, 90)),
]
ICON_COLOUR = (255, 0, 255)
BADGE_COLOUR = (0, 255, 255)
LED_GLYPH_W, LED_GLYPH_H = 8, 12
SEP_COLOUR = (255, 255, 0)
CHECK_FRAMES = [(255, 255, 255), (0, 0, 0), (128, 128, 128)]


def led_pixel(glyph, x, y):
    """RGBA of the strip's glyph `glyph` at (x, y): a colour per glyph and column, rows 0 and 11
    transparent, row 5 half transparent."""
    if y in (0, LED_GLYPH_H - 1):
        return (0, 0, 0, 0)
    alpha = 128 if y == 5 else 255
    return (20 * glyph, 30 * x, 200, alpha)


def rect(state, colour):
    r, g, b = colour
    return f'<rect state="{state}" fill="true" fillcolor="RGB({r},{g},{b})"/>'


def solid(name, colour):
    return f'<style name="{name}">{rect("all", colour)}</style>'


LOOKS = "".join(rect(name, colour) for name, _, colour in STATE_COLOURS)
WHITE_TEXT = '<text state="all" font="f12" textcolor="RGB(255,255,255)" halign="center" valign="center"/>'
BLACK_TEXT = '<text state="all" font="f12" textcolor="RGB(0,0,0)" halign="center" valign="center"/>'

STYLES = [
    solid("bg", (255, 255, 255)),
    f'<style name="looks">{LOOKS}{WHITE_TEXT}</style>',
    f'<style name="looks_notext">{LOOKS}</style>',
    solid("paper", (250, 250, 230)),
    solid("plain_bg", (255, 255, 255)),
    f'<style name="plain">{rect("all", (255, 255, 255))}{BLACK_TEXT}</style>',
    solid("pa", (220, 0, 0)),
    solid("pb", (0, 220, 0)),
    solid("pc", (0, 0, 220)),
    solid("track", (200, 200, 200)),
    solid("fill", (0, 90, 0)),
    solid("ledbg", (40, 40, 40)),
    # The calendar: header, buttons (state colours), weekday band, day cells by mark.
    f'<style name="calhead">{rect("all", (30, 30, 80))}{WHITE_TEXT}</style>',
    f'<style name="calweek">{rect("all", (70, 70, 70))}</style>',
    f'<style name="calweekday">{WHITE_TEXT}</style>',
    f'<style name="calweekendname">{WHITE_TEXT}</style>',
    solid("calitems", (245, 245, 245)),
    f'<style name="calday">{rect("all", (255, 255, 255))}{BLACK_TEXT}</style>',
    f'<style name="calweekend">{rect("all", (255, 235, 235))}{BLACK_TEXT}</style>',
    f'<style name="caltoday">{rect("all", (255, 210, 0))}{BLACK_TEXT}</style>',
    f'<style name="calsel">{rect("all", (0, 90, 200))}{WHITE_TEXT}</style>',
    # The same without texts, for tests that click through many months.
    solid("calday_plain", (255, 255, 255)),
    solid("calweekend_plain", (255, 235, 235)),
    solid("caltoday_plain", (255, 210, 0)),
    solid("calsel_plain", (0, 90, 200)),
    # The header, its sort mark (normal and checked) and the list rows.
    solid("hdrbg", (60, 60, 60)),
    f'<style name="sortmark">{rect("normal", (255, 128, 0))}{rect("checked", (128, 0, 255))}</style>',
    solid("cell", (230, 230, 230)),
    f'<style name="celltext">{BLACK_TEXT}</style>',
    # Tree rows by state.
    f'<style name="treerow">{rect("normal", (255, 255, 255))}{rect("over", (220, 240, 220))}{rect("press", (200, 200, 255))}</style>',
    solid("field", (255, 255, 255)),
    solid("mlframe", (200, 200, 200)),
    f'<style name="rowfade">{rect("normal", (255, 255, 255))}{rect("over", (0, 200, 0))}{BLACK_TEXT}</style>',
]

FONTS = [
    '<font name="f12" height="12" fontface="微软雅黑"/>',
    '<font name="f16" height="16" fontface="微软雅黑"/>',
    '<font name="flink" height="14" fontface="微软雅黑"/>',
    '<font name="ftall" height="28" fontface="微软雅黑"/>',
    # Lines of 16 pixels: a 12-pixel character height in WenQuanYi Zen Hei (the face "宋体").
    '<font name="f16cell" height="12" fontface="宋体"/>',
]

IMAGES = [
    '<image name="icon" value="img\\icon.png"/>',
    '<image name="badge" value="img\\badge.png"/>',
    '<image name="led" value="img\\led.png"/>',
    '<image name="sep" value="img\\sep.png"/>',
    '<image name="ckstrip" value="img\\ckstrip.png"/>',
]


def window(name, width, height, body):
    return (f'    <vexowindow name="{name}" width="{width}" height="{height}" x="0" y="0" style="bg">\n'
            f'{body}    </vexowindow>\n')


BUTTONS = """\
      <button name="btn" left="10" top="10" width="80" height="30" style="looks" text="OK" taborder="1"/>
      <button name="btn_icon" left="100" top="10" width="60" height="40" style="looks_notext" icon="icon" iconx="-1"
              icony="-1" iconwidth="12" iconheight="10" status_icon="badge" status_iconx="-1" status_icony="-1"
              status_iconwidth="8" status_iconheight="6"/>
      <button name="btn_badge" left="170" top="10" width="40" height="30" style="looks_notext" status_icon="badge"
              status_iconx="-1" status_icony="2" status_iconwidth="8" status_iconheight="6"/>
      <button name="btn_gray" left="220" top="10" width="60" height="40" style="looks_notext" icon="icon" iconx="4"
              icony="4" iconwidth="12" iconheight="10" status_icon="badge" status_iconx="-1" status_icony="-1"
              status_iconwidth="8" status_iconheight="6" graydisable="true"/>
      <button name="btn_fade" left="10" top="60" width="80" height="30" style="looks_notext" fade="true" fadeinspeed="0"/>
      <button name="btn_auto" left="100" top="60" width="10" height="30" style="looks" autosize="true" fixleft="6"
              fixright="4" text="自动宽度"/>
"""

CHECKS = """\
      <checkbox name="chk" left="10" top="10" width="80" height="24" style="looks" text="同意" taborder="1"/>
      <checkbox name="chk_on" left="100" top="10" width="80" height="24" style="looks" checked="true"/>
      <checkbox name="chk_fade" left="190" top="10" width="80" height="24" style="looks_notext" fade="true"/>
      <layout name="group" left="10" top="50" width="280" height="30">
        <radio name="radio1" left="0" width="60" height="24" style="looks_notext" groupid="1"/>
        <radio name="radio2" left="70" width="60" height="24" style="looks_notext" groupid="1" checked="true"/>
        <radio name="radio3" left="140" width="60" height="24" style="looks_notext" groupid="1"/>
        <radio name="radio_b" left="210" width="60" height="24" style="looks_notext" groupid="2" checked="true"/>
      </layout>
      <layout name="group2" left="10" top="90" width="280" height="30">
        <radio name="radio4" left="0" width="60" height="24" style="looks_notext" groupid="1" checked="true"/>
      </layout>
      <link name="link_web" left="10" top="130" width="80" height="20" style="looks" url="https://example.com/vexo?a=1" text="官网"/>
      <link name="link_file" left="100" top="130" width="80" height="20" style="looks" url="file:///etc/passwd"/>
      <link name="link_prog" left="190" top="130" width="80" height="20" style="looks" url="/usr/bin/xterm"/>
      <link name="link_empty" left="10" top="160" width="80" height="20" style="looks"/>
"""

TABS = """\
      <layout name="strip" left="0" top="0" width="300" height="30">
        <tabbutton name="A" left="0" width="60" height="30" style="looks" tabpage="pageA" selected="true" text="A"/>
        <tabbutton name="B" left="70" width="60" height="30" style="looks" tabpage="pageB" text="B"/>
        <tabbutton name="C" left="140" width="60" height="30" style="looks" tabpage="pageC" text="C"/>
        <layout name="notab" left="205" width="10" height="30"/>
        <tabbutton name="D" left="220" width="60" height="30" style="looks" tabpage="nopage" text="D"/>
      </layout>
      <layout name="pageA" left="0" top="40" width="300" height="160" style="pa"/>
      <layout name="pageB" left="0" top="40" width="300" height="160" style="pb"/>
      <layout name="pageC" left="0" top="40" width="300" height="160" style="pc"/>
"""

TEXTS = """\
      <static name="st" left="10" top="10" width="100" height="20" style="plain" text="静态文本" showtooltip="true"/>
      <static name="st_quiet" left="120" top="10" width="100" height="20" style="plain" text="无提示"/>
      <staticex name="sx" left="10" top="40" width="200" height="100" font="f16cell" linespace="4"
                textcolor="RGB(0,0,0)" style="paper" text="ab&#10;cd"/>
      <staticex name="sx_nofont" left="220" top="40" width="90" height="100" textcolor="RGB(0,0,0)" style="paper"/>
      <staticex name="sx_narrow" left="300" top="150" width="5" height="80" font="f16cell" text="中𠀀文"/>
      <xmlstatic name="xs" left="10" top="150" width="150" height="80" style="paper" cursor=""
                 text="&lt;text Font=&quot;f12&quot; Color=&quot;RGB(0,0,0)&quot;&gt;行情 &lt;text href=&quot;https://example.com&quot; Font=&quot;flink&quot;&gt;链接&lt;/text&gt;&lt;/text&gt;"/>
"""

CALENDAR = """\
      <calendarctrl name="cal" left="0" top="0" width="280" height="220" toppanelstyle="calhead"
                    leftyearbtnstyle="looks_notext" leftmonthbtnstyle="looks_notext"
                    rightmonthbtnstyle="looks_notext" rightyearbtnstyle="looks_notext"
                    weekpanelstyle="calweek" weekpanelworkdaystyle="calweekday" weekpanelweekendstyle="calweekendname"
                    itempanelstyle="calitems" itempanelworkdaystyle="calday" itempanelweekendstyle="calweekend"
                    itemfocusstyle="caltoday" itemselectedstyle="calsel"/>
"""

CALENDAR_PLAIN = """\
      <calendarctrl name="cal" left="0" top="0" width="280" height="220" toppanelheight="20" weekpanelheight="25"
                    leftyearbtnstyle="looks_notext" leftmonthbtnstyle="looks_notext"
                    rightmonthbtnstyle="looks_notext" rightyearbtnstyle="looks_notext"
                    itempanelworkdaystyle="calday_plain" itempanelweekendstyle="calweekend_plain"
                    itemfocusstyle="caltoday_plain" itemselectedstyle="calsel_plain"/>
"""

VALUES = """\
      <progress name="p50" left="10" top="10" width="65" height="10" style="track" progressstyle="fill" progresspos="50"/>
      <progress name="p50r" left="10" top="25" width="65" height="10" style="track" progressstyle="fill" progresspos="50"
                rightalign="true"/>
      <progress name="p05" left="10" top="40" width="65" height="10" style="track" progressstyle="fill" progresspos="0.5"/>
      <progress name="p0" left="10" top="55" width="65" height="10" style="track" progressstyle="fill" progresspos="0"/>
      <progress name="p150r" left="10" top="70" width="65" height="10" style="track" progressstyle="fill"
                progresspos="150" rightalign="true"/>
      <slider name="sl" left="10" top="90" width="200" height="20" maxpos="10" thumbwidth="10" thumbheight="16"
              style="track" forestyle="fill" thumbstyle="looks_notext"/>
      <pie name="pie" left="220" top="10" width="70" height="70" percent="30" colorall="RGB(0,0,255)"
           colorpercent="RGB(255,0,0)"/>
      <ledtimer name="led" left="10" top="130" width="100" height="16" imagefont="led" alpha="200" style="ledbg"/>
"""

# A header over a list control; rows are cloned from the hidden templates "row" (20 high) and
# "tallrow" (35 high), laid out left to right.
LIST_CTRLS = """\
      <headerctrl name="hdr" left="0" top="0" width="260" height="24" style="hdrbg" itemstyle="looks" sortstyle="sortmark"
                  sortx="-10" sorty="8" sortwidth="8" sortheight="8" sepimage="sep" sepwidth="2" showcheckbox="true"
                  checkboxx="2" checkboxy="7" checkboxwidth="10" checkboxheight="10" checkboximage="ckstrip"
                  listctrl="list"/>
      <listctrl name="list" left="0" top="24" width="260" height="200" headerctrl="hdr" vertscrollbar="lvs"
                horzscrollbar="lhs">
        <scrollbar name="lvs" zorder="50" left="-12" width="12" vertanchor="2" top="0" bottom="0" arrowheight="10"
                   step="5" style="track" upstyle="looks_notext" downstyle="looks_notext" thumbstyle="looks_notext"/>
        <scrollbar name="lhs" zorder="50" vert="false" horzanchor="2" left="0" right="0" top="-12" height="12"
                   arrowheight="10" step="5" style="track" upstyle="looks_notext" downstyle="looks_notext"
                   thumbstyle="looks_notext"/>
      </listctrl>
      <layout name="row" type="1" visible="false" width="100" height="20" style="looks_notext">
        <layout name="c0" width="50" height="20"/>
        <layout name="c1" width="50" height="20"/>
      </layout>
      <layout name="tallrow" type="1" visible="false" width="100" height="35" style="looks_notext">
        <layout name="t0" width="50" height="35"/>
      </layout>
"""

# Two trees: "tree" with a bar pair and solid red lines, "tree2" (another tree for foreign
# handles) with dashed lines at half alpha.
TREE_BARS = """\
        <scrollbar name="%s" zorder="50" left="-12" width="12" vertanchor="2" top="0" bottom="0" arrowheight="10"
                   step="18" style="track" upstyle="looks_notext" downstyle="looks_notext" thumbstyle="looks_notext"/>
        <scrollbar name="%s" zorder="50" vert="false" horzanchor="2" left="0" right="0" top="-12" height="12"
                   arrowheight="10" step="5" style="track" upstyle="looks_notext" downstyle="looks_notext"
                   thumbstyle="looks_notext"/>
"""
TREES = """\
      <treectrl name="tree" left="0" top="0" width="200" height="180" itemstyle="treerow" indentstyle="looks_notext"
                font="f12" itemheight="18" indentwidth="9" indentheight="9" iconwidth="12" iconheight="12"
                indenticonspace="2" icontextspace="3" color="RGB(255,0,0)" linetype="solid" startx="2" btooltip="true"
                vertscrollbar="tvs" horzscrollbar="ths">
""" + TREE_BARS % ("tvs", "ths") + """\
      </treectrl>
      <treectrl name="tree2" left="210" top="0" width="200" height="180" itemstyle="treerow"
                indentstyle="looks_notext" itemheight="18" indentwidth="9" indentheight="9" iconwidth="12"
                iconheight="12" indenticonspace="2" icontextspace="3" color="RGB(0,0,255)" alpha="128"
                vertscrollbar="tvs2" horzscrollbar="ths2">
""" + TREE_BARS % ("tvs2", "ths2") + """\
      </treectrl>
"""

# A report view: header band 20 high in "looks", rows in "treerow", cells with black text.
REPORTS = """\
      <reportview name="rv" left="0" top="0" width="200" height="150" headerheight="20" headerstyle="looks"
                  linestyle="treerow" cellstyle="celltext" multiselect="true" vertscrollbar="rvs" horzscrollbar="rhs">
""" + TREE_BARS % ("rvs", "rhs") + """\
      </reportview>
"""

# A tree list under its header: rows "tlrow" (20 high, "treerow" looks) whose first cell is the
# tree-list item (box 9 x 9 at x 2 + 12 per level, check box 10 x 10 two pixels right of it from
# img/ckstrip.png) holding the text cell "tltext" ("cell" grey), then a second cell.
TREE_LIST = """\
      <headerctrl name="tlhdr" left="0" top="0" width="260" height="24" style="hdrbg" itemstyle="looks"
                  showcheckbox="true" checkboxx="2" checkboxy="7" checkboxwidth="10" checkboxheight="10"
                  checkboximage="ckstrip" listctrl="tl"/>
      <treelistctrl name="tl" left="0" top="24" width="260" height="200" headerctrl="tlhdr" vertscrollbar="tlvs"
                    horzscrollbar="tlhs">
""" + TREE_BARS % ("tlvs", "tlhs") + """\
      </treelistctrl>
      <layout name="tlrow" type="1" visible="false" width="200" height="20" style="treerow">
        <treelistitem name="tli" width="120" height="20" indentx="2" indentstyle="looks_notext" indentwidth="9"
                      indentheight="9" checkboximage="ckstrip" checkboxwidth="10" checkboxheight="10"
                      indentspace="2" checkboxspace="3" expandspace="12">
          <layout name="tltext" width="60" height="20" style="cell"/>
        </treelistitem>
        <layout name="tlcell" width="80" height="20"/>
      </layout>
"""

# Outlook bars: three contents each (hidden until selected), headers 30 high in "looks"; obsmall
# is lower than three headers.
OUTLOOKS = """\
      <outlookbar name="ob" left="0" top="0" width="100" height="300" itemheight="30" itemstyle="looks">
        <layout name="oc0" left="0" width="100" height="10" style="pa" visible="false"/>
        <layout name="oc1" left="0" width="100" height="10" style="pb" visible="false"/>
        <layout name="oc2" left="0" width="100" height="10" style="pc" visible="false"/>
      </outlookbar>
      <outlookbarex name="obx" left="110" top="0" width="100" height="300" itemheight="30" itemstyle="looks"
                    iconx="2" icony="2" iconwidth="10" iconheight="10">
        <layout name="xc0" left="0" width="100" height="10" style="pa" visible="false"/>
        <layout name="xc1" left="0" width="100" height="10" style="pb" visible="false"/>
        <layout name="xc2" left="0" width="100" height="10" style="pc" visible="false"/>
      </outlookbarex>
      <outlookbar name="obsmall" left="220" top="0" width="60" height="60" itemheight="30" itemstyle="looks">
        <layout name="sc0" left="0" width="60" height="10" style="pa" visible="false"/>
      </outlookbar>
"""

# One small tree per line type, blue lines at alpha 128 ("Bogus" is no keyword: dashed).
LINE_TYPES = ["solid", "DASH", "dot", "dashdot", "dashnotdot", "Bogus"]
TREE_LINES = "".join(
    f'''      <treectrl name="lines_{i}" left="{i * 65}" top="0" width="60" height="70" itemheight="18" indentwidth="9"
                indentheight="9" iconwidth="12" iconheight="12" color="RGB(0,0,255)" alpha="128"
                linetype="{kind}"/>
''' for i, kind in enumerate(LINE_TYPES))
# The edits: a plain white field (style "field"); black text in f16cell
# (16-pixel lines, 12-pixel characters), selections on RGB(0,0,200). Text areas start at x 2
# (border) + 3 (margin: half the 6-pixel average width), y 2.
EDIT_ATTRS = ('style="field" font="f16cell" textcolor="RGB(0,0,0)" selectcolor="RGB(0,0,200)" leftborder="2" '
              'topborder="2" rightborder="2"')
EDITS = f"""\
      <edit name="ed" left="10" top="10" width="200" height="20" {EDIT_ATTRS}/>
      <edit name="ed_limit" left="10" top="40" width="200" height="20" {EDIT_ATTRS} limittext="5"/>
      <edit name="ed_pw" left="10" top="70" width="200" height="20" {EDIT_ATTRS} password="true"/>
      <edit name="ed_num" left="10" top="100" width="200" height="20" {EDIT_ATTRS} number="true"/>
      <edit name="ed_narrow" left="10" top="130" width="70" height="20" {EDIT_ATTRS}/>
      <edit name="ed_ro" left="10" top="160" width="200" height="20" {EDIT_ATTRS} readonly="true" text="只读 text"/>
      <edit name="ed_looks" left="220" top="10" width="80" height="20" style="looks_notext" font="f16cell"
            textcolor="RGB(0,0,0)" selectcolor="RGB(0,0,200)" leftborder="2" topborder="2"/>
      <mledit name="ed_ml" left="220" top="40" width="90" height="100" style="field" font="f16cell"
              textcolor="RGB(0,0,0)" selectcolor="RGB(0,0,200)"/>
"""

SPIN_ATTRS = ('spinleft="16" spinwidth="14" spintop="2" spinbottom="2" upstyle="looks_notext" '
              'downstyle="looks_notext"')
SPINS = f"""\
      <spin name="sp" left="10" top="10" width="100" height="20" {EDIT_ATTRS} {SPIN_ATTRS} bfloat="true"
            fvalue="10.15"/>
      <spin name="sp3" left="10" top="40" width="100" height="20" {EDIT_ATTRS} {SPIN_ATTRS} bfloat="true"
            decimalnums="3" finterval="0.001"/>
      <spin name="sp_int" left="10" top="70" width="100" height="20" {EDIT_ATTRS} {SPIN_ATTRS} value="7"
            interval="100"/>
      <spin name="sp_dec4" left="10" top="100" width="100" height="20" {EDIT_ATTRS} {SPIN_ATTRS} bfloat="true"
            decimalnums="4" fvalue="1.5"/>
      <spin name="sp_text" left="10" top="130" width="100" height="20" {EDIT_ATTRS} {SPIN_ATTRS} text="42"/>
"""

# The list boxes: rows of 20 in the state colours ("looks", white text), a 12-wide bar of the
# "track" ground with state-coloured arrows and thumb; lb_fade's rows are white with a green
# over-look (rowfade) that fades in.
LB_BAR = ('arrowheight="12" style="track" upstyle="looks_notext" downstyle="looks_notext" '
          'thumbstyle="looks_notext"')
LISTS = f"""\
      <listbox name="lb" left="10" top="10" width="120" height="100" style="field" itemheight="20" itemstyle="looks"
               vertscrollbar="lbbar" itemiconx="2" itemicony="6" itemiconwidth="8" itemiconheight="8">
        <scrollbar name="lbbar" left="-12" width="12" vertanchor="2" top="0" bottom="0" {LB_BAR}/>
      </listbox>
      <listbox name="lb_fade" left="150" top="10" width="120" height="100" style="field" itemheight="20"
               itemstyle="rowfade" fade="true"/>
      <listbox name="lb_zero" left="150" top="120" width="120" height="60" style="field" itemheight="0"
               vertscrollbar="zbar">
        <scrollbar name="zbar" left="-12" width="12" vertanchor="2" top="0" bottom="0" {LB_BAR}/>
      </listbox>
"""

# The combo boxes and their drop-down template "cbdrop" (no place of its own: the combo puts it
# under itself): the list cblist 2 from the top and bottom, rows of 20, a 12-wide bar.
COMBOS = f"""\
      <combobox name="cb" left="10" top="10" width="120" height="20" {EDIT_ATTRS} readonly="true" window="cbdrop"
                listbox="cblist" windowheight="200"/>
      <combobox name="cb_edit" left="150" top="10" width="120" height="20" {EDIT_ATTRS}
                window="cbdrop" listbox="cblist" windowheight="200"/>
"""
CB_DROP = f"""\
    <vexowindow name="cbdrop" width="120" height="200" style="field">
      <listbox name="cblist" horzanchor="2" left="0" right="0" vertanchor="2" top="2" bottom="2" itemheight="20"
               itemstyle="looks" vertscrollbar="cbbar" style="field">
        <scrollbar name="cbbar" left="-12" width="12" vertanchor="2" top="0" bottom="0" {LB_BAR}/>
      </listbox>
    </vexowindow>
"""

# The row lists: lbx with rows of 30, 30, 10, 30, 30 (130 in 100; bar step 20); lbx_short with
# twenty rows of 10 in 50 (bar step 20, longer than a row); lbx_panel with panel nodes of levels
# 1, 2 and 1 and their rows (each 20 high).
def rows(prefix, heights, width=0):
    size = f' width="{width}"' if width else ""
    return "".join(f'        <layout name="{prefix}{i}" height="{h}"{size}/>\n' for i, h in enumerate(heights))


LBX_BAR = 'left="-12" width="12" vertanchor="2" top="0" bottom="0" arrowheight="12" step="20"'
LISTEXES = (f"""\
      <listboxex name="lbx" left="10" top="10" width="150" height="100" style="field" itemstyle="looks_notext"
                 vertscrollbar="lbxbar">
{rows("r", [30, 30, 10, 30, 30])}        <scrollbar name="lbxbar" {LBX_BAR}/>
      </listboxex>
      <listboxex name="lbx_short" left="170" top="10" width="100" height="50" style="field" itemstyle="looks_notext"
                 vertscrollbar="shortbar">
{rows("s", [10] * 20)}        <scrollbar name="shortbar" {LBX_BAR}/>
      </listboxex>
      <listboxex name="lbx_panel" left="10" top="130" width="150" height="160" style="field"
                 itemstyle="looks_notext">
        <impanelnode name="n1" width="150" height="20" level="1" style="looks_notext"/>
{rows("a", [20, 20], 150)}        <impanelnode name="n2" width="150" height="20" level="2" style="looks_notext"/>
{rows("b", [20], 150)}        <impanelnode name="n3" width="150" height="20" level="1" style="looks_notext"/>
{rows("c", [20], 150)}      </listboxex>
""")

# The multi-line edits: ml 124 x 84 on a grey frame ("mlframe"), text area (2,2)-(110,82): 108
# wide, five 16-pixel lines; its bar mlv 12 wide at the right. ml_h has both bars: lines never
# wrap.
ML_ATTRS = 'style="mlframe" font="f16cell" textcolor="RGB(0,0,0)" selectcolor="RGB(0,0,200)"'
MLEDITS = f"""\
      <mledit name="ml" left="10" top="10" width="124" height="84" {ML_ATTRS} rightborder="12" vertscrollbar="mlv">
        <scrollbar name="mlv" left="-12" width="12" vertanchor="2" top="0" bottom="0" {LB_BAR}/>
      </mledit>
      <mledit name="ml_h" left="150" top="10" width="124" height="100" {ML_ATTRS} rightborder="12"
              vertscrollbar="mlhv" horzscrollbar="mlhh">
        <scrollbar name="mlhv" left="-12" width="12" vertanchor="2" top="0" bottom="12" {LB_BAR}/>
        <scrollbar name="mlhh" vert="false" horzanchor="2" left="0" right="12" top="-12" height="12" {LB_BAR}/>
      </mledit>
"""

TEMPLATES = [
    window("buttons", 300, 110, BUTTONS),
    window("checks", 300, 200, CHECKS),
    window("tabs", 300, 200, TABS),
    window("texts", 320, 240, TEXTS),
    window("calendar", 280, 220, CALENDAR),
    window("calendar_plain", 280, 220, CALENDAR_PLAIN),
    window("values", 300, 160, VALUES),
    window("listctrls", 300, 260, LIST_CTRLS),
    window("trees", 420, 200, TREES),
    window("treelines", 400, 80, TREE_LINES),
    window("reports", 220, 170, REPORTS),
    window("treelists", 300, 260, TREE_LIST),
    window("outlooks", 300, 300, OUTLOOKS),
    window("edits", 320, 200, EDITS),
    window("spins", 200, 160, SPINS),
    window("lists", 300, 200, LISTS),
    window("combos", 300, 300, COMBOS),
    window("listexes", 300, 300, LISTEXES),
    window("mledits", 300, 200, MLEDITS),
    CB_DROP,
]


def config():
    return ('<?xml version="1.0" encoding="UTF-16"?>\n<vexogui>\n  <theme>\n'
            '    <dsfont>\n      ' + "\n      ".join(FONTS) + '\n    </dsfont>\n'
            '    <dsimage>\n      ' + "\n      ".join(IMAGES) + '\n    </dsimage>\n'
            '    <dsstyle>\n      ' + "\n      ".join(STYLES) + '\n    </dsstyle>\n'
            '  </theme>\n  <vexocontrol>\n' + "".join(TEMPLATES) + '  </vexocontrol>\n</vexogui>\n')


def write_pictures(folder):
    Image.new("RGBA", (8, 8), ICON_COLOUR + (255,)).save(os.path.join(folder, "icon.png"))
    Image.new("RGBA", (6, 6), BADGE_COLOUR + (255,)).save(os.path.join(folder, "badge.png"))
    Image.new("RGBA", (2, 24), SEP_COLOUR + (255,)).save(os.path.join(folder, "sep.png"))
    strip = Image.new("RGBA", (30, 10))
    for i, colour in enumerate(CHECK_FRAMES):
        strip.paste(colour + (255,), (i * 10, 0, i * 10 + 10, 10))
    strip.save(os.path.join(folder, "ckstrip.png"))
    led = Image.new("RGBA", (12 * LED_GLYPH_W, LED_GLYPH_H))
    for g in range(12):
        for x in range(LED_GLYPH_W):
            for y in range(LED_GLYPH_H):
                led.putpixel((g * LED_GLYPH_W + x, y), led_pixel(g, x, y))
    led.save(os.path.join(folder, "led.png"))


def main():
    folder = sys.argv[1]
    os.makedirs(os.path.join(folder, "img"), exist_ok=True)
    with open(os.path.join(folder, "config.xml"), "wb") as f:
        f.write(config().encode("utf-16"))
    write_pictures(os.path.join(folder, "img"))


if __name__ == "__main__":
    main()
