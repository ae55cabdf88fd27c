#!/usr/bin/env python3
"""Writes the toy windows' templates under resources/ui/ in the game's look (the panel and
button of tools/uitemplates/startup_windows.py):
  UnlockToy: the new toys of a stage, spinning in the window's own 3-D view: a ribbon title, the
    square view (RawImage) with six markers (four toys of the new kind, the last two for skill
    toys), the camera that renders into it and a "tap to go on" line.
Child names the game looks up are the ones the window classes find in Awake.
Run from anywhere; the files are committed, so the game never needs Python. --out DIR writes them
under DIR instead of resources/."""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from startup_windows import (TEXT_DARK, deco, img, node, resources_root, rt, stretch, text,  # noqa: E402
                             write_templates)

VIEW = 640  # The square 3-D view, canvas units.
# Marker centres inside the view: a 2 x 2 block for the new kind's toys, a row of two skill toys.
MARKERS = [(-150, 190), (150, 190), (-150, 0), (150, 0), (-150, -200), (150, -200)]


def unlock_toy():
    markers = [node("birth%d" % i, [rt(pos, (180, 180)), deco("#FFFFFF40", radius=90)])
               for i, pos in enumerate(MARKERS)]
    # The view's backdrop is drawn under the raw image, whose camera clears to transparent, so the
    # toys stand over the skill toys' band instead of under it.
    backdrop = node("viewBg", [rt((0, -40), (VIEW, VIEW)), deco("#FFF4DE", radius=28,
                                                                  outline={"width": 3, "color": "#F5D9A6"})], [
        node("skillBand", [rt((0, -200), (VIEW - 40, 200)), deco("#FFE9F7", radius=30,
                                                                 outline={"width": 3, "color": "#F7B8E3"})], [
            node("caption", [rt((0, 118), (200, 40)), text("技能玩具", 24, "#B23A8C", bold=True)]),
        ]),
    ])
    view = node("RawImage", [rt((0, -40), (VIEW, VIEW)),
                             {"type": "RawImage", "color": "#FFFFFF", "raycastTarget": False}], markers)
    ribbon = node("titleBg", [rt((0, 400), (520, 104)), img("#FFB43C", gradient=["#FFD23C", "#FF8A1F"], radius=52,
                                                          outline={"width": 4, "color": "#B35C00"}, shadow=True,
                                                          raycastTarget=False)], [
        node("title", [stretch(), text("解锁新玩具", 48, "#FFFFFF", ("#B35C00", 4), bold=True)]),
    ])
    panel = node("panel", [rt((0, 0), (700, 900)), deco("#FFFFFF", radius=32, shadow=True)], [
        ribbon,
        node("subtitle", [rt((0, 318), (600, 44)), text("新的玩具加入了玩具堆!", 28, TEXT_DARK, bold=True)]),
        backdrop,
        view,
        node("hint", [rt((0, -400), (600, 44)), text("点击任意位置继续", 26, "#9A7A5A")]),
    ])
    camera = {"name": "camera", "components": [{
        "type": "Camera", "orthographic": True, "orthographicSize": 3.2, "near": 1, "far": 60,
        "clearFlags": "SolidColor", "backgroundColor": "#FFF4DE00", "cullingMask": ["UI"], "depth": -10}]}
    return node("UnlockToy", [stretch(), {"type": "Animator", "popUpTarget": "panel"}],
                [node("closeBg", [stretch(), img("#000000B8")]), panel, camera])


def main():
    write_templates((unlock_toy(),), resources_root(__doc__))


if __name__ == "__main__":
    main()
