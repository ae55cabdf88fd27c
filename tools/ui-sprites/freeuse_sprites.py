#!/usr/bin/env python3
"""Draws the free-use window's name plates into resources/ui/sprites/freeuse/ as PNG, with the
painter of sprites.py: "name<toy id>" for each special toy, a ribbon with folded tails in that
toy's own colours (the window writes its title over it) and a few sparkles. The window picks the
plate whose name holds the offered toy's id. The PNGs are committed;
--out DIR writes them under DIR instead of resources/."""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from sprites import Canvas, circle, hexc, rbox, resources_root  # noqa: E402

HEIGHT, WIDTH = 112, 420
ASPECT = WIDTH / HEIGHT

# Toy id: (light, deep, outline), the toy's own colours: steel for the robot, leaf for the
# dinosaur, violet for the astronaut, ice for the snow doll.
PLATES = {
    2305: ("#B8D4F0", "#5A86C0", "#2F4F80"),
    2306: ("#B4EC8E", "#46B02E", "#1F6E12"),
    2307: ("#CDBDFF", "#7A5CFF", "#4B2DB3"),
    2308: ("#D4F1FF", "#4AB8F0", "#2A7FB8"),
}


def tail(side):
    """A ribbon end hanging a little lower behind the band, with a V notch in its outer edge."""
    s = 1 if side > 0 else -1
    inner, outer, cy = ASPECT - 1.1, ASPECT - 0.04, -0.16
    body = rbox(s * (inner + outer) / 2, cy, (outer - inner) / 2, 0.5, 0.06)

    def notch(x, y):  # Negative inside the V, whose point is 0.3 in from the edge.
        return (abs(y - cy) * 0.8 - (s * x - (outer - 0.3))) / 1.28
    return lambda x, y: max(body(x, y), -notch(x, y))


def sparkle(cx, cy, r):
    """A four-pointed twinkle."""
    def f(x, y):
        dx, dy = abs(x - cx), abs(y - cy)
        return min(dx * 0.35 + dy, dy * 0.35 + dx) - r
    return f


def plate(colors):
    light, deep, outline = (hexc(c) for c in colors)
    c = Canvas(HEIGHT, WIDTH)
    band_w = ASPECT - 0.62
    c.fill(rbox(0.03, -0.12, band_w, 0.62, 0.3), hexc("#000000", 0.2))           # Drop shadow.
    for side in (-1, 1):
        c.outlined(tail(side), deep, outline, 0.06)                             # Tails.
        c.fill(rbox(side * (band_w - 0.08), -0.5, 0.14, 0.12, 0.02), outline)   # The fold's shade.
    c.outlined(rbox(0, 0.0, band_w, 0.6, 0.3), None, outline, 0.07, grad=(light, deep))  # Band.
    c.fill(rbox(0, 0.34, band_w - 0.3, 0.08, 0.08), hexc("#FFFFFF", 0.55))      # Shine.
    for cx, cy, r in ((-band_w + 0.32, 0.3, 0.09), (band_w - 0.3, -0.28, 0.08), (band_w - 0.55, 0.36, 0.05)):
        c.fill(sparkle(cx, cy, r), hexc("#FFFFFF", 0.9))
    return c


def main():
    out = os.path.join(resources_root(__doc__), "ui", "sprites", "freeuse")
    os.makedirs(out, exist_ok=True)
    for toy, colors in PLATES.items():
        plate(colors).save(os.path.join(out, "name%d.png" % toy))


if __name__ == "__main__":
    main()
