#!/usr/bin/env python3
"""Writes the main menu's side windows' templates under resources/ui/ in the game's look (the
helpers of tools/uitemplates/startup_windows.py, imported so the look has one definition):
  SettingUI     the name with its change button (1000 gold), the id with its copy button, the sound
                and haptic toggles (ButtonSwitchPresenter: "On" / "Off"), the version, and the
                tester's hidden stage field "stageDebug"
  OfflineUI     the time away ("totalTime"), the gold waiting ("normalGainGold"), the collect
                button "normalFetch" with its countdown "remaindTime", the video bonus "AdsButton"
                with "AdsGainText" and the videos left "AdsRemaindTimes"
  TaskUI        four task rows under "itemContent": the main line (MainLineTaskItem) and three
                daily tasks (TaskItem, titles carrying "num"), each with its reward, progress,
                collect button, highlight and "已领取" stamp
  ShopUI        the owned-item counters (ShopOwnedItem) and the list "itemPanel/itemContent"
  ShopItem      one shop row: icon, name, price "goldsRoot/cost", "buyButton", and the video
                button "adsButton" with "adsRoot" ("免费（5）") and its countdown "adsTime"
  LampTipsItem  one line of the notice lamp: "root" with the rich text "content"
The notice banner itself sits in the main menu (tools/uitemplates/main_menu.py, lamp_banner).
Run from anywhere (--out DIR: under DIR instead of resources/); the files are committed, so the
game never needs Python."""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from startup_windows import (PRIMARY, SECONDARY, TEXT_DARK, button, close_button, deco, img, label, node,  # noqa: E402
                             panel, resources_root, rt, stretch, text, window, write_templates)

GOLD = "#FFC629"
GOLD_OUTLINE = "#B37400"
CREAM = "#FFF6E5"
CREAM_LINE = "#F3D9A4"
MENU = "ui/sprites/menu/"


def sprite(name, path, pos, size, active=True):
    return node(name, [rt(pos, size), deco("#FFFFFF", sprite=path)], active=active)


def coin(name, pos, size=48):
    return sprite(name, "ui/sprites/coin", pos, (size, size))


def card(name, pos, size, children, comps=None):
    return node(name, [rt(pos, size), img(CREAM, radius=24, outline={"width": 3, "color": CREAM_LINE})] + (comps or []),
                children)


def caption(name, pos, size, t, font=30, color=TEXT_DARK, align="MiddleCenter", **kw):
    return node(name, [rt(pos, size), text(t, font, color, alignment=align, **kw)])


def video_button(name, pos, size, caption_text, extra=None):
    b = button(name, pos, size, SECONDARY, caption_text, icon=sprite("icon", "ui/sprites/video", (-size[0] / 2 + 44, 0), (48, 48)))
    b["children"] += extra or []
    return b


def toggle(name, key, pos, title, icon):
    """A switch row: the setting's icon and name, and a pill that is green "开" or grey "关"."""
    def look(n, on):
        top, bottom, outline = ("#7ED957", "#3FAE2A", "#1F6E12") if on else ("#C9D3E0", "#9AA8BC", "#5E6B80")
        knob_x = 38 if on else -38
        return node(n, [stretch(), deco(top, gradient=[top, bottom], radius=30, outline={"width": 4, "color": outline})], [
            node("knob", [rt((knob_x, 0), (50, 50)), deco("#FFFFFF", radius=25, shadow=True)]),
            node("text", [rt((-knob_x * 0.9, 0), (60, 50)), text("开" if on else "关", 28, "#FFFFFF", (outline, 2), bold=True)]),
        ], active=on)
    switch = node("ClickButton", [rt((180, 0), (140, 60)), img("#FFFFFF00", radius=30), {"type": "Button"}],
                  [look("On", True), look("Off", False)])
    return card(name, pos, (560, 100), [
        sprite("icon", MENU + icon, (-226, 0), (64, 64)),
        caption("title", (-90, 0), (200, 50), title, 32, align="MiddleLeft", bold=True),
        switch,
    ], comps=[{"type": "ButtonSwitchPresenter", "key": key}])


def setting_ui():
    name_row = card("nameRow", (0, 150), (560, 120), [
        node("avatar", [rt((-220, 0), (84, 84)), deco("#7FD3FF", gradient=["#7FD3FF", "#4A9BF0"], radius=42,
                                                       outline={"width": 4, "color": "#FFFFFF"})], [
            node("head", [rt((0, 12), (34, 34)), deco("#FFFFFF", radius=17)]),
            node("body", [rt((0, -22), (56, 26)), deco("#FFFFFF", radius=13)]),
        ]),
        caption("nameText", (-40, 18), (260, 50), "玩家", 32, align="MiddleLeft", bold=True),
        node("idRow", [rt((-40, -24), (260, 40))], [
            caption("idLabel", (-110, 0), (40, 40), "ID:", 24, "#9A7A5A", align="MiddleLeft"),
            caption("info", (24, 0), (220, 40), "", 24, "#9A7A5A", align="MiddleLeft"),
        ]),
        node("Copy", [rt((212, -22), (110, 50)), img("#FFFFFF", radius=25, outline={"width": 3, "color": "#FF8A1F"}),
                      {"type": "Button"}], [label("text", "复制", 24, "#FF8A1F", bold=True)]),
        node("nameChangeBtn", [rt((212, 26), (110, 50)),
                               img("#FFD23C", gradient=["#FFD23C", "#FFA31A"], radius=25,
                                   outline={"width": 3, "color": "#B35C00"}), {"type": "Button"}], [
            coin("coin", (-34, 0), 30),
            node("text", [rt((14, 0), (70, 40)), text("1000", 22, "#FFFFFF", ("#B35C00", 2), bold=True)]),
        ]),
    ])
    hint = caption("nameHint", (0, 70), (560, 36), "点击金币按钮随机更换一个新名字", 24, "#9A7A5A")
    stage = node("stageDebug", [rt((0, -222), (300, 56)), img("#FFFFFF", radius=16, outline={"width": 3, "color": "#9AA8BC"}),
                                {"type": "InputField", "textComponent": "Text", "characterLimit": 6}],
                 [node("Text", [stretch(20), text("", 30, TEXT_DARK)])], active=False)
    links = [
        node(n, [rt(pos, (220, 50)), img("#FFFFFF00"), {"type": "Button"}], [label("text", t, 24, "#FF8A1F", bold=True)],
             active=False)
        for n, pos, t in (("UserPolicy", (-120, -222), "《用户协议》"), ("PrivatePolicy", (120, -222), "《隐私政策》"))]
    device = node("DeviceID", [rt((0, -222), (220, 50)), img("#FFFFFF00"), {"type": "Button"}],
                  [label("text", "设备信息", 24, "#9A7A5A")], active=False)
    p = panel((640, 700), "设置", [
        name_row, hint,
        toggle("soundToggle", "sound", (0, -30), "音效", "gear"),
        toggle("hapticToggle", "haptic", (0, -140), "震动", "gear"),
        stage, *links, device,
        caption("version", (0, -300), (560, 36), "版本 v1.1.3", 24, "#9A7A5A"),
        close_button("CloseButton", (288, 318)),
    ], pos=(0, -40))
    return window("SettingUI", p)


def offline_ui():
    away = card("awayCard", (0, 200), (560, 170), [
        sprite("icon", MENU + "offline", (-210, 0), (104, 104)),
        caption("awayLabel", (40, 46), (360, 40), "离线时长", 28, "#9A7A5A"),
        node("totalTime", [rt((40, -14), (360, 80)), text("00:00:00", 64, "#FF8A1F", ("#FFFFFF", 3), bold=True)]),
    ])
    earned = card("goldCard", (0, 20), (560, 140), [
        caption("goldLabel", (0, 40), (520, 40), "累计离线金币", 28, "#9A7A5A"),
        coin("coin", (-90, -16), 64),
        node("normalGainGold", [rt((84, -16), (260, 70)),
                                text("+0", 52, GOLD, (GOLD_OUTLINE, 4), bold=True, alignment="MiddleLeft")]),
    ])
    note = caption("note", (0, -80), (560, 36), "每小时可领取一次，离线越久收益越多", 24, "#9A7A5A")
    fetch = button("normalFetch", (-140, -215), (240, 96), PRIMARY, "领取")
    countdown = node("remaindTime", [rt((-140, -290), (240, 40)), text("60:00", 26, "#FF8A1F", bold=True)])
    ads_gain = node("adsGain", [rt((140, -140), (240, 40))], [
        coin("coin", (-56, 0), 34),
        node("AdsGainText", [rt((44, 0), (150, 40)), text("+0", 30, GOLD, (GOLD_OUTLINE, 3), bold=True,
                                                           alignment="MiddleLeft")]),
    ])
    ads = video_button("AdsButton", (140, -215), (240, 96), "看视频")
    left = node("adsLeft", [rt((140, -290), (240, 40))], [
        caption("label", (-30, 0), (160, 40), "剩余次数", 24, "#9A7A5A", align="MiddleRight"),
        node("AdsRemaindTimes", [rt((84, 0), (60, 40)), text("3", 28, "#3FAE2A", bold=True, alignment="MiddleLeft")]),
    ])
    p = panel((640, 760), "离线收益", [away, earned, note, fetch, countdown, ads_gain, ads, left,
                                   close_button("CloseButton", (288, 348))], pos=(0, -40))
    return window("OfflineUI", p)


def task_row(i, kind, title):
    """One task row; the main line's title is set by the game, the daily ones carry "num"."""
    y = 270 - i * 180
    # Drawn over the collect button, so a collected task reads as stamped, not as a button.
    stamp = node("fetched", [rt((200, 0), (196, 100)), deco("#F2FBEE", radius=50, outline={"width": 5, "color": "#3FAE2A"})], [
        node("text", [stretch(), text("已领取", 32, "#3FAE2A", bold=True, raycastTarget=False)]),
    ], active=False)
    light = node("lightImgae", [rt((200, 0), (210, 110)), deco("#FFE45C80", radius=55)], active=False)
    top, bottom, outline = PRIMARY
    collect = node("ItemButton", [rt((200, 0), (180, 88)), img(top, gradient=[top, bottom], radius=44,
                                                               outline={"width": 4, "color": outline}, shadow=True),
                                  {"type": "Button"}], [label("label", "领取", 34, "#FFFFFF", (outline, 3), bold=True)])
    icon_bg = node("iconBg", [rt((-230, 0), (116, 116)), deco("#FFFFFF", radius=58, outline={"width": 4, "color": "#FFD27A"})])
    return node("task%d" % i, [rt((0, y), (600, 160)), {"type": kind}], [
        node("normal", [stretch(), img(CREAM, radius=24, outline={"width": 3, "color": CREAM_LINE})]),
        node("okborder", [stretch(), deco("#FFFFFF00", radius=24, outline={"width": 3, "color": "#FFB43C"})]),
        icon_bg,
        sprite("icon", "ui/sprites/coin", (-230, 0), (84, 84)),
        caption("title", (-20, 36), (260, 44), title, 30, align="MiddleLeft", bold=True),
        caption("progress", (-20, -4), (260, 36), "0/1", 26, "#9A7A5A", align="MiddleLeft"),
        node("reward", [rt((-20, -44), (260, 40))], [
            sprite("sicon", "ui/sprites/coin", (-110, 0), (36, 36)),
            node("amout", [rt((20, 0), (200, 40)), text("+0", 28, GOLD, (GOLD_OUTLINE, 3), bold=True,
                                                         alignment="MiddleLeft")]),
        ]),
        light, collect, stamp,
    ])


def task_ui():
    rows = [task_row(0, "MainLineTaskItem", "完成关卡"),
            task_row(1, "TaskItem", "开始游戏num次"),
            task_row(2, "TaskItem", "观看视频num次"),
            task_row(3, "TaskItem", "使用道具num次")]
    content = node("itemContent", [rt((0, -40), (600, 720))], rows)
    p = panel((660, 960), "每日任务", [
        caption("hint", (0, 336), (600, 40), "每日任务每天重置，主线任务跟随关卡进度", 24, "#9A7A5A"),
        content, close_button("close", (298, 448))], pos=(0, -60))
    return window("TaskUI", p)


def owned(i, item):
    x = -240 + i * 120
    return node("owned%d" % item, [rt((x, 0), (104, 104)), deco("#FFFFFF", radius=20, outline={"width": 3, "color": CREAM_LINE}),
                                   {"type": "ShopOwnedItem", "itemId": item}], [
        node("icon", [rt((0, 8), (72, 72)), deco("#FFFFFF")]),
        node("num", [rt((24, -36), (80, 36)), text("X0", 26, "#FFFFFF", ("#B35C00", 3), bold=True)]),
    ])


def shop_ui():
    counters = node("ownedRoot", [rt((0, 320), (620, 130)), deco(CREAM, radius=24, outline={"width": 3, "color": CREAM_LINE})], [
        caption("label", (0, 82), (400, 36), "我的道具", 24, "#9A7A5A"),
    ] + [owned(i, item) for i, item in enumerate((3001, 3002, 3003, 3004, 3005))])
    panel_node = node("itemPanel", [rt((0, -136), (640, 752))], [
        node("itemContent", [rt((0, 0), (620, 752), (0.5, 1), (0.5, 1), (0.5, 1))]),
    ])
    p = panel((680, 1060), "商店", [counters, panel_node, close_button("close", (308, 498))], pos=(0, -95))
    return window("ShopUI", p)


def shop_item():
    # Pivot at its bottom-left: the row moves it to -15 (the free gold's amount, under the name) or
    # -58 (an item's price, along the bottom).
    golds = node("goldsRoot", [rt((-170, -58), (220, 32), (0.5, 0.5), (0.5, 0.5), (0, 0))], [
        coin("coin", (-95, 0), 30),
        node("cost", [rt((20, 0), (170, 32)), text("0", 28, GOLD, (GOLD_OUTLINE, 3), bold=True, alignment="MiddleLeft")]),
    ])
    ads_root = node("adsRoot", [rt((24, 0), (150, 60))], [
        node("adsRemaindTime", [stretch(), text("免费（5）", 28, "#FFFFFF", ("#1F6E12", 3), bold=True)]),
    ])
    ads_time = node("adsTime", [rt((24, 0), (150, 60)), text("05:00", 32, "#FFFFFF", ("#1F6E12", 3), bold=True)], active=False)
    top, bottom, outline = SECONDARY
    ads = node("adsButton", [rt((190, 0), (210, 88)), img(top, gradient=[top, bottom], radius=44,
                                                          outline={"width": 4, "color": outline}, shadow=True),
                             {"type": "Button"}], [
        sprite("icon", "ui/sprites/video", (-68, 0), (44, 44)), ads_root, ads_time])
    top, bottom, outline = PRIMARY
    buy = node("buyButton", [rt((190, 0), (210, 88)), img(top, gradient=[top, bottom], radius=44,
                                                          outline={"width": 4, "color": outline}, shadow=True),
                             {"type": "Button"}], [label("label", "购买", 34, "#FFFFFF", (outline, 3), bold=True)])
    # Anchored at the list's top: the window stacks the rows downwards from it.
    return node("ShopItem", [rt((0, 0), (620, 116), (0.5, 1)), {"type": "ShopItem"}], [
        node("bg", [stretch(), img(CREAM, radius=24, outline={"width": 3, "color": CREAM_LINE})]),
        node("iconBg", [rt((-240, 0), (96, 96)), deco("#FFFFFF", radius=48, outline={"width": 4, "color": "#FFD27A"})]),
        node("icon", [rt((-240, 0), (80, 80)), deco("#FFFFFF")]),
        caption("itemName", (-60, 37), (220, 40), "道具", 30, align="MiddleLeft", bold=True),
        golds, buy, ads,
    ])


def lamp_tips_item():
    return node("LampTipsItem", [stretch(), {"type": "LampTipsItem"}], [
        node("root", [rt((1000, 0), (530, 50)), deco("#FFFFFF00")], [
            node("content", [stretch(), text("", 24, "#FFFFFF", ("#5A3A1A", 2), bold=True, alignment="MiddleLeft",
                                             richText=True)]),
        ]),
    ])


def main():
    write_templates((setting_ui(), offline_ui(), task_ui(), shop_ui(), shop_item(), lamp_tips_item()),
                    resources_root(__doc__))


if __name__ == "__main__":
    main()
