"""What the generators of our skins share: the PIL drawings of common pictures, the style items of
the vexogui theme, the element tree of the window templates and the writer of the description
(config.xml: UTF-16LE with a byte-order mark) and its images. A generator lists its fonts, images,
styles and windows and calls write(); the same lists always give the same bytes.
"""
import os
from xml.sax.saxutils import quoteattr

from PIL import Image, ImageDraw

BRIGHT = (235, 235, 235)

# ------------------------------------------------------------------------------------------------
# Pictures


def rgb(colour):
    return "RGB(%d,%d,%d)" % colour[:3]


def gradient(size, top, bottom):
    width, height = size
    im = Image.new("RGBA", size)
    draw = ImageDraw.Draw(im)
    for y in range(height):
        t = y / max(1, height - 1)
        colour = tuple(int(round(a + (b - a) * t)) for a, b in zip(top, bottom))
        draw.line([0, y, width - 1, y], fill=colour + (255,))
    return im


def button_strip(base, over, press, disabled, size=(80, 30)):
    # Four states side by side: normal, over, press, disable.
    width, height = size
    im = Image.new("RGBA", (width * 4, height))
    draw = ImageDraw.Draw(im)
    for i, colour in enumerate((base, over, press, disabled)):
        draw.rounded_rectangle([i * width, 0, i * width + width - 1, height - 1], radius=3, fill=colour + (255,))
    return im


def close_strip(cross=BRIGHT, states=((0, 0, 0, 0), (200, 50, 50, 255), (160, 30, 30, 255), (0, 0, 0, 0))):
    # The close button's four states (28 x 24 each): a cross on the state's background.
    im = Image.new("RGBA", (4 * 28, 24), (0, 0, 0, 0))
    draw = ImageDraw.Draw(im)
    for i, back in enumerate(states):
        draw.rectangle([i * 28, 0, i * 28 + 27, 23], fill=back)
        draw.line([i * 28 + 9, 7, i * 28 + 18, 16], fill=cross + (255,), width=2)
        draw.line([i * 28 + 18, 7, i * 28 + 9, 16], fill=cross + (255,), width=2)
    return im

# ------------------------------------------------------------------------------------------------
# Style items


def fill(colour, state="all"):
    return '<rect state="%s" fill="true" fillcolor="%s"/>' % (state, rgb(colour))


def border(colour, state="all"):
    return '<rect state="%s" border="true" bordercolor="%s" borderwidth="1"/>' % (state, rgb(colour))


def text(font, colour, halign="left", state="all", left=0, right=0):
    return ('<text state="%s" font="%s" textcolor="%s" halign="%s" valign="center" left="%d" right="%d"/>'
            % (state, font, rgb(colour), halign, left, right))


def strip(picture, width, height, states=("normal", "over", "press", "disable")):
    # One image item per state, cut from a strip of equal frames.
    return "".join('<image state="%s" picfile="%s" paintmode="stretchpartall" left_part="4" right_part="4" '
                   'top_part="4" bottom_part="4" selectleft="%d" selecttop="0" selectwidth="%d" selectheight="%d"/>'
                   % (state, picture, i * width, width, height) for i, state in enumerate(states))


def line_style(colour):
    return '<line color="%s" linewidth="1" startpoint="(0,0)" endpoint="(0,-1)"/>' % rgb(colour)

# ------------------------------------------------------------------------------------------------
# Window templates


class E:
    """One element: its tag, its attributes in order, its children."""

    def __init__(self, tag, name, children=(), **attrs):
        self.tag, self.name, self.children, self.attrs = tag, name, list(children), attrs

    def xml(self, depth):
        pad = "  " * depth
        attrs = "".join(" %s=%s" % (k, quoteattr(str(v))) for k, v in self.attrs.items())
        head = "%s<%s name=%s%s" % (pad, self.tag, quoteattr(self.name), attrs)
        if not self.children:
            return head + "/>\n"
        return head + ">\n" + "".join(c.xml(depth + 1) for c in self.children) + "%s</%s>\n" % (pad, self.tag)


def box(left, top, width, height):
    return dict(left=left, top=top, width=width, height=height)

# ------------------------------------------------------------------------------------------------
# The skin folder


def config_xml(face, fonts, images, styles, windows):
    """The description: fonts (name, height, weight) of one face, images (name, path, drawing),
    styles (name, items) and window templates (functions that give an E)."""
    out = ['<?xml version="1.0" encoding="UTF-16"?>\n<vexogui>\n  <theme>\n    <dsfont>\n']
    for name, height, weight in fonts:
        out.append('      <font name="%s" height="%d" weight="%d" fontface="%s"/>\n' % (name, height, weight, face))
    out.append("    </dsfont>\n    <dsimage>\n")
    for name, path, _ in images:
        out.append('      <image name="%s" value="%s"/>\n' % (name, path.replace("/", "\\")))
    out.append("    </dsimage>\n    <dsstyle>\n")
    for name, items in styles:
        out.append('      <style name="%s">%s</style>\n' % (name, items))
    out.append("    </dsstyle>\n  </theme>\n  <vexocontrol>\n")
    for window in windows:
        out.append(window().xml(2))
    out.append("  </vexocontrol>\n</vexogui>\n")
    return "".join(out)


def write(folder, face, fonts, images, styles, windows):
    """Writes config.xml and every image of `images` under `folder` (img/ made)."""
    os.makedirs(os.path.join(folder, "img"), exist_ok=True)
    with open(os.path.join(folder, "config.xml"), "wb") as f:
        f.write(b"\xff\xfe" + config_xml(face, fonts, images, styles, windows).encode("utf-16-le"))
    for _, path, draw in images:
        draw().save(os.path.join(folder, path), optimize=False)
