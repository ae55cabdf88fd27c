#!/usr/bin/env python3
"""Draws the endless mode's icons into resources/ui/sprites/endless/ as PNG, with the painter of
sprites.py: "trophy" (a gold cup, the mode's score), and the table tips "tip_safe" (a green tick),
"tip_warning" (an amber exclamation mark) and "tip_over" (a red cross), and the ranking's
"medal1" to "medal3" (gold, silver, bronze). The PNGs are committed;
--out DIR writes them under DIR instead of resources/."""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from sprites import SIZE, Canvas, circle, hexc, rbox, resources_root, ring  # noqa: E402
from settle_sprites import bar  # noqa: E402


def trophy():
    c = Canvas(SIZE)
    gold = (hexc("#FFE57A"), hexc("#FFB81C"))
    dark = hexc("#B37400")
    c.fill(ring(-0.5, 0.4, 0.2, 0.1), dark)                                     # Handles.
    c.fill(ring(0.5, 0.4, 0.2, 0.1), dark)
    c.outlined(rbox(0, -0.78, 0.46, 0.12, 0.06), None, dark, 0.06, grad=gold)   # Base.
    c.outlined(rbox(0, -0.5, 0.12, 0.22, 0.04), None, dark, 0.06, grad=gold)    # Stem.
    c.outlined(lambda x, y: max(circle(0, 0.28, 0.5)(x, y), y - 0.72), None, dark, 0.07, grad=gold)  # Cup.
    c.outlined(rbox(0, 0.72, 0.52, 0.06, 0.05), None, dark, 0.05, grad=gold)    # Rim.
    c.fill(rbox(-0.22, 0.34, 0.07, 0.2, 0.07), hexc("#FFFFFF", 0.7))            # Glint.
    return c


def tip(color, dark, mark):
    c = Canvas(SIZE)
    c.fill(circle(0.03, -0.05, 0.86), hexc("#000000", 0.2))
    c.outlined(circle(0, 0, 0.8), None, hexc(dark), 0.08, grad=(hexc(color[0]), hexc(color[1])))
    white = hexc("#FFFFFF")
    if mark == "tick":
        c.fill(bar(-0.4, 0.0, -0.1, -0.32, 0.2), white)
        c.fill(bar(-0.1, -0.32, 0.42, 0.32, 0.2), white)
    elif mark == "bang":
        c.fill(rbox(0, 0.16, 0.1, 0.36, 0.1), white)
        c.fill(circle(0, -0.42, 0.12), white)
    else:
        c.fill(bar(-0.34, 0.34, 0.34, -0.34, 0.2), white)
        c.fill(bar(-0.34, -0.34, 0.34, 0.34, 0.2), white)
    return c


def medal(place, colors, dark):
    c = Canvas(SIZE)
    c.fill(bar(-0.3, 0.9, -0.1, 0.2, 0.3), hexc("#E0302A"))   # Ribbon.
    c.fill(bar(0.3, 0.9, 0.1, 0.2, 0.3), hexc("#2F6FC0"))
    c.fill(circle(0.03, -0.2, 0.66), hexc("#000000", 0.2))
    c.outlined(circle(0, -0.16, 0.62), None, hexc(dark), 0.08, grad=(hexc(colors[0]), hexc(colors[1])))
    c.fill(ring(0, -0.16, 0.42, 0.06), hexc(dark, 0.6))
    white = hexc("#FFFFFF")
    if place == 1:
        c.fill(rbox(0, -0.16, 0.08, 0.28, 0.04), white)
        c.fill(bar(-0.14, 0.02, 0.0, 0.1, 0.12), white)
    elif place == 2:
        c.fill(bar(-0.16, 0.02, 0.14, 0.02, 0.1), white)
        c.fill(bar(0.14, 0.02, -0.14, -0.34, 0.1), white)
        c.fill(bar(-0.16, -0.34, 0.16, -0.34, 0.1), white)
    else:
        c.fill(bar(-0.16, 0.04, 0.14, 0.04, 0.1), white)
        c.fill(bar(0.14, 0.04, -0.02, -0.14, 0.1), white)
        c.fill(bar(-0.02, -0.14, 0.14, -0.3, 0.1), white)
        c.fill(bar(0.14, -0.3, -0.16, -0.36, 0.1), white)
    return c


def main():
    out = os.path.join(resources_root(__doc__), "ui", "sprites", "endless")
    os.makedirs(out, exist_ok=True)
    trophy().save(os.path.join(out, "trophy.png"))
    tip(("#8BE36A", "#34A83A"), "#1F6E12", "tick").save(os.path.join(out, "tip_safe.png"))
    tip(("#FFD866", "#FFA31A"), "#B35C00", "bang").save(os.path.join(out, "tip_warning.png"))
    tip(("#FF8A80", "#E0302A"), "#9E1C18", "cross").save(os.path.join(out, "tip_over.png"))
    medal(1, ("#FFE57A", "#FFB81C"), "#B37400").save(os.path.join(out, "medal1.png"))
    medal(2, ("#F2F5FA", "#AEB8C8"), "#5E6B80").save(os.path.join(out, "medal2.png"))
    medal(3, ("#F5C08A", "#C9783A"), "#7A4115").save(os.path.join(out, "medal3.png"))


if __name__ == "__main__":
    main()
