# Pixel helpers of the minute chart's picture tests, which prepend this file to their own script:
# an 800 x 600 chart over an SH day of n slots, the price pane's plot from x 60 to 740 and y 30 to
# 400 (polyline positions one pixel in), the volume pane's bars from y 400 down to 586.
LEFT, RIGHT = 60, 740


def y_of(v, mx, mn, t, b):
    return min(max(int(b - (b - t) * (v - mn) / (mx - mn)), t + 1), b - 1)


def x_of(i, n):
    step = (800 - 120 - 2) / (n - 1)
    bw = min(step * 2 / 3, 1.0)
    spread_x = (RIGHT - LEFT - bw) * i / (n - 1)
    return int(LEFT + bw + spread_x) if i == 0 else min(int(LEFT + 1 + spread_x), int(RIGHT - bw - 1))


def near(img, x, y, colour):
    return any(img.getpixel((x + dx, y + dy)) == colour for dx in (-1, 0, 1) for dy in (-1, 0, 1))


def volume_misses(img, vols, n):
    """The bar of every tenth slot from 1 tops out at its volume on the scale of the largest."""
    marks = {(0xFC, 0x33, 0x33), (0x33, 0x98, 0x98), (0xB2, 0xB2, 0xB2)}
    step = (800 - 120 - 2) / (n - 1)
    vmax = max(vols)
    misses = []
    for i in range(1, n, 10):
        x = int(LEFT + i * step)
        top = 400 + y_of(vols[i], vmax, 0, 0, 600 - 400 - 14)
        if img.getpixel((x, top + 1)) not in marks or img.getpixel((x, top - 2)) in marks:
            misses.append('volume %d' % i)
    return misses


def grid_misses(img, n):
    """The SH grid columns at slots 11, 41 ... 222."""
    misses = []
    for s in (11, 41, 71, 101, 132, 162, 192, 222):
        x = LEFT + (RIGHT - LEFT) * s // n
        if (0x41, 0x41, 0x41) not in [img.getpixel((x, y)) for y in range(300, 380)]:
            misses.append('grid %d' % s)
    return misses
