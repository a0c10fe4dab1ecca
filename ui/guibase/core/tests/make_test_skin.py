#!/usr/bin/python3
"""Writes the skin the skin-engine tests load: config.xml in UTF-16 with a byte-order mark (the
'utf-16' codec), with Chinese text, and the pictures it names, drawn with PIL: a nine-part
image, a tile, vertical and horizontal bands, an outline mask, a four-frame GIF and a cursor
written byte by byte.

    make_test_skin.py FOLDER [directui|vexogui]

The keyword set (default vexogui) picks the root, control and window element names.
"""
import os
import struct
import sys

from PIL import Image, ImageDraw

KEYWORDS = {
    "vexogui": ("vexogui", "vexocontrol", "vexowindow", "duwindow"),
    "directui": ("directui", "ducontrol", "duwindow", "vexowindow"),
}

# The nine pieces of nine.png (10 x 10 each), uniform colours RGBA.
NINE = [
    [(255, 0, 0, 255), (0, 255, 0, 255), (0, 0, 255, 255)],
    [(255, 255, 0, 200), (0, 255, 255, 128), (255, 0, 255, 255)],
    [(128, 0, 0, 255), (0, 128, 0, 255), (0, 0, 128, 64)],
]


def nine_png(path, pieces=NINE):
    im = Image.new("RGBA", (30, 30))
    draw = ImageDraw.Draw(im)
    for row in range(3):
        for col in range(3):
            draw.rectangle([col * 10, row * 10, col * 10 + 9, row * 10 + 9], fill=pieces[row][col])
    im.save(path)


def tile_png(path):
    # Every pixel differs, so a tile's offset shows in the pixels.
    im = Image.new("RGBA", (30, 20))
    for y in range(20):
        for x in range(30):
            im.putpixel((x, y), (x * 8, y * 12, 100, 255))
    im.save(path)


def band_png(path, across):
    # Bands of 5, 20 and 5 pixels: red, green (half transparent), blue.
    im = Image.new("RGBA", (30, 12) if across else (12, 30))
    draw = ImageDraw.Draw(im)
    for start, end, colour in ((0, 4, (255, 0, 0, 255)), (5, 24, (0, 255, 0, 128)), (25, 29, (0, 0, 255, 255))):
        box = [start, 0, end, 11] if across else [0, start, 11, end]
        draw.rectangle(box, fill=colour)
    im.save(path)


def mask_png(path):
    # An outline: an opaque ellipse with a soft edge row, transparent corners.
    im = Image.new("RGBA", (40, 50), (0, 0, 0, 0))
    draw = ImageDraw.Draw(im)
    draw.ellipse([0, 0, 39, 49], fill=(10, 20, 30, 255))
    draw.line([0, 25, 39, 25], fill=(200, 100, 50, 90))
    im.save(path)


def anim_gif(path):
    # Four 16 x 12 frames on a palette with a transparent index 0, delays 100, 200, none and
    # 50 ms; the second frame covers only a part of the screen and leaves the rest as it was.
    palette = [0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 0] + [0] * (256 * 3 - 15)
    frames = []
    for index, colour in enumerate((1, 2, 3, 4)):
        im = Image.new("P", (16, 12), 0)
        im.putpalette(palette)
        draw = ImageDraw.Draw(im)
        draw.rectangle([index * 2, 1, index * 2 + 7, 9], fill=colour)
        frames.append(im)
    frames[0].save(path, save_all=True, append_images=frames[1:], duration=[100, 200, 0, 50],
                   transparency=0, disposal=[1, 1, 2, 1], loop=0, optimize=False)


def cursor_cur(path):
    # A 32 x 32 cursor of 32-bit pixels with its AND mask, hot spot (5, 7).
    size = 32
    pixels = bytearray()
    for y in reversed(range(size)):  # bottom-up rows
        for x in range(size):
            inside = x < 16 and y < 24
            pixels += bytes((40, 80, 160, 255)) if inside else bytes((0, 0, 0, 0))
    mask = bytearray()
    for y in reversed(range(size)):
        row = 0
        for x in range(size):
            if not (x < 16 and y < 24):
                row |= 1 << (31 - x)
        mask += struct.pack(">I", row)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(pixels) + len(mask), 0, 0, 0, 0)
    image = header + pixels + mask
    directory = struct.pack("<HHH", 0, 2, 1)
    entry = struct.pack("<BBBBHHII", size, size, 0, 0, 5, 7, len(image), 6 + 16)
    with open(path, "wb") as f:
        f.write(directory + entry + image)


def config_xml(keyword_set):
    root, control, window, other_window = KEYWORDS[keyword_set]
    return f"""<?xml version="1.0" encoding="UTF-16"?>
<{root}>
  <theme>
    <dsfont>
      <font name="normal" height="12" weight="400" fontface="宋体"/>
      <font name="bold" height="14" weight="700" fontface="微软雅黑" italic="TRUE"/>
      <font name="faceonly" fontface="微软雅黑"/>
    </dsfont>
    <dscursor>
      <cursor name="hand" value="cur\\hand.cur"/>
    </dscursor>
    <dsimage>
      <image name="nine" value="img\\nine.png"/>
      <image name="tile" value="img\\tile.png"/>
      <image name="vbands" value="img/vbands.png"/>
      <image name="hbands" value="img\\hbands.png"/>
      <image name="mask" value="img\\mask.png"/>
      <image name="anim" value="img\\anim.gif"/>
      <image name="中文图片" value="img\\nine.png"/>
    </dsimage>
    <dsstyle>
      <style name="nine">
        <image picfile="nine" paintmode="stretchpartall" left_part="10" right_part="10" top_part="10" bottom_part="10"/>
      </style>
      <style name="tile">
        <image picfile="tile" paintmode="Tile" selectleft="0" selecttop="0" selectwidth="30" selectheight="20"/>
      </style>
      <style name="bands">
        <image picfile="vbands" paintmode="stretchvert" top_part="5" bottom_part="5" width="12"/>
        <image picfile="hbands" paintmode="stretchhorz" left_part="5" right_part="5" left="20" height="12"/>
      </style>
      <style name="border">
        <rect state="normalall" fill="true" fillcolor="RGB(240,240,240)" border="true" bordercolor="RGB(200,0,0)" borderwidth="1" bordertype="dash"/>
      </style>
      <style name="line">
        <line color="RGB(0,0,255)" linewidth="1" startpoint="(0,0)" endpoint="(-1,0)"/>
        <line color="RGB(0,128,0)" linewidth="0" startpoint="(-1,0)" endpoint="(-1,-1)"/>
        <line color="RGB(128,0,128)" linewidth="1" startpoint="(0,0)" endpoint="(19,19)"/>
      </style>
      <style name="text">
        <text font="normal" textcolor="RGB(0,0,0)" halign="center" valign="center" left="4" right="-4"/>
      </style>
      <style name="outline">
        <image picfile="mask" paintmode="stretchvert" top_part="10" bottom_part="10" state="normal"/>
      </style>
    </dsstyle>
    <dsrgn>
      <rgn name="round" type="roundrect" roundx="8" roundy="8"/>
      <rgn name="half" type="HalfRoundRect" roundx="8" roundy="8"/>
      <rgn name="outline" type="style" style="outline"/>
    </dsrgn>
  </theme>
  <{control}>
    <{window} name="main" text="主窗口标题" width="300" height="200">
      <button name="ok" text="确定"/>
    </{window}>
    <unknowntag name="ghost"/>
    <{window} name="main" text="second"/>
    <{window} name="设置"/>
    <{other_window} name="other"/>
  </{control}>
</{root}>
"""


def main():
    folder = sys.argv[1]
    keyword_set = sys.argv[2] if len(sys.argv) > 2 else "vexogui"
    os.makedirs(os.path.join(folder, "img"), exist_ok=True)
    os.makedirs(os.path.join(folder, "cur"), exist_ok=True)
    with open(os.path.join(folder, "config.xml"), "wb") as f:
        f.write(config_xml(keyword_set).encode("utf-16"))
    nine_png(os.path.join(folder, "img", "nine.png"))
    tile_png(os.path.join(folder, "img", "tile.png"))
    band_png(os.path.join(folder, "img", "vbands.png"), across=False)
    band_png(os.path.join(folder, "img", "hbands.png"), across=True)
    mask_png(os.path.join(folder, "img", "mask.png"))
    anim_gif(os.path.join(folder, "img", "anim.gif"))
    cursor_cur(os.path.join(folder, "cur", "hand.cur"))


if __name__ == "__main__":
    main()
