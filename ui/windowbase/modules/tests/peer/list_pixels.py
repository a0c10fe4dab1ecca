# Checks a grid list picture: a pixel table, and for every text the cells hold, that its ink lies
# inside the cell's text rectangle, carries the cell's colour, and is as wide as Pango measures the
# same text in the same font. Reads the picture (PIL) and a JSON description (argv 1, 2); prints
# one line per failure and "ok" at the end when there was none.
import json
import sys

import gi
from PIL import Image

gi.require_version("Pango", "1.0")
gi.require_version("PangoCairo", "1.0")
from gi.repository import Pango, PangoCairo  # noqa: E402

FAMILY = {"微软雅黑": "WenQuanYi Micro Hei", "宋体": "WenQuanYi Zen Hei"}

picture = Image.open(sys.argv[1]).convert("RGB")
probes = json.load(open(sys.argv[2], encoding="utf-8"))
px = picture.load()
failures = []
context = PangoCairo.FontMap.get_default().create_context()


def rgb(colorref):
    return (colorref & 0xFF, (colorref >> 8) & 0xFF, (colorref >> 16) & 0xFF)


def font_of(face, cell_height):
    # A cell height (ascent + descent) of `cell_height` pixels, as a Windows font height gives it.
    d = Pango.FontDescription()
    d.set_family(FAMILY.get(face, face))
    d.set_absolute_size(1000 * Pango.SCALE)
    m = context.get_metrics(d, None)
    probe = (m.get_ascent() + m.get_descent()) / Pango.SCALE
    d.set_absolute_size(cell_height * 1000 / probe * Pango.SCALE)
    return d


def ink_width(text, face, cell_height):
    layout = Pango.Layout.new(context)
    layout.set_font_description(font_of(face, cell_height))
    layout.set_text(text, -1)
    ink, _ = layout.get_pixel_extents()
    return ink.width


for x, y, colour, what in probes["pixels"]:
    got = px[x, y]
    want = rgb(colour)
    if max(abs(a - b) for a, b in zip(got, want)) > probes.get("pixel_tolerance", 0):
        failures.append(f"pixel {what} at ({x},{y}): {got} != {want}")

for x, y, lo, hi, what in probes["between"]:
    got = px[x, y]
    a, b = rgb(lo), rgb(hi)
    if not all(min(p, q) - 1 <= g <= max(p, q) + 1 for g, p, q in zip(got, a, b)):
        failures.append(f"pixel {what} at ({x},{y}): {got} not between {a} and {b}")

for box, colour, what in probes["contains"]:
    want = rgb(colour)
    left, top, right, bottom = box
    if not any(px[x, y] == want for x in range(left, right) for y in range(top, bottom)):
        failures.append(f"{what}: no pixel {want} in {box}")

for t in probes["texts"]:
    left, top, right, bottom = t["cell"]
    tl, tt, tr, tb = t["text_rect"]
    skip = t.get("skip")  # a box of the cell that holds no text (a marker icon)
    ref_x = t.get("background_x")  # a column of the same rows with the background only
    ink = []
    for y in range(top, bottom):
        for x in range(left, right):
            if skip and skip[0] <= x < skip[2] and skip[1] <= y < skip[3]:
                continue
            background = px[ref_x, y] if ref_x is not None else rgb(t["background"])
            if px[x, y] != background:
                ink.append((x, y))
    name = f"text {t['text']!r} in {t['cell']}"
    if not ink:
        failures.append(f"{name}: no ink")
        continue
    xs = [p[0] for p in ink]
    ys = [p[1] for p in ink]
    if min(xs) < tl or max(xs) >= tr or min(ys) < tt or max(ys) >= tb:
        failures.append(f"{name}: ink ({min(xs)},{min(ys)})-({max(xs)},{max(ys)}) outside {t['text_rect']}")
    want = rgb(t["colour"])
    closest = min(max(abs(a - b) for a, b in zip(px[x, y], want)) for x, y in ink)
    if closest > 8:
        failures.append(f"{name}: no ink in the cell colour {want} (closest differs by {closest})")
    measured = max(xs) - min(xs) + 1
    expected = ink_width(t["text"], t["face"], t["height"])
    if abs(measured - expected) > 1:
        failures.append(f"{name}: ink {measured} px wide, Pango measures {expected}")

for f in failures:
    print(f)
if not failures:
    print("ok")
