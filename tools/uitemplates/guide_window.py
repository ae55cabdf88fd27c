#!/usr/bin/env python3
"""Writes resources/ui/GuideUI.json, the guide overlay, in the game's look (the helpers of
tools/uitemplates/startup_windows.py, imported so the look has one definition):
  maskBg      the dark full-screen mask; its material ("UI/Mask") cuts a soft round hole at
              "_Point", which the game moves onto the target every frame
  signFinger  a drawn pointing hand whose fingertip is the node's own position; the game places
              it beside the target and the hand points down-left at it
  mesRoot     the explanation panel: "bg" (the white panel with the mascot bear) and one text per
              guide type, named as the type ("finger", "qiandao", ...); the game shows one of them
Run from anywhere; the file is committed, so the game never needs Python."""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from startup_windows import (TEXT_DARK, deco, node, resources_root, rt, stretch, text,  # noqa: E402
                             write_templates)

SKIN = "#FFE0BD"
SKIN_SHADE = "#F7C99C"
SKIN_LINE = "#B5764A"

# The hole: radius and soft edge in canvas units (a toy on the table is about 110 across).
HOLE_RADIUS = 100
HOLE_SOFTNESS = 36

# The explanation of each guide type, as the player reads it.
MESSAGES = {
    "finger": "点击发光的玩具，把它放进下方的格子里；凑齐3个相同的玩具就会消除！",
    "qiandao": "每日签到已开启！每天来签到，都能领取丰厚奖励哦~",
    "wind": "飓风道具能一口气卷走一批玩具，关键时刻用它！",
    "shop": "金币可以在商店里换购道具，快去看看吧！",
    "quest": "完成任务可以领取奖励，别忘了每天来领哦！",
    "toy": "玩具屋开启啦！收集到的玩具都会摆在这里~",
    "endless": "无尽模式开启啦！挑战更多关卡，冲击排行榜！",
}


def part(name, pos, size, color=SKIN, radius=None, rotation=None, outline=SKIN_LINE, width=4):
    d = node(name, [rt(pos, size), deco(color, radius=min(size) / 2 if radius is None else radius,
                                        outline={"width": width, "color": outline})])
    if rotation is not None:
        d["transform"] = {"rotation": [0, 0, rotation]}
    return d


def hand():
    # Drawn pointing straight up with the fingertip at the top middle of the rect (its pivot),
    # then turned 135 degrees so that it points down-left.
    w, h = 116, 176
    return {"name": "hand", "transform": {"rotation": [0, 0, 135]},
            "components": [rt((0, 0), (w, h), pivot=(0.5, 1))],
            "children": [
                part("thumb", (-40, -18), (30, 66), rotation=28),
                part("palm", (6, -34), (92, 100), radius=34),
                part("knuckle3", (44, 0), (24, 38)),
                part("knuckle2", (26, 8), (26, 44)),
                part("knuckle1", (6, 14), (26, 46)),
                part("index", (-18, 40), (34, 96)),
                node("nail", [rt((-18, 70), (18, 22)), deco("#FFF4E8", radius=8)]),
                part("cuff", (6, -80), (88, 26), color="#FFFFFF", radius=13, outline="#7FA6D9"),
                node("shine", [rt((-26, 46), (8, 40)), deco("#FFFFFF80", radius=4)]),
            ]}


def finger():
    return node("signFinger", [rt((0, 0), (12, 12), amin=(0, 0))], [hand()])


def bear():
    face = "#E6A15C"
    return node("bear", [rt((-240, 0), (120, 120))], [
        part("earL", (-40, 42), (40, 40), color=face, outline="#8A5A2B"),
        part("earR", (40, 42), (40, 40), color=face, outline="#8A5A2B"),
        node("earInL", [rt((-40, 42), (20, 20)), deco("#F7C99C", radius=10)]),
        node("earInR", [rt((40, 42), (20, 20)), deco("#F7C99C", radius=10)]),
        part("head", (0, 0), (110, 100), color=face, radius=48, outline="#8A5A2B"),
        node("muzzle", [rt((0, -16), (52, 38)), deco("#FBE3C4", radius=19)]),
        node("eyeL", [rt((-22, 10), (12, 14)), deco("#3A2410", radius=6)]),
        node("eyeR", [rt((22, 10), (12, 14)), deco("#3A2410", radius=6)]),
        node("nose", [rt((0, -8), (18, 12)), deco("#3A2410", radius=6)]),
        node("cheekL", [rt((-36, -10), (16, 10)), deco("#FF8A8A99", radius=5)]),
        node("cheekR", [rt((36, -10), (16, 10)), deco("#FF8A8A99", radius=5)]),
    ])


def message_panel():
    bg = node("bg", [stretch(), deco("#FFFFFF", radius=32, outline={"width": 4, "color": "#FFB43C"}, shadow=True)], [
        node("tail", [rt((150, -92), (36, 36)), deco("#FFFFFF", radius=6)]),
        bear(),
    ])
    bg["children"][0]["transform"] = {"rotation": [0, 0, 45]}
    texts = [node(name, [rt((64, 0), (440, 140)),
                         text(msg, 30, TEXT_DARK, wrap=True, alignment="MiddleLeft", raycastTarget=False)])
             for name, msg in MESSAGES.items()]
    # At the top of the screen, over the (dimmed) counters: the table, the slots and the item
    # buttons below stay clear for the hole and the finger.
    return node("mesRoot", [rt((0, -124), (640, 176), amin=(0.5, 1))], [bg] + texts)


def guide_ui():
    mask = node("maskBg", [stretch(), {"type": "Image", "color": "#000000B8", "material": {
        "shader": "UI/Mask", "vectors": {"_Point": [375, 667]},
        "floats": {"_Radius": HOLE_RADIUS, "_Softness": HOLE_SOFTNESS}}}])
    return node("GuideUI", [stretch()], [mask, message_panel(), finger()])


def main():
    write_templates((guide_ui(),), resources_root(__doc__))


if __name__ == "__main__":
    main()
