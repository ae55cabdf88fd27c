#!/usr/bin/env python3
"""Writes the window manager's own templates in the game's look, with the same panel, button and
backdrop style as the start-up windows (tools/uitemplates/startup_windows.py, imported here so the
look has one definition):
  resources/ui/ConfirmUI, TipsUI, CountingDownUI, MessageUI, ItemMessage, CoinCounter
  resources/effect/gold, redPacket (the flying rewards; the coin shows brightlake-skillicons' art)
  resources/data/UIMapping, TemplateMapping, SpriteMapping (the data assets)
Run from anywhere (--out DIR: under DIR instead of resources/); the outputs are committed, so the
game never needs Python."""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..", "..")
sys.path.insert(0, os.path.join(ROOT, "tools", "uitemplates"))

from startup_windows import (PRIMARY, SECONDARY, TEXT_DARK, backdrop, button, close_button, deco,  # noqa: E402
                             img, label, node, panel, resources_root, rt, stretch, text, window, write_json)

# Every window type, by value; the templates live at ui/<name>.
UI_TYPES = [
    "BattleUI", "LoadingUI", "MainUI", "SettingUI", "PauseUI", "CountingDownUI", "SingInUI",
    "DouYinShareRecordScreen", "OfflineUI", "RewardUI", "SettleFailUI", "SettleNormalUI", "SettleRewardUI",
    "StarsUI", "ShopUI", "UnlockToy", "ConfirmUI", "TaskUI", "MiracleUI", "BattleEndlessUI", "SettleEndlessUI",
    "MiracleUpgradeUI", "PauseEndlessUI", "RankUI", "BattleEndlessStartUI", "EndlessRewardUI", "SettleFailEndUI",
    "GuideUI", "FreeUseUI", "NormalRedPacketUI", "RedPacketRegularUI", "LoadingMaskUI", "RedPacketQiangTiUI",
    "ZhengDianKaiQiangUI", "LuckyWheelUI", "BattleRedPacketUI", "CertificateUI", "ExitConfirmUI", "UpdateAPKUI",
    "DailyRewardUI", "DailyRewardRankUI", "GainMoneyUI", "AddQQUI", "TipsUI", "CertificatePopupUI",
    "TiXianSuccessUI", "RichRankUI",
]
assert len(UI_TYPES) == 47

GOLD = ("#FFE57A", "#FFC629", "#B37400")


def rotated(name, pos, size, angle, color, radius):
    return {"name": name, "transform": {"rotation": [0, 0, angle]},
            "components": [rt(pos, size), deco(color, radius=radius)]}


def coin(name, pos, d):
    """A gold coin: rim, face, an embossed inner ring and a glint."""
    top, mid, dark = GOLD
    return node(name, [rt(pos, (d, d)), deco(mid, gradient=[top, mid], radius=d / 2,
                                              outline={"width": max(2, d * 0.07), "color": dark})], [
        node("ring", [rt((0, 0), (d * 0.62, d * 0.62)),
                      deco("#FFFFFF00", radius=d * 0.31, outline={"width": max(2, d * 0.06), "color": "#E0A100"})]),
        node("bar", [rt((0, 0), (d * 0.14, d * 0.36)), deco("#E0A100", radius=d * 0.07)]),
        node("glint", [rt((-d * 0.2, d * 0.2), (d * 0.2, d * 0.12)), deco("#FFFFFFCC", radius=d * 0.06)]),
    ])


def red_packet(name, pos, w):
    """A red envelope with its flap and a gold clasp."""
    h = w * 1.3
    return node(name, [rt(pos, (w, h)), deco("#FF5A4E", gradient=["#FF6B5E", "#E0302A"], radius=w * 0.16,
                                              outline={"width": max(2, w * 0.05), "color": "#9E1C18"})], [
        node("flap", [rt((0, h * 0.2), (w * 0.96, h * 0.46)), deco("#FF7A6E", gradient=["#FF8C80", "#F0463C"],
                                                                    radius=w * 0.3)]),
        node("clasp", [rt((0, h * 0.02), (w * 0.36, w * 0.36)),
                       deco("#FFD23C", gradient=["#FFE57A", "#FFB81C"], radius=w * 0.18,
                            outline={"width": max(2, w * 0.04), "color": "#B37400"})]),
    ])


def info_icon(pos):
    """A round bell-like notice badge for the confirm dialog."""
    return node("icon", [rt(pos, (130, 130))], [
        node("halo", [stretch(), deco("#FFF1C9", radius=65)]),
        node("badge", [rt((0, 0), (92, 92)), deco("#FFB43C", gradient=["#FFD23C", "#FF8A1F"], radius=46,
                                                   outline={"width": 4, "color": "#B35C00"}, shadow=True)], [
            node("dot", [rt((0, -22), (16, 16)), deco("#FFFFFF", radius=8)]),
            node("stroke", [rt((0, 12), (16, 40)), deco("#FFFFFF", radius=8)]),
        ]),
    ])


def rename_label(button_node, new_name):
    for child in button_node.get("children", []):
        if child["name"] == "label":
            child["name"] = new_name
    return button_node


def confirm_ui():
    p = panel((620, 560), "提示", [
        info_icon((0, 100)),
        node("content", [rt((0, -40), (540, 100)),
                         text("网络开小差了，本次结果还没有保存。\n是否重新提交？", 30, TEXT_DARK, wrap=True,
                              lineSpacing=1.3)]),
        rename_label(button("CloseBtn", (-130, -190), (220, 96), SECONDARY, "返回"), "cancelText"),
        rename_label(button("Continue", (130, -190), (220, 96), PRIMARY, "重试"), "confirmText"),
    ])
    return window("ConfirmUI", p)


TIPS = {
    "changgui": ["红包规则", [
        "1. 闯关、观看视频即可获得红包，金额实时存入余额。",
        "2. 余额达到提现档位后即可申请提现，每档每天限提一次。",
        "3. 提现将在1-3个工作日内到账微信零钱。",
        "4. 如发现作弊行为，平台有权取消奖励。"]],
    "meirijiangli": ["每日奖励规则", [
        "1. 每日完成指定关卡数即可领取当日奖励。",
        "2. 连续登录天数越多，奖励越丰厚。",
        "3. 排行榜每日零点刷新，前100名可获额外奖励。",
        "4. 奖励需在当日领取，过期作废。"]],
    "zhengdianmiaosha": ["整点秒杀规则", [
        "1. 每天整点开放秒杀，名额有限，先到先得。",
        "2. 抢到名额后观看视频即可直接提现到微信。",
        "3. 每个整点场次每人限抢一次。",
        "4. 未抢到名额可参与下一个整点场次。"]],
}


def tips_ui():
    pages = []
    for key, (title, lines) in TIPS.items():
        rows = [node("line%d" % i, [rt((0, 110 - i * 80), (530, 76)),
                                    text(line, 25, TEXT_DARK, wrap=True, lineSpacing=1.2,
                                         alignment="MiddleLeft")]) for i, line in enumerate(lines)]
        pages.append(node(key, [rt((0, -30), (540, 420))], [
            node("heading", [rt((0, 216), (360, 56)), deco("#FFF1C9", radius=28)],
                 [label("text", title, 32, "#B35C00", bold=True)]),
            node("card", [rt((0, -10), (560, 380)), deco("#FFF8EC", radius=24,
                                                         outline={"width": 3, "color": "#FFE0B0"})]),
        ] + rows, active=(key == "changgui")))
    p = panel((640, 760), "活动规则", pages + [
        button("okBtn", (0, -310), (300, 96), PRIMARY, "我知道了", play_click=False),
        close_button("closeBtn", (288, 348)),
    ])
    tmpl = window("TipsUI", p)
    # The "我知道了" button closes too: it is the same close button as the corner one.
    return tmpl


def counting_down_ui():
    def digit(n, color):
        return node("timer%d" % n, [rt((0, 80), (300, 300)), {
            "type": "Animator", "builtIn": False, "defaultState": "Count", "unscaledTime": True,
            "states": [
                {"name": "Count", "length": 0.9, "next": "Finished", "tracks": [
                    {"property": "scale", "ease": "OutBack", "keys": [[0, 0.3], [0.25, 1.15], [0.4, 1.0], [0.9, 1.0]]},
                    {"property": "alpha", "keys": [[0, 0], [0.15, 1], [0.7, 1], [0.9, 0]]}]},
                {"name": "Finished", "length": 0}]}], [
            node("halo", [rt((0, 0), (260, 260)), deco("#FFFFFF66", radius=130)]),
            node("disc", [rt((0, 0), (200, 200)), deco(color, gradient=["#FFFFFF", color], radius=100,
                                                        outline={"width": 6, "color": "#FFFFFF"}, shadow=True)]),
            node("num", [rt((0, 4), (200, 200)), text(str(n) if n else "开始", 120 if n else 64, "#FFFFFF",
                                                     ("#B35C00", 6), bold=True)]),
        ], active=False)
    timers = node("timers", [stretch()], [digit(3, "#FF8A1F"), digit(2, "#FFA31A"), digit(1, "#FFC629"),
                                         digit(0, "#3FAE2A")])
    return node("CountingDownUI", [stretch()], [node("dim", [stretch(), img("#00000066")]), timers])


def message_ui():
    msg = node("MsgGo", [rt((0, 0), (560, 96)), deco("#000000B8", radius=48, shadow=True)], [
        node("MsgContent", [rt((0, 0), (-56, 0), (0, 0), (1, 1)),
                            text("提示", 32, "#FFFFFF", bold=True)]),
    ], active=False)
    # The panel rises to a local height of 200 inside a root placed so that it ends near the top of
    # the screen, above the panels of the pop-ups (whose ticks and buttons it would cover at the
    # middle) and below the battle's top bar.
    return node("MessageUI", [stretch()], [node("MsgRoot", [rt((0, 270), (560, 96))], [msg])])


def item_message():
    return node("ItemMessage", [rt((0, -380), (240, 100))], [
        node("bg", [rt((0, 0), (200, 92)), deco("#000000A0", radius=46)]),
        node("icon", [rt((-50, 0), (84, 84)), deco("#FFFFFF")]),
        node("num", [rt((50, 0), (100, 80)), text("+1", 44, "#FFC629", ("#B37400", 3), bold=True,
                                                  alignment="MiddleLeft")]),
    ])


def coin_counter():
    return node("CoinCounter", [rt((-150, -150), (240, 72), (1, 1), (1, 1)), {"type": "CoinCounter"}], [
        node("bg", [rt((10, 0), (220, 60)), deco("#00000055", radius=30, outline={"width": 3, "color": "#FFFFFF80"})]),
        coin("icon", (-96, 0), 72),
        node("num", [rt((22, 0), (150, 60)), text("0", 36, "#FFFFFF", ("#B37400", 3), bold=True)]),
        node("plus", [rt((104, 0), (44, 44)), deco("#7ED957", gradient=["#7ED957", "#3FAE2A"], radius=22,
                                                   outline={"width": 3, "color": "#1F6E12"})], [
            node("h", [rt((0, 0), (22, 6)), deco("#FFFFFF", radius=3)]),
            node("v", [rt((0, 0), (6, 22)), deco("#FFFFFF", radius=3)]),
        ]),
    ])


def effect(name, body):
    return node(name, [rt((0, 0), (64, 64), (0, 0), (0, 0))], [body])


def gold_flight():
    """The flying coin: brightlake-skillicons' gold coin sprite over its glow, turning over (its
    width follows the turn) while it flies, a small 30-unit element the battle scales."""
    def picture(part, sprite, d):
        return node(part, [rt((0, 0), (d, d)), deco("#FFFFFF", sprite=sprite)])

    turn = [[0, 1, 1, 1], [0.15, 0.35, 1, 1], [0.3, 1, 1, 1], [0.45, 0.35, 1, 1], [0.6, 1, 1, 1]]
    spin = {"type": "Animation", "playAutomatically": "spin",
            "clips": [{"name": "spin", "loop": True, "length": 0.6,
                       "tracks": [{"path": "coin", "property": "scale", "keys": turn}]}]}
    return node("gold", [rt((0, 0), (30, 30), (0, 0), (0, 0)), spin], [
        picture("glow", "effect/goldbig_glow", 48),
        picture("coin", "effect/goldbig_fx", 30),
    ])


def main():
    res = resources_root(__doc__)
    out = []
    for tmpl in (confirm_ui(), tips_ui(), counting_down_ui(), message_ui(), item_message(), coin_counter()):
        out.append((os.path.join(res, "ui", tmpl["name"] + ".json"), tmpl))
    out.append((os.path.join(res, "effect", "gold.json"), gold_flight()))
    out.append((os.path.join(res, "effect", "redPacket.json"), effect("redPacket", red_packet("packet", (0, 0), 48))))
    out.append((os.path.join(res, "data", "UIMapping.json"),
                [{"type": t, "template": "ui/" + t} for t in UI_TYPES]))
    out.append((os.path.join(res, "data", "TemplateMapping.json"),
                [{"id": "coin", "template": "ui/CoinCounter"},
                 # The toy room's upgrade beam, written by brightlake-toys.
                 {"id": "BeamUpCloudYellow", "template": "effect/BeamUpCloudYellow"}]
                + [{"id": "redWheel%d" % kind, "template": "ui/redWheel%d" % kind} for kind in (1, 2, 3)]))  # The wheel's sector looks.
    sprites = [{"id": "default", "sprite": "ui/sprites/default"},
               {"id": "4001", "sprite": "ui/sprites/coin"}, {"id": "4001_big", "sprite": "ui/sprites/coin"}]
    for item in range(3001, 3006):
        sprites.append({"id": str(item), "sprite": "skillicon/%d" % item})
        sprites.append({"id": "%d_big" % item, "sprite": "skillicon/%d" % item})
    out.append((os.path.join(res, "data", "SpriteMapping.json"), sprites))
    for path, data in out:
        write_json(path, data)


if __name__ == "__main__":
    main()
