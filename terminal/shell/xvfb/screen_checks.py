#!/usr/bin/python3
"""Checks of the terminal's screenshots, each exiting 0 when it holds and printing what it found.

  screen_checks.py icon SHOT IMAGE X Y
      The picture at (X, Y) of SHOT is IMAGE drawn over the background there: fully opaque
      pixels equal, transparent ones show the background, edge pixels blend (one step of
      rounding allowed).
  screen_checks.py line SHOT LEFT TOP RIGHT BOTTOM
      The pane in the rectangle (its frame on the rectangle's edge, in the colour of its grid)
      holds a price line: a colour other than the background and the grid that runs through at
      least half of the pane's columns over a quarter of its rows.
  screen_checks.py cross SHOT X TOP BOTTOM
      A chart's cross cursor shows near column X: a column within 6 pixels of it is one line
      colour over nine tenths of the rows TOP to BOTTOM.
  screen_checks.py candles SHOT LEFT TOP RIGHT BOTTOM UP DOWN
      The rectangle holds candles of both kinds: pixels of the colour UP and of the colour DOWN
      (RRGGBB) each in at least 20 of its columns.
  screen_checks.py lines SHOT LEFT TOP RIGHT BOTTOM COUNT
      The rectangle holds COUNT lines of text: bands of pixel rows with a pixel other than the
      row's most common colour, apart from each other by rows of one colour.
"""
import sys
from collections import defaultdict

from PIL import Image


def crop(shot, box):
    left, top, right, bottom = box
    return shot.crop((left, top, right + 1, bottom + 1))


def check_icon(shot_path, image_path, x, y):
    shot = Image.open(shot_path).convert("RGB")
    icon = Image.open(image_path).convert("RGBA")
    width, height = icon.size
    corner = next(((i, j) for j in range(height) for i in range(width) if icon.getpixel((i, j))[3] == 0), None)
    if corner is None:
        print("the image has no transparent pixel to read the background at")
        return 1
    background = shot.getpixel((x + corner[0], y + corner[1]))
    wrong = []
    for j in range(height):
        for i in range(width):
            r, g, b, a = icon.getpixel((i, j))
            seen = shot.getpixel((x + i, y + j))
            want = tuple((c * a + bg * (255 - a)) / 255 for c, bg in zip((r, g, b), background))
            allowed = 0 if a in (0, 255) else 1
            if any(abs(s - w) > allowed + 0.5 for s, w in zip(seen, want)):
                wrong.append(((i, j), seen, tuple(round(w) for w in want)))
    if wrong:
        print("%d of %d pixels differ, first: %s" % (len(wrong), width * height, wrong[:5]))
        return 1
    print("the %dx%d image is at (%d, %d)" % (width, height, x, y))
    return 0


def colour_places(pane):
    """colour -> (set of columns, set of rows) where it shows."""
    places = defaultdict(lambda: (set(), set()))
    width, height = pane.size
    pixels = pane.load()
    for j in range(height):
        for i in range(width):
            columns, rows = places[pixels[i, j]]
            columns.add(i)
            rows.add(j)
    return places


def check_line(shot_path, box):
    pane = crop(Image.open(shot_path).convert("RGB"), box)
    width, height = pane.size
    counts = pane.getcolors(width * height)
    background = max(counts)[1]
    frame = pane.getpixel((0, 0))
    found = []
    for colour, (columns, rows) in colour_places(pane).items():
        if colour in (background, frame):
            continue
        if len(columns) * 2 >= width and len(rows) >= height // 4:
            found.append((colour, len(columns), len(rows)))
    if not found:
        print("no line colour runs through half of the %d columns over a quarter of the %d rows" % (width, height))
        return 1
    print("line colours (colour, columns, rows): %s" % found)
    return 0


def check_cross(shot_path, x, top, bottom):
    shot = Image.open(shot_path).convert("RGB")
    height = bottom - top + 1
    around = shot.crop((x - 50, top, x + 51, bottom + 1))
    background = max(around.getcolors(101 * height))[1]
    for column in range(x - 6, x + 7):
        count, colour = max(shot.crop((column, top, column + 1, bottom + 1)).getcolors(height))
        if colour != background and count * 10 >= height * 9:
            print("the cross's line in column %d, colour %s" % (column, colour))
            return 0
    print("no column within 6 pixels of %d is one colour other than the background %s over nine tenths of "
          "rows %d to %d" % (x, background, top, bottom))
    return 1


def check_candles(shot_path, box, up, down):
    pane = crop(Image.open(shot_path).convert("RGB"), box)
    width, height = pane.size
    found = {}
    for name, hex_colour in (("up", up), ("down", down)):
        colour = tuple(int(hex_colour[i:i + 2], 16) for i in (0, 2, 4))
        found[name] = sum(1 for i in range(width) if any(pane.getpixel((i, j)) == colour for j in range(height)))
    print("columns with the up colour: %d, with the down colour: %d" % (found["up"], found["down"]))
    return 0 if found["up"] >= 20 and found["down"] >= 20 else 1


def check_lines(shot_path, box, count):
    pane = crop(Image.open(shot_path).convert("RGB"), box)
    width, height = pane.size
    bands = []
    inside = False
    for j in range(height):
        row = pane.crop((0, j, width, j + 1))
        marked = len(row.getcolors(width)) > 1
        if marked and not inside:
            bands.append(j)
        inside = marked
    print("lines of text starting at rows %s of the rectangle" % bands)
    return 0 if len(bands) == count else 1


def main(argv):
    if len(argv) == 6 and argv[1] == "icon":
        return check_icon(argv[2], argv[3], int(argv[4]), int(argv[5]))
    if len(argv) == 7 and argv[1] == "line":
        return check_line(argv[2], tuple(int(v) for v in argv[3:7]))
    if len(argv) == 6 and argv[1] == "cross":
        return check_cross(argv[2], int(argv[3]), int(argv[4]), int(argv[5]))
    if len(argv) == 9 and argv[1] == "candles":
        return check_candles(argv[2], tuple(int(v) for v in argv[3:7]), argv[7], argv[8])
    if len(argv) == 8 and argv[1] == "lines":
        return check_lines(argv[2], tuple(int(v) for v in argv[3:7]), int(argv[7]))
    print(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
