#!/usr/bin/env python3
"""Writes the sign-in, lucky-wheel and gold-multiplier templates under resources/ui/ in the game's
look (the panel, button and backdrop of tools/uitemplates/startup_windows.py, imported so the look
has one definition):
  SingInUI        the week: seven day cards (SignInItem, "day" 1..7) each with "amout", the closed
                  packet "icon_unopen", the opened one "icon_opened" and the highlight
                  "bg_selected"; "signInButton" (video, pulsing while live) and "closeButton"
  LuckyWheelUI    the wheel: "RollPanel" with eight sector slots in order (each gets a redWheel
                  look at (0, 8, 0)), the pointer, "ChouJiangButton", "leftTimes", "CloseButton"
  redWheel1..3    the sector looks: a coin or packet picture over the amount label "money"
  SettleRewardUI  the gold multiplier: the slot machine (TigerMachine: three reels
                  LuckyWheelController, two strips LuckyWheelScroller each with the symbols
                  "x2"/"x5"/"x10"), "goldAddText", "starAddText", the multiplier badges "multiply0..5"
                  (x2, x5, x10 repeating), "nextUI" with its coin view "gold" (a raw image the camera
                  "birthgold/Camera" fills), "goldAddText2", "goldBg", "getButton", "returnButton"
Run from anywhere (--out DIR: under DIR instead of resources/); the files are committed, so the
game never needs Python."""
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from startup_windows import (PRIMARY, SECONDARY, TEXT_DARK, button, close_button, deco, img, label, node, panel,  # noqa: E402
                             resources_root, rt, stretch, text, window, write_json, write_templates)

RED_TOP, RED_BOTTOM = "#FF5A4E", "#D7261E"
GOLD = "#FFD87A"
GOLD_DEEP = "#E8A93A"
GOLD_TEXT = "#FFC629"
GOLD_OUTLINE = "#B37400"
CREAM = "#FFF4DE"
CREAM_LINE = "#F5D9A6"


def sprite(name, path, pos, size, color="#FFFFFF"):
    return node(name, [rt(pos, size), deco(color, sprite=path)])


def video_icon(pos, size=56):
    return sprite("icon", "ui/sprites/video", pos, (size, size))


def pulse(scale=1.06, length=1.0):
    return {"type": "Animator", "builtIn": False, "defaultState": "Pulse", "states": [
        {"name": "Pulse", "length": length, "loop": True, "tracks": [
            {"property": "scale", "ease": "InOutSine", "keys": [[0, 1], [length / 2, scale], [length, 1]]}]}]}


def packet(name, pos, s, opened):
    """A small red envelope; opened it shows its gold coin above the flap."""
    w, h = 70 * s, 84 * s
    parts = [node("body", [rt((0, 0), (w, h)), deco(RED_TOP, gradient=[RED_TOP, RED_BOTTOM], radius=12 * s)]),
             node("flap", [rt((0, h * 0.22), (w, h * 0.42)), deco("#C92018", radius=12 * s)])]
    if opened:
        parts.append(node("coin", [rt((0, h * 0.42), (46 * s, 46 * s)),
                                   deco(GOLD, gradient=["#FFE7A0", GOLD_DEEP], radius=23 * s,
                                        outline={"width": 3, "color": "#FFF4CF"})]))
    else:
        parts.append(node("seal", [rt((0, h * 0.05), (30 * s, 30 * s)), deco(GOLD, radius=15 * s)]))
    return node(name, [rt(pos, (w, h + 30 * s))], parts)


def tick(name, pos, s=1.0):
    return node(name, [rt(pos, (44 * s, 44 * s)), deco("#3FAE2A", gradient=["#7ED957", "#3FAE2A"], radius=22 * s,
                                                       outline={"width": 3, "color": "#FFFFFF"})], [
        {"name": "a", "transform": {"rotation": [0, 0, -45]},
         "components": [rt((-6 * s, -3 * s), (16 * s, 6 * s)), deco("#FFFFFF", radius=3 * s)]},
        {"name": "b", "transform": {"rotation": [0, 0, 45]},
         "components": [rt((5 * s, 2 * s), (26 * s, 6 * s)), deco("#FFFFFF", radius=3 * s)]},
    ])


def day_card(day, pos, size):
    w, h = size
    big = day == 7
    s = 1.25 if big else 1.0
    return node("day%d" % day, [rt(pos, size), {"type": "SignInItem", "day": day}], [
        node("bg_selected", [rt((0, 0), (w + 16, h + 16)), deco("#FFB43C", radius=28,
                                                                 outline={"width": 5, "color": "#FF8A1F"})],
             active=False),
        node("bg", [rt((0, 0), size), deco(CREAM, radius=22, outline={"width": 3, "color": CREAM_LINE})]),
        node("dayBand", [rt((0, h / 2 - 22), (w - 12, 38)), deco("#FFE2B0", radius=16)], [
            label("dayLabel", "第%d天" % day, 24, TEXT_DARK, bold=True)]),
        node("icon_unopen", [rt((0, 4), (100, 110))], [packet("packet", (0, -8), s, False)]),
        node("icon_opened", [rt((0, 4), (100, 110))], [
            packet("packet", (0, -8), s, True),
            tick("tick", (30 * s, -26 * s)),
        ], active=False),
        node("amout", [rt((0, -h / 2 + 26), (w - 8, 40)), text("0.30Y", 28, "#E53A30", bold=True)]),
    ])


def sign_in_ui():
    w, h = 660, 800
    cw, ch, gap = 134, 186, 14
    step = cw + gap
    places = [(-1.5 * step, 136), (-0.5 * step, 136), (0.5 * step, 136), (1.5 * step, 136),
              (-1.5 * step, -70), (-0.5 * step, -70)]
    cards = [day_card(day, pos, (cw, ch)) for day, pos in enumerate(places, start=1)]
    # The seventh day is the week's big prize: one wide card for the rest of the second row.
    wide = 2 * cw + gap
    cards.append(day_card(7, (0.5 * step + (wide - cw) / 2, -70), (wide, ch)))
    sign = button("signInButton", (0, -256), (420, 104), SECONDARY, "看视频签到", icon=video_icon((-150, 0)))
    sign["components"].append(pulse())
    p = panel((w, h), "每日签到", [
        node("subtitle", [rt((0, 260), (w - 80, 44)), text("连续签到，天天领现金红包", 28, TEXT_DARK)]),
        node("days", [rt((0, 0), (w, h))], cards),
        sign,
        node("note", [rt((0, -346), (w - 80, 40)), text("断签后从第1天重新开始", 24, "#B08A60")]),
        close_button("closeButton", (w / 2 - 20, h / 2 - 20)),
    ])
    return window("SingInUI", p)


SECTOR_RADIUS = 168
WHEEL_RADIUS = 270


def sector_look(kind):
    """redWheel<kind>: one sector's tile, its picture and the amount "money"; placed by the window
    at (0, 8) in a sector slot whose up points away from the wheel's centre."""
    tile, line, picture = {
        1: ("#FFF1C9", "#F5C060", lambda: sprite("coin", "ui/sprites/coin", (0, 14), (62, 62))),
        2: ("#FFE1DC", "#F7A39A", lambda: packet("packet", (0, 6), 0.8, False)),
        3: ("#FFD23C", "#E8A93A", lambda: packet("packet", (0, 6), 0.95, True)),
    }[kind]
    # The dividers run from the wheel's centre along both edges of the sector (22.5 degrees off
    # the slot's up); the slot's centre is SECTOR_RADIUS from the wheel's, the look 8 above it.
    half = math.radians(22.5)
    length = WHEEL_RADIUS - 10
    dividers = []
    for side, sign in (("left", -1), ("right", 1)):
        cx = sign * math.sin(half) * length / 2
        cy = -SECTOR_RADIUS - 8 + math.cos(half) * length / 2
        dividers.append({"name": "edge_" + side, "transform": {"rotation": [0, 0, -sign * 22.5]},
                         "components": [rt((round(cx, 2), round(cy, 2)), (5, length)), deco("#FFFFFFCC", radius=2)]})
    return node("redWheel%d" % kind, [rt((0, 0), (118, 168))], dividers + [
        node("tile", [rt((0, 0), (104, 150)), deco(tile, radius=22, outline={"width": 3, "color": line})]),
        picture(),
        node("money", [rt((0, -48), (112, 40)), text("0.00Y", 28, "#E53A30", ("#FFFFFF", 2), bold=True)]),
    ])


def bulbs(radius, count=16):
    out = []
    for i in range(count):
        a = 2 * math.pi * i / count
        color = "#FFFFFF" if i % 2 == 0 else "#FFE45C"
        out.append(node("bulb%d" % i, [rt((round(radius * math.sin(a), 2), round(radius * math.cos(a), 2)), (22, 22)),
                                        deco(color, radius=11, outline={"width": 2, "color": "#FFB43C"})]))
    return out


def lucky_wheel_ui():
    w, h = 680, 1010
    slots = []
    for i in range(8):
        a = math.radians(45 * i)  # Sector i + 1 sits 45 i degrees clockwise from the pointer.
        slots.append({"name": "sector%d" % (i + 1), "transform": {"rotation": [0, 0, -45 * i]},
                      "components": [rt((round(SECTOR_RADIUS * math.sin(a), 2), round(SECTOR_RADIUS * math.cos(a), 2)),
                                        (118, 168))]})
    ring = WHEEL_RADIUS * 2 + 50
    wheel = node("wheel", [rt((0, 62), (ring, ring))], [
        node("ring", [rt((0, 0), (ring, ring)), deco("#E53A30", gradient=["#FF6B5A", "#C92018"], radius=ring / 2,
                                                      shadow=True)]),
        node("bulbs", [rt((0, 0), (ring, ring))], bulbs(WHEEL_RADIUS + 12)),
        node("RollPanel", [rt((0, 0), (WHEEL_RADIUS * 2, WHEEL_RADIUS * 2)),
                           deco("#FFF8E6", gradient=["#FFFDF5", "#FFE9B8"], radius=WHEEL_RADIUS)], slots),
        node("hub", [rt((0, 0), (132, 132)), deco(GOLD, gradient=["#FFE7A0", GOLD_DEEP], radius=66,
                                                   outline={"width": 6, "color": "#FFFFFF"}, shadow=True)], [
            label("go", "抽奖", 36, "#B3261E", bold=True)]),
        # The pointer over the top sector: a gold drop with its tip down.
        node("pointer", [rt((0, WHEEL_RADIUS + 4), (90, 110))], [
            {"name": "tip", "transform": {"rotation": [0, 0, 45]},
             "components": [rt((0, -12), (62, 62)), deco(GOLD_DEEP, radius=10, outline={"width": 4, "color": "#FFFFFF"})]},
            node("cap", [rt((0, 14), (70, 70)), deco(GOLD, gradient=["#FFE7A0", GOLD_DEEP], radius=35,
                                                      outline={"width": 4, "color": "#FFFFFF"}, shadow=True)]),
        ]),
    ])
    draw = button("ChouJiangButton", (0, -344), (420, 104), SECONDARY, "看视频抽奖", icon=video_icon((-150, 0)))
    draw["components"].append(pulse())
    p = panel((w, h), "幸运转盘", [
        wheel,
        draw,
        node("timesRow", [rt((0, -430), (420, 50))], [
            node("caption", [rt((-40, 0), (300, 50)), text("今日剩余次数：", 28, TEXT_DARK, alignment="MiddleRight")]),
            node("leftTimes", [rt((150, 0), (80, 50)), text("0", 36, "#E53A30", bold=True, alignment="MiddleLeft")]),
        ]),
        close_button("CloseButton", (w / 2 - 20, h / 2 - 20)),
    ])
    return window("LuckyWheelUI", p)


SYMBOLS = ("seven", "coin", "star", "packet")
CELL = 150


def symbol(name):
    """One symbol of a reel strip, a CELL x CELL square."""
    if name == "seven":
        body = [label("glyph", "7", 110, "#E53A30", ("#FFFFFF", 5), bold=True)]
    elif name == "coin":
        body = [sprite("icon", "ui/sprites/coin", (0, 0), (104, 104))]
    elif name == "star":
        body = [sprite("icon", "effect/starbig_fx", (0, 0), (116, 116))]
    else:
        body = [packet("icon", (0, -6), 1.15, False)]
    return node(name, [rt((0, 0), (CELL, CELL))], body)


def reel(i, x):
    strips = [node("strip%d" % k, [rt((0, 0), (CELL, CELL)), {"type": "LuckyWheelScroller"}],
                   [symbol(n) for n in SYMBOLS]) for k in range(2)]
    return node("reel%d" % i, [rt((x, 0), (CELL + 10, CELL + 10)),
                               deco("#FFFFFF", gradient=["#FFFFFF", "#FFF0D0"], radius=18,
                                    outline={"width": 4, "color": "#B35C00"}),
                               {"type": "ScrollRect", "content": "band", "vertical": False, "horizontal": False,
                                "inertia": False}], [
        node("band", [rt((0, 0), (CELL, CELL)), {"type": "LuckyWheelController"}], strips),
        node("glass", [rt((0, CELL * 0.3), (CELL, CELL * 0.3)), deco("#FFFFFF30", radius=14)]),
    ])


def badge(name, caption, pos, size, active=False):
    return node(name, [rt(pos, (size, size)), deco("#FF4FD8", gradient=["#FF4FD8", "#7A5CFF"], radius=size / 2,
                                                   outline={"width": 5, "color": "#FFFFFF"}, shadow=True)],
                [label("text", caption, int(size * 0.42), "#FFFFFF", ("#5A2AA0", 3), bold=True)], active=active)


def settle_reward_ui():
    w, h = 680, 1120
    lamps = [badge("multiply%d" % i, c, (x, 150), 78) for i, (c, x) in enumerate((("x2", -200), ("x5", 0), ("x10", 200)))]
    machine = node("slotMachineUI", [rt((0, 330), (620, 350))], [
        node("frame", [rt((0, 0), (620, 330)), deco(RED_TOP, gradient=["#FF6B5A", "#C92018"], radius=40,
                                                     outline={"width": 6, "color": GOLD_DEEP}, shadow=True)]),
        node("window", [rt((0, -10), (560, 210)), deco("#7A1410", radius=26)]),
        node("tigerMachine", [rt((0, -10), (560, 210)), {"type": "TigerMachine", "itemNames": list(SYMBOLS)}],
             [reel(i, x) for i, x in enumerate((-180, 0, 180))]),
        node("payline", [rt((0, -10), (580, 6)), deco("#FFE45CAA", radius=3)]),
    ] + lamps)
    earned = node("earned", [rt((0, 112), (560, 80)), deco(CREAM, radius=40, outline={"width": 3, "color": CREAM_LINE})], [
        sprite("coin", "ui/sprites/coin", (-230, 0), (56, 56)),
        node("goldAddText", [rt((-120, 0), (160, 60)), text("+0", 40, GOLD_TEXT, (GOLD_OUTLINE, 3), bold=True,
                                                            alignment="MiddleLeft")]),
        sprite("star", "effect/starbig_fx", (60, 0), (60, 60)),
        node("starAddText", [rt((170, 0), (160, 60)), text("+0", 40, "#FFE45C", (GOLD_OUTLINE, 3), bold=True,
                                                           alignment="MiddleLeft")]),
    ])
    view_w, view_h = 600, 384
    coins_view = node("coinsView", [rt((0, 0), (view_w, view_h))], [
        node("tray", [rt((0, 0), (view_w, view_h)), deco("#FFF4DE", gradient=["#FFFBEF", "#FFE2A8"], radius=28,
                                                          outline={"width": 3, "color": CREAM_LINE})]),
        node("gold", [rt((0, 0), (view_w, view_h)),
                      {"type": "RawImage", "color": "#FFFFFF", "raycastTarget": False,
                       "uvRect": [0, round((1 - view_h / view_w) / 2, 4), 1, round(view_h / view_w, 4)]}]),
        node("goldBg", [rt((0, view_h / 2 - 56), (360, 84)), deco("#00000059", radius=42)], [
            node("goldAddText2", [stretch(), text("+0", 52, GOLD_TEXT, (GOLD_OUTLINE, 4), bold=True)]),
        ]),
        node("base", [rt((-view_w / 2 + 90, -view_h / 2 + 36), (170, 50)), deco("#FFFFFFCC", radius=25)], [
            node("goldAddText", [stretch(), text(" + 0", 28, "#B37400", bold=True)]),
        ]),
    ] + [badge("multiply%d" % (i + 3), c, (view_w / 2 - 70, -view_h / 2 + 70), 120)
         for i, c in enumerate(("x2", "x5", "x10"))])
    get = button("getButton", (0, -290), (440, 104), SECONDARY, "看视频领取翻倍", icon=video_icon((-170, 0)))
    get["components"].append(pulse())
    next_ui = node("nextUI", [rt((0, -150), (w, 640))], [
        node("coins", [rt((0, 40), (view_w, view_h))], [coins_view]),
        get,
    ], active=False)
    # What the reels pay, in the space the reward takes over once they stop (drawn under it).
    rows = []
    for i, (caption, mult) in enumerate((("三个相同", "x10"), ("两个相同", "x5"), ("全不相同", "x2"))):
        y = 90 - i * 110
        rows.append(node("row%d" % i, [rt((0, y), (520, 92)), deco(CREAM, radius=46, outline={"width": 3, "color": CREAM_LINE})], [
            node("caption", [rt((-80, 0), (300, 60)), text(caption, 32, TEXT_DARK, bold=True, alignment="MiddleLeft")]),
            badge("mult", mult, (180, 0), 76, active=True),
        ]))
    paytable = node("paytable", [rt((0, -150), (560, 360))], rows)
    p = node("panel", [rt((0, -20), (w, h)), img("#FFFFFF", radius=32, shadow=True)], [
        node("titleBg", [rt((0, h / 2 + 10), (520, 104)), img("#FFB43C", gradient=["#FFD23C", "#FF8A1F"], radius=52,
                                                            outline={"width": 4, "color": "#B35C00"}, shadow=True,
                                                            raycastTarget=False)], [
            node("title", [stretch(), text("幸运翻倍", 48, "#FFFFFF", ("#B35C00", 4), bold=True)]),
        ]),
        machine,
        earned,
        paytable,
        next_ui,
        node("returnButton", [rt((0, -h / 2 + 50), (300, 60)), img("#FFFFFF00"), {"type": "Button"}],
             [label("text", "直接领取", 28, "#9A7A5A")]),
    ])
    # The coins fall in a little 3-D room of their own (placed far below the level by the window);
    # its camera films them for the raw image "gold" and clears to transparent over the tray.
    birth = node("birthgold", [], [
        {"name": "Camera", "transform": {"position": [0, 0.6, -20]}, "components": [{
            "type": "Camera", "orthographic": True, "orthographicSize": 4.2, "near": 1, "far": 60,
            "clearFlags": "SolidColor", "backgroundColor": "#FFF4DE00", "cullingMask": ["SceneObj"], "depth": -10}]},
        {"name": "floor", "layer": "Ground", "transform": {"position": [0, -2.4, 0]},
         "components": [{"type": "BoxCollider", "size": [24, 1, 8]}]},
        {"name": "wallBack", "layer": "Ground", "transform": {"position": [0, 2, 2.2]},
         "components": [{"type": "BoxCollider", "size": [24, 10, 1]}]},
        {"name": "wallFront", "layer": "Ground", "transform": {"position": [0, 2, -2.2]},
         "components": [{"type": "BoxCollider", "size": [24, 10, 1]}]},
        {"name": "birthPos", "transform": {"position": [0, 5.5, 0], "scale": [1.3, 1.3, 1.3]}, "components": []},
        {"name": "rain", "active": False,
         "components": [{"type": "BirthGold", "size": [3.6, 0.8, 0.8], "delayTime": 0.03}]},
    ])
    nextui_state = {"name": "NextUI", "length": 0.35, "tracks": [
        {"path": "panel/nextUI", "property": "scale", "ease": "OutBack", "keys": [[0, 0.6], [0.35, 1]]},
        {"path": "panel/nextUI", "property": "alpha", "keys": [[0, 0], [0.15, 1]]}]}
    return node("SettleRewardUI", [stretch(), {"type": "Animator", "popUpTarget": "panel", "states": [nextui_state]}],
                [node("bg", [stretch(), img("#000000B8")]), p, birth])


def main():
    root = resources_root(__doc__)
    write_templates((sign_in_ui(), lucky_wheel_ui(), sector_look(1), sector_look(2), sector_look(3),
                     settle_reward_ui()), root)


if __name__ == "__main__":
    main()
