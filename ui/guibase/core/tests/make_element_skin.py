#!/usr/bin/python3
"""Writes the skin the element-model tests attach windows to: config.xml in UTF-16 with a
byte-order mark (vexogui keywords) and a nine-part image drawn with PIL (by make_test_skin).

    make_element_skin.py FOLDER

Window templates:
  zorder, zorder_layered  overlapping layouts at zorder 1, 3 and 2, a hidden one with a child,
                          two of one zorder, alpha, rect and nine-part styles (the layered one
                          has no background, so uncovered pixels stay transparent)
  session                 elements with Tab orders, a hidden one, one to disable, a probe
  frame                   a top-level window element: centred, borders, caption, limits, region
  layered                 a layered window with a caption
  names                   repeated names, rows to clone, parents to move children between
  layouts                 the layout containers' rules
"""
import os
import sys

from make_test_skin import nine_png

# The nine pieces of nine.png (10 x 10 each), uniform colours RGBA; the centre half transparent.
NINE = [
    [(255, 0, 0, 255), (0, 160, 0, 255), (0, 0, 255, 255)],
    [(255, 200, 0, 255), (0, 200, 200, 128), (200, 0, 200, 255)],
    [(128, 0, 0, 255), (0, 100, 0, 255), (60, 60, 60, 255)],
]


def zorder_window(name, layered):
    background = '' if layered else ' style="bg"'
    flag = ' layered="true"' if layered else ''
    return f"""    <vexowindow name="{name}" width="200" height="150" x="300" y="200"{background}{flag}>
      <layout name="a" zorder="1" left="10" top="10" width="100" height="80" style="red"/>
      <layout name="b" zorder="3" left="60" top="40" width="100" height="80" style="nine"/>
      <layout name="c" zorder="2" left="30" top="60" width="120" height="60" style="blue" alpha="128"/>
      <layout name="hid" zorder="4" visible="false" left="0" top="0" width="60" height="60" style="green">
        <layout name="hidkid" left="5" top="5" width="20" height="20" style="green"/>
      </layout>
      <layout name="d1" zorder="5" left="150" top="100" width="30" height="30" style="red" alpha="160"/>
      <layout name="d2" zorder="5" left="165" top="110" width="30" height="30" style="blue" alpha="200"/>
    </vexowindow>
"""


CONFIG = f"""<?xml version="1.0" encoding="UTF-16"?>
<vexogui>
  <theme>
    <dsimage>
      <image name="nine" value="img\\nine.png"/>
    </dsimage>
    <dsstyle>
      <style name="bg"><rect fill="true" fillcolor="RGB(230,230,230)"/></style>
      <style name="red"><rect fill="true" fillcolor="RGB(200,40,40)"/></style>
      <style name="blue"><rect fill="true" fillcolor="RGB(40,60,200)"/></style>
      <style name="green"><rect fill="true" fillcolor="RGB(20,180,60)"/></style>
      <style name="nine">
        <image picfile="nine" paintmode="stretchpartall" left_part="10" right_part="10" top_part="10" bottom_part="10"/>
      </style>
      <style name="hot">
        <rect state="normal" fill="true" fillcolor="RGB(10,10,10)"/>
        <rect state="over" fill="true" fillcolor="RGB(250,250,0)"/>
      </style>
    </dsstyle>
    <dsrgn>
      <rgn name="half" type="halfroundrect" roundx="16" roundy="16"/>
    </dsrgn>
  </theme>
  <vexocontrol>
{zorder_window("zorder", False)}{zorder_window("zorder_layered", True)}    <vexowindow name="session" width="300" height="200" x="100" y="100" style="bg">
      <layout name="a" left="10" top="10" width="80" height="40" taborder="2" style="red"/>
      <layout name="b" left="100" top="10" width="80" height="40" taborder="1" style="red"/>
      <layout name="c" left="190" top="10" width="80" height="40" taborder="3" style="red"/>
      <layout name="h" left="10" top="60" width="80" height="40" taborder="4" visible="false" style="red"/>
      <layout name="d" left="100" top="60" width="80" height="40" style="red"/>
      <probe name="p" left="190" top="60" width="80" height="40"/>
      <layout name="hot" left="10" top="120" width="80" height="40" alwayshot="true" style="hot"/>
    </vexowindow>
    <vexowindow name="frame" width="400" height="300" x="-1" y="-1" bordersize="4" captionheight="30" rgn="half" minwidth="200" minheight="150" style="bg">
      <layout name="cover" left="300" top="0" width="100" height="30" style="blue"/>
    </vexowindow>
    <vexowindow name="layered" width="200" height="100" x="50" y="60" layered="true" captionheight="30" rgn="half" style="bg">
      <layout name="box" left="20" top="40" width="60" height="40" style="blue"/>
    </vexowindow>
    <vexowindow name="names" width="300" height="200" text="根">
      <layout name="ok" zorder="1" left="0" top="0" width="50" height="50"/>
      <layout name="ok" zorder="3" left="0" top="0" width="50" height="50"/>
      <layout name="list" left="0" top="60" width="300" height="100">
        <layout name="row" left="0" top="0" width="300" height="20" text="skin text">
          <layout name="cell" left="2" top="2" width="50" height="16"/>
        </layout>
      </layout>
      <layout name="p1" left="0" top="170" width="100" height="30">
        <layout name="k1" width="10" height="10"/>
        <layout name="k2" width="10" height="10">
          <layout name="k2a" width="5" height="5"/>
        </layout>
      </layout>
      <layout name="p2" left="100" top="170" width="100" height="30">
        <layout name="m1" width="10" height="10"/>
      </layout>
      <probe name="probe" left="200" top="170" width="50" height="30" flag="True" count="12" ratio="1.5" exact="2.25"
             color="RGB(1,2)" label="标签" image="nine" visible="False"/>
      <unknownthing name="ghost"><layout name="ghostkid"/></unknownthing>
    </vexowindow>
    <vexowindow name="layouts" width="400" height="300">
      <layout name="lr" type="1" startx="5" xspace="3" left="0" top="0" width="100" height="30">
        <layout name="lr1" width="20" height="10" top="2"/>
        <layout name="lr2" width="20" height="10"/>
        <layout name="lr3" width="20" height="10"/>
      </layout>
      <layout name="eq" type="5" left="0" top="40" width="100" height="30">
        <layout name="eq1" height="10"/>
        <layout name="eq2" height="10"/>
        <layout name="eq3" height="10"/>
      </layout>
      <layout name="rl" type="2" startx="4" xspace="3" left="150" top="0" width="100" height="30">
        <layout name="rl1" width="20" height="10"/>
        <layout name="rl2" width="10" height="10"/>
        <layout name="rl3" width="15" height="10"/>
      </layout>
      <layout name="tb" type="3" starty="2" yspace="1" left="150" top="40" width="50" height="100">
        <layout name="tb1" width="10" height="10"/>
        <layout name="tb2" width="10" height="20"/>
      </layout>
      <layout name="bt" type="4" starty="2" yspace="1" left="210" top="40" width="50" height="100">
        <layout name="bt1" width="10" height="10"/>
        <layout name="bt2" width="10" height="20"/>
      </layout>
      <layout name="eh" type="6" starty="1" yspace="2" left="270" top="40" width="50" height="50">
        <layout name="eh1" width="10"/>
        <layout name="eh2" width="10"/>
        <layout name="eh3" width="10"/>
      </layout>
      <layout name="flow" type="7" startx="2" starty="3" xspace="4" yspace="5" left="0" top="80" width="100" height="120">
        <layout name="f1" width="40" height="10"/>
        <layout name="f2" width="40" height="20"/>
        <layout name="f3" width="40" height="10"/>
        <layout name="f4" width="30" height="8"/>
        <layout name="f5" width="90" height="10"/>
      </layout>
      <gridlayout name="grid" grid="true" maxcount="4" startx="0" itemwidth="50" itemheight="20" xspace="10" yspace="5" left="150" top="150" width="120" height="100">
        <layout name="g1" width="50" height="20"/>
        <layout name="g2" width="50" height="20"/>
        <layout name="g3" width="50" height="20"/>
      </gridlayout>
      <gridlayout name="over" grid="true" maxcount="2" itemwidth="50" itemheight="20" left="280" top="150" width="120" height="100">
        <layout name="o1" left="7" top="8" width="50" height="20"/>
        <layout name="o2" left="9" top="30" width="50" height="20"/>
        <layout name="o3" left="11" top="60" width="50" height="20"/>
      </gridlayout>
    </vexowindow>
  </vexocontrol>
</vexogui>
"""


def main():
    folder = sys.argv[1]
    os.makedirs(os.path.join(folder, "img"), exist_ok=True)
    with open(os.path.join(folder, "config.xml"), "wb") as f:
        f.write(CONFIG.encode("utf-16"))
    nine_png(os.path.join(folder, "img", "nine.png"), NINE)


if __name__ == "__main__":
    main()
