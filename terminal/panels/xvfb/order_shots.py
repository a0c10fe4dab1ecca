"""Checks the two screenshots of the order session with PIL.

    order_shots.py SECTION.png CONFIRM.png name=L,T,R,B buy=L,T,R,B icon=L,T,R,B money=L,T,R,B

The rectangles are screen rectangles of elements: the instrument name and the buy button in the
section shot, the side icon and the money text in the confirmation shot. Prints "ok" or what is
wrong.
"""
import sys

from PIL import Image


def region(image, box):
    left, top, right, bottom = box
    return [image.getpixel((x, y)) for y in range(top, bottom) for x in range(left, right)]


def main():
    section = Image.open(sys.argv[1]).convert("RGB")
    confirm = Image.open(sys.argv[2]).convert("RGB")
    boxes = {}
    for arg in sys.argv[3:]:
        key, value = arg.split("=")
        boxes[key] = tuple(int(v) for v in value.split(","))
    faults = []

    # The name was written by the code handler and shows: light text on the dark panel.
    if not any(min(p) > 150 for p in region(section, boxes["name"])):
        faults.append("no name text")
    # The buy button: the primary red face with its white caption.
    buy = region(section, boxes["buy"])
    if not any(p[0] > 150 and p[1] < 80 and p[2] < 80 for p in buy):
        faults.append("buy button not red")
    if not any(min(p) > 230 for p in buy):
        faults.append("no buy caption")
    # The buy icon: a red disc with a white arrow in its middle.
    icon = boxes["icon"]
    middle = confirm.getpixel(((icon[0] + icon[2]) // 2, (icon[1] + icon[3]) // 2))
    edge = confirm.getpixel(((icon[0] + icon[2]) // 2, icon[1] + 2))
    if min(middle) < 230:
        faults.append("icon middle %s not white" % (middle,))
    if not (edge[0] > 200 and edge[1] < 100 and edge[2] < 100):
        faults.append("icon edge %s not red" % (edge,))
    # The money text of a buy is red.
    if not any(p[0] > 200 and p[1] < 120 and p[2] < 120 for p in region(confirm, boxes["money"])):
        faults.append("money text not red")
    print("ok" if not faults else "; ".join(faults))


main()
