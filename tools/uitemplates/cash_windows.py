#!/usr/bin/env python3
"""Writes the cash windows' templates under resources/ui/ in the game's look (the helpers of
tools/uitemplates/startup_windows.py, imported so the look has one definition):
  NormalRedPacketUI, BattleRedPacketUI  a red envelope: the closed flap with its gold "开" button
                     ("wxGo", "OpenButton"), the amount label "money" (FlowMoneyHelper, hidden
                     until opened) and the close button "CloseButton"
  GainMoneyUI        the gain: "money" ("0.35Y"), the regular packet's picture "changgui", OK
  TiXianSuccessUI    the note after a withdrawal, "CloseButton"
  StarsUI            the star box: stars towards the next box, the star balance, the threshold,
                     the event's countdown, "openButton", "lijiTxButton", "closeButton"
Run from anywhere (--out DIR: under DIR instead of resources/); the files are committed, so the
game never needs Python."""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from startup_windows import (PRIMARY, SECONDARY, TEXT_DARK, button, close_button, deco, img, label, node, panel,  # noqa: E402
                             resources_root, rt, text, window, write_templates)

RED_TOP, RED_BOTTOM = "#FF5A4E", "#D7261E"
GOLD = "#FFD87A"
GOLD_DEEP = "#E8A93A"


def turned(n, degrees):
    n["transform"] = {"rotation": [0, 0, degrees]}
    return n


def envelope(name, caption, hint):
    """The red envelope; its flap and button make "wxGo", the opened amount sits under it."""
    w, h = 560, 760
    flap = node("wxGo", [rt((0, 0), (w, h)), deco("#00000000")], [
        node("flap", [rt((0, 150), (w, 380)), deco("#E53A30", gradient=["#F04A3E", "#C92018"], radius=40)]),
        node("rim", [rt((0, -40), (w - 60, 8)), deco("#B81A14", radius=4)]),
        node("coin", [rt((0, -40), (220, 220)), deco(GOLD_DEEP, radius=110)]),
        node("hint", [rt((0, -250), (w - 80, 60)), text(hint, 30, "#FFE9B8")]),
    ])
    open_btn = node("OpenButton", [rt((0, -40), (190, 190)),
                                   img(GOLD, gradient=["#FFE7A0", GOLD_DEEP], radius=95,
                                       outline={"width": 6, "color": "#FFF4CF"}, shadow=True),
                                   {"type": "Button"}],
                    [label("label", "开", 84, "#B3261E", bold=True)])
    amount = node("money", [rt((0, 40), (w - 60, 140)),
                            text("0.00Y", 96, "#FFE27A", ("#8C1410", 4), bold=True),
                            {"type": "FlowMoneyHelper"}], active=False)
    body = node("panel", [rt((0, 20), (w, h)),
                          img(RED_TOP, gradient=[RED_TOP, RED_BOTTOM], radius=44, shadow=True)], [
        node("title", [rt((0, 300), (w - 40, 70)), text(caption, 44, "#FFF1C9", ("#8C1410", 3), bold=True)]),
        flap,
        amount,
        open_btn,
        node("unit", [rt((0, -320), (w - 80, 50)), text("现金红包 · 可提现到微信", 26, "#FFD9C2")]),
        close_button("CloseButton", (w / 2 - 20, h / 2 - 20)),
    ])
    return window(name, body)


def gain_money_ui():
    p = panel((600, 620), "恭喜获得", [
        node("changgui", [rt((0, 110), (200, 160))], [
            node("packet", [rt((0, 0), (150, 160)), deco(RED_TOP, gradient=[RED_TOP, RED_BOTTOM], radius=24)]),
            node("seal", [rt((0, 10), (70, 70)), deco(GOLD, radius=35)]),
        ]),
        node("money", [rt((0, -40), (520, 110)), text("0.00Y", 80, "#E53A30", ("#FFFFFF", 3), bold=True)]),
        node("note", [rt((0, -120), (520, 44)), text("红包已存入余额", 28, TEXT_DARK)]),
        button("CloseButton", (0, -215), (360, 100), PRIMARY, "开心收下"),
    ])
    return window("GainMoneyUI", p)


def tixian_success_ui():
    p = panel((600, 600), "提现成功", [
        node("tick", [rt((0, 110), (160, 160)), deco("#3FAE2A", gradient=["#7ED957", "#3FAE2A"], radius=80)], [
            turned(node("a", [rt((-23, -7), (56, 18)), deco("#FFFFFF", radius=9)]), -45),
            turned(node("b", [rt((28, 10), (104, 18)), deco("#FFFFFF", radius=9)]), 45),
        ]),
        node("note", [rt((0, -40), (520, 90)), text("提现申请已提交，\n将在24小时内到账微信零钱", 30, TEXT_DARK)]),
        button("CloseButton", (0, -200), (360, 100), PRIMARY, "我知道了"),
    ])
    return window("TiXianSuccessUI", p)


def stars_ui():
    p = panel((640, 860), "星星宝箱", [
        node("curStage", [rt((0, 300), (560, 44)), text("当前关卡 - 1", 28, TEXT_DARK)]),
        node("box", [rt((0, 170), (220, 180))], [
            node("lid", [rt((0, 50), (200, 60)), deco(GOLD_DEEP, radius=18)]),
            node("body", [rt((0, -25), (180, 110)), deco("#FFB43C", gradient=["#FFC75A", "#E88A1A"], radius=18)]),
            node("lock", [rt((0, 10), (44, 44)), deco("#FFF1C9", radius=22)]),
        ]),
        node("starProgress", [rt((0, 50), (560, 50)), text("0/10", 40, "#FF8A1F", ("#FFFFFF", 3), bold=True)]),
        node("goldTitle", [rt((-120, -30), (240, 40)), text("星星余额(元)", 26, TEXT_DARK)]),
        node("goldAmout", [rt((120, -30), (240, 50)), text("0", 40, "#E53A30", bold=True)]),
        node("leijiAmout", [rt((0, -90), (560, 40)), text("累计0.00可提现", 26, TEXT_DARK)]),
        node("activityTime", [rt((0, -140), (560, 40)), text("", 26, "#B35C00")]),
        button("openButton", (0, -235), (400, 100), PRIMARY, "看视频开宝箱"),
        button("lijiTxButton", (0, -350), (400, 90), SECONDARY, "立即提现"),
        close_button("closeButton", (290, 400)),
    ])
    return window("StarsUI", p)


def main():
    write_templates((envelope("NormalRedPacketUI", "通关红包", "点击开启，领取现金"),
                     envelope("BattleRedPacketUI", "幸运红包", "消除红包玩具，送你现金"),
                     gain_money_ui(), tixian_success_ui(), stars_ui()), resources_root(__doc__))


if __name__ == "__main__":
    main()
