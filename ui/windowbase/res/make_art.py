#!/usr/bin/python3
"""Draws the window library's numbered bitmaps and icons into this folder.

Bitmaps are 24-bit BMP files, icons ICO files with one PNG entry each. The menu images use key
colours that vexoui_InitInstance recolours: the highlight frame 0xEBEBEB (fill) and 0x6E6E6E
(border) on white, the separator rows red (250, 0, 0) and green (0, 250, 0), the sub-menu arrow red
(250, 0, 0) with a light edge (240, 240, 240) on white. White is transparent where the menu draws
them. Run it again after changing a drawing: /usr/bin/python3 make_art.py (Debian's python3 with PIL)
"""
import io
import os
import struct

from PIL import Image, ImageDraw

HERE = os.path.dirname(os.path.abspath(__file__))
WHITE = (255, 255, 255)


def save_bmp(number, image):
    image.convert("RGB").save(os.path.join(HERE, "%d.bmp" % number), format="BMP")


def save_ico(number, image):
    """An ICO file of one 32-bit PNG entry."""
    png = io.BytesIO()
    image.convert("RGBA").save(png, format="PNG")
    data = png.getvalue()
    w, h = image.size
    header = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", w % 256, h % 256, 0, 0, 1, 32, len(data), 6 + 16)
    with open(os.path.join(HERE, "%d.ico" % number), "wb") as f:
        f.write(header + entry + data)


def menu_arrow():
    image = Image.new("RGB", (5, 9), WHITE)
    px = image.load()
    for x in range(5):
        for y in range(9):
            # A triangle pointing right: column x covers rows x .. 8 - x.
            if x <= y <= 8 - x:
                edge = y == x or y == 8 - x
                px[x, y] = (240, 240, 240) if edge and x > 0 else (250, 0, 0)
    return image


def menu_hot_frame():
    image = Image.new("RGB", (16, 23), WHITE)
    draw = ImageDraw.Draw(image)
    draw.rounded_rectangle((0, 0, 15, 22), radius=3, fill=(235, 235, 235), outline=(110, 110, 110))
    return image


def menu_separator():
    image = Image.new("RGB", (8, 2), WHITE)
    px = image.load()
    for x in range(8):
        px[x, 0] = (250, 0, 0)
        px[x, 1] = (0, 250, 0)
    return image


def sort_arrow(up):
    image = Image.new("RGB", (9, 12), WHITE)
    draw = ImageDraw.Draw(image)
    if up:
        draw.polygon([(4, 2), (0, 8), (8, 8)], fill=(220, 220, 220))
    else:
        draw.polygon([(0, 3), (8, 3), (4, 9)], fill=(220, 220, 220))
    return image


def header_grip():
    image = Image.new("RGB", (2, 19), WHITE)
    px = image.load()
    for y in range(19):
        px[0, y] = (160, 160, 160)
        px[1, y] = (250, 250, 250)
    return image


def cell_marker(kind):
    image = Image.new("RGBA", (8, 9), (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    if kind == "up":
        draw.polygon([(3, 1), (0, 7), (7, 7)], fill=(230, 40, 40, 255))
    elif kind == "down":
        draw.polygon([(0, 1), (7, 1), (3, 7)], fill=(40, 170, 70, 255))
    else:
        draw.rectangle((0, 3, 7, 5), fill=(150, 150, 150, 255))
    return image


def save_ico_sizes(number, images):
    """An ICO file of one 32-bit PNG entry per image, in the order given."""
    blobs = []
    for image in images:
        png = io.BytesIO()
        image.convert("RGBA").save(png, format="PNG")
        blobs.append((image.size, png.getvalue()))
    header = struct.pack("<HHH", 0, 1, len(blobs))
    offset = 6 + 16 * len(blobs)
    entries = b""
    for (w, h), data in blobs:
        entries += struct.pack("<BBBBHHII", w % 256, h % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    with open(os.path.join(HERE, "%d.ico" % number), "wb") as f:
        f.write(header + entries + b"".join(data for _, data in blobs))


def arrow_mark(size, up, framed):
    """The chart's up (red) or down (green) arrow mark; framed: with a white frame (selected)."""
    image = Image.new("RGBA", (size, size), (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    s = size / 16.0
    colour = (230, 30, 30, 255) if up else (30, 190, 60, 255)
    if up:
        head = [(8 * s, 1 * s), (14 * s, 8 * s), (2 * s, 8 * s)]
        shaft = (5 * s, 8 * s, 11 * s - 1, 15 * s - 1)
    else:
        head = [(8 * s, 15 * s - 1), (14 * s, 8 * s), (2 * s, 8 * s)]
        shaft = (5 * s, 1 * s, 11 * s - 1, 8 * s)
    draw.polygon(head, fill=colour)
    draw.rectangle(shaft, fill=colour)
    if framed:
        draw.rectangle((0, 0, size - 1, size - 1), outline=(255, 255, 255, 255))
    return image


def signal_badge(colour):
    image = Image.new("RGBA", (23, 23), (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    draw.ellipse((1, 1, 21, 21), fill=colour + (255,), outline=(255, 255, 255, 255))
    draw.ellipse((8, 8, 14, 14), fill=(255, 255, 255, 255))
    return image


def check_mark():
    image = Image.new("RGBA", (16, 16), (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    draw.line([(3, 8), (6, 11), (12, 4)], fill=(20, 20, 20, 255), width=2)
    return image


# The chart commands' icons: a coloured tile with a white glyph each.
COMMAND_ICONS = {
    32818: ((52, 120, 200), "bars"),
    32819: ((200, 80, 60), "line"),
    32820: ((70, 160, 90), "candle"),
    32821: ((150, 90, 180), "plus"),
    32822: ((150, 90, 180), "minus"),
    32823: ((220, 150, 40), "left"),
    32824: ((220, 150, 40), "right"),
    32825: ((60, 150, 160), "grid"),
    32826: ((110, 110, 110), "cross"),
    32827: ((52, 120, 200), "dot"),
    32828: ((200, 80, 60), "square"),
    32829: ((70, 160, 90), "up"),
    32830: ((70, 160, 90), "down"),
    32831: ((150, 90, 180), "ring"),
    32832: ((110, 110, 110), "frame"),
}


def command_icon(colour, glyph):
    image = Image.new("RGBA", (16, 16), (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    draw.rounded_rectangle((0, 0, 15, 15), radius=3, fill=colour + (255,))
    w = (255, 255, 255, 255)
    if glyph == "bars":
        for i, h in enumerate((5, 9, 7)):
            draw.rectangle((3 + 4 * i, 13 - h, 4 + 4 * i, 12), fill=w)
    elif glyph == "line":
        draw.line([(2, 12), (6, 7), (9, 9), (13, 3)], fill=w, width=1)
    elif glyph == "candle":
        draw.line([(7, 2), (7, 13)], fill=w)
        draw.rectangle((5, 5, 9, 10), fill=w)
    elif glyph == "plus":
        draw.rectangle((7, 3, 8, 12), fill=w)
        draw.rectangle((3, 7, 12, 8), fill=w)
    elif glyph == "minus":
        draw.rectangle((3, 7, 12, 8), fill=w)
    elif glyph == "left":
        draw.polygon([(4, 7), (11, 3), (11, 12)], fill=w)
    elif glyph == "right":
        draw.polygon([(11, 7), (4, 3), (4, 12)], fill=w)
    elif glyph == "grid":
        for v in (4, 8, 12):
            draw.line([(v, 3), (v, 12)], fill=w)
            draw.line([(3, v), (12, v)], fill=w)
    elif glyph == "cross":
        draw.line([(3, 3), (12, 12)], fill=w, width=2)
        draw.line([(12, 3), (3, 12)], fill=w, width=2)
    elif glyph == "dot":
        draw.ellipse((5, 5, 10, 10), fill=w)
    elif glyph == "square":
        draw.rectangle((4, 4, 11, 11), outline=w)
    elif glyph == "up":
        draw.polygon([(7, 3), (3, 11), (12, 11)], fill=w)
    elif glyph == "down":
        draw.polygon([(3, 4), (12, 4), (7, 12)], fill=w)
    elif glyph == "ring":
        draw.ellipse((3, 3, 12, 12), outline=w, width=2)
    elif glyph == "frame":
        draw.rectangle((2, 2, 13, 13), outline=w)
        draw.rectangle((5, 5, 10, 10), outline=w)
    return image


def main():
    save_bmp(15010, menu_arrow())
    save_bmp(15012, menu_hot_frame())
    save_bmp(15013, menu_separator())
    save_bmp(6029, sort_arrow(True))
    save_bmp(6030, sort_arrow(False))
    save_bmp(6027, header_grip())
    save_ico(6168, cell_marker("up"))
    save_ico(6170, cell_marker("down"))
    save_ico(6169, cell_marker("flat"))
    save_ico(6177, signal_badge((220, 40, 40)))
    save_ico(6176, signal_badge((40, 170, 70)))
    save_ico(6180, signal_badge((140, 140, 140)))
    save_ico(6044, check_mark())
    for number, up, framed in ((6005, True, False), (6171, True, True), (6006, False, False), (6172, False, True)):
        save_ico_sizes(number, [arrow_mark(16, up, framed), arrow_mark(32, up, framed)])
    for number, (colour, glyph) in COMMAND_ICONS.items():
        save_ico(number, command_icon(colour, glyph))


if __name__ == "__main__":
    main()
