#!/usr/bin/env python3
"""Writes the settlement windows' templates under resources/ui/ in the game's look (the panel,
button and backdrop of tools/uitemplates/startup_windows.py, imported so the look has one
definition; the icons of tools/ui-sprites/settle_sprites.py):
  SettleNormalUI: the level summary: a ribbon title with three stars, the stars and gold won, the
    toy bonus row, the star bar (with its full-bar glow), share / next level / home.
  SettleFailUI: the revival offer: time-up or full-slots face, the countdown ring, the revival
    note (+300 seconds, one more slot), the video button, restart / home.
  SettleFailEndUI: the defeat screen: a sad toy, restart / home.
  RewardUI and RewardItem: the reward list and one reward card (icon with its "+amount").
Child names the game looks up are the ones the window classes find in Awake.
Run from anywhere; the files are committed, so the game never needs Python. --out DIR writes them
under DIR instead of resources/."""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from startup_windows import (MUTED, PRIMARY, SECONDARY, TEXT_DARK, button, deco, img, node, panel,  # noqa: E402
                             resources_root, rt, stretch, text, write_templates)

GOLD_TEXT = "#FFC629"
GOLD_OUTLINE = "#B37400"
STAR = "#FFE45C"


def sprite(name, path, pos, size, color="#FFFFFF"):
    return node(name, [rt(pos, size), deco(color, sprite=path)])


def video_icon(pos=(-120, 0), size=60):
    return sprite("icon", "ui/sprites/video", pos, (size, size))


def pop_window(name, backdrop_name, backdrop_color, panel_node, extra=None):
    """A window whose pop-in scales the panel over a backdrop of the given name."""
    return node(name, [stretch(), {"type": "Animator", "popUpTarget": "panel"}],
                [node(backdrop_name, [stretch(), img(backdrop_color)]), panel_node] + (extra or []))


def value_row(name, pos, icon_path, caption, value_name, value, color, outline):
    """A rounded strip: a caption on the left, an icon and a large counter on the right."""
    return node(name, [rt(pos, (540, 88)), deco("#FFF4DE", radius=44, outline={"width": 3, "color": "#F5D9A6"})], [
        node("caption", [rt((-150, 0), (200, 60)), text(caption, 30, TEXT_DARK, alignment="MiddleLeft")]),
        sprite("icon", icon_path, (20, 0), (72, 72)),
        node(value_name, [rt((160, 0), (170, 70)),
                          text(value, 44, color, (outline, 3), bold=True, alignment="MiddleLeft")]),
    ])


def ribbon(title):
    """The gold ribbon with three stars above the summary's panel (titleBg)."""
    stars = [sprite("star%d" % i, "effect/starbig_fx", pos, (s, s))
             for i, (pos, s) in enumerate((((-130, 70), 96), ((0, 100), 128), ((130, 70), 96)))]
    return node("titleRoot", [rt((0, 362), (600, 220))], stars + [
        node("tailL", [rt((-250, -24), (120, 76)), deco("#E07B12", radius=16)]),
        node("tailR", [rt((250, -24), (120, 76)), deco("#E07B12", radius=16)]),
        node("titleBg", [rt((0, -10), (520, 104)), img("#FFB43C", gradient=["#FFD23C", "#FF8A1F"], radius=52,
                                                       outline={"width": 4, "color": "#B35C00"}, shadow=True,
                                                       raycastTarget=False)], [
            node("title", [stretch(), text("恭喜过关", 48, "#FFFFFF", ("#B35C00", 4), bold=True)]),
        ]),
    ])


def star_bar(pos):
    """The star box progress: track, fill (starProgress), count (starProText), the full glow."""
    return node("starBar", [rt(pos, (540, 120))], [
        node("caption", [rt((0, 34), (540, 44)), text("星星宝箱进度", 26, TEXT_DARK)]),
        node("track", [rt((0, -18), (500, 44)), deco("#EADFCB", radius=22, outline={"width": 3, "color": "#D9C3A0"})], [
            node("starProgress", [rt((0, 0), (492, 36)), deco("#FFD23C", gradient=["#FFE45C", "#FFB81C"], radius=18,
                                                               fillMethod="Horizontal", fillAmount=0.1,
                                                               fillOrigin="Left")]),
            node("starProText", [stretch(), text("0/300", 28, "#FFFFFF", ("#B37400", 3), bold=True)]),
        ]),
        sprite("starIcon", "effect/starbig_fx", (-262, -18), (76, 76)),
        node("starFull", [rt((262, -18), (90, 90)), deco("#FFF3A0AA", radius=45)], [
            sprite("starEffect", "effect/starbig_glow", (0, 0), (90, 90), "#FFE45C"),
            node("mark", [rt((0, 0), (90, 40)), text("满!", 28, "#FFFFFF", ("#B35C00", 3), bold=True)]),
        ], active=False),
    ])


def settle_normal_ui():
    toy_bonus = node("toyBonus", [rt((0, 26), (540, 60)), deco("#FFE9F7", radius=30,
                                                                outline={"width": 3, "color": "#F7B8E3"})], [
        node("caption", [rt((-170, 0), (180, 50)), text("玩具加成", 26, "#B23A8C", bold=True)]),
        sprite("goldIcon", "ui/sprites/coin", (-40, 0), (44, 44)),
        node("toyGold", [rt((30, 0), (100, 50)), text("+0%", 28, GOLD_TEXT, (GOLD_OUTLINE, 2), bold=True)]),
        sprite("starIcon", "effect/starbig_fx", (120, 0), (48, 48)),
        node("toyStar", [rt((185, 0), (90, 50)), text("+0", 28, STAR, (GOLD_OUTLINE, 2), bold=True)]),
    ])
    share = button("shareBtn", (130, -212), (280, 88), SECONDARY, "分享",
                   icon=sprite("icon", "ui/sprites/share", (-104, 0), (48, 48)))
    # The share reward sits on the button's right: a coin and "+1000".
    share["children"][-1]["components"][0] = rt((-40, 0), (80, 88))
    share["children"][-1]["components"][1]["fontSize"] = 32
    share["children"] += [
        sprite("coin", "ui/sprites/coin", (20, 0), (40, 40)),
        node("shareAddText", [rt((86, 0), (100, 70)), text("+1000", 28, "#FFFFFF", ("#1F6E12", 3), bold=True,
                                                           alignment="MiddleLeft")]),
    ]
    p = node("panel", [rt((0, -10), (640, 800)), img("#FFFFFF", radius=32, shadow=True)], [
        ribbon("恭喜过关"),
        node("level", [rt((0, 268), (540, 50)), text("本关奖励", 30, TEXT_DARK, bold=True)]),
        value_row("starRow", (0, 196), "effect/starbig_fx", "获得星星", "starAddText", "+0", STAR, GOLD_OUTLINE),
        value_row("goldRow", (0, 100), "ui/sprites/coin", "获得金币", "goldAddText", "+0", GOLD_TEXT, GOLD_OUTLINE),
        toy_bonus,
        star_bar((0, -84)),
        # The return button sits right under the star bar with nothing above it or to its upper
        # right: the end-of-level guides put their fingertip there. Continue is the bottom row.
        # Alone (no sharing on the platform) the return button moves to the middle.
        button("returnBtn", (-150, -212), (240, 88), MUTED, "返回首页"),
        share,
        button("continueBtn", (0, -320), (440, 104), PRIMARY, "下一关"),
    ])
    return pop_window("SettleNormalUI", "bg", "#000000B8", p)


def slots_icon():
    """Seven slots, all taken (the full-slots face)."""
    colours = ["#FF6B6B", "#4A9BF0", "#7ED957", "#FFB43C", "#7A5CFF", "#FF6B6B", "#4A9BF0"]
    cells = []
    for i, c in enumerate(colours):
        x = (i - 3) * 62
        cells.append(node("slot%d" % i, [rt((x, 0), (56, 56)), deco("#F3D9A4", radius=14,
                                                                    outline={"width": 3, "color": "#C9975B"})], [
            node("toy", [rt((0, 0), (34, 34)), deco(c, radius=17)]),
        ]))
    return node("icon", [rt((0, 16), (460, 90))], cells)


def settle_fail_ui():
    time_face = node("failTimeEnd", [rt((0, 210), (540, 200))], [
        sprite("icon", "effect/time_fx", (0, 24), (120, 120)),
        node("label", [rt((0, -58), (540, 56)), text("时间到啦!", 40, "#FF3B30", ("#FFFFFF", 3), bold=True)]),
    ])
    full_face = node("failIsMax", [rt((0, 210), (540, 200))], [
        slots_icon(),
        node("label", [rt((0, -58), (540, 56)), text("格子满啦!", 40, "#FF3B30", ("#FFFFFF", 3), bold=True)]),
    ], active=False)
    ring = node("countdown", [rt((0, 40), (150, 150)), deco("#EADFCB", radius=75)], [
        node("progress", [rt((0, 0), (150, 150)), deco("#FFA31A", gradient=["#FFD23C", "#FF8A1F"], radius=75,
                                                      fillMethod="Radial360", fillAmount=1, fillOrigin="Top",
                                                      fillClockwise=False)]),
        node("inner", [rt((0, 0), (118, 118)), deco("#FFFFFF", radius=59)]),
        node("timeText", [rt((0, 0), (118, 118)), text("4", 64, "#FF8A1F", ("#B35C00", 2), bold=True)]),
    ])
    note = node("reviveNote", [rt((0, -84), (540, 70)), deco("#EAF8E4", radius=35,
                                                              outline={"width": 3, "color": "#BFE5B0"})], [
        sprite("clock", "effect/time_fx", (-210, 0), (52, 52)),
        node("addTimeText", [rt((-110, 0), (150, 56)), text("+300秒", 32, "#3FAE2A", ("#FFFFFF", 2), bold=True)]),
        node("everAdd", [rt((110, 0), (260, 56))], [
            node("lock", [rt((-100, 0), (40, 44))], [
                node("shackle", [rt((0, 10), (28, 32)), deco("#5E6B80", radius=14)], [
                    node("hole", [rt((0, -2), (14, 22)), deco("#EAF8E4", radius=7)]),
                ]),
                node("body", [rt((0, -8), (40, 28)), deco("#FFB43C", radius=8, outline={"width": 3, "color": "#B35C00"})]),
            ]),
            node("label", [rt((30, 0), (200, 56)), text("多开一个格子", 28, TEXT_DARK, bold=True)]),
        ]),
    ])
    p = panel((600, 820), "挑战失败", [
        time_face, full_face, ring, note,
        button("continueBtn", (0, -196), (460, 110), SECONDARY, "看视频复活", icon=video_icon((-150, 0), 64)),
        button("restartBtn", (-135, -330), (250, 96), PRIMARY, "重新开始"),
        button("returnBtn", (135, -330), (250, 96), MUTED, "返回首页"),
    ], pos=(0, -20))
    return pop_window("SettleFailUI", "backdrop", "#000000B8", p)


def sad_toy(pos):
    """A round toy with a frown: the defeat screen's picture."""
    return node("sadToy", [rt(pos, (180, 180)), deco("#7FD3FF", gradient=["#9FE0FF", "#4A9BF0"], radius=90,
                                                     outline={"width": 6, "color": "#2F6FC0"})], [
        node("eyeL", [rt((-36, 24), (22, 30)), deco("#1F2A44", radius=11)]),
        node("eyeR", [rt((36, 24), (22, 30)), deco("#1F2A44", radius=11)]),
        node("tear", [rt((-40, -8), (14, 22)), deco("#FFFFFFCC", radius=7)]),
        node("cheekL", [rt((-58, -14), (26, 14)), deco("#FF9FB5AA", radius=7)]),
        node("cheekR", [rt((58, -14), (26, 14)), deco("#FF9FB5AA", radius=7)]),
        {"name": "mouthL", "transform": {"rotation": [0, 0, 20]},
         "components": [rt((-14, -44), (34, 8)), deco("#1F2A44", radius=4)]},
        {"name": "mouthR", "transform": {"rotation": [0, 0, -20]},
         "components": [rt((14, -44), (34, 8)), deco("#1F2A44", radius=4)]},
    ])


def settle_fail_end_ui():
    p = panel((600, 680), "挑战失败", [
        sad_toy((0, 140)),
        node("message", [rt((0, 0), (520, 50)), text("很遗憾，没能通过本关", 32, TEXT_DARK, bold=True)]),
        node("hint", [rt((0, -50), (520, 44)), text("再试一次，一定可以的!", 26, "#9A7A5A")]),
        button("restartBtn", (0, -160), (420, 104), PRIMARY, "重新挑战"),
        button("returnBtn", (0, -270), (300, 88), MUTED, "返回首页"),
    ])
    return pop_window("SettleFailEndUI", "backdrop", "#000000B8", p)


def reward_ui():
    glow = node("glow", [rt((0, 60), (560, 300)), deco("#FFF4DE", radius=28, outline={"width": 3, "color": "#F5D9A6"})])
    p = panel((620, 660), "恭喜获得", [
        glow,
        node("content", [rt((0, 60), (560, 300))]),
        button("FetchButton", (-140, -230), (250, 100), PRIMARY, "领取"),
        button("AdsButton", (140, -230), (250, 100), SECONDARY, "双倍", icon=video_icon((-70, 0), 52)),
    ])
    return pop_window("RewardUI", "backdrop", "#000000B8", p)


def reward_item():
    return node("RewardItem", [rt((0, 0), (160, 190)), deco("#FFFFFF", radius=20, shadow=True,
                                                             outline={"width": 4, "color": "#FFB43C"})], [
        node("shine", [rt((0, 40), (140, 90)), deco("#FFF1C9", radius=45)]),
        node("icon", [rt((0, 22), (110, 110)), deco("#FFFFFF", sprite="ui/sprites/default")], [
            node("amout", [rt((0, -92), (160, 50)), text("+0", 34, GOLD_TEXT, (GOLD_OUTLINE, 3), bold=True)]),
        ]),
    ])


def main():
    write_templates((settle_normal_ui(), settle_fail_ui(), settle_fail_end_ui(), reward_ui(), reward_item()),
                    resources_root(__doc__))


if __name__ == "__main__":
    main()
