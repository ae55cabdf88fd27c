#!/usr/bin/env python3
"""Draws the window manager's sprites into resources/ui/sprites/ as PNG: "coin" (item 4001, gold)
and "default" (a gift box, the icon of any sprite id without its own row). Anti-aliased signed
distance shapes in the game's palette, pure Python (zlib only). The PNGs are committed; --out DIR
writes them under DIR instead of resources/."""
import math
import os
import struct
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "uitemplates"))

from startup_windows import resources_root  # noqa: E402

SIZE = 128


def hexc(h, a=1.0):
    h = h.lstrip("#")
    return (int(h[0:2], 16) / 255, int(h[2:4], 16) / 255, int(h[4:6], 16) / 255, a)


def circle(cx, cy, r):
    return lambda x, y: math.hypot(x - cx, y - cy) - r


def rbox(cx, cy, hw, hh, r):
    def f(x, y):
        qx, qy = abs(x - cx) - hw + r, abs(y - cy) - hh + r
        return math.hypot(max(qx, 0), max(qy, 0)) + min(max(qx, qy), 0) - r
    return f


def ring(cx, cy, r, w):
    c = circle(cx, cy, r)
    return lambda x, y: abs(c(x, y)) - w / 2


class Canvas:
    def __init__(self, n, width=None):
        """n pixels high and `width` (default n) wide; y runs from -1 to +1, x as far as the width
        reaches at the same scale (-1 to +1 on a square canvas)."""
        self.n = n
        self.width = width or n
        self.px = [[(0.0, 0.0, 0.0, 0.0) for _ in range(self.width)] for _ in range(n)]

    def fill(self, sdf, color, grad=None):
        """Paints sdf < 0 over what is there; grad (top, bottom) colours vertically."""
        n = self.n
        for j in range(n):
            y = 1 - 2 * (j + 0.5) / n  # +1 top
            for i in range(self.width):
                x = 2 * (i + 0.5) / n - self.width / n
                d = sdf(x, y)
                cov = min(1.0, max(0.0, 0.5 - d * n / 2))
                if cov <= 0:
                    continue
                c = color if color is not None else (1, 1, 1, 1)
                if grad:
                    t = min(1.0, max(0.0, (1 - y) / 2))
                    c = tuple(grad[0][k] * (1 - t) + grad[1][k] * t for k in range(4))
                a = c[3] * cov
                r0, g0, b0, a0 = self.px[j][i]
                out_a = a + a0 * (1 - a)
                if out_a <= 0:
                    continue
                mix = lambda s, d0: (s * a + d0 * a0 * (1 - a)) / out_a
                self.px[j][i] = (mix(c[0], r0), mix(c[1], g0), mix(c[2], b0), out_a)

    def outlined(self, sdf, color, outline, width, grad=None):
        self.fill(lambda x, y: sdf(x, y) - width, outline)
        self.fill(sdf, color, grad)

    def save(self, path):
        raw = bytearray()
        for row in self.px:
            raw.append(0)
            for r, g, b, a in row:
                raw += bytes((round(r * 255), round(g * 255), round(b * 255), round(a * 255)))
        def chunk(tag, data):
            return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)
        png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", self.width, self.n, 8, 6, 0, 0, 0))
        png += chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b"")
        with open(path, "wb") as f:
            f.write(png)


def coin():
    c = Canvas(SIZE)
    c.fill(circle(0.03, -0.05, 0.86), hexc("#000000", 0.22))  # Soft drop shadow.
    c.outlined(circle(0, 0, 0.82), None, hexc("#B37400"), 0.08, grad=(hexc("#FFE57A"), hexc("#FFB81C")))
    c.fill(ring(0, 0, 0.56, 0.09), hexc("#E0A100"))
    c.fill(rbox(0, 0, 0.1, 0.3, 0.1), hexc("#E0A100"))
    c.fill(rbox(-0.36, 0.4, 0.16, 0.08, 0.08), hexc("#FFFFFF", 0.75))
    return c


def gift():
    c = Canvas(SIZE)
    red = (hexc("#FF7A6E"), hexc("#E0302A"))
    dark = hexc("#9E1C18")
    gold = hexc("#FFD23C")
    c.fill(rbox(0.03, -0.32, 0.72, 0.5, 0.14), hexc("#000000", 0.2))
    c.outlined(rbox(0, -0.28, 0.66, 0.5, 0.12), None, dark, 0.07, grad=red)   # Box.
    c.outlined(rbox(0, 0.22, 0.8, 0.16, 0.1), None, dark, 0.07, grad=red)     # Lid.
    c.fill(rbox(0, -0.22, 0.12, 0.56, 0.02), gold)                            # Ribbon down.
    c.fill(rbox(0, 0.22, 0.8, 0.05, 0.02), hexc("#FFB81C"))                   # Ribbon across the lid.
    c.outlined(circle(-0.24, 0.55, 0.2), gold, hexc("#B37400"), 0.05)         # Bow.
    c.outlined(circle(0.24, 0.55, 0.2), gold, hexc("#B37400"), 0.05)
    c.fill(circle(-0.24, 0.55, 0.08), hexc("#FFB81C"))
    c.fill(circle(0.24, 0.55, 0.08), hexc("#FFB81C"))
    c.outlined(circle(0, 0.44, 0.11), gold, hexc("#B37400"), 0.05)
    c.fill(rbox(-0.42, -0.05, 0.1, 0.05, 0.05), hexc("#FFFFFF", 0.6))         # Glint.
    return c


def main():
    out = os.path.join(resources_root(__doc__), "ui", "sprites")
    os.makedirs(out, exist_ok=True)
    coin().save(os.path.join(out, "coin.png"))
    gift().save(os.path.join(out, "default.png"))


if __name__ == "__main__":
    main()
