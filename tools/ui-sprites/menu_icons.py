#!/usr/bin/env python3
"""Draws the main menu's icons into resources/ui/sprites/menu/ as PNG, with the anti-aliased signed
distance shapes of tools/ui-sprites/sprites.py (imported, so every sprite is drawn one way): gear
(settings), calendar (sign-in), shop, tasks, offline earnings, toy room, endless mode, ranking,
star box, shortcut, star, padlock, pointing finger and the start button's play mark. Pure Python
(zlib only); the PNGs are committed; --out DIR writes them under DIR instead of resources/."""
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "uitemplates"))

from sprites import SIZE, Canvas, circle, hexc, rbox, ring  # noqa: E402
from startup_windows import resources_root  # noqa: E402

SHADOW = hexc("#000000", 0.2)
WHITE = hexc("#FFFFFF")
GLINT = hexc("#FFFFFF", 0.7)


def union(*fs):
    return lambda x, y: min(f(x, y) for f in fs)


def cut(a, b):
    return lambda x, y: max(a(x, y), -b(x, y))


def inter(a, b):
    return lambda x, y: max(a(x, y), b(x, y))


def shifted(f, dx, dy):
    return lambda x, y: f(x - dx, y - dy)


def rotated(f, cx, cy, deg):
    a = math.radians(deg)
    c, s = math.cos(a), math.sin(a)
    return lambda x, y: f(cx + (x - cx) * c + (y - cy) * s, cy - (x - cx) * s + (y - cy) * c)


def segment(ax, ay, bx, by, r):
    def f(x, y):
        px, py, dx, dy = x - ax, y - ay, bx - ax, by - ay
        h = max(0.0, min(1.0, (px * dx + py * dy) / (dx * dx + dy * dy)))
        return math.hypot(px - dx * h, py - dy * h) - r
    return f


def polygon(points):
    """Signed distance to a simple polygon (points in order)."""
    def f(x, y):
        d = float("inf")
        sign = 1.0
        n = len(points)
        for i in range(n):
            ax, ay = points[i]
            bx, by = points[i - 1]
            ex, ey = bx - ax, by - ay
            wx, wy = x - ax, y - ay
            h = max(0.0, min(1.0, (wx * ex + wy * ey) / (ex * ex + ey * ey)))
            d = min(d, math.hypot(wx - ex * h, wy - ey * h))
            c1, c2, c3 = y >= ay, y < by, ex * wy > ey * wx
            if (c1 and c2 and c3) or (not c1 and not c2 and not c3):
                sign = -sign
        return sign * d
    return f


def star_shape(cx, cy, r_out, r_in, rounding=0.0):
    pts = []
    for k in range(10):
        r = r_out if k % 2 == 0 else r_in
        a = math.pi / 2 + k * math.pi / 5
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    p = polygon(pts)
    return (lambda x, y: p(x, y) - rounding) if rounding else p


def shade(c, f, top, bottom, outline, width=0.07):
    c.fill(shifted(f, 0.03, -0.06), SHADOW)
    c.outlined(f, None, hexc(outline), width, grad=(hexc(top), hexc(bottom)))


def gear():
    c = Canvas(SIZE)
    teeth = [rotated(rbox(0, 0.66, 0.13, 0.16, 0.05), 0, 0, k * 45) for k in range(8)]
    body = cut(union(circle(0, 0, 0.58), *teeth), circle(0, 0, 0.22))
    shade(c, body, "#E8F1FB", "#9DB4CF", "#46607F")
    c.fill(ring(0, 0, 0.4, 0.06), hexc("#7D95B3"))
    c.fill(rbox(-0.3, 0.36, 0.1, 0.05, 0.05), GLINT)
    return c


def calendar():
    c = Canvas(SIZE)
    shade(c, rbox(0, -0.08, 0.7, 0.68, 0.16), "#FFFFFF", "#E3ECF7", "#2F6FC0")
    c.fill(inter(rbox(0, -0.08, 0.63, 0.61, 0.12), lambda x, y: 0.3 - y), hexc("#FF6B6B"))
    for k in range(3):
        for j in range(2):
            c.fill(rbox(-0.36 + k * 0.36, -0.04 - j * 0.34, 0.12, 0.11, 0.04), hexc("#CFE2F7"))
    tick = union(segment(-0.12, -0.22, 0.02, -0.38, 0.07), segment(0.02, -0.38, 0.32, -0.02, 0.07))
    c.outlined(tick, hexc("#3FAE2A"), WHITE, 0.04)
    for x in (-0.36, 0.36):
        c.outlined(rbox(x, 0.62, 0.07, 0.16, 0.07), hexc("#FFD23C"), hexc("#B35C00"), 0.04)
    return c


def shop():
    c = Canvas(SIZE)
    shade(c, rbox(0, -0.3, 0.62, 0.46, 0.1), "#FFF6E5", "#F3D9A4", "#B35C00")
    c.fill(rbox(0, -0.42, 0.2, 0.34, 0.06), hexc("#C9975B"))
    awning = rbox(0, 0.3, 0.76, 0.2, 0.12)
    c.fill(shifted(awning, 0.03, -0.06), SHADOW)
    c.outlined(awning, hexc("#FFFFFF"), hexc("#B35C00"), 0.07)
    for k in range(4):
        c.fill(inter(awning, rbox(-0.57 + k * 0.38, 0.3, 0.095, 0.3, 0)), hexc("#FF6B6B"))
    for k in range(5):
        c.outlined(circle(-0.6 + k * 0.3, 0.1, 0.13), hexc("#FF6B6B") if k % 2 == 0 else WHITE,
                   hexc("#B35C00"), 0.05)
    c.outlined(rbox(0, 0.7, 0.34, 0.12, 0.08), hexc("#FFD23C"), hexc("#B35C00"), 0.05)
    return c


def tasks():
    c = Canvas(SIZE)
    shade(c, rbox(0, -0.1, 0.6, 0.76, 0.14), "#FFFFFF", "#E3ECF7", "#2F6FC0")
    c.outlined(rbox(0, 0.64, 0.3, 0.13, 0.08), hexc("#7ED957"), hexc("#1F6E12"), 0.05)
    for j in range(3):
        y = 0.28 - j * 0.38
        c.outlined(rbox(-0.3, y, 0.11, 0.11, 0.04), WHITE, hexc("#2F6FC0"), 0.05)
        c.fill(rbox(0.17, y, 0.27, 0.06, 0.06), hexc("#B8CDE6"))
        if j < 2:
            c.fill(union(segment(-0.4, y + 0.02, -0.32, y - 0.08, 0.05),
                         segment(-0.32, y - 0.08, -0.16, y + 0.14, 0.05)), hexc("#3FAE2A"))
    return c


def offline():
    c = Canvas(SIZE)
    moon = cut(circle(-0.08, 0.0, 0.66), circle(0.22, 0.22, 0.54))
    shade(c, moon, "#FFF1A8", "#FFC629", "#B37400")
    c.fill(circle(-0.4, -0.1, 0.08), hexc("#F0B420"))
    c.fill(circle(-0.22, -0.42, 0.06), hexc("#F0B420"))
    for (x, y, s) in ((0.42, 0.0, 0.16), (0.62, 0.36, 0.12)):
        z = union(segment(x - s, y + s, x + s, y + s, 0.035), segment(x + s, y + s, x - s, y - s, 0.035),
                  segment(x - s, y - s, x + s, y - s, 0.035))
        c.outlined(z, WHITE, hexc("#2F6FC0"), 0.04)
    return c


def house():
    c = Canvas(SIZE)
    roof = polygon([(-0.82, 0.12), (0, 0.8), (0.82, 0.12)])
    walls = rbox(0, -0.36, 0.58, 0.48, 0.08)
    shade(c, walls, "#FFF6E5", "#F3D9A4", "#B35C00")
    c.fill(shifted(roof, 0.03, -0.06), SHADOW)
    c.outlined(lambda x, y: roof(x, y) - 0.04, None, hexc("#9E2420"), 0.07,
               grad=(hexc("#FF7A7A"), hexc("#E0413F")))
    c.outlined(rbox(0, -0.5, 0.18, 0.34, 0.08), hexc("#C9975B"), hexc("#8A5A2B"), 0.04)
    c.outlined(circle(0.36, -0.22, 0.14), hexc("#7FD3FF"), hexc("#2F6FC0"), 0.04)
    c.outlined(circle(-0.38, -0.26, 0.13), hexc("#FFE066"), hexc("#B37400"), 0.04)  # A toy in the window.
    return c


def endless():
    c = Canvas(SIZE)
    # The infinity sign: a lemniscate of Bernoulli traced by short thick segments.
    pts = []
    for k in range(48):
        t = 2 * math.pi * k / 48
        d = 1 + math.sin(t) ** 2
        pts.append((0.7 * math.cos(t) / d, 0.7 * math.sin(t) * math.cos(t) / d * 1.25))
    segs = [segment(*pts[k - 1], *pts[k], 0.1) for k in range(len(pts))]
    loop = union(*segs)
    c.fill(shifted(loop, 0.03, -0.06), SHADOW)
    c.outlined(loop, None, hexc("#5B2BA8"), 0.06, grad=(hexc("#FF4FD8"), hexc("#7A5CFF")))
    c.fill(star_shape(0.6, 0.58, 0.26, 0.11), hexc("#FFE45C"))
    return c


def trophy():
    c = Canvas(SIZE)
    cup = union(inter(circle(0, 0.28, 0.5), lambda x, y: y - 0.62), rbox(0, 0.56, 0.5, 0.1, 0.05))
    handles = union(ring(-0.5, 0.34, 0.18, 0.08), ring(0.5, 0.34, 0.18, 0.08))
    base = union(rbox(0, -0.34, 0.1, 0.2, 0.03), rbox(0, -0.6, 0.38, 0.12, 0.06))
    c.fill(shifted(union(cup, handles, base), 0.03, -0.06), SHADOW)
    c.outlined(handles, hexc("#FFC629"), hexc("#B37400"), 0.05)
    c.outlined(union(cup, base), None, hexc("#B37400"), 0.07, grad=(hexc("#FFE57A"), hexc("#FFB81C")))
    c.fill(star_shape(0, 0.24, 0.22, 0.09), hexc("#FFFFFF", 0.9))
    return c


def star_box():
    c = Canvas(SIZE)
    shade(c, rbox(0, -0.3, 0.72, 0.42, 0.1), "#FF9F4D", "#E0652A", "#8A3A12")
    lid = rbox(0, 0.22, 0.8, 0.18, 0.1)
    c.outlined(lid, None, hexc("#8A3A12"), 0.07, grad=(hexc("#FFB070"), hexc("#F07A35")))
    c.fill(rbox(0, -0.2, 0.8, 0.06, 0.02), hexc("#FFD23C"))
    c.outlined(rbox(0, 0.0, 0.16, 0.2, 0.05), hexc("#FFD23C"), hexc("#B37400"), 0.04)
    c.outlined(star_shape(0, 0.6, 0.36, 0.15, 0.02), hexc("#FFE45C"), hexc("#B37400"), 0.05)
    return c


def shortcut():
    c = Canvas(SIZE)
    shade(c, rbox(0, 0, 0.48, 0.8, 0.14), "#5E6B80", "#3B4557", "#1E2533")
    c.fill(rbox(0, 0.04, 0.38, 0.6, 0.06), hexc("#7FD3FF"))
    c.fill(rbox(0, -0.7, 0.1, 0.04, 0.04), hexc("#9AA8BC"))
    for k in range(2):
        for j in range(2):
            c.fill(rbox(-0.17 + k * 0.34, 0.38 - j * 0.34, 0.11, 0.11, 0.05), WHITE)
    plus = union(rbox(0.52, -0.42, 0.22, 0.07, 0.05), rbox(0.52, -0.42, 0.07, 0.22, 0.05))
    c.outlined(circle(0.52, -0.42, 0.3), hexc("#7ED957"), hexc("#1F6E12"), 0.05)
    c.fill(plus, WHITE)
    return c


def star():
    c = Canvas(SIZE)
    s = star_shape(0, -0.04, 0.88, 0.4, 0.06)
    shade(c, s, "#FFF1A8", "#FFC629", "#B37400", 0.08)
    c.fill(rbox(-0.22, 0.26, 0.12, 0.06, 0.06), GLINT)
    return c


def lock():
    c = Canvas(SIZE)
    c.fill(ring(0, 0.22, 0.36, 0.16), hexc("#5E6B80"))
    c.fill(inter(ring(0, 0.22, 0.36, 0.06), lambda x, y: -y + 0.1), hexc("#9AA8BC"))
    body = rbox(0, -0.3, 0.6, 0.46, 0.12)
    shade(c, body, "#FFD23C", "#FFA31A", "#B35C00", 0.08)
    c.fill(union(circle(0, -0.22, 0.12), rbox(0, -0.42, 0.05, 0.16, 0.04)), hexc("#8A4A00"))
    return c


def finger():
    """A hand pointing up and to the left, white with a blue outline, as tutorial fingers are."""
    c = Canvas(SIZE)
    index = segment(-0.38, 0.52, -0.02, 0.08, 0.15)
    palm = rbox(0.22, -0.26, 0.36, 0.36, 0.2)
    knuckles = union(circle(0.1, 0.06, 0.15), circle(0.36, -0.0, 0.15), circle(0.52, -0.2, 0.14))
    thumb = segment(-0.16, -0.18, -0.02, -0.38, 0.14)
    hand = union(index, palm, knuckles, thumb)
    c.fill(shifted(hand, 0.04, -0.06), SHADOW)
    c.outlined(hand, WHITE, hexc("#2F6FC0"), 0.08)
    c.fill(rotated(rbox(-0.24, 0.36, 0.06, 0.1, 0.05), -0.24, 0.36, -40), hexc("#FFD6D6"))
    return c


def play():
    c = Canvas(SIZE)
    tri = polygon([(-0.42, 0.6), (0.62, 0.0), (-0.42, -0.6)])
    c.outlined(lambda x, y: tri(x, y) - 0.1, WHITE, hexc("#B35C00"), 0.08)
    return c


ICONS = {
    "gear": gear, "calendar": calendar, "shop": shop, "tasks": tasks, "offline": offline, "house": house,
    "endless": endless, "trophy": trophy, "starbox": star_box, "shortcut": shortcut, "star": star,
    "lock": lock, "finger": finger, "play": play,
}


def main():
    out = os.path.join(resources_root(__doc__), "ui", "sprites", "menu")
    os.makedirs(out, exist_ok=True)
    for name, draw in ICONS.items():
        draw().save(os.path.join(out, name + ".png"))


if __name__ == "__main__":
    main()
