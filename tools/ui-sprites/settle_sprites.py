#!/usr/bin/env python3
"""Draws the settlement windows' icons into resources/ui/sprites/ as PNG, with the painter of
sprites.py: "video" (a video camera, on the buttons that play a rewarded video) and "share" (three
linked dots, on the summary's share button). The PNGs are committed; --out DIR writes them under
DIR instead of resources/."""
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from sprites import SIZE, Canvas, circle, hexc, rbox, resources_root  # noqa: E402


def triangle(ax, ay, bx, by, cx, cy):
    """Signed distance to a triangle (negative inside)."""
    def f(x, y):
        def seg(px, py, qx, qy):
            ex, ey = qx - px, qy - py
            wx, wy = x - px, y - py
            t = max(0.0, min(1.0, (wx * ex + wy * ey) / (ex * ex + ey * ey)))
            return math.hypot(wx - ex * t, wy - ey * t)
        d = min(seg(ax, ay, bx, by), seg(bx, by, cx, cy), seg(cx, cy, ax, ay))
        def side(px, py, qx, qy):
            return (qx - px) * (y - py) - (qy - py) * (x - px)
        s1, s2, s3 = side(ax, ay, bx, by), side(bx, by, cx, cy), side(cx, cy, ax, ay)
        inside = (s1 >= 0 and s2 >= 0 and s3 >= 0) or (s1 <= 0 and s2 <= 0 and s3 <= 0)
        return -d if inside else d
    return f


def bar(ax, ay, bx, by, w):
    def f(x, y):
        ex, ey = bx - ax, by - ay
        wx, wy = x - ax, y - ay
        t = max(0.0, min(1.0, (wx * ex + wy * ey) / (ex * ex + ey * ey)))
        return math.hypot(wx - ex * t, wy - ey * t) - w / 2
    return f


def video():
    c = Canvas(SIZE)
    white = hexc("#FFFFFF")
    green = hexc("#1F6E12")
    c.fill(rbox(-0.12, -0.02, 0.56, 0.42, 0.14), hexc("#000000", 0.18))
    c.outlined(rbox(-0.16, 0.02, 0.52, 0.4, 0.14), white, green, 0.07)          # Body.
    c.outlined(triangle(0.36, 0.02, 0.86, 0.34, 0.86, -0.3), white, green, 0.07)  # Lens.
    c.fill(triangle(-0.3, 0.2, -0.3, -0.16, -0.02, 0.02), hexc("#3FAE2A"))       # Play mark.
    return c


def share():
    c = Canvas(SIZE)
    white = hexc("#FFFFFF")
    green = hexc("#1F6E12")
    for a, b in (((0.42, 0.5), (-0.42, 0.0)), ((-0.42, 0.0), (0.42, -0.5))):
        c.fill(bar(a[0], a[1], b[0], b[1], 0.22), green)
        c.fill(bar(a[0], a[1], b[0], b[1], 0.1), white)
    for x, y in ((0.42, 0.5), (-0.42, 0.0), (0.42, -0.5)):
        c.outlined(circle(x, y, 0.22), white, green, 0.07)
    return c


def main():
    out = os.path.join(resources_root(__doc__), "ui", "sprites")
    os.makedirs(out, exist_ok=True)
    video().save(os.path.join(out, "video.png"))
    share().save(os.path.join(out, "share.png"))


if __name__ == "__main__":
    main()
