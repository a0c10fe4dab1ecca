# Finds the ink of the axis labels in a 600 x 400 pane picture (default margins, range 10 .. 20,
# 100 positions) and checks each against its box: left-aligned texts start at the box's left,
# right-aligned ones end at its right, centred ones sit on its middle, and the ink is as wide as
# Pango measures the text in WenQuanYi Micro Hei (the face "微软雅黑" maps to) at the 18-pixel
# cell (ascent + descent).
# Prints "ok" or the mismatches.
#
# argv: picture mode arg; mode "labels" (arg: the clip flag), "crowded" (arg unused) or "flat"
# (arg: chart text colour).
import sys

import gi
import numpy as np
from PIL import Image

gi.require_version("Pango", "1.0")
gi.require_version("PangoCairo", "1.0")
from gi.repository import Pango, PangoCairo  # noqa: E402

picture, mode, arg = sys.argv[1:4]
img = np.array(Image.open(picture).convert("RGB")).astype(int)
H, W = img.shape[:2]
L, R, T, B = 60, W - 50, 6, H - 14
problems = []

# The label font: the em size whose ascent + descent is the 18-pixel cell.
context = PangoCairo.FontMap.get_default().create_context()
face = Pango.FontDescription.from_string("WenQuanYi Micro Hei")
face.set_absolute_size(1000 * Pango.SCALE)
metrics = context.get_metrics(face, None)
face.set_absolute_size(18 * 1000 / ((metrics.get_ascent() + metrics.get_descent()) / Pango.SCALE) * Pango.SCALE)


def text_width(text):
    layout = Pango.Layout.new(context)
    layout.set_font_description(face)
    layout.set_text(text, -1)
    return layout.get_extents()[1].width / Pango.SCALE


def ink(x0, x1, y0, y1, test):
    xs, ys = [], []
    for yy in range(max(0, y0), min(H, y1)):
        for x in range(max(0, x0), min(W, x1)):
            if test(*img[yy][x]):
                xs.append(x)
                ys.append(yy)
    return (min(xs), max(xs) + 1, min(ys), max(ys) + 1) if xs else None


def near(got, want, tolerance, what):
    if abs(got - want) > tolerance:
        problems.append("%s: %s, want %s" % (what, got, want))


def check_width(box, text, what):
    length = text_width(text)
    if not (length - 4 <= box[1] - box[0] <= length + 1):
        problems.append("%s: ink %d wide, Pango measures %.1f" % (what, box[1] - box[0], length))


def red(r, g, b): return r - max(g, b) > 30
def green(r, g, b): return g - max(r, b) > 30
def blue(r, g, b): return b - max(r, g) > 30
def yellow(r, g, b): return min(r, g) - b > 30 and abs(r - g) < 30
def cyan(r, g, b): return min(g, b) - r > 30 and abs(g - b) < 30
def magenta(r, g, b): return min(r, b) - g > 30 and abs(r - b) < 30
def orange(r, g, b): return r - g > 40 and g - b > 30


def y_of(v):
    return max(T + 1, min(B - 1, int(B - (B - T) * (v - 10) / 10)))


if mode == "labels":
    clip = arg == "1"
    for index, text, colour in ((-10, "09:30", red), (50, "11:30", green), (99, "15:00", blue)):
        x = L + int((R - L) * index / 100)
        left, right, aligned = x - 30, x + 30, False
        if clip and left < 0:
            left, right, aligned = 2, right + 2 - left, True
        elif clip and right > R:
            left, right, aligned = left - (right - (W - 2)), W - 2, True
        box = ink(0, W, B + 1, H, colour)
        if box is None:
            problems.append("time label %s not drawn" % text)
            continue
        what = "time label %s (clip %d)" % (text, clip)
        if aligned:
            near(box[0], left + 1, 1, what + " left edge")
            check_width(box, text, what)
        elif x - text_width(text) / 2 > 2:
            near((box[0] + box[1]) / 2, (left + right) / 2, 2, what + " centre")
            check_width(box, text, what)
        else:
            near(box[1], x + text_width(text) / 2, 2, what + " right edge (cut on the left)")
    for j, (value, left_text, colour) in enumerate(((12, "12.00", yellow), (15, "15.00", cyan), (18, "18.00", magenta))):
        top = y_of(value) - (0 if j == 0 else 7)
        what = "price label %s" % left_text
        box = ink(0, L, 0, H, colour)
        if box is None:
            problems.append(what + " not drawn")
            continue
        near(box[1], L - 3, 2, what + " right edge")
        near((box[2] + box[3]) / 2, top + 7, 2, what + " middle")
        check_width(box, left_text, what)
        right = ink(R + 1, W, 0, H, colour)
        if right is None:
            problems.append(what + " right text not drawn")
        else:
            near(right[0], R + 3, 1, what + " right text's left edge")
    if ink(0, W, 0, H, orange) is not None:
        problems.append("the label outside the range is drawn")
elif mode == "crowded":
    # The labels of the crowded test in their order; a label whose text would come closer than
    # 4 pixels to the last one drawn is left out.
    labels = ((0, "9:15", red), (4, "9:30", green), (12, "10:30", blue), (14, "11:30", yellow),
              (50, "13:00", magenta), (99, "15:00", cyan))
    last = None
    for index, text, colour in labels:
        x = L + int((R - L) * index / 100)
        w = text_width(text)
        left, right = x - 30, x + 30
        start = x - w / 2
        if right > R:
            left, right = left - (right - (W - 2)), W - 2
            start = left
        span = (max(start, left), min(start + w, right))
        drawn = last is None or not (span[0] < last[1] + 4 and span[1] > last[0] - 4)
        box = ink(0, W, B + 1, H, colour)
        what = "time label %s" % text
        if not drawn:
            if box is not None:
                problems.append(what + " drawn over the one before it")
            continue
        last = span
        if box is None:
            problems.append(what + " not drawn")
            continue
        near(box[0], span[0] + 1, 2, what + " left edge")
        near(box[1], span[1], 2, what + " right edge")
elif mode == "flat":
    c = int(arg, 16)
    grey = (c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF)
    top = (H - T - 14) // 2 - 12
    box = ink(0, L, 0, H, lambda r, g, b: r > 60 and abs(r - g) < 8 and abs(g - b) < 8)
    if box is None:
        problems.append("the flat-range label is not drawn")
    else:
        near((box[2] + box[3]) / 2, top + 7, 2, "flat label middle")
        check_width(box, "15.00", "flat label")
        brightest = max(tuple(img[yy][x]) for yy in range(box[2], box[3]) for x in range(box[0], box[1]))
        if max(abs(a - b) for a, b in zip(brightest, grey)) > 30:
            problems.append("flat label colour %s, want about %s" % (brightest, grey))
    for test, what in ((yellow, "own colour"), (cyan, "second label")):
        if ink(0, W, 0, H, test) is not None:
            problems.append("flat range draws the %s" % what)

print("ok" if not problems else "\n".join(problems))
