#!/usr/bin/env python3
"""Writes resources/ui/sprites/freeze.png: the frost round the screen's edge while the clock is
frozen (the battle screen's freezeImg, stretched over the whole window, tinted by its alpha). Ice
blue at the rim thinning to clear a fifth of the way in, with a few bright frost specks, so the
pile stays in sight. Pure Python (zlib), so no imaging library is needed; the file is committed.
--out DIR writes it under DIR instead of resources/."""
import math
import os
import random
import struct
import zlib

from startup_windows import resources_root

W, H = 188, 334  # A quarter of the reference canvas; stretched, the gradient stays smooth.
RIM = (0xBF, 0xE9, 0xFF)  # The look's freeze tint.
DEEP = (0x7C, 0xC8, 0xF2)


def png(width, height, rows):
    def chunk(tag, data):
        return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)
    raw = b"".join(b"\x00" + bytes(r) for r in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main():
    rnd = random.Random(11)
    specks = [(rnd.uniform(0, W), rnd.uniform(0, H), rnd.uniform(1.0, 2.6)) for _ in range(260)]
    rows = []
    for y in range(H):
        row = []
        for x in range(W):
            # Distance to the nearest edge, as a share of the short side, with a gentle wave.
            d = min(x, W - 1 - x, y, H - 1 - y) / W
            d += 0.012 * math.sin(x * 0.21 + y * 0.05) + 0.012 * math.sin(y * 0.17)
            t = max(0.0, 1.0 - d / 0.2)
            a = t ** 1.6
            mix = min(1.0, t * 1.2)
            r, g, b = (int(RIM[i] + (DEEP[i] - RIM[i]) * (1 - mix) * 0.6) for i in range(3))
            for sx, sy, sr in specks:
                if abs(sx - x) < sr and abs(sy - y) < sr:
                    dd = math.hypot(sx - x, sy - y)
                    if dd < sr and t > 0.05:
                        k = (1 - dd / sr) * min(1.0, t * 2)
                        r, g, b = (int(c + (255 - c) * k) for c in (r, g, b))
                        a = min(1.0, a + 0.6 * k)
            row += [r, g, b, int(255 * min(1.0, a * 0.92))]
        rows.append(row)
    out = os.path.join(resources_root(__doc__), "ui", "sprites", "freeze.png")
    os.makedirs(os.path.dirname(out), exist_ok=True)
    with open(out, "wb") as f:
        f.write(png(W, H, rows))


if __name__ == "__main__":
    main()
