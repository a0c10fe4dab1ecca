# Probes the pictures of test_chart_draw_types.cpp: one 400 x 240 pane per draw type over the
# value table below (bar width 13, spacing 3, slot positions, range -100 .. 90, base 0). Every
# position and colour is computed here from the draw type's geometry. Prints "ok" or mismatches.
#
# argv: folder "up down line0 line1 fill0 fill1 fill2 fill3" (COLORREF hex)
import sys

import numpy as np
from PIL import Image

folder = sys.argv[1]
c = [int(x, 16) for x in sys.argv[2].split()]


def rgb(v):
    return (v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF)


UP, DOWN, LINE0, LINE1 = rgb(c[0]), rgb(c[1]), rgb(c[2]), rgb(c[3])
FILLS = [rgb(v) for v in c[4:8]]
MARKS = [rgb(0x3333FC), rgb(0x989833), rgb(0xB2B2B2)]
FRAME = (100, 100, 100)
BG = (0x12, 0x12, 0x12)
AREA = rgb(0x960096)
SEGMENT, STROKE, ZONE_EDGE = rgb(0xD2D2D2), rgb(0x6464C8), rgb(0x969696)

X = None  # an invalid value
LINES = [
    [X, 40, 70, -30, 0, 45, 10, -5, X, 80, 20, 60],
    [10, 20, -20, 30, 15, -10, 25, 5, 10, 20, -15, 10],
    [5, -10, 15, 10, -5, 20, 5, 10, -20, 5, 10, 5],
    [15, 5, 10, -10, 20, 5, -5, 15, 10, -10, 5, 20],
]
OPEN_CLOSE = [(10, 30), (40, 20), (20, 20), (25, 50), (60, 35), (35, 35),
              (-20, 10), (10, -30), (0, 20), (20, 5), (5, 5), (5, 25)]
WIDTH, HEIGHT = 400, 240
L, R, T, B = 60, WIDTH - 50, 6, HEIGHT - 14
PH = B - T
LO, HI = -100.0, 90.0
BW, SP = 13.0, 3.0
S = BW + SP
N = 12


def y(v):
    if v is None:
        return B - 1  # the invalid marker lies far below every range
    r = int(B - PH * (v - LO) / (HI - LO))
    return max(T + 1, min(B - 1, r))


Y0 = y(0.0)


def C(i):
    return int(L + SP + BW / 2 + i * S)


def body(i):
    return int(L + SP + i * S), int(L + SP + i * S + BW)


def P2(i):
    return L + (R - L - 2) * i // (N - 1) + 1


def run(values):
    first = next(i for i, v in enumerate(values) if v is not None)
    end = first
    while end < len(values) and values[end] is not None:
        end += 1
    return range(first, end)


problems = []
img = None
name = ""


def px(x, yy):
    return tuple(img[yy][x])


def expect(x, yy, colour, what):
    if not (0 <= x < WIDTH and 0 <= yy < HEIGHT):
        return
    if px(x, yy) != colour:
        problems.append("%s: %s at (%d,%d) is %s, want %s" % (name, what, x, yy, px(x, yy), colour))


def column_has(x, y1, y2, colour):
    return any(px(x, yy) == colour for yy in range(max(0, y1), min(HEIGHT, y2)))


def expect_column(x, y1, y2, colour, present, what):
    if column_has(x, y1, y2, colour) != present:
        problems.append("%s: %s: column %d rows %d..%d %s %s" % (name, what, x, y1, y2, "lacks" if present else "has", colour))


def expect_rect(l, r, y1, y2, colour, what):
    top, bottom = min(y1, y2), max(y1, y2)
    if r > l and bottom > top:
        expect((l + r - 1) // 2, (top + bottom - 1) // 2, colour, what)


def load(n):
    global img, name
    name = n
    img = np.array(Image.open("%s/%s.png" % (folder, n)).convert("RGB")).astype(int)


a = LINES[0]

# 0: the line runs to the first gap; a zero does not break it.
load("chart_type_0")
for i in range(1, 7):
    expect(C(i), y(a[i]), LINE0, "vertex %d" % i)
for x in range(C(3) + 1, C(5)):
    expect_column(x, T + 1, B, LINE0, True, "through the zero")
for x in range(C(8) - 2, R - 1):
    expect_column(x, T + 1, B, LINE0, False, "after the gap")

# 20, and a type 0 line in a pane whose first line is type 20: a zero leaves a gap.
for n, colour in (("chart_type_20", LINE0), ("chart_type_0_after_20", LINE1)):
    load(n)
    for i in (1, 2, 5, 6):
        expect(C(i), y(a[i]), colour, "vertex %d" % i)
    for x in range(C(3) + 1, C(5)):
        expect_column(x, T + 1, B, colour, False, "gap at the zero")

load("chart_type_1")
for i in run(a):
    expect(C(i), y(a[i]), LINE0, "dot %d" % i)

load("chart_type_2")
for i in range(1, N):
    if a[i] is None:
        continue
    if a[i] == 0:
        expect_column(C(i), T + 1, B, UP, False, "no stick on the base")
        expect_column(C(i), T + 1, B, DOWN, False, "no stick on the base")
    else:
        expect(C(i), Y0, UP if a[i] > 0 else DOWN, "stick %d" % i)

load("chart_type_3")
for i in range(1, N):
    if a[i] is not None:
        l, r = body(i)
        expect_rect(l, r, y(a[i]), Y0, UP if y(a[i]) <= Y0 else DOWN, "column %d" % i)

load("chart_type_6")
for i in run(a):
    if y(a[i]) != Y0:
        expect(C(i), Y0, UP if y(a[i]) <= Y0 else DOWN, "stick %d" % i)

load("chart_type_7")
for i in run(a):
    mark = i % 3 - 1
    if y(a[i]) != Y0:
        expect(C(i), Y0, MARKS[0] if mark >= 1 else MARKS[1] if mark <= -1 else MARKS[2], "stick %d" % i)

load("chart_type_8")
for i in run(a):
    if y(a[i]) != Y0:
        expect(C(i), Y0, LINE0, "stick %d" % i)

# 9: bands of the maximum 90: (0, 30], (30, 60], (60, 90]; 70 top band, 45 middle, 10 bottom,
# -5 (and 0, -30) none.
load("chart_type_9")
for i in run(a):
    band = next((k for k in (1, 2, 3) if int((k - 1) * HI / 3) < a[i] <= int(k * HI / 3)), None)
    if band is None:
        for m in MARKS:
            expect_column(C(i), T + 1, B, m, False, "no stick for %g" % a[i])
    else:
        expect(C(i), Y0, MARKS[3 - band], "stick of %g" % a[i])
expect(C(2), Y0, MARKS[0], "70")
expect(C(5), Y0, MARKS[1], "45")
expect(C(6), Y0, MARKS[2], "10")

# 10: volume columns by the main series' bars: rising hollow in the up pen, falling filled.
load("chart_type_10")
pen, filled = UP, False
for i in range(1, N):
    o, cl = OPEN_CLOSE[i]
    before = OPEN_CLOSE[i - 1][1]
    if cl > o or (cl == o and cl > before):
        pen, filled = UP, False
    elif cl < o or cl < before:
        pen, filled = DOWN, True
    if a[i] is None or a[i] == 0:
        continue
    l, r = body(i)
    top, bottom = min(y(a[i]), Y0), max(y(a[i]), Y0)
    if bottom - top >= 3:
        mid = (top + bottom) // 2
        expect(l, mid, pen, "outline %d" % i)
        expect(C(i), mid, DOWN if filled else BG, "inside %d" % i)

for t, plain in ((11, False), (12, True)):
    load("chart_type_%d" % t)
    for i in run(a):
        if a[i] != 0:
            l, r = body(i)
            expect_rect(l, r, y(a[i]), Y0, LINE0 if plain else UP if y(a[i]) <= Y0 else DOWN, "column %d" % i)

# 13: the area between the line and the top filled, the line over it.
load("chart_type_13")
xs = [L + (R - L) * i // N for i in range(N)]
for i in range(2, N - 1):
    expect(xs[i], 3, AREA, "area above bar %d" % i)
for i in (1, 2, 3, 4, 5, 6, 7, 9, 10):
    expect(xs[i], y(a[i]), LINE0, "vertex %d" % i)

# 4, 14, 17: stacked columns, positive parts up from 0 and negative parts down, independently.
for t, parts in ((4, 3), (14, 4), (17, 4)):
    load("chart_type_%d" % t)
    for i in range(1, N):
        if i == 8:
            continue
        l, r = body(i)
        tops = {True: 0.0, False: 0.0}
        v0 = LINES[0][i]
        expect_rect(l, r, y(v0), Y0, FILLS[0], "part 0 of bar %d" % i)
        tops[v0 > 0] = v0
        for k in range(1, parts):
            v = LINES[k][i]
            t0 = tops[v > 0]
            expect_rect(l, r, y(t0), y(t0 + v), FILLS[k], "part %d of bar %d" % (k, i))
            tops[v > 0] = t0 + v
    expect_rect(*body(3), y(-30), Y0, FILLS[0], "negative first part below 0")
    expect_rect(*body(3), y(0), y(30), FILLS[1], "positive second part above 0")

for t, parts in ((5, 3), (15, 4)):
    load("chart_type_%d" % t)
    for i in range(1, N):
        if i == 8:
            continue
        xs0 = L + SP + i * S
        left, right = body(i)
        start = left
        for k in range(parts):
            end = right if k == parts - 1 else int(xs0 + (k + 1) * BW / parts)
            expect_rect(start, end, y(LINES[k][i]), Y0, FILLS[k], "column %d of bar %d" % (k, i))
            start = end + 1

load("chart_type_16")
for i in range(N):
    if a[i] is None:
        continue
    ya = y(a[i])
    expect(int(L + SP + BW / 2 + i * S - (BW / 2 - 0.5)), ya, LINE0, "left tick %d" % i)
    yb = y(LINES[1][i])
    if y(LINES[2][i]) != y(LINES[3][i]):
        expect(C(i), y(LINES[2][i]), LINE0, "bar %d" % i)
    if C(i) + 1 < int(L + SP + BW / 2 + i * S + (BW / 2 - 0.5)):
        expect(C(i) + 1, yb, LINE0, "right tick %d" % i)

load("chart_type_18")
expect(L + 1, y(0.0), FRAME, "zero line")
for i in range(1, N):
    if a[i] is None:
        continue
    ya, yb = y(a[i]), y(LINES[1][i])
    if abs(ya - yb) >= 20:
        expect(C(i), (ya + yb) // 2, UP if ya < yb else DOWN, "stick %d" % i)

load("chart_type_19")
pen = UP
for i in range(N):
    o, cl = OPEN_CLOSE[i]
    before = OPEN_CLOSE[i - 1][1] if i > 0 else cl
    l, r = body(i)
    if cl > o:
        pen = UP
        mid = (y(cl) + y(o)) // 2
        expect(l, mid, UP, "rising body %d" % i)
        expect(C(i), mid, BG, "hollow body %d" % i)
    elif cl < o:
        pen = DOWN
        expect(C(i), (y(o) + y(cl)) // 2, DOWN, "falling body %d" % i)
    else:
        pen = UP if cl > before else DOWN if cl < before else pen
        expect(l, y(o), pen, "flat bar %d" % i)

load("chart_type_21")
top = Y0 - HEIGHT // 2
for i in run(a):
    yy, p = y(abs(a[i])), y(a[i - 1] if i > 0 else a[0])
    end, colour = (yy - HEIGHT // 2, MARKS[1]) if yy > p else (yy, MARKS[2]) if yy == p else (yy - HEIGHT // 4, MARKS[0])
    rows = [r for r in range(min(top, end), max(top, end)) if 0 <= r < HEIGHT]
    if rows and end != top:
        expect(P2(i), rows[0] if top < end else rows[-1], colour, "step stick %d" % i)

for t in (22, 23):
    load("chart_type_%d" % t)
    inside = img[T + 1:B - 1, L + 1:R - 2]
    if (inside != np.array(BG)).any(axis=2).any():
        problems.append("%s draws something" % name)

# 24: the stroke of bar 5 reaches back 8 bars; it is cut at bar 0 along its slope (value 50 there).
load("chart_type_24")
expect(C(0), y(50), STROKE, "stroke cut at bar 0")
for x in range(20, L):
    expect_column(x, 0, HEIGHT, STROKE, False, "stroke before bar 0")
expect(C(2), (y(-20) + y(40)) // 2, SEGMENT, "segment of bar 2")
expect_column(C(6), y(-10), y(-40), SEGMENT, False, "segment of bar 6 hidden by bar 7")
expect(C(7), y(20), ZONE_EDGE, "zone bottom")


def expect_blend(x, yy, under, what):
    # The box blends 0xC8C8C8 with constant alpha 63 over what lies under it.
    want = under + (0xC8 - under) * 63 / 255
    if any(abs(v - want) > 2 for v in px(x, yy)):
        problems.append("%s at (%d,%d) is %s, want about %.1f" % (what, x, yy, px(x, yy), want))


expect_blend(C(7) + 3, (y(60) + y(20)) // 2, 0x12, "zone box")
expect_blend(C(7) + 3, y(60), 0x96, "zone top edge under the box")
expect(C(5) + 8, (y(60) + y(20)) // 2, BG, "left of the zone box")

print("ok" if not problems else "\n".join(problems[:30]))
