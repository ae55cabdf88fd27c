#!/usr/bin/env python3
"""Writes the main menu's template, resources/ui/MainUI.json, in the game's look (the buttons and
helpers of tools/uitemplates/startup_windows.py, imported so the look has one definition): the sky
with clouds and a hill, the game's name, the level badge ("stage"), the star progress pill
("starProgess" in "starRoot"), the start button with its week-guide finger ("signFinger"), and the
side buttons with drawn icons (tools/ui-sprites/menu_icons.py), each behind a level wearing a
"lock" badge, and the notice lamp's banner at the top (LampTipsScrollView; it hides itself while
red packets are off). The coin counter is added by the window itself. Run from anywhere (--out DIR: under
DIR instead of resources/); the file is committed, so the game never needs Python."""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from startup_windows import (BLUE_OUTLINE, PRIMARY, cloud, deco, img, node, resources_root, rt, stretch,  # noqa: E402
                             text, toy, write_templates)

ICON = "ui/sprites/menu/"


def sprite(name, pos, size, icon, active=True):
    return node(name, [rt(pos, size), deco("#FFFFFF", sprite=ICON + icon)], active=active)


def red_dot(name, pos, mark="!"):
    return node(name, [rt(pos, (40, 40)), deco("#FF4B4B", radius=20, outline={"width": 3, "color": "#FFFFFF"})],
                [node("mark", [stretch(), text(mark, 26, "#FFFFFF", bold=True, raycastTarget=False)])],
                active=False)


def side_button(name, pos, left, icon, caption, lock=False, extra=None, caption_name="label"):
    anchor = (0, 0.5) if left else (1, 0.5)
    children = [
        node("shine", [rt((0, 34), (96, 26)), deco("#FFFFFF99", radius=13)]),
        sprite("icon", (0, 2), (94, 94), icon),
        node(caption_name, [rt((0, -80), (170, 40)), text(caption, 26, "#FFFFFF", (BLUE_OUTLINE, 3), bold=True)]),
    ]
    if lock:
        children.append(sprite("lock", (40, -38), (50, 50), "lock", active=False))
    children += extra or []
    return node(name, [rt(pos, (120, 120), anchor), img("#FFFFFF", gradient=["#FFFFFF", "#D6E8FB"], radius=34,
                                                        outline={"width": 4, "color": BLUE_OUTLINE}, shadow=True),
                       {"type": "Button"}], children)


def star_pop():
    # A star that pops out of the box now and then (StarBoxHelper plays "starPop"; hidden at scale 0).
    return node("starAnim", [rt((0, 40), (60, 60)), deco("#FFFFFF", sprite=ICON + "star"), {
        "type": "Animator", "builtIn": False, "states": [
            {"name": "starPop", "length": 1.0, "loop": False, "tracks": [
                {"property": "position", "ease": "OutSine", "keys": [[0, 0, 40], [1.0, 0, 110]]},
                {"property": "scale", "ease": "InOutSine", "keys": [[0, 0], [0.3, 1.2], [0.7, 1], [1.0, 0]]}]}]}])


def star_box_helper(button_node):
    button_node["components"].append({"type": "StarBoxHelper"})
    return button_node


def round_button(name, pos, anchor, icon):
    return node(name, [rt(pos, (92, 92), anchor, anchor),
                       img("#FFFFFF", gradient=["#FFFFFF", "#D6E8FB"], radius=46,
                           outline={"width": 4, "color": BLUE_OUTLINE}, shadow=True),
                       {"type": "Button"}], [sprite("icon", (0, 0), (70, 70), icon)])


def star_pill():
    return node("starRoot", [rt((272, -150), (240, 64), (0, 1), (0, 1)),
                             deco("#00000055", radius=32, outline={"width": 3, "color": "#FFFFFF80"})], [
        sprite("icon", (-98, 2), (76, 76), "star"),
        node("starProgess", [rt((30, 0), (170, 60)), text("0/200", 34, "#FFFFFF", ("#B37400", 3), bold=True)]),
    ])


def level_badge():
    top, bottom, outline = ("#FFE57A", "#FFB81C", "#B37400")
    return node("level", [rt((0, 200), (300, 300))], [
        node("glow", [rt((0, 0), (300, 300)), deco("#FFFFFF40", radius=150)]),
        node("disc", [rt((0, -6), (236, 236)), deco(top, gradient=[top, bottom], radius=118,
                                                     outline={"width": 7, "color": outline}, shadow=True)], [
            node("inner", [rt((0, 0), (184, 184)), deco("#FFFFFF00", radius=92,
                                                         outline={"width": 4, "color": "#FFFFFF99"})]),
            node("shine", [rt((-40, 64), (70, 30)), deco("#FFFFFFAA", radius=15)]),
        ]),
        node("stage", [rt((0, -14), (236, 140)), text("01", 112, "#FFFFFF", ("#B35C00", 6), bold=True)]),
        node("ribbon", [rt((0, 118), (220, 62)), deco("#FF8A8A", gradient=["#FF8A8A", "#FF5252"], radius=31,
                                                       outline={"width": 4, "color": "#9E2420"}, shadow=True)],
             [node("text", [stretch(), text("关卡", 34, "#FFFFFF", ("#9E2420", 3), bold=True)])]),
    ])


def finger():
    # The week guide: a finger tapping at the start button, looping while it shows.
    return node("signFinger", [rt((190, -60), (116, 116)), deco("#FFFFFF", sprite=ICON + "finger"), {
        "type": "Animator", "builtIn": False, "defaultState": "Tap", "states": [
            {"name": "Tap", "length": 0.9, "loop": True, "tracks": [
                {"property": "position", "ease": "InOutSine", "keys": [[0, 0, 0], [0.45, -18, 18], [0.9, 0, 0]]},
                {"property": "scale", "ease": "InOutSine", "keys": [[0, 1], [0.45, 0.9], [0.9, 1]]}]}]}],
                active=False)


def start_button():
    top, bottom, outline = PRIMARY
    w, h = 440, 132
    return node("startGameButton", [rt((0, -430), (w, h)),
                                    img(top, gradient=[top, bottom], radius=h / 2,
                                        outline={"width": 5, "color": outline}, shadow=True),
                                    {"type": "Button"}], [
        node("shine", [rt((0, 32), (w - 48, 34)), deco("#FFFFFF50", radius=17)]),
        sprite("icon", (-120, 0), (66, 66), "play"),
        node("label", [rt((34, 0), (300, 100)), text("开始游戏", 50, "#FFFFFF", (outline, 4), bold=True)]),
        finger(),
    ])


def scenery():
    return [
        node("bg", [stretch(), img("#7FD3FF", gradient=["#7FD3FF", "#4A9BF0"])]),
        node("sun", [rt((-260, 520), (260, 260)), deco("#FFF6C855", radius=130)]),
        cloud("cloud1", (-200, 330), 0.9),
        cloud("cloud2", (250, 420), 0.7, "B3"),
        cloud("cloud3", (-40, 40), 0.6, "80"),
        node("hillBack", [rt((260, -560), (900, 520)), deco("#6FCF55", gradient=["#8BE06A", "#4FB83A"], radius=260)]),
        node("hill", [rt((-160, -600), (1000, 520)), deco("#7ED957", gradient=["#9BE87A", "#3FAE2A"], radius=260,
                                                          outline={"width": 5, "color": "#5FC441"})]),
        node("title", [rt((0, 415), (600, 110)),
                       text("玩具消消乐", 76, "#FFFFFF", (BLUE_OUTLINE, 6), bold=True,
                            shadow={"offset": [0, -6], "color": "#00000040"})]),
    ]


def toys():
    return node("toys", [rt((0, -120), (440, 200))], [
        node("tray", [rt((0, -60), (420, 64)), deco("#F3D9A4", gradient=["#F3D9A4", "#E2BF80"], radius=32,
                                                     outline={"width": 5, "color": "#C9975B"}, shadow=True)]),
        toy("red", (-130, 8), 104, "#FF7A7A", "#E0413F", "#9E2420"),
        toy("blue", (130, 8), 104, "#7FD3FF", "#4A9BF0", "#2F6FC0"),
        toy("yellow", (0, 26), 122, "#FFE066", "#FFB81C", "#B37400", ball=True),
        node("spark1", [rt((-70, 100), (22, 22)), deco("#FFF6A8", radius=11)]),
        node("spark2", [rt((80, 110), (16, 16)), deco("#FFFFFF", radius=8)]),
    ])


def lamp_banner():
    """The notice lamp: a dark pill with a red "喜报" tag; lines slide through its clipped view."""
    tag = node("tag", [rt((-268, 0), (76, 40)), deco("#FF5A4E", gradient=["#FF7A6E", "#D7261E"], radius=20)],
               [node("text", [stretch(), text("喜报", 22, "#FFF1C9", bold=True, raycastTarget=False)])])
    view = node("viewport", [rt((42, 0), (530, 50)), {"type": "ScrollRect", "content": "contentRect",
                                                      "vertical": False, "horizontal": False}],
                [node("contentRect", [stretch()])])
    return node("LampTipsScrollView", [rt((0, 610), (640, 56)), deco("#00000066", radius=28,
                                                                   outline={"width": 2, "color": "#FFFFFF55"}),
                                       {"type": "LampTipsScrollView"}], [tag, view])


def main_ui():
    left = [
        side_button("SignInButton", (84, 250), True, "calendar", "签到", lock=True),
        side_button("ShopButton", (84, 80), True, "shop", "商店", lock=True),
        side_button("TaskButton", (84, -90), True, "tasks", "任务", lock=True),
        side_button("OfflineButton", (84, -260), True, "offline", "离线收益", caption_name="offlineText",
                    extra=[red_dot("offlineNotice", (44, 44))]),
    ]
    right = [
        side_button("CollectButton", (-84, 250), False, "house", "玩具屋", lock=True),
        side_button("EndlessBtn", (-84, 80), False, "endless", "无尽模式", lock=True),
        side_button("RankBtn", (-84, -90), False, "trophy", "排行榜", lock=True),
        star_box_helper(side_button("StarBoxButton", (-84, -260), False, "starbox", "星星宝箱",
                                    extra=[red_dot("notice", (44, 44)), star_pop()])),
        side_button("ShortCutButton", (-84, -430), False, "shortcut", "桌面图标"),
    ]
    top = [round_button("settingButton", (76, -150), (0, 1), "gear"), star_pill()]
    return node("MainUI", [stretch()], scenery() + [level_badge(), toys()] + left + right + top + [start_button(), lamp_banner()])


def main():
    write_templates((main_ui(),), resources_root(__doc__))


if __name__ == "__main__":
    main()
