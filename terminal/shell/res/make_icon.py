#!/usr/bin/python3
"""Draws the terminal's icon 128 (the main frame's icon) into this folder: an ICO file with one
32 x 32 PNG entry, a red rounded square with a rising bar chart. Run it again after changing the
drawing: /usr/bin/python3 make_icon.py (Debian's python3 with PIL)."""
import io
import os
import struct

from PIL import Image, ImageDraw

HERE = os.path.dirname(os.path.abspath(__file__))


def icon():
    im = Image.new("RGBA", (32, 32), (0, 0, 0, 0))
    draw = ImageDraw.Draw(im)
    draw.rounded_rectangle([0, 0, 31, 31], radius=6, fill=(196, 40, 40, 255))
    for i, h in enumerate((8, 14, 21)):
        draw.rectangle([6 + i * 8, 26 - h, 11 + i * 8, 26], fill=(255, 255, 255, 255))
    return im


def main():
    png = io.BytesIO()
    icon().save(png, format="PNG")
    data = png.getvalue()
    header = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", 32, 32, 0, 0, 1, 32, len(data), 6 + 16)
    with open(os.path.join(HERE, "128.ico"), "wb") as f:
        f.write(header + entry + data)


if __name__ == "__main__":
    main()
