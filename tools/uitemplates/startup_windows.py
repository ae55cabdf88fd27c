#!/usr/bin/env python3
"""Writes the start-up flow's window templates under resources/ui/ (LoadingUI, LoadingStartUp,
UpdateAPKUI, LoadingMaskUI, ExitConfirmUI, CertificatePopupUI) in the game's look: sky gradient,
white rounded panels with the orange header band, pill buttons, drawn icons. Run from anywhere;
the files are committed, so the game never needs Python. --out DIR writes them under DIR instead
of resources/ (the reproduce check compares that folder with resources/)."""
import argparse
import json
import math
import os

RESOURCES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "resources")

BLUE_OUTLINE = "#2F6FC0"
TEXT_DARK = "#5A3A1A"


def rt(pos=(0, 0), size=(100, 100), amin=(0.5, 0.5), amax=None, pivot=None):
    d = {"type": "RectTransform", "anchorMin": list(amin), "anchorMax": list(amax or amin),
         "anchoredPosition": list(pos), "sizeDelta": list(size)}
    if pivot:
        d["pivot"] = list(pivot)
    return d


def stretch(inset=0):
    return {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [-inset, -inset]}


def img(color="#FFFFFF", **kw):
    d = {"type": "Image", "color": color}
    d.update(kw)
    return d


def deco(color, **kw):  # Decoration: lets taps through.
    return img(color, raycastTarget=False, **kw)


def text(t, size=30, color="#FFFFFF", outline=None, **kw):
    d = {"type": "Text", "text": t, "fontSize": size, "color": color}
    if outline:
        d["outline"] = {"width": outline[1] if isinstance(outline, tuple) else 3,
                        "color": outline[0] if isinstance(outline, tuple) else outline}
    d.update(kw)
    return d


def node(name, comps, children=None, active=True):
    d = {"name": name, "components": comps}
    if not active:
        d["active"] = False
    if children:
        d["children"] = children
    return d


def label(name, t, size, color, outline=None, **kw):
    return node(name, [stretch(), text(t, size, color, outline, **kw)])


PRIMARY = ("#FFD23C", "#FFA31A", "#B35C00")
SECONDARY = ("#7ED957", "#3FAE2A", "#1F6E12")
MUTED = ("#C9D3E0", "#9AA8BC", "#5E6B80")


def button(name, pos, size, colors, caption, icon=None, play_click=True):
    top, bottom, outline = colors
    comps = [rt(pos, size), img(top, gradient=[top, bottom], radius=min(size[1] / 2, 28) if size[1] > 96 else size[1] / 2,
                                 outline={"width": 4, "color": outline}, shadow=True),
             {"type": "Button"} if play_click else {"type": "Button", "playClickSound": False}]
    children = [node("shine", [rt((0, size[1] * 0.22), (size[0] - 36, size[1] * 0.28)),
                               deco("#FFFFFF40", radius=size[1] * 0.14)])]
    if icon:
        children.append(icon)
        children.append(node("label", [rt((22, 0), (size[0] - 60, size[1])),
                                       text(caption, 36, "#FFFFFF", (outline, 3), bold=True)]))
    else:
        children.append(label("label", caption, 36, "#FFFFFF", (outline, 3), bold=True))
    return node(name, comps, children)


def close_button(name, pos):
    s = 64
    bar = lambda n, angle: {"name": n, "transform": {"rotation": [0, 0, angle]},
                            "components": [rt((0, 0), (34, 8)), deco("#FFFFFF", radius=4)]}
    return node(name, [rt(pos, (s, s)), img("#FF6B6B", gradient=["#FF8A8A", "#FF5252"], radius=s / 2,
                                            outline={"width": 4, "color": "#FFFFFF"}, shadow=True),
                       {"type": "Button", "playClickSound": False}],
                [bar("a", 45), bar("b", -45)])


def backdrop():
    return node("backdrop", [stretch(), img("#00000080")])


def panel(size, title, children, pos=(0, 0), header_icon=None):
    w, h = size
    head = [label("title", title, 44, "#FFFFFF", ("#B35C00", 3), bold=True)]
    if header_icon:
        head.append(header_icon)
    return node("panel", [rt(pos, size), img("#FFFFFF", radius=32, shadow=True)],
                [node("header", [rt((0, 0), (0, 104), (0, 1), (1, 1), (0.5, 1)),
                                 deco("#FFB43C", gradient=["#FFB43C", "#FF8A1F"], radius=32)],
                      [node("square", [rt((0, 0), (0, 36), (0, 0), (1, 0), (0.5, 0)), deco("#FF8F22")]),
                       node("shine", [rt((0, -18), (-60, 20), (0, 1), (1, 1), (0.5, 1)), deco("#FFFFFF33", radius=10)])]
                      + head)] + children)


def window(name, panel_node, extra=None, animated=True):
    comps = [stretch()]
    if animated:
        comps.append({"type": "Animator", "popUpTarget": "panel"})
    return node(name, comps, [backdrop(), panel_node] + (extra or []))


def spinner(name, pos, radius=22, dot=12, color="FFFFFF"):
    return node(name, [rt(pos, (radius * 2 + dot, radius * 2 + dot))],
                [node("d%d" % i, [rt((round(radius * math.cos(i * math.pi / 4), 2),
                                      round(radius * math.sin(i * math.pi / 4), 2)), (dot, dot)),
                                  deco("#%s%02X" % (color, 255 - i * 26), radius=dot / 2)]) for i in range(8)])


def checkbox(name, pos, size=44, border=BLUE_OUTLINE):
    return node(name, [rt(pos, (size, size)), img("#FFFFFF", radius=10, outline={"width": 3, "color": border}),
                       {"type": "Toggle", "graphic": "Check"}],
                # The tick is white on the green Check graphic the toggle switches; on the white box
                # alone it does not show.
                [node("Check", [stretch(6), deco("#3FAE2A", radius=8)], [
                    {"name": "short", "transform": {"rotation": [0, 0, 45]},
                     "components": [rt((-6, -3), (6, 14)), deco("#FFFFFF", radius=3)]},
                    {"name": "long", "transform": {"rotation": [0, 0, -40]},
                     "components": [rt((4, 1), (6, 24)), deco("#FFFFFF", radius=3)]},
                ])])


def link(name, pos, caption, width, color="#FFE45C", outline="#B35C00", size=24):
    return node(name, [rt(pos, (width, 50)), img("#FFFFFF00"), {"type": "Button"}],
                [label("text", caption, size, color, (outline, 2), bold=True)])


def cloud(name, pos, s=1.0, alpha="CC"):
    return node(name, [rt(pos, (int(220 * s), int(70 * s)))], [
        node("a", [rt((0, -10 * s), (220 * s, 60 * s)), deco("#FFFFFF" + alpha, radius=30 * s)]),
        node("b", [rt((-30 * s, 14 * s), (100 * s, 80 * s)), deco("#FFFFFF" + alpha, radius=40 * s)]),
        node("c", [rt((35 * s, 10 * s), (80 * s, 64 * s)), deco("#FFFFFF" + alpha, radius=32 * s)]),
    ])


def toy(name, pos, size, top, bottom, outline, ball=False):
    r = size / 2 if ball else size * 0.22
    return node(name, [rt(pos, (size, size)), deco(top, gradient=[top, bottom], radius=r,
                                                   outline={"width": 5, "color": outline}, shadow=True)],
                [node("shine", [rt((-size * 0.18, size * 0.2), (size * 0.28, size * 0.16)),
                                deco("#FFFFFF99", radius=size * 0.08)])])


def sky_and_logo():
    return [
        node("bg", [stretch(), img("#7FD3FF", gradient=["#7FD3FF", "#4A9BF0"])]),
        # A warm sun with its glow in the corner: a pale flat disc there read as something left over.
        node("sun", [rt((-285, 585), (300, 300)), deco("#FFE9A04D", radius=150)], [
            node("disc", [rt((0, 0), (176, 176)), deco("#FFD23C", gradient=["#FFF0A0", "#FFC629"], radius=88)]),
        ]),
        cloud("cloud1", (-210, 430), 1.0),
        cloud("cloud2", (230, 520), 0.8, "B3"),
        cloud("cloud3", (260, 40), 0.7, "80"),
        cloud("cloud4", (-260, -90), 0.6, "80"),
        node("logo", [rt((0, 300), (700, 360))], [
            node("glow", [rt((0, 20), (640, 260)), deco("#FFFFFF40", radius=130)]),
            node("title", [rt((0, 60), (700, 150)),
                           text("玩具消消乐", 104, "#FFFFFF", (BLUE_OUTLINE, 7), bold=True,
                                shadow={"offset": [0, -8], "color": "#00000040"})]),
            node("ribbon", [rt((0, -50), (380, 64)),
                            deco("#FFB43C", gradient=["#FFB43C", "#FF8A1F"], radius=32,
                                 outline={"width": 4, "color": "#B35C00"}, shadow=True)],
                 [label("text", "3D 玩具 · 三消闯关", 30, "#FFFFFF", ("#B35C00", 3), bold=True)]),
            node("subtitle", [rt((0, -118), (600, 44)),
                              text("Brightlake", 30, "#FFFFFFE6", (BLUE_OUTLINE, 2), bold=True)]),
        ]),
        node("toys", [rt((0, -90), (600, 220))], [
            node("tray", [rt((0, -70), (520, 70)), deco("#F3D9A4", gradient=["#F3D9A4", "#E2BF80"], radius=35,
                                                         outline={"width": 5, "color": "#C9975B"}, shadow=True)]),
            toy("red", (-170, 10), 120, "#FF7A7A", "#E0413F", "#9E2420"),
            toy("yellow", (0, 30), 140, "#FFE066", "#FFB81C", "#B37400", ball=True),
            toy("green", (170, 10), 120, "#8BE06A", "#3FAE2A", "#1F6E12"),
            node("spark1", [rt((-95, 110), (26, 26)), deco("#FFF6A8", radius=13)]),
            node("spark2", [rt((100, 125), (18, 18)), deco("#FFFFFF", radius=9)]),
        ]),
    ]


def progress_bar(name, pos, active, text_name, initial):
    return node(name, [rt(pos, (560, 120))], [
        node("track", [rt((0, 20), (540, 40)), deco("#FFFFFF66", radius=20, outline={"width": 3, "color": "#FFFFFF99"})], [
            node("progress", [stretch(8), deco("#FFD23C", gradient=["#FFD23C", "#FFA31A"], radius=16,
                                               fillMethod="Horizontal", fillAmount=0)]),
        ]),
        node(text_name, [rt((0, -38), (540, 50)), text(initial, 30, "#FFFFFF", (BLUE_OUTLINE, 3), bold=True)]),
    ], active=active)


def wechat_icon():
    return node("icon", [rt((-128, 0), (64, 52))], [
        node("big", [rt((-6, 4), (46, 38)), deco("#FFFFFF", radius=19)], [
            node("eyeL", [rt((-9, 3), (7, 7)), deco("#3FAE2A", radius=3.5)]),
            node("eyeR", [rt((8, 3), (7, 7)), deco("#3FAE2A", radius=3.5)])]),
        node("small", [rt((16, -12), (36, 30)), deco("#E9FBE1", radius=15, outline={"width": 3, "color": "#3FAE2A"})]),
    ])


def loading_ui():
    top, bottom, outline = SECONDARY
    login = node("loginButton", [rt((0, -330), (440, 112)),
                                 img(top, gradient=[top, bottom], radius=56, outline={"width": 4, "color": outline}, shadow=True),
                                 {"type": "Button"}, {"type": "LoginButtonAdapter"}], [
        node("shine", [rt((0, 26), (400, 30)), deco("#FFFFFF40", radius=15)]),
        node("wechat", [stretch()], [
            wechat_icon(),
            node("label", [rt((30, 0), (300, 80)), text("微信登录", 40, "#FFFFFF", (outline, 3), bold=True)]),
        ]),
        node("ios", [stretch()], [
            node("icon", [rt((-128, 0), (44, 50))], [
                node("body", [rt((0, -4), (44, 42)), deco("#FFFFFF", radius=20)]),
                node("leaf", [rt((6, 26), (14, 10)), deco("#FFFFFF", radius=5)])]),
            node("label", [rt((30, 0), (300, 80)), text("Apple 登录", 40, "#FFFFFF", (outline, 3), bold=True)]),
        ], active=False),
    ])
    busy = node("loadingObj", [rt((0, -440), (440, 60))], [
        spinner("spinner", (-90, 0), radius=16, dot=9),
        node("text", [rt((30, 0), (240, 50)), text("正在登录…", 30, "#FFFFFF", (BLUE_OUTLINE, 3), bold=True)]),
    ], active=False)
    agreement = node("agreement", [rt((0, 110), (560, 56), (0.5, 0), (0.5, 0))], [
        checkbox("toggle", (-253, 0)),
        node("read", [rt((-142, 0), (172, 50)), text("我已阅读并同意", 24, "#FFFFFF", (BLUE_OUTLINE, 2))]),
        link("UserPolicy", (20, 0), "《用户协议》", 150),
        node("and", [rt((108, 0), (28, 50)), text("与", 24, "#FFFFFF", (BLUE_OUTLINE, 2))]),
        link("PrivatePolicy", (196, 0), "《隐私政策》", 150),
    ])
    health = node("health", [rt((0, 44), (700, 70), (0.5, 0), (0.5, 0))], [
        node("text", [stretch(), text("抵制不良游戏，拒绝盗版游戏。注意自我保护，谨防受骗上当。\n"
                                      "适度游戏益脑，沉迷游戏伤身。合理安排时间，享受健康生活。",
                                      18, "#FFFFFFCC", wrap=True, lineSpacing=1.3)])])
    version = node("version", [rt((-20, 18), (200, 30), (1, 0), (1, 0), (1, 0.5)),
                               text("v1.1.3", 20, "#FFFFFFB3", alignment="MiddleRight")])
    return node("LoadingUI", [stretch(), {"type": "LoadingUI"}],
                sky_and_logo() + [login, busy, progress_bar("progressGo", (0, -330), False, "loadTxt", "加载中0%"),
                                  agreement, health, version])


def loading_startup():
    # The start-up scene: the same sky and name, with the first load's bar ("bar/progress", "bar/text").
    bar = node("bar", [rt((0, -330), (560, 120))], [
        node("track", [rt((0, 20), (540, 40)), deco("#FFFFFF66", radius=20, outline={"width": 3, "color": "#FFFFFF99"})], [
            node("progress", [stretch(8), deco("#FFD23C", gradient=["#FFD23C", "#FFA31A"], radius=16,
                                               fillMethod="Horizontal", fillAmount=0)])]),
        node("text", [rt((0, -38), (540, 50)), text("0%", 30, "#FFFFFF", (BLUE_OUTLINE, 3), bold=True)]),
    ])
    return node("LoadingStartUp", [stretch(), {"type": "mStartUp"}], sky_and_logo() + [bar])


def update_apk_ui():
    # Header bottom at y 206 in the 620-high panel; the icon, notes and buttons stack below it.
    arrow = node("icon", [rt((0, 128), (104, 104))], [
        node("halo", [stretch(), deco("#FFF1C9", radius=52, outline={"width": 4, "color": "#FFD27A"})]),
        node("shaft", [rt((0, -4), (16, 52)), deco("#FF8A1F", radius=8)]),
        {"name": "headL", "transform": {"rotation": [0, 0, -45]},
         "components": [rt((-11, 13), (16, 38)), deco("#FF8A1F", radius=8)]},
        {"name": "headR", "transform": {"rotation": [0, 0, 45]},
         "components": [rt((11, 13), (16, 38)), deco("#FF8A1F", radius=8)]},
        node("base", [rt((0, -36), (56, 12)), deco("#FFB43C", radius=6)]),
    ])
    heading = node("heading", [rt((0, 50), (540, 40)), text("更新内容", 30, "#FF8A1F", bold=True, alignment="MiddleLeft")])
    notes_bg = node("notesBg", [rt((0, -56), (540, 160)), deco("#FFF6E5", radius=20, outline={"width": 2, "color": "#F3D9A4"})])
    log = node("log", [rt((0, -56), (500, 140)),
                       text("1. 新增玩具与关卡\n2. 优化游戏体验，修复已知问题", 28, TEXT_DARK, wrap=True,
                            alignment="UpperLeft", lineSpacing=1.3)])
    p = panel((620, 620), "发现新版本", [
        arrow, heading, notes_bg, log,
        button("cancelBtn", (-130, -222), (220, 96), MUTED, "以后再说", play_click=False),
        button("updateBtn", (130, -222), (220, 96), PRIMARY, "立即更新", play_click=False),
    ])
    return window("UpdateAPKUI", p)


def loading_mask_ui():
    box = node("loading", [rt((0, 0), (240, 220)), deco("#000000B3", radius=32)], [
        spinner("spinner", (0, 26), radius=30, dot=16),
        node("text", [rt((0, -66), (220, 44)), text("请稍候…", 30, "#FFFFFF")]),
    ])
    return node("LoadingMaskUI", [stretch()], [node("blocker", [stretch(), img("#00000033")]), box])


def exit_confirm_ui():
    door = node("icon", [rt((0, 70), (150, 150))], [
        node("halo", [stretch(), deco("#FFF1C9", radius=75)]),
        node("frame", [rt((-8, 0), (70, 96)), deco("#C9975B", radius=10)]),
        node("door", [rt((-8, -2), (56, 84)), deco("#F3D9A4", gradient=["#FFE3B0", "#E2BF80"], radius=8)]),
        node("knob", [rt((8, -4), (10, 10)), deco("#B35C00", radius=5)]),
        node("arrowBar", [rt((42, 0), (44, 12)), deco("#FF8A1F", radius=6)]),
        {"name": "arrowUp", "transform": {"rotation": [0, 0, -40]},
         "components": [rt((60, 9), (26, 12)), deco("#FF8A1F", radius=6)]},
        {"name": "arrowDown", "transform": {"rotation": [0, 0, 40]},
         "components": [rt((60, -9), (26, 12)), deco("#FF8A1F", radius=6)]},
    ])
    p = panel((620, 560), "退出游戏", [
        door,
        node("content", [rt((0, -60), (540, 90)),
                         text("确定要退出游戏吗？\n明天再来还有更多奖励哦~", 30, TEXT_DARK, wrap=True, lineSpacing=1.3)]),
        button("cancelBtn", (-130, -190), (220, 96), SECONDARY, "再玩一会", play_click=False),
        button("confirmBtn", (130, -190), (220, 96), PRIMARY, "退出", play_click=False),
        close_button("closeBtn", (278, 248)),
    ])
    return window("ExitConfirmUI", p)


def certificate_popup_ui():
    shield = node("icon", [rt((0, 150), (120, 120))], [
        node("halo", [stretch(), deco("#E3F4FF", radius=60)]),
        node("shield", [rt((0, 4), (70, 80)), deco("#4A9BF0", gradient=["#7FD3FF", "#4A9BF0"], radius=22)]),
        {"name": "short", "transform": {"rotation": [0, 0, 45]},
         "components": [rt((-10, 0), (10, 24)), deco("#FFFFFF", radius=5)]},
        {"name": "long", "transform": {"rotation": [0, 0, -40]},
         "components": [rt((8, 6), (10, 40)), deco("#FFFFFF", radius=5)]},
    ])
    body = node("content", [rt((0, 0), (540, 170)), text(
        "欢迎来到玩具消消乐！我们非常重视您的个人信息与隐私保护。请您在开始游戏前仔细阅读"
        "<color='#FF8A1F'>《用户协议》</color>与<color='#FF8A1F'>《隐私政策》</color>，"
        "了解我们如何收集、使用和保护您的信息。", 28, TEXT_DARK, wrap=True, lineSpacing=1.3, alignment="UpperLeft")])
    links = node("links", [rt((0, -122), (540, 50))], [
        link("UserPolicy", (-100, 0), "查看《用户协议》", 220, "#FF8A1F", "#FFFFFF", 26),
        link("PrivatePolicy", (130, 0), "查看《隐私政策》", 220, "#FF8A1F", "#FFFFFF", 26),
    ])
    agreement = node("agreement", [rt((0, -186), (540, 50))], [
        checkbox("toggle", (-150, 0), border="#FF8A1F"),
        node("text", [rt((40, 0), (320, 50)), text("我已阅读并同意以上协议", 26, TEXT_DARK, alignment="MiddleLeft")]),
    ])
    p = panel((640, 760), "用户协议与隐私政策", [
        shield, body, links, agreement,
        button("buttonOK", (0, -290), (360, 100), PRIMARY, "同意并继续"),
    ])
    return window("CertificatePopupUI", p)


def resources_root(doc):
    """The folder the generated files go under: --out DIR, else the tree's resources/. Every script
    of tools/uitemplates and tools/ui-sprites reads its command line through this."""
    parser = argparse.ArgumentParser(description=doc.splitlines()[0])
    parser.add_argument("--out", default=RESOURCES, metavar="DIR",
                        help="write under DIR instead of resources/ (default: %(default)s)")
    return parser.parse_args().out


def write_json(path, data):
    """Writes one JSON file in the committed files' layout (UTF-8, indent 1, a final newline)."""
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        json.dump(data, f, ensure_ascii=False, indent=1)
        f.write("\n")


def write_templates(templates, root):
    """Writes each window template to <root>/ui/<name>.json."""
    for tmpl in templates:
        write_json(os.path.join(root, "ui", tmpl["name"] + ".json"), tmpl)


def main():
    root = resources_root(__doc__)
    write_templates((loading_ui(), loading_startup(), update_apk_ui(), loading_mask_ui(), exit_confirm_ui(),
                     certificate_popup_ui()), root)


if __name__ == "__main__":
    main()
