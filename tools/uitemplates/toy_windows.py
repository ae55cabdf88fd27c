#!/usr/bin/env python3
"""Writes the toy windows' templates under resources/ui/ in the game's look (the panel and
button of tools/uitemplates/startup_windows.py):
  UnlockToy: the new toys of a stage, spinning in the window's own 3-D view: a ribbon title, the
    square view (RawImage) with six markers (four toys of the new kind, the last two for skill
    toys), the camera that renders into it and a "tap to go on" line.
  MiracleUI: the toy room's overlay: the room's name, the way back, a hint, four MiracleItem
    labels that the game places over the room's corners (name, level, lock, first-visit finger),
    and under them a TouchPad over the whole screen that turns the camera a little on a drag.
  FreeUseUI: one special toy offered for free: its name plate (title) with a caption, the toy
    turning in the window's own 3-D view (rt_camera into RawImage), its skill badge (roleImage),
    the claim button (VideoGet: "fetch" label and "video" mark) and the skip button; the hidden
    holders roleImgs and nameImgs carry the sprites the window picks from by toy id.
  MiracleUpgradeUI: one miracle's card at the bottom (the camera shows its corner above): level,
    the effect now and next, the price and the upgrade button, the max-level badge, the lock.
Child names the game looks up are the ones the window classes find in Awake.
Run from anywhere; the files are committed, so the game never needs Python. --out DIR writes them
under DIR instead of resources/."""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from startup_windows import (MUTED, PRIMARY, SECONDARY, TEXT_DARK, button, close_button, deco, img, node,  # noqa: E402
                             resources_root, rt, stretch, text, write_templates)

VIEW = 640  # The square 3-D view, canvas units.
# Marker centres inside the view: a 2 x 2 block for the new kind's toys, a row of two skill toys.
# How far a drag on the room may turn the camera from its home view, degrees: enough to look along
# a wall, not so far that a corner's label leaves the screen.
TOUCH_YAW = 5
TOUCH_PITCH = 3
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


def sprite(name, path, pos, size, color="#FFFFFF"):
    return node(name, [rt(pos, size), deco(color, sprite=path)])


def lock_icon(name, pos, scale=1.0):
    """A drawn padlock: steel shackle over a gold body with a keyhole."""
    w, h = 40 * scale, 30 * scale
    return node(name, [rt(pos, (w, h + 22 * scale))], [
        node("shackle", [rt((0, 9 * scale), (28 * scale, 32 * scale)), deco("#5E6B80", radius=14 * scale)], [
            node("hole", [rt((0, -3 * scale), (14 * scale, 22 * scale)), deco("#FFFFFF", radius=7 * scale)]),
        ]),
        node("body", [rt((0, -8 * scale), (w, h)), deco("#FFC629", radius=8 * scale,
                                                        outline={"width": 3, "color": "#B37400"})], [
            node("keyhole", [rt((0, 0), (8 * scale, 14 * scale)), deco("#5A3A1A", radius=4 * scale)]),
        ]),
    ])


def miracle_item(i):
    label_bg = img("#FFFFFF", radius=26, shadow=True, outline={"width": 4, "color": "#FFB43C"})
    return node("item%d" % i, [rt((0, 0), (230, 124), (0, 0)), label_bg, {"type": "Button"},
                               {"type": "MiracleItem"}], [
        node("nameBand", [rt((0, 40), (230, 44), (0.5, 0.5)), deco("#FFB43C", gradient=["#FFD23C", "#FF8A1F"],
                                                                    radius=22)], [
            node("miracleName", [stretch(), text("时光沙漏", 28, "#FFFFFF", ("#B35C00", 3), bold=True)]),
        ]),
        node("root", [rt((0, -18), (230, 70))], [
            node("level", [rt((-28, 0), (150, 50)), text("等级：1", 28, TEXT_DARK, bold=True)]),
            node("upBadge", [rt((72, 0), (48, 48)), deco("#7ED957", gradient=["#7ED957", "#3FAE2A"], radius=24,
                                                          outline={"width": 3, "color": "#1F6E12"})], [
                node("arrow", [stretch(), text("↑", 30, "#FFFFFF", ("#1F6E12", 2), bold=True)]),
            ]),
        ]),
        node("lockImg", [rt((0, -18), (230, 70)), deco("#EEF1F6", radius=20)], [
            lock_icon("lock", (-78, 2), 0.9),
            node("lockText", [rt((22, 0), (170, 50)), text("第10关开启", 26, "#5E6B80", bold=True)]),
        ], active=False),
        sprite("finger", "ui/sprites/menu/finger", (70, -70), (90, 90)),
    ])


def miracle_ui():
    top = node("topBar", [rt((0, -90), (0, 120), (0, 1), (1, 1))], [
        node("titleBg", [rt((0, 0), (360, 96)), img("#FFB43C", gradient=["#FFD23C", "#FF8A1F"], radius=48,
                                                    outline={"width": 4, "color": "#B35C00"}, shadow=True,
                                                    raycastTarget=False)], [
            node("title", [stretch(), text("玩具屋", 46, "#FFFFFF", ("#B35C00", 4), bold=True)]),
        ]),
    ])
    close = close_button("closeButton", (-64, -90))
    close["components"][0] = rt((-64, -90), (72, 72), (1, 1))
    hint = node("hint", [rt((0, 110), (560, 64), (0.5, 0)), deco("#00000066", radius=32)], [
        node("label", [stretch(), text("点击奇迹，升级你的玩具屋", 28, "#FFFFFF", bold=True)]),
    ])
    items = [miracle_item(i) for i in range(4)]
    # Under everything else: a drag on the room (not on a label or a button) looks around it a
    # little; the labels follow their corners.
    pad = node("touchPad", [stretch(), img("#FFFFFF00"),
                            {"type": "TouchPad", "maxHAngle": TOUCH_YAW, "maxVAngle": TOUCH_PITCH}])
    return node("MiracleUI", [stretch()], [pad, top, hint] + items + [close])


def desc_row(name, pos, caption, value_name, value, color):
    return node(name, [rt(pos, (600, 64)), deco("#FFF4DE", radius=32, outline={"width": 3, "color": "#F5D9A6"})], [
        node("caption", [rt((-220, 0), (140, 50)), text(caption, 26, "#9A7A5A", bold=True)]),
        node(value_name, [rt((60, 0), (420, 56)), text(value, 30, color, bold=True, alignment="MiddleLeft")]),
    ])


def miracle_upgrade_ui():
    price = node("priceRow", [rt((-130, -150), (220, 70))], [
        sprite("coin", "ui/sprites/coin", (-70, 0), (56, 56)),
        node("gold", [rt((30, 0), (140, 60)), text("+1000", 36, "#FFC629", ("#B37400", 3), bold=True,
                                                   alignment="MiddleLeft")]),
    ])
    max_badge = node("maxLevel", [rt((0, -150), (300, 84)), deco("#FFD23C", gradient=["#FFE45C", "#FFB81C"], radius=42,
                                                                 outline={"width": 4, "color": "#B35C00"})], [
        sprite("star", "effect/starbig_fx", (-110, 0), (60, 60)),
        node("label", [stretch(), text("已满级", 36, "#FFFFFF", ("#B35C00", 3), bold=True)]),
    ], active=False)
    unlock = node("unlockgo", [rt((0, -40), (640, 360))], [
        node("levelRow", [rt((0, 130), (240, 56)), deco("#7A5CFF", gradient=["#FF4FD8", "#7A5CFF"], radius=28)], [
            node("caption", [rt((-50, 0), (100, 50)), text("等级", 28, "#FFFFFF", bold=True)]),
            node("level", [rt((50, 0), (100, 50)), text("1", 34, "#FFFFFF", ("#4B2DB3", 3), bold=True)]),
        ]),
        desc_row("curRow", (0, 58), "当前效果", "curDesc", "闯关时间+5秒", TEXT_DARK),
        desc_row("nextRow", (0, -18), "下一级", "nextDesc", "闯关时间+10秒", TEXT_DARK),
        price,
        button("UpgradeButton", (150, -150), (250, 96), PRIMARY, "升级"),
        max_badge,
    ])
    lock = node("lockgo", [rt((0, -40), (640, 360))], [
        lock_icon("lock", (0, 60), 2.2),
        node("lockdesc", [rt((0, -50), (600, 60)), text("第10关开启", 38, "#5E6B80", bold=True)]),
        node("hint", [rt((0, -110), (600, 44)), text("继续闯关来解锁这个奇迹吧", 26, "#9A7A5A")]),
    ], active=False)
    tips = node("tipsButton", [rt((250, 0), (56, 56)), img("#4A9BF0", radius=28, outline={"width": 3, "color": "#FFFFFF"}),
                               {"type": "Button"}], [
        node("mark", [stretch(), text("?", 34, "#FFFFFF", bold=True)]),
    ], active=False)
    header = node("header", [rt((0, 0), (0, 96), (0, 1), (1, 1), (0.5, 1)),
                             deco("#FFB43C", gradient=["#FFB43C", "#FF8A1F"], radius=32)], [
        node("title", [stretch(), text("时光沙漏", 42, "#FFFFFF", ("#B35C00", 3), bold=True)]),
        tips,
    ])
    close = close_button("closeButton", (300, 0))
    close["components"][0] = rt((-24, -24), (72, 72), (1, 1))
    panel = node("panel", [rt((0, 300), (700, 520), (0.5, 0)), deco("#FFFFFF", radius=32, shadow=True)],
                 [header, unlock, lock, close])
    return node("MiracleUpgradeUI", [stretch(), {"type": "Animator", "popUpTarget": "panel"}], [panel])


SPECIAL_TOYS = (2305, 2306, 2307, 2308)
FREE_VIEW = 440


def free_use_ui():
    # The plate's sprite and size are set by the window for the toy on offer; 2308 is the first.
    plate = node("title", [rt((0, 430), (420, 112)), img("#FFFFFF", sprite="ui/sprites/freeuse/name2308",
                                                          raycastTarget=False)], [
        node("label", [rt((0, 6), (300, 80)), text("特殊玩具", 46, "#FFFFFF", ("#2A5A8C", 4), bold=True)]),
    ])
    glow = node("viewBg", [rt((0, 70), (FREE_VIEW, FREE_VIEW)), deco("#FFF4DE", radius=FREE_VIEW / 2,
                                                                      outline={"width": 6, "color": "#FFE2A8"})], [
        node("inner", [rt((0, 0), (FREE_VIEW - 110, FREE_VIEW - 110)), deco("#FFFBEF", radius=(FREE_VIEW - 110) / 2)]),
    ])
    view = node("RawImage", [rt((0, 70), (FREE_VIEW, FREE_VIEW)),
                             {"type": "RawImage", "color": "#FFFFFF", "raycastTarget": False}])
    badge = node("badge", [rt((190, -90), (150, 150)), deco("#FFFFFF", radius=75, shadow=True,
                                                            outline={"width": 4, "color": "#FFB43C"})], [
        node("roleImage", [rt((0, 0), (128, 128)), img("#FFFFFF", sprite="skillicon/2308", raycastTarget=False)]),
        node("caption", [rt((0, -88), (140, 40)), deco("#FFB43C", radius=20)], [
            node("label", [stretch(), text("技能", 24, "#FFFFFF", bold=True)]),
        ]),
    ])
    fetch = button("VideoGet", (0, -300), (380, 110), SECONDARY, "免费领取",
                   icon=sprite("video", "ui/sprites/video", (-120, 0), (60, 60)))
    for child in fetch["children"]:
        if child["name"] == "label":
            child["name"] = "fetch"
    skip = button("Skip", (0, -420), (220, 84), MUTED, "放弃")
    panel = node("panel", [rt((0, -20), (680, 1000)), deco("#FFFFFF", radius=32, shadow=True)], [
        plate,
        node("unlockMes", [rt((0, 330), (600, 80)), text("领取后，闯关时它会出现在玩具堆里，\n放出自己的技能", 28,
                                                          TEXT_DARK, bold=True, lineSpacing=1.1)]),
        glow, view, badge,
        node("unlockText", [rt((0, -200), (600, 50)), text("你已拥有这个玩具", 28, "#3FAE2A", bold=True)],
             active=False),
        fetch, skip,
    ])
    holders = [
        node("roleImgs", [rt()], [node("role%d" % t, [rt(), deco("#FFFFFF", sprite="skillicon/%d" % t)])
                                 for t in SPECIAL_TOYS], active=False),
        node("nameImgs", [rt()], [node("name%d" % t, [rt(), deco("#FFFFFF", sprite="ui/sprites/freeuse/name%d" % t)])
                                 for t in SPECIAL_TOYS], active=False),
    ]
    camera = {"name": "rt_camera", "components": [{
        "type": "Camera", "orthographic": True, "orthographicSize": 1.15, "near": 1, "far": 60,
        "clearFlags": "SolidColor", "backgroundColor": "#FFF4DE00", "cullingMask": ["UI"], "depth": -10}]}
    # A plain backdrop, not a close button: leaving without a choice would pass on a toy not taken.
    return node("FreeUseUI", [stretch(), {"type": "Animator", "popUpTarget": "panel"}],
                [node("backdrop", [stretch(), img("#000000B8")]), panel] + holders + [camera])


def main():
    write_templates((unlock_toy(), miracle_ui(), miracle_upgrade_ui(), free_use_ui()), resources_root(__doc__))


if __name__ == "__main__":
    main()
