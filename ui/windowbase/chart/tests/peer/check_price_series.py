# Checks a pane picture of candlesticks (201), OHLC bars (202) or close lines (203) against the
# bars it was drawn from: every body, wick, tick and line vertex is computed here from the bars
# with this script's own arithmetic and the pixel there must have the pen's colour (or the
# background where a body is hollow). Prints "ok" or the first mismatches.
#
# argv: picture.png bars.csv "kind barWidth spacing up down overlay0 overlay1 closeLine"
# (colours as COLORREF hex). Pane 600 x 400, default margins, range 3 .. 17, decimals 2.
import csv
import sys

import numpy as np
from PIL import Image

png, bars_csv, params = sys.argv[1:4]
p = params.split()
kind = int(p[0])
bw = float(p[1])
sp = float(p[2])
up, down, ov0, ov1, close_pen = [int(x, 16) for x in p[3:8]]


def rgb(c):
    return (c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF)


img = np.array(Image.open(png).convert("RGB")).astype(int)
WIDTH, HEIGHT = 600, 400
L, R, T, B = 60, WIDTH - 50, 6, HEIGHT - 14
PH = B - T
LO, HI = 3.0, 17.0
BG = (0x12, 0x12, 0x12)
step = bw + sp


def y(v):
    r = int(B - PH * (v - LO) / (HI - LO))
    return max(T + 1, min(B - 1, r))


series = {}
for row in csv.reader(open(bars_csv)):
    s, i, o, h, l, c = (int(x) for x in row)
    div = 100.0 if s < 0 else 1000.0
    series.setdefault(s, []).append((o / div, h / div, l / div, c / div))

skip_row = y(series[-1][-1][3])  # the last-close line runs across the plot there
problems = []
checks = 0


def expect(x, yy, colour, what):
    global checks
    if yy == skip_row or not (L < x < R - 1 and T < yy < B):
        return
    checks += 1
    got = tuple(img[yy][x])
    if got != colour:
        problems.append("%s at (%d,%d): %s, want %s" % (what, x, yy, got, colour))


for s in sorted(series):
    bars = series[s]
    pen = {-1: None, 0: rgb(ov0), 1: rgb(ov1)}[s]
    fill = rgb(down) if s < 0 else pen
    previous_pen = rgb(up)
    for i, (o, h, l, c) in enumerate(bars):
        slot_left = L + sp + i * step
        left, right, cc = int(slot_left), int(slot_left + bw), int(L + sp + bw / 2 + i * step)
        before = bars[i - 1][3] if i > 0 else c
        if pen is not None:
            P = pen
        elif c > o or (c == o and c > before):
            P = rgb(up)
        elif c < o or (c == o and c < before):
            P = rgb(down)
        else:
            P = previous_pen
        previous_pen = P
        if left < L + 1 or right > R - 2:
            continue
        tag = "series %d bar %d" % (s, i)
        if kind == 201:
            if c > o:
                if y(h) < y(c):
                    expect(cc, y(h), P, tag + " upper wick")
                mid = (y(c) + y(o)) // 2
                if bw < 2:
                    if y(c) < y(o):
                        expect(cc, mid, P, tag + " centre line")
                        if step > 3:
                            expect(cc - 1, mid, BG, tag + " left of the centre line")
                            expect(cc + 1, mid, BG, tag + " right of the centre line")
                else:
                    expect(left, mid, P, tag + " body left edge")
                    expect(right, mid, P, tag + " body right edge")
                    expect(left + 1, y(c), P, tag + " body top edge")
                    if y(o) - y(c) >= 2:
                        expect(cc, mid, BG, tag + " hollow body")
                if y(l) - 1 > y(o):
                    expect(cc, y(l) - 1, P, tag + " lower wick")
            elif c < o:
                if y(h) < y(o):
                    expect(cc, y(h), P, tag + " upper wick")
                mid = (y(o) + y(c)) // 2
                if y(o) < y(c):
                    if bw < 2:
                        expect(cc, mid, P, tag + " centre line")
                    else:
                        expect(left, mid, fill, tag + " filled body")
                        expect(right - 1, mid, fill, tag + " filled body")
                        expect(cc, mid, fill, tag + " filled body")
                        if sp >= 2:
                            expect(right, mid, BG, tag + " no outline")
                if y(l) - 1 > y(c):
                    expect(cc, y(l) - 1, P, tag + " lower wick")
            else:
                expect(left, y(o), P, tag + " flat line")
                if right - 1 > left:
                    expect(right - 1, y(o), P, tag + " flat line")
        elif kind == 202:
            expect(cc, y(h), P, tag + " high")
            if cc > left:
                expect(left, y(c), P, tag + " close tick on the left")
                if y(c) != y(o):
                    expect(left, y(o), BG, tag + " no open tick on the left")
            if right > cc:
                expect(right - 1, y(o), P, tag + " open tick on the right")
                if y(c) != y(o) and right - 1 > cc:
                    expect(right - 1, y(c), BG, tag + " no close tick on the right")
        elif kind == 203 and i < len(bars) - 1:
            colour = rgb(close_pen) if s < 0 else pen
            expect(cc, y(c), colour, tag + " line vertex")

if checks < 5:
    problems.append("only %d pixels checked" % checks)
print("ok" if not problems else "\n".join(problems[:20]))
