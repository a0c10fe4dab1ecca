#!/usr/bin/python3
"""Checks probe-pixel tables on PNGs the control tests saved, independently of the C++ side.

    check_probes.py MANIFEST

Each line of MANIFEST is "png x y AARRGGBB": the pixel (x, y) of the PNG must be that colour
(premultiplied by its alpha, as the window's picture holds it; the PNG holds straight colours).
Prints "ok", or one line per probe that differs.
"""
import sys

from PIL import Image


def premultiplied(rgba):
    r, g, b, a = rgba
    return tuple((c * a + 127) // 255 for c in (r, g, b)) + (a,)


def main():
    images = {}
    bad = []
    with open(sys.argv[1]) as manifest:
        for line in manifest:
            path, x, y, argb = line.split()
            x, y, argb = int(x), int(y), int(argb, 16)
            if path not in images:
                images[path] = Image.open(path).convert("RGBA")
            want = ((argb >> 16) & 255, (argb >> 8) & 255, argb & 255, argb >> 24)
            have = premultiplied(images[path].getpixel((x, y)))
            # Colours of pixels that are not opaque went through un-premultiplying: within 1.
            tolerance = 0 if want[3] == 255 else 1
            if max(abs(h - w) for h, w in zip(have, want)) > tolerance:
                bad.append(f"{path} ({x}, {y}): {have} != {want}")
    print("\n".join(bad) if bad else "ok")


if __name__ == "__main__":
    main()
