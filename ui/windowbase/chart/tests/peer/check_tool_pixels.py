# Probes the pictures of test_chart_tool_pixels.cpp: one drawing tool per 600 x 400 picture, bar i
# at x = 66 + 10 i, price p at y = 386 - p, plot 60 .. 550 x 6 .. 386, bar slot 10 pixels. Every
# position is computed here from the anchors and the tables below. Prints "ok" or mismatches.
#
# argv: folder, tool colour (COLORREF hex), cases "name:type:bar1:price1:bar2:price2 ..."
import math
import sys

import numpy as np
from PIL import Image

folder = sys.argv[1]
c = int(sys.argv[2], 16)
COLOUR = (c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF)
WIDTH, HEIGHT = 600, 400
L, R, T, B = 60, 550, 6, 386
SLOT = 10

PERCENT = [0, 0.25, 0.333, 0.5, 1.0]
OCTAVE = [k / 8 for k in range(9)]
GOLDEN = [0, 0.236, 0.382, 0.5, 0.618, 0.8, 1.0, 1.236, 1.382, 1.5, 1.618, 1.8, 2.0]
LEVELS = {5: GOLDEN, 16: OCTAVE, 17: PERCENT}
GANN = [1.0, 0.5, 1.0 / 3, 0.25, 0.125, 2.0 / 3]
FIB = [1, 2, 3, 5, 8, 13, 21, 34, 55, 89, 144, 233]

errors = []
shown = {}  # errors per case; the first few tell the fault


def px(bar):
    return int(66 + 10 * bar)


def py(price):
    return int(386 - price)


def load(name):
    img = np.asarray(Image.open(f"{folder}/chart_tool_{name}.png").convert("RGB"))
    return np.all(img == COLOUR, axis=2)  # lit[y, x]


def in_plot(x, y):
    return L <= x < R and T <= y < B


def near(lit, x, y, r):
    x0, x1, y0, y1 = max(0, x - r), min(WIDTH, x + r + 1), max(0, y - r), min(HEIGHT, y + r + 1)
    return x0 < x1 and y0 < y1 and bool(lit[y0:y1, x0:x1].any())


def fail(name, what):
    shown[name] = shown.get(name, 0) + 1
    if shown[name] <= 4:
        errors.append(f"{name}: {what}")


def lit_rows(lit, x0, x1):
    return set(np.nonzero(lit[:, x0:x1].any(axis=1))[0].tolist())


def lit_columns(lit, y0, y1):
    return set(np.nonzero(lit[y0:y1, :].any(axis=0))[0].tolist())


def check_levels(name, lit, table, y1, y2):
    h = abs(y1 - y2)
    rows = {y1, y2}
    for v in table:
        off = int(h * v)
        y = y1 + off if y1 < y2 else y1 - off
        if (y > B) if y1 < y2 else (y - 10 < T):
            break
        rows.add(y)
    # Right of the labels every row holding a line, and no other, has the tool's colour.
    got = lit_rows(lit, 300, 540)
    if got != rows:
        fail(name, f"level rows {sorted(got)}, expected {sorted(rows)}")
    for y in (y1, y2):  # the base lines are solid from the plot's left to its right
        if not lit[y, 150:R].all():
            fail(name, f"base line {y} has gaps")
        if lit[y, R + 1:].any() or lit[y, :L - 1].any():
            fail(name, f"base line {y} leaves the plot")


def rect_pixels(x1, y1, x2, y2):
    l, r, t, b = min(x1, x2), max(x1, x2), min(y1, y2), max(y1, y2)
    out = np.zeros((HEIGHT, WIDTH), bool)
    out[t, l:r + 1] = out[b, l:r + 1] = True
    out[t:b + 1, l] = out[t:b + 1, r] = True
    clip = np.zeros_like(out)
    clip[T:B, L:R] = True
    return out & clip


def check_arc(name, lit, a, b):
    (ax, ay), (bx, by) = a, b
    rx, ry = abs(bx - ax), abs(by - ay)
    if ax < bx and ay > by:
        cx, cy, mid = ax, by, 0.0  # right half: angles around 0 (x right, y down)
    elif ax >= bx and ay <= by:
        cx, cy, mid = ax, by, math.pi  # left half
    elif ax < bx and ay < by:
        cx, cy, mid = bx, ay, math.pi / 2  # lower half
    else:
        cx, cy, mid = bx, ay, -math.pi / 2  # upper half
    for deg in range(-80, 81, 4):
        for half, want in ((mid, True), (mid + math.pi, False)):
            if not want and abs(deg) > 70:
                continue  # the two halves meet at the anchors
            t = half + math.radians(deg)
            x, y = round(cx + rx * math.cos(t)), round(cy + ry * math.sin(t))
            if not in_plot(x, y) or not in_plot(x + 2, y + 2) or not in_plot(x - 2, y - 2):
                continue
            got = near(lit, x, y, 2 if want else 1)
            if got != want:
                fail(name, f"arc at ({x}, {y}) {'missing' if want else 'drawn on the wrong half'}")
    if lit[cy - 3:cy + 4, cx - 3:cx + 4].any():
        fail(name, "pixels at the centre")


def fan_lines(a, b, gann):
    """(start, end, solid, label boxes) of the lines of a Gann fan (speed lines when not gann)."""
    (ax, ay), (bx, by) = a, b
    up = by < ay
    w, h = bx - ax, abs(by - ay)
    len_x = int(w * (ay if up else HEIGHT - ay) / h)
    len_y = int(h * (WIDTH - ax) / w)
    edge = 0 if up else HEIGHT
    lines, labels = [], []
    if gann:
        lines += [((ax, ay), (ax, edge), True), ((ax, ay), (WIDTH, ay), True)]
    for i, r in enumerate(GANN):
        first = (gann and i <= 4) or (not gann and i == 0)
        second = (gann and 1 <= i <= 4) or (not gann and i in (2, 5))
        if first and len_x > 0:
            lines.append(((ax, ay), (int(ax + len_x * r), edge), i == 0))
        if second and len_y > 0:
            lines.append(((ax, ay), (WIDTH, int(ay - len_y * r if up else ay + len_y * r)), False))
        if gann and i <= 4:
            labels.append((int(ax + w * r), by - 20))
            if i > 0:
                labels.append((bx, int(ay + (by - ay) * r) - 20))
    return lines, labels


def points_on(p, q, start, step):
    (x0, y0), (x1, y1) = p, q
    n = math.hypot(x1 - x0, y1 - y0)
    d = start
    while d < n:
        yield round(x0 + (x1 - x0) * d / n), round(y0 + (y1 - y0) * d / n)
        d += step


def distance(pt, p, q):
    (x, y), (x0, y0), (x1, y1) = pt, p, q
    dx, dy = x1 - x0, y1 - y0
    t = max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / (dx * dx + dy * dy)))
    return math.hypot(x - x0 - t * dx, y - y0 - t * dy)


def check_fan(name, lit, a, b, gann):
    lines, labels = fan_lines(a, b, gann)
    others = [] if gann else [ln for ln in fan_lines(a, b, True)[0] if ln not in lines]

    def usable(x, y):
        in_label = any(lx - 3 <= x <= lx + 40 and ly - 3 <= y <= ly + 24 for lx, ly in labels)
        return in_plot(x - 1, y - 1) and in_plot(x + 1, y + 1) and not in_label

    for p, q, solid in lines:
        pts = [pt for pt in points_on(p, q, 40, 3) if usable(*pt)]
        if not pts:
            fail(name, f"line to {q} has no visible part")
            continue
        hits = sum(near(lit, x, y, 1) for x, y in pts)
        if hits < (len(pts) if solid else 0.6 * len(pts)):
            fail(name, f"line to {q}: {hits} of {len(pts)} probes lit")
    # Between the lines, on lines only the Gann fan has, and outside the plot nothing is drawn.
    empty = []
    for p, q, _ in others:
        empty += list(points_on(p, q, 40, 7))
    for x in range(0, WIDTH, 9):
        for y in range(0, HEIGHT, 9):
            if not usable(x, y) or math.hypot(x - a[0], y - a[1]) < 40:
                continue
            if all(distance((x, y), p, q) >= 4 for p, q, _ in lines):
                empty.append((x, y))
    for x, y in empty:
        if usable(x, y) and all(distance((x, y), p, q) >= 4 for p, q, _ in lines) and near(lit, x, y, 1):
            fail(name, f"pixels at ({x}, {y}) off every line")
    outside = lit.copy()
    outside[T:B, L:R] = False
    if outside.any():
        fail(name, "pixels outside the plot")


def check_columns(name, lit, columns):
    expected = {x for x in columns if L <= x < R}
    got = lit_columns(lit, 40, B)  # below the labels
    if got != expected:
        fail(name, f"columns {sorted(got)}, expected {sorted(expected)}")
    for x in expected:
        if not lit[40:B, x].all():
            fail(name, f"column {x} has gaps")
    outside = lit.copy()
    outside[T:B, L:R] = False
    if outside.any():
        fail(name, "pixels outside the plot")


def cycle_columns(x1, x2):
    d = abs(x1 - x2)
    if not (SLOT / 2 <= d):
        return None
    step = int(max(1, int(d / SLOT)) * SLOT)
    return [x2] + list(range(x1, WIDTH, step))


def fibonacci_columns(x1):
    out, x = [], x1
    for f in FIB:
        if x >= WIDTH:
            break
        out.append(x)
        x += int(f * SLOT)
    return out


for tool in sys.argv[3].split():
    name, kind, b1, p1, b2, p2 = tool.split(":")
    kind = int(kind)
    a, b = (px(float(b1)), py(float(p1))), (px(float(b2)), py(float(p2)))
    lit = load(name)
    if kind in LEVELS:
        check_levels(name, lit, LEVELS[kind], a[1], b[1])
    elif kind == 11:
        expected = rect_pixels(a[0], a[1], b[0], b[1])
        if not np.array_equal(lit, expected):
            diff = np.argwhere(lit != expected)[:5].tolist()
            fail(name, f"rectangle pixels differ at (y, x) {diff}")
    elif kind == 10:
        if a[1] == b[1]:
            if lit.any():
                fail(name, "a level arc draws")
        else:
            check_arc(name, lit, a, b)
    elif kind in (12, 13):
        check_fan(name, lit, a, b, kind == 12)
    elif kind == 14:
        columns = cycle_columns(a[0], b[0])
        if columns is None:
            if lit.any():
                fail(name, "cycle lines closer than half a slot draw")
        else:
            check_columns(name, lit, columns)
    elif kind == 15:
        check_columns(name, lit, fibonacci_columns(a[0]))
    else:
        fail(name, f"no probes for type {kind}")

print("\n".join(errors) if errors else "ok")
