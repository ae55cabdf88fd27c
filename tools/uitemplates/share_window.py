#!/usr/bin/env python3
"""Writes the share window's template, resources/ui/DouYinShareRecordScreen.json, in the game's look
(panel, buttons and backdrop of startup_windows.py, the coin of ui-sprites/shell_windows.py), and
draws its two sprites with the signed-distance painter of ui-sprites/sprites.py:
  resources/ui/sprites/sharerecord.png  the recording: a phone screen with a play button, a red
                                        recording dot and a green share badge
  resources/ui/sprites/sharecamera.png  a small white video camera for the share button
The window's parts the game finds by name: "close", "share" (buttons) and "gold" (the reward text).
Run from anywhere (--out DIR: under DIR instead of resources/); the outputs are committed, so the
game never needs Python."""
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..", "..")
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(ROOT, "tools", "ui-sprites"))

from startup_windows import (SECONDARY, TEXT_DARK, button, close_button, deco, img, node, panel,  # noqa: E402
                             resources_root, rt, text, window, write_templates)
from shell_windows import coin  # noqa: E402
from sprites import Canvas, circle, hexc, rbox, ring  # noqa: E402


def triangle(ax, ay, bx, by, cx, cy):
    """Signed distance to a triangle (negative inside), for the play marks."""
    pts = [(ax, ay), (bx, by), (cx, cy)]

    def f(x, y):
        d = float("inf")
        sign = 0
        for i in range(3):
            (x0, y0), (x1, y1) = pts[i], pts[(i + 1) % 3]
            ex, ey = x1 - x0, y1 - y0
            wx, wy = x - x0, y - y0
            t = max(0.0, min(1.0, (wx * ex + wy * ey) / (ex * ex + ey * ey)))
            d = min(d, math.hypot(wx - ex * t, wy - ey * t))
            cross = ex * wy - ey * wx
            sign += 1 if cross > 0 else -1
        return -d if abs(sign) == 3 else d
    return f


def segment(ax, ay, bx, by, width):
    def f(x, y):
        ex, ey = bx - ax, by - ay
        t = max(0.0, min(1.0, ((x - ax) * ex + (y - ay) * ey) / (ex * ex + ey * ey)))
        return math.hypot(x - ax - ex * t, y - ay - ey * t) - width / 2
    return f


def share_record_sprite():
    c = Canvas(256)
    c.fill(rbox(0.04, -0.06, 0.62, 0.86, 0.2), hexc("#000000", 0.2))  # Drop shadow.
    # The phone, its screen (the game's sky) and the speaker slot.
    c.outlined(rbox(0, 0, 0.58, 0.84, 0.18), hexc("#5A6B85"), hexc("#2F3B4F"), 0.05)
    c.fill(rbox(0, -0.04, 0.48, 0.66, 0.08), None, grad=(hexc("#7FD3FF"), hexc("#4A9BF0")))
    c.fill(rbox(0, 0.74, 0.14, 0.03, 0.03), hexc("#2F3B4F"))
    # The wooden table of a level at the bottom of the screen, with three toys on it.
    c.fill(rbox(0, -0.56, 0.48, 0.14, 0.06), hexc("#F3D9A4"))
    c.fill(circle(-0.26, -0.36, 0.1), hexc("#FF7A7A"))
    c.fill(rbox(0.0, -0.36, 0.09, 0.09, 0.03), hexc("#FFE066"))
    c.fill(circle(0.26, -0.36, 0.1), hexc("#8BE06A"))
    # The play button.
    c.fill(circle(0, 0.1, 0.3), hexc("#FFFFFF", 0.92))
    c.fill(triangle(-0.08, 0.25, -0.08, -0.05, 0.18, 0.1), hexc("#FF8A1F"))
    # Recording: a red dot with a pale ring, top left.
    c.fill(circle(-0.3, 0.46, 0.11), hexc("#FFFFFF", 0.85))
    c.fill(circle(-0.3, 0.46, 0.07), hexc("#FF3B30"))
    # The share badge, bottom right over the phone's edge: three linked dots.
    c.outlined(circle(0.5, -0.58, 0.3), None, hexc("#1F6E12"), 0.05, grad=(hexc("#7ED957"), hexc("#3FAE2A")))
    c.fill(segment(0.38, -0.58, 0.6, -0.46, 0.06), hexc("#FFFFFF"))
    c.fill(segment(0.38, -0.58, 0.6, -0.7, 0.06), hexc("#FFFFFF"))
    for cx, cy in ((0.38, -0.58), (0.6, -0.46), (0.6, -0.7)):
        c.fill(circle(cx, cy, 0.075), hexc("#FFFFFF"))
    c.fill(rbox(0.36, 0.4, 0.04, 0.14, 0.04), hexc("#FFFFFF", 0.35))  # Glint on the glass.
    return c


def video_sprite():
    c = Canvas(96)
    white = hexc("#FFFFFF")
    c.fill(rbox(-0.16, 0, 0.56, 0.42, 0.16), white)                    # Body.
    c.fill(triangle(0.3, 0.0, 0.9, 0.36, 0.9, -0.36), white)           # Lens hood.
    c.fill(ring(-0.16, 0, 0.2, 0.1), hexc("#3FAE2A"))                   # Lens.
    return c


def gold_row():
    """The reward: a cream pill with a coin and the "+N" text the game sets."""
    return node("reward", [rt((0, -96), (320, 92)), deco("#FFF1C9", radius=46,
                                                      outline={"width": 3, "color": "#FFD27A"})], [
        coin("coin", (-100, 0), 72),
        node("gold", [rt((46, 2), (190, 80)),
                      text("+1000", 48, "#FFC629", ("#B37400", 3), bold=True, alignment="MiddleLeft")]),
    ])


def share_ui():
    w, h = 620, 720
    shot = node("icon", [rt((0, 128), (230, 230))], [
        node("halo", [rt((0, 0), (230, 230)), deco("#FFF1C9", radius=115)]),
        node("picture", [rt((0, 0), (200, 200)), img("#FFFFFF", sprite="ui/sprites/sharerecord",
                                                     raycastTarget=False)]),
    ])
    hint = node("hint", [rt((0, -12), (540, 44)), text("把本关的精彩录像分享给好友", 30, TEXT_DARK)])
    video = node("icon", [rt((-116, 0), (52, 52)), img("#FFFFFF", sprite="ui/sprites/sharecamera", raycastTarget=False)])
    p = panel((w, h), "分享录屏", [
        shot, hint, gold_row(),
        button("share", (0, -236), (380, 104), SECONDARY, "分享领金币", icon=video),
        node("note", [rt((0, -318), (540, 36)), text("分享成功后金币立即到账", 24, "#A08060")]),
        close_button("close", (w / 2 - 32, h / 2 - 32)),
    ])
    return window("DouYinShareRecordScreen", p)


def main():
    root = resources_root(__doc__)
    sprites = os.path.join(root, "ui", "sprites")
    os.makedirs(sprites, exist_ok=True)
    share_record_sprite().save(os.path.join(sprites, "sharerecord.png"))
    video_sprite().save(os.path.join(sprites, "sharecamera.png"))
    write_templates((share_ui(),), root)


if __name__ == "__main__":
    main()
