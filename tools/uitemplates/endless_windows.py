#!/usr/bin/env python3
"""Writes the endless mode's templates under resources/ in the game's look (the panel, buttons and
backdrop of tools/uitemplates/startup_windows.py):
  ui/BattleEndlessUI: the battle screen (ui/BattleUI, read from the tree) with the table gauge
    (progress, progressText, tipImg) in place of the level badge;
  ui/PauseEndlessUI: the run's pause window (title, infoMes, addTrophy0..3, continue, home);
  ui/BattleEndlessStartUI: the entry window (item1..3 ranking rows, myRank, the start buttons,
    tipMes);
  ui/SettleEndlessUI: the run's settlement (waveText, infoMes, trophyPos0..4 / trophyText0..4 with
    the first three rows faded by their canvas groups, the starMove badge, returnBtn, shareBtn);
  ui/EndlessRewardUI: the ranking reward (rankText, starNum, rewardBtn);
  ui/RankUI and ui/RankItem: the trophy ranking (a scrolled listRoot of RankItem rows, myItem,
    the countdown time, the changeBtn toggle with changeText, closeBtn) and its row;
  ui/RichRankUI and ui/RichRankItem: the wealth ranking (a scrolled content of RichRankItem rows,
    myself, closeButton) and its row;
  effect/trophy, effect/star: the flying trophy and star icons.
Run from anywhere (--out DIR: under DIR instead of resources/); the files are committed, so the
game never needs Python."""
import copy
import json
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from startup_windows import (MUTED, PRIMARY, SECONDARY, TEXT_DARK, RESOURCES, button, close_button,  # noqa: E402
                             deco, img, node, panel, resources_root, rt, text, window, write_json)

TROPHY = "ui/sprites/endless/trophy"
STAR = "effect/starbig_fx"
GOLD_TEXT = "#FFC629"
GOLD_OUTLINE = "#B37400"
MUTED_TEXT = "#8A6A4A"


def sprite(name, path, pos, size):
    return node(name, [rt(pos, size), deco("#FFFFFF", sprite=path)])


def gauge():
    """The table gauge under the top bar: the fill (green to red, set by the game), the count in
    sets of three against the limit, and the tip beside it."""
    return node("gauge", [rt((230, -196), (380, 56), (0, 1), (0, 1)),
                          deco("#00000066", radius=28, outline={"width": 3, "color": "#1F4E8C"})], [
        node("progress", [rt((0, 0), (364, 40)),
                          deco("#4DD959", radius=20, fillMethod="Horizontal", fillAmount=0)]),
        node("progressText", [rt((0, 0), (300, 50)),
                              text("0/24", 32, "#FFFFFF", ("#1F4E8C", 3), bold=True, alignment="MiddleCenter")]),
        node("tipImg", [rt((222, 0), (64, 64)), deco("#FFFFFF", sprite="ui/sprites/endless/tip_safe")]),
    ])


def battle_endless_ui(root):
    with open(os.path.join(root, "ui", "BattleUI.json"), encoding="utf-8") as f:
        screen = json.load(f)
    screen = copy.deepcopy(screen)
    screen["name"] = "BattleEndlessUI"
    top = next(c for c in screen["children"] if c["name"] == "top")
    top["children"] = [c for c in top["children"] if c["name"] != "stage"] + [gauge()]
    # The star counter counts trophies here.
    for c in top["children"]:
        if c["name"] == "star":
            for part in c["children"]:
                if part["name"] == "icon":
                    part["components"][1]["sprite"] = TROPHY
    return screen


def trophy_row(i, y, caption):
    return node("row%d" % i, [rt((0, y), (500, 60)), deco("#FFF4DE", radius=30,
                                                           outline={"width": 3, "color": "#F5D9A6"})], [
        node("caption", [rt((-110, 0), (240, 50)), text(caption, 28, TEXT_DARK, alignment="MiddleLeft")]),
        sprite("icon", TROPHY, (110, 0), (48, 48)),
        node("addTrophy%d" % i, [rt((190, 0), (110, 50)),
                                 text("+0", 32, GOLD_TEXT, (GOLD_OUTLINE, 2), bold=True, alignment="MiddleLeft")]),
    ])


def pause_endless_ui():
    p = panel((600, 820), "无尽 - 第 1 波", [
        node("infoMes", [rt((0, 240), (500, 130)), text("特殊玩具: 0\n15+连击 : 0\n最大连击: 0", 28, TEXT_DARK,
                                                        alignment="MiddleCenter")]),
        trophy_row(0, 140, "特殊玩具"),
        trophy_row(1, 70, "连击奖励"),
        trophy_row(2, 0, "最大连击"),
        trophy_row(3, -70, "星星"),
        button("ContinueButton", (0, -190), (400, 100), PRIMARY, "继续游戏"),
        button("HomeButton", (0, -310), (400, 100), MUTED, "结束并结算"),
    ])
    return window("PauseEndlessUI", p)


def rank_row(name, pos, width=520, active=True):
    """One ranking row as Utils::UpdateRankItem fills it: rankRoot (its text), rankbg (the medal),
    name, trophyNum, starNum, ziji (the own-row mark) and bg (tinted for the own row)."""
    return node(name, [rt(pos, (width, 76))], [
        node("bg", [rt((0, 0), (width, 76)), img("#FFF4DE", radius=20, outline={"width": 3, "color": "#F5D9A6"})]),
        node("ziji", [rt((-width / 2 + 10, 0), (12, 56)), deco("#FF8A1F", radius=6)], active=False),
        node("rankRoot", [rt((-width / 2 + 56, 0), (70, 60))], [
            node("rankText", [rt((0, 0), (70, 60)), text("4", 34, "#B35C00", bold=True, alignment="MiddleCenter")]),
        ]),
        node("rankbg", [rt((-width / 2 + 56, 0), (60, 60)), deco("#FFD23C", radius=30,
                                                                 outline={"width": 3, "color": "#B37400"})],
             active=False),
        node("name", [rt((-20, 0), (width / 2, 60)), text("未上榜", 28, TEXT_DARK, alignment="MiddleLeft")]),
        node("trophyNum", [rt((width / 2 - 90, 0), (120, 60)),
                           text("0", 30, GOLD_TEXT, (GOLD_OUTLINE, 2), bold=True, alignment="MiddleRight")], [
            sprite("icon", TROPHY, (-90, 0), (40, 40)),
        ]),
        node("starNum", [rt((width / 2 - 90, 0), (120, 60)),
                         text("+0", 30, "#FFE45C", (GOLD_OUTLINE, 2), bold=True, alignment="MiddleRight")], [
            sprite("icon", STAR, (-90, 0), (40, 40)),
        ], active=False),
    ])


def battle_endless_start_ui():
    start_free = button("startBtn", (0, -250), (420, 104), PRIMARY, "开始挑战")
    start_video = button("startWatchBtn", (0, -250), (420, 104), SECONDARY, "看视频开始",
                         icon=sprite("icon", "ui/sprites/video", (-150, 0), (60, 60)))
    p = panel((640, 780), "无尽模式", [
        sprite("cup", TROPHY, (0, 240), (120, 120)),
        node("hint", [rt((0, 160), (560, 40)), text("本期排行", 28, TEXT_DARK, bold=True)]),
        rank_row("item1", (0, 100)),
        rank_row("item2", (0, 16)),
        rank_row("item3", (0, -68)),
        node("myRankCaption", [rt((-80, -150), (240, 50)), text("我的排名:", 30, TEXT_DARK, alignment="MiddleRight")]),
        node("myRank", [rt((110, -150), (140, 50)),
                        text("100+", 34, "#FF8A1F", ("#FFFFFF", 2), bold=True, alignment="MiddleLeft")]),
        start_free,
        start_video,
        node("tipMes", [rt((0, -250), (560, 80)), text("今日挑战次数已用完，明天再来吧~", 28, "#9E1C18",
                                                     alignment="MiddleCenter")], active=False),
        close_button("closeBtn", (290, 360)),
    ])
    return window("BattleEndlessStartUI", p)


def settle_row(i, y, caption, faded):
    comps = [rt((0, y), (520, 70)), deco("#FFF4DE", radius=35, outline={"width": 3, "color": "#F5D9A6"})]
    if faded:
        comps.append({"type": "CanvasGroup", "alpha": 0})
    return node("row%d" % i, comps, [
        node("caption", [rt((-120, 0), (240, 56)), text(caption, 30, TEXT_DARK, alignment="MiddleLeft")]),
        sprite("trophyPos%d" % i, TROPHY, (90, 0), (56, 56)),
        node("trophyText%d" % i, [rt((185, 0), (130, 56)),
                                  text("+0", 36, GOLD_TEXT, (GOLD_OUTLINE, 3), bold=True, alignment="MiddleLeft")]),
    ])


def settle_endless_ui():
    share = button("shareBtn", (140, -330), (260, 96), SECONDARY, "分享",
                   icon=sprite("icon", "ui/sprites/share", (-96, 0), (48, 48)))
    share["children"][-1]["components"][0] = rt((-36, 0), (80, 96))
    share["children"] += [
        sprite("coin", "ui/sprites/coin", (20, 0), (40, 40)),
        node("addShareGoldText", [rt((80, 0), (100, 70)), text("+1000", 28, "#FFFFFF", ("#1F6E12", 3), bold=True,
                                                               alignment="MiddleLeft")]),
    ]
    badge = node("starMove", [rt((0, 0), (200, 64)), deco("#FF8A1F", radius=32,
                                                           outline={"width": 3, "color": "#FFFFFF"})], [
        sprite("icon", TROPHY, (-62, 0), (48, 48)),
        node("text", [rt((24, 0), (120, 56)), text("+0", 34, "#FFFFFF", ("#B35C00", 3), bold=True)]),
    ], active=False)
    p = panel((660, 940), "无尽结算", [
        node("waveCaption", [rt((-40, 325), (220, 56)), text("到达波数", 30, TEXT_DARK, alignment="MiddleRight")]),
        node("waveText", [rt((150, 325), (120, 60)), text("1", 44, "#FF8A1F", ("#FFFFFF", 2), bold=True,
                                                         alignment="MiddleLeft")]),
        node("infoMes", [rt((0, 225), (520, 130)), text("", 28, TEXT_DARK, alignment="UpperLeft")]),
        settle_row(0, 120, "特殊玩具", True),
        settle_row(1, 40, "连击奖励", True),
        settle_row(2, -40, "最大连击", True),
        settle_row(3, -130, "本次奖杯", False),
        settle_row(4, -210, "奖杯总数", False),
        button("returnBtn", (-140, -330), (240, 96), MUTED, "返回首页"),
        share,
        badge,
    ])
    return window("SettleEndlessUI", p)


def endless_reward_ui():
    p = panel((600, 620), "排名奖励", [
        sprite("cup", TROPHY, (0, 150), (150, 150)),
        node("rankText", [rt((0, 30), (520, 60)), text("无尽排名:1", 38, TEXT_DARK, bold=True)]),
        node("stars", [rt((0, -60), (300, 80)), deco("#FFF4DE", radius=40,
                                                      outline={"width": 3, "color": "#F5D9A6"})], [
            sprite("icon", STAR, (-80, 0), (64, 64)),
            node("starNum", [rt((40, 0), (160, 64)), text("+0", 40, "#FFE45C", (GOLD_OUTLINE, 3), bold=True,
                                                          alignment="MiddleLeft")]),
        ]),
        button("rewardBtn", (0, -200), (400, 104), PRIMARY, "领取奖励"),
    ])
    return window("EndlessRewardUI", p)


def rank_item():
    row = rank_row("RankItem", (0, 0), 560)
    row["components"][0] = rt((0, 0), (560, 76), (0.5, 1), (0.5, 1))
    return row


def rank_ui():
    scroll = node("scroll", [rt((0, -10), (580, 760)), img("#FFFFFF00"),
                             {"type": "ScrollRect", "content": "listRoot"}], [
        node("listRoot", [rt((0, 0), (0, 0), (0, 1), (1, 1), (0.5, 1))]),
    ])
    own = rank_row("myItem", (0, -440), 560)
    p = panel((640, 1100), "无尽排行榜", [
        node("time", [rt((0, 410), (600, 44)), text("0天0时0分后 重置并发放排名奖励", 26, "#B35C00",
                                                   alignment="MiddleCenter")]),
        scroll,
        own,
        button("changeBtn", (0, -520), (300, 80), SECONDARY, "显示奖励"),
        close_button("closeBtn", (300, 530)),
    ])
    for c in p["children"]:
        if c["name"] == "changeBtn":
            c["children"][-1]["name"] = "changeText"
    return window("RankUI", p)


def rich_rank_row(name, pos, width=560):
    """One wealth-ranking row as RichRankUI fills it: bg1 (the stripe of odd ranks), ziji (the
    own-row mark), rankText with the rankbg medal over it, name, stage (the level) and money."""
    return node(name, [rt(pos, (width, 76), (0.5, 1), (0.5, 1))], [
        node("bg", [rt((0, 0), (width, 76)), img("#FFF9EE", radius=20, outline={"width": 3, "color": "#F5D9A6"})]),
        node("bg1", [rt((0, 0), (width, 76)), img("#FFEBC7", radius=20, outline={"width": 3, "color": "#F5D9A6"})],
             active=False),
        node("ziji", [rt((-width / 2 + 10, 0), (12, 56)), deco("#FF8A1F", radius=6)], active=False),
        node("rankText", [rt((-width / 2 + 70, 0), (100, 60)),
                          text("4", 30, "#B35C00", bold=True, alignment="MiddleCenter")]),
        node("rankbg", [rt((-width / 2 + 70, 0), (60, 60)), deco("#FFD23C", radius=30,
                                                                 outline={"width": 3, "color": "#B37400"})],
             active=False),
        node("name", [rt((-10, 12), (width / 2, 40)), text("玩家", 28, TEXT_DARK, alignment="MiddleLeft")]),
        node("stageRow", [rt((-10, -20), (width / 2, 30))], [
            node("caption", [rt((-70, 0), (80, 30)), text("关卡", 22, MUTED_TEXT, alignment="MiddleLeft")]),
            node("stage", [rt((20, 0), (120, 30)), text("1", 22, MUTED_TEXT, alignment="MiddleLeft")]),
        ]),
        node("money", [rt((width / 2 - 90, 0), (160, 60)),
                       text("0.00元", 30, "#E8432E", ("#FFFFFF", 2), bold=True, alignment="MiddleRight")]),
    ])


def rich_rank_item():
    return rich_rank_row("RichRankItem", (0, 0))


def rich_rank_ui():
    scroll = node("scroll", [rt((0, 0), (580, 760)), img("#FFFFFF00"),
                             {"type": "ScrollRect", "content": "content"}], [
        node("content", [rt((0, 0), (0, 0), (0, 1), (1, 1), (0.5, 1))]),
    ])
    own = rich_rank_row("myself", (0, -440))
    own["components"][0] = rt((0, -440), (560, 76))
    p = panel((640, 1060), "提现排行榜", [
        node("caption", [rt((0, 405), (600, 40)), text("累计提现金额排行", 26, "#B35C00", alignment="MiddleCenter")]),
        scroll,
        own,
        close_button("closeButton", (300, 510)),
    ])
    return window("RichRankUI", p)


def flight(name, picture, glow=None):
    """A flying icon: a small element that the battle scales, the picture over an optional glow."""
    parts = []
    if glow:
        parts.append(node("glow", [rt((0, 0), (56, 56)), deco("#FFFFFF", sprite=glow)]))
    parts.append(node("icon", [rt((0, 0), (40, 40)), deco("#FFFFFF", sprite=picture)]))
    return node(name, [rt((0, 0), (40, 40), (0, 0), (0, 0))], parts)


def main():
    root = resources_root(__doc__)
    source = RESOURCES  # BattleUI comes from the tree whatever --out says.
    for tmpl in (battle_endless_ui(source), pause_endless_ui(), battle_endless_start_ui(), settle_endless_ui(),
                 endless_reward_ui(), rank_ui(), rank_item(), rich_rank_ui(), rich_rank_item()):
        write_json(os.path.join(root, "ui", tmpl["name"] + ".json"), tmpl)
    write_json(os.path.join(root, "effect", "trophy.json"), flight("trophy", TROPHY, "effect/goldbig_glow"))
    write_json(os.path.join(root, "effect", "star.json"), flight("star", STAR, "effect/starbig_glow"))


if __name__ == "__main__":
    main()
