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
  RedPacketRegularUI the withdrawal window: the balance "totalMoney", the nine options "tixians"
                     (TiXianItem: six ladder steps, three cash options), the condition rows
                     ("cond", "fill", "ProText", "goto", "done"), the top-up and grab buttons
  AddQQUI            the QQ-group invitation, "OK" and "Cancel"
  RedPacketQiangTiUI the grab's notice, "CloseButton"
  ZhengDianKaiQiangUI the on-the-hour flash draw: the three prizes (MiaoShaItem "red1Comp" ...),
                     the countdown "leftTime", the captions "statusOK"/"statusNo", the scrolling
                     list "content" (MiaoShaSlideContent) and the win and loss panels
  MiaoShaMessage     one line of that list: "text" and the highlight "self"
  RegularRedPacket   the balance widget of the menu and the battle screen: the packet "OpenButton",
                     the balance "currency", the hint "nLevel" in its bubble "hint" (the animator) and the start point "from"
  RedPackageSuit     the menu's cash buttons "LuckyWheelButton", "SignInButton" (with "signFinger"),
                     "ZhengDianButton", "DailyRewardButton"
  DailyRewardUI      the daily reward: the level ("level", "levelPro", "levelProText"), today's
                     pool "todayMoney", the rows' list "content", "AdsButton" with "AdsTimes",
                     "FetchBigReward", "rewardRank", "tipsButton", "closeButton"
  DailyRewardItem    one reward row: "money", "money2", "ProImage", "ProText", "WeiDaBiao", "DaBiao"
  DailyRewardRankUI  the winners: ten rows (DailyRankItem), "prePage", "nextPage", "pageText",
                     "totalCount", "CloseButton"
Run from anywhere (--out DIR: under DIR instead of resources/); the files are committed, so the
game never needs Python."""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from startup_windows import (MUTED, PRIMARY, SECONDARY, TEXT_DARK, button, close_button, deco, img, label, link, node, panel,  # noqa: E402
                             resources_root, rt, stretch, text, window, write_templates)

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


def progress_row(name, pos, caption, active=True, width=600):
    """A tappable row: the caption "cond", a bar "fill", "ProText" and the marks "goto"/"done"."""
    return node(name, [rt(pos, (width, 76)), img("#FFF6E8", radius=20, outline={"width": 3, "color": "#FFD9A0"}),
                       {"type": "Button"}], [
        node("cond", [rt((-width / 2 + 120, 0), (220, 60)),
                      text(caption, 26, TEXT_DARK, richText=True, alignment="MiddleLeft")]),
        node("bar", [rt((50, 0), (190, 26)), deco("#F1E1C8", radius=13)], [
            node("fill", [stretch(6), deco("#FF8A1F", gradient=["#FFB43C", "#FF6A1F"], radius=10,
                                            fillMethod="Horizontal", fillAmount=0)]),
        ]),
        node("ProText", [rt((50, 0), (190, 30)), text("0/0", 22, "#FFFFFF", ("#B35C00", 2), bold=True)]),
        node("goto", [rt((width / 2 - 64, 0), (104, 50)), deco("#FF6A1F", radius=25)],
             [label("t", "去完成", 24, "#FFFFFF", bold=True)]),
        node("done", [rt((width / 2 - 64, 0), (104, 50)), deco("#3FAE2A", radius=25)],
             [label("t", "已完成", 24, "#FFFFFF", bold=True)], active=False),
    ], active=active)


def tixian_item(pos, kind, index, caption):
    return node("tixian%d" % index if kind == 0 else "cash%d" % (index - 6),
                [rt(pos, (190, 104)), img("#FFFFFF00"), {"type": "Button"},
                 {"type": "TiXianItem", "kind": kind, "index": index}], [
        node("unselected", [stretch(), deco("#FFF1DC", radius=18, outline={"width": 3, "color": "#FFD9A0"})]),
        node("selected", [stretch(), deco("#FFE27A", gradient=["#FFE9A8", "#FFC23C"], radius=18,
                                          outline={"width": 5, "color": "#E53A30"})], active=False),
        node("money", [rt((0, 0), (180, 60)), text(caption, 40, "#E53A30", bold=True)]),
    ])


def qiang_ti_button():
    b = button("QiangTiButton", (0, -440), (400, 100), PRIMARY, "立即抢提")
    b["components"] += [{"type": "Animator", "builtIn": False, "defaultState": "Pulse", "states": [
        {"name": "Pulse", "length": 0.8, "loop": False, "tracks": [
            {"property": "scale", "ease": "InOutSine", "keys": [[0, 1], [0.4, 1.08], [0.8, 1]]}]}]},
        {"type": "QiangHelper"}]
    return b


def red_packet_regular_ui():
    xs = (-205, 0, 205)
    options = [tixian_item((xs[i % 3], 285 if i < 3 else 170), 0, i, "0.3Y") for i in range(6)]
    options += [tixian_item((xs[i], -15), 1, 6 + i, "1Y") for i in range(3)]  # Not on the ladder.
    p = panel((680, 1180), "现金提现", [
        node("balanceTitle", [rt((-150, 440), (200, 44)), text("我的余额", 30, TEXT_DARK)]),
        node("totalMoney", [rt((60, 440), (260, 70)), text("0Y", 56, "#E53A30", ("#FFFFFF", 3), bold=True,
                                                          alignment="MiddleLeft")]),
        node("ladderTitle", [rt((0, 370), (600, 40)), text("闯关提现", 28, "#B35C00", bold=True)]),
        node("tixians", [rt((0, 0), (680, 1180))], options),
        node("cashTitle", [rt((0, 70), (600, 40)), text("整点抢提 · 每小时前5分钟与最后4分钟开放", 24, "#B35C00")]),
        node("part3", [rt((0, -100), (600, 40)), text("新人专享：满足条件立即到账", 26, "#3FAE2A", bold=True)]),
        node("part4", [rt((0, -100), (600, 40)), text("完成上一档提现后解锁", 26, "#9AA8BC", bold=True)],
             active=False),
        progress_row("stageButton", (0, -160), "闯过<color='#FF0000'>10</color>关"),
        progress_row("adsTodayButton", (0, -245), "今日观看广告"),
        progress_row("adsTotalButton", (0, -245), "累计广告次数", active=False),
        progress_row("signInButton", (0, -330), "累计签到<color='#FF0000'>1</color>天"),
        progress_row("TiEButton", (0, -245), "看视频涨余额", active=False),
        progress_row("qiangTiButton", (0, -245), "立即抢提", active=False),
        progress_row("qiangTiButtonNo", (0, -245), "看视频涨余额", active=False),
        button("ChuangGuanTXButton", (0, -440), (400, 100), PRIMARY, "立即提现"),
        qiang_ti_button(),
        node("fullfillButton", [rt((0, -440), (10, 10)), {"type": "Button"}], active=False),
        link("QQGroup", (-170, -535), "加入QQ群", 220, color="#FF8A1F", outline="#FFFFFF", size=28),
        link("TipsButton", (170, -535), "提现规则", 220, color="#FF8A1F", outline="#FFFFFF", size=28),
        close_button("CloseButton", (310, 560)),
    ])
    return window("RedPacketRegularUI", p)


def add_qq_ui():
    p = panel((600, 560), "加入QQ群", [
        node("note", [rt((0, 60), (520, 150)), text("加入官方QQ群，\n提现进度、活动福利第一时间知道", 30, TEXT_DARK)]),
        button("OK", (0, -95), (360, 100), PRIMARY, "立即加入"),
        button("Cancel", (0, -205), (360, 90), SECONDARY, "下次再说"),
    ])
    return window("AddQQUI", p)


def flash_prize(name, pos, prize_id, days):
    w, h = 190, 260
    return node(name, [rt(pos, (w, h)), img("#FFFFFF00"), {"type": "Button"}, {"type": "MiaoShaItem", "id": prize_id}], [
        node("selected", [rt((0, 0), (w + 14, h + 14)), deco("#FFE27A", radius=30)], active=False),
        node("packet", [rt((0, 0), (w, h)), deco(RED_TOP, gradient=[RED_TOP, RED_BOTTOM], radius=24)]),
        node("flap", [rt((0, 70), (w, 120)), deco("#C92018", radius=24)]),
        node("seal", [rt((0, 16), (76, 76)), deco(GOLD, gradient=["#FFE7A0", GOLD_DEEP], radius=38)],
             [label("t", "抢", 36, "#B3261E", bold=True)]),
        node("money", [rt((0, -52), (w - 10, 54)), text("0.3元", 40, "#FFE27A", ("#8C1410", 3), bold=True)]),
        node("clickbaoming", [rt((0, -104), (150, 40)), deco("#FFD23C", radius=20)],
             [label("t", "点击报名", 24, "#B3261E", bold=True)]),
        node("baoming", [rt((0, -104), (150, 40)), deco("#3FAE2A", radius=20)],
             [label("t", "已报名", 24, "#FFFFFF", bold=True)], active=False),
        node("locked", [rt((0, 0), (w, h)), deco("#00000088", radius=24)],
             [node("t", [rt((0, 10), (w - 20, 80)), text("连续签到\n%d天解锁" % days, 28, "#FFFFFF", bold=True)])],
             active=False),
    ])


def zheng_dian_kai_qiang_ui():
    xs = (-210, 0, 210)
    win = node("miaoShaSuccess", [stretch(), img("#00000099")], [
        node("card", [rt((0, 40), (560, 560)), img("#FFFFFF", radius=32, shadow=True)], [
            node("title", [rt((0, 200), (500, 70)), text("恭喜抢到整点红包", 44, "#E53A30", bold=True)]),
            node("seal", [rt((0, 60), (150, 150)), deco(GOLD, gradient=["#FFE7A0", GOLD_DEEP], radius=75)],
                 [label("t", "中", 70, "#B3261E", bold=True)]),
            node("note", [rt((0, -60), (500, 44)), text("看完视频，红包直接提现到微信", 28, TEXT_DARK)]),
            button("TiXianButton", (0, -160), (380, 100), PRIMARY, "看视频提现"),
            button("TiXianButtonFree", (0, -160), (380, 100), SECONDARY, "免费提现"),
            close_button("CloseSuccessButton", (250, 250)),
        ]),
    ], active=False)
    lose = node("miaoShaFail", [stretch(), img("#00000099")], [
        node("card", [rt((0, 40), (560, 440)), img("#FFFFFF", radius=32, shadow=True)], [
            node("title", [rt((0, 130), (500, 70)), text("很遗憾，未抢到", 44, "#5E6B80", bold=True)]),
            node("note", [rt((0, 30), (500, 80)), text("下个整点再来报名，\n连续签到解锁更大红包", 28, TEXT_DARK)]),
            button("CloseFailButton", (0, -120), (360, 100), PRIMARY, "我知道了"),
        ]),
    ], active=False)
    p = panel((680, 1180), "整点秒杀", [
        node("leftTitle", [rt((-110, 440), (260, 44)), text("距离本场开奖", 28, TEXT_DARK)]),
        node("leftTime", [rt((100, 440), (220, 56)), text("59分59秒", 40, "#E53A30", bold=True)]),
        node("statusOK", [rt((0, 380), (600, 40)), text("本小时已报名，整点开奖", 28, "#3FAE2A", bold=True)],
             active=False),
        node("statusNo", [rt((0, 380), (600, 40)), text("选择一个红包，看视频报名", 28, "#B35C00", bold=True)]),
        flash_prize("red1Comp", (xs[0], 225), 1, 1),
        flash_prize("red2Comp", (xs[1], 225), 2, 3),
        flash_prize("red3Comp", (xs[2], 225), 3, 7),
        node("listTitle", [rt((0, 72), (600, 40)), text("实时提现播报", 28, "#B35C00", bold=True)]),
        node("miaoShaMoney", [rt((220, 72), (180, 40)), text("", 28, "#E53A30", bold=True)]),
        # The lines rise from 298 below the list's middle and leave it 270 above: the box holds them.
        node("listBox", [rt((0, -250), (620, 604)), deco("#FFF6E8", radius=24, outline={"width": 3, "color": "#FFD9A0"})]),
        node("content", [rt((0, -222), (600, 10)), {"type": "MiaoShaSlideContent"}]),
        link("TipsButton", (-250, 540), "规则", 120, color="#FFFFFF", outline="#B35C00", size=30),
        close_button("CloseButton", (310, 560)),
    ])
    return window("ZhengDianKaiQiangUI", p, [win, lose])


def miao_sha_message():
    return node("MiaoShaMessage", [rt((0, 0), (580, 56)), {"type": "MiaoShaMessage"}], [
        node("self", [stretch(), deco("#FFE27A", radius=16)], active=False),
        node("text", [rt((0, 0), (560, 50)), text("name 提现 0.30元", 26, TEXT_DARK, richText=True)]),
    ])


def regular_red_packet():
    return node("RegularRedPacket", [rt((0, 0), (150, 170)), {"type": "RegularRedPacket", "inBattle": False}], [
        node("OpenButton", [rt((0, 10), (110, 130)), img(RED_TOP, gradient=[RED_TOP, RED_BOTTOM], radius=20,
                                                         outline={"width": 4, "color": "#FFE27A"}, shadow=True),
                            {"type": "Button"}], [
            node("flap", [rt((0, 35), (110, 60)), deco("#C92018", radius=20)]),
            node("seal", [rt((0, 8), (50, 50)), deco(GOLD, gradient=["#FFE7A0", GOLD_DEEP], radius=25)]),
            node("currency", [rt((0, -40), (140, 40)), text("0元", 28, "#FFE27A", ("#8C1410", 3), bold=True)]),
        ]),
        node("hint", [rt((0, -75), (220, 40)), img("#FFFFFF", radius=20, outline={"width": 3, "color": "#E53A30"}),
                      {"type": "Animator"}],
             [label("nLevel", "", 22, "#E53A30", bold=True)]),
        node("from", [rt((0, -400), (10, 10))]),
    ])


def suit_button(name, pos, caption, seal, extra=None):
    return node(name, [rt(pos, (120, 120)), img(RED_TOP, gradient=[RED_TOP, RED_BOTTOM], radius=30,
                                                outline={"width": 4, "color": "#FFE27A"}, shadow=True),
                       {"type": "Button"}], [
        node("seal", [rt((0, 14), (64, 64)), deco(GOLD, gradient=["#FFE7A0", GOLD_DEEP], radius=32)],
             [label("t", seal, 32, "#B3261E", bold=True)]),
        node("label", [rt((0, -80), (170, 40)), text(caption, 26, "#FFFFFF", ("#8C1410", 3), bold=True)]),
    ] + (extra or []))


def red_package_suit():
    finger = node("signFinger", [rt((40, -40), (60, 60)), deco("#FFFFFF", radius=30,
                                                                outline={"width": 3, "color": "#E53A30"})],
                  [label("t", "点", 26, "#E53A30", bold=True)])
    return node("RedPackageSuit", [rt((0, 0), (600, 170)), {"type": "RedPackageSuit"}], [
        suit_button("LuckyWheelButton", (-225, 20), "幸运转盘", "转"),
        suit_button("SignInButton", (-75, 20), "每日签到", "签", [finger]),
        suit_button("ZhengDianButton", (75, 20), "整点秒杀", "抢"),
        suit_button("DailyRewardButton", (225, 20), "每日奖励", "奖"),
    ])


def bar(name, pos, width, text_name, initial, height=30):
    return [node(name + "Track", [rt(pos, (width, height)), deco("#F1E1C8", radius=height / 2)], [
                node(name, [stretch(6), deco("#FF8A1F", gradient=["#FFB43C", "#FF6A1F"], radius=height / 2 - 3,
                                             fillMethod="Horizontal", fillAmount=0)]),
            ]),
            node(text_name, [rt(pos, (width, height)), text(initial, 22, "#FFFFFF", ("#B35C00", 2), bold=True)])]


def daily_reward_ui():
    p = panel((680, 1180), "每日奖励", [
        node("level", [rt((-230, 420), (150, 56)), text("LV.0", 40, "#E53A30", bold=True)]),
        *bar("levelPro", (60, 420), 380, "levelProText", "0.00%"),
        node("poolTitle", [rt((-110, 350), (220, 44)), text("今日奖池", 30, TEXT_DARK)]),
        node("todayMoney", [rt((80, 350), (200, 60)), text("50Y", 48, "#E53A30", ("#FFFFFF", 3), bold=True)]),
        node("content", [rt((0, 250), (620, 10))]),
        button("AdsButton", (0, -420), (420, 100), PRIMARY, "看视频涨经验"),
        node("adsTitle", [rt((-40, -492), (240, 36)), text("今日剩余次数", 24, TEXT_DARK)]),
        node("AdsTimes", [rt((90, -492), (80, 36)), text("0", 26, "#E53A30", bold=True)]),
        link("FetchBigReward", (-170, -545), "领取大奖", 220, color="#FF8A1F", outline="#FFFFFF", size=28),
        link("rewardRank", (170, -545), "获奖名单", 220, color="#FF8A1F", outline="#FFFFFF", size=28),
        link("tipsButton", (-250, 540), "规则", 120, color="#FFFFFF", outline="#B35C00", size=30),
        close_button("closeButton", (310, 560)),
    ])
    return window("DailyRewardUI", p)


def daily_reward_item():
    return node("DailyRewardItem", [rt((0, 0), (600, 100)), img("#FFF6E8", radius=20, outline={"width": 3, "color": "#FFD9A0"}),
                                    {"type": "DailyRewardItem"}], [
        node("money", [rt((-225, 12), (130, 56)), text("0.3Y", 40, "#E53A30", bold=True)]),
        node("note", [rt((-225, -28), (130, 30)), text("现金奖励", 20, TEXT_DARK)]),
        *bar("ProImage", (-10, 0), 250, "ProText", "0.00%"),
        button("WeiDaBiao", (215, 0), (140, 70), MUTED, "未达标"),
        node("DaBiao", [rt((215, 0), (140, 70)), img(PRIMARY[0], gradient=[PRIMARY[0], PRIMARY[1]], radius=35,
                                                     outline={"width": 4, "color": PRIMARY[2]}, shadow=True),
                        {"type": "Button"}], [
            node("t", [rt((0, 12), (130, 36)), text("提现", 28, "#FFFFFF", (PRIMARY[2], 3), bold=True)]),
            node("money2", [rt((0, -16), (130, 26)), text("0.3Y", 20, "#FFFFFF", (PRIMARY[2], 2), bold=True)]),
        ], active=False),
    ])


def rank_row(i):
    return node("row%d" % i, [rt((0, 290 - i * 66), (600, 62)), {"type": "DailyRankItem"}], [
        node("bg", [stretch(), deco("#FFF1DC", radius=12)]),
        node("rankNo", [rt((-262, 0), (60, 50)), text("1", 28, "#B35C00", bold=True)]),
        node("icon", [rt((-200, 0), (48, 48)), img("#FFFFFF", radius=24)], active=False),
        node("userName", [rt((-70, 0), (200, 50)), text("", 26, TEXT_DARK, alignment="MiddleLeft")]),
        node("timeDay", [rt((150, 12), (240, 30)), text("", 20, "#9AA8BC")]),
        node("timeMin", [rt((150, -14), (240, 30)), text("", 20, "#9AA8BC")]),
    ])


def daily_reward_rank_ui():
    p = panel((680, 1000), "获奖名单", [
        node("countTitle", [rt((-90, 360), (240, 44)), text("参与人数", 28, TEXT_DARK)]),
        node("totalCount", [rt((80, 360), (200, 50)), text("0人", 36, "#E53A30", bold=True)]),
        node("content", [rt((0, 0), (600, 660))], [rank_row(i) for i in range(10)]),
        button("prePage", (-200, -430), (160, 80), SECONDARY, "上一页"),
        node("pageText", [rt((0, -430), (120, 50)), text("1/5", 32, TEXT_DARK, bold=True)]),
        button("nextPage", (200, -430), (160, 80), SECONDARY, "下一页"),
        close_button("CloseButton", (310, 470)),
    ])
    return window("DailyRewardRankUI", p)


def red_packet_qiang_ti_ui():
    p = panel((600, 520), "整点抢提", [
        node("note", [rt((0, 50), (520, 150)), text("每个整点前5分钟与最后4分钟开放抢提，\n每段时间可抢一次", 30, TEXT_DARK)]),
        button("CloseButton", (0, -150), (360, 100), PRIMARY, "我知道了"),
    ])
    return window("RedPacketQiangTiUI", p)


def main():
    write_templates((envelope("NormalRedPacketUI", "通关红包", "点击开启，领取现金"),
                     envelope("BattleRedPacketUI", "幸运红包", "消除红包玩具，送你现金"),
                     gain_money_ui(), tixian_success_ui(), stars_ui(), red_packet_regular_ui(), add_qq_ui(), red_packet_qiang_ti_ui(),
                     zheng_dian_kai_qiang_ui(), miao_sha_message(),
                     daily_reward_ui(), daily_reward_item(), daily_reward_rank_ui(),
                     regular_red_packet(), red_package_suit()), resources_root(__doc__))


if __name__ == "__main__":
    main()
