#!/usr/bin/env python3
"""Writes the battle's dialog templates under resources/ui/ in the game's look (the panel, button
and backdrop of tools/uitemplates/startup_windows.py, imported so the look has one definition):
  PauseUI: the pause dialog, title "关卡 - N" set by the game, continue / restart / home.
Run from anywhere (--out DIR: under DIR instead of resources/); the files are committed, so the
game never needs Python."""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from startup_windows import (MUTED, PRIMARY, SECONDARY, TEXT_DARK, button, deco, node, panel,  # noqa: E402
                             resources_root, rt, text, window, write_templates)


def pause_icon():
    return node("icon", [rt((0, 150), (130, 130))], [
        node("halo", [rt((0, 0), (130, 130)), deco("#FFF1C9", radius=65)]),
        node("barL", [rt((-20, 0), (24, 70)), deco("#FF8A1F", radius=10)]),
        node("barR", [rt((20, 0), (24, 70)), deco("#FF8A1F", radius=10)]),
    ])


def pause_ui():
    p = panel((600, 700), "关卡 - 1", [
        pause_icon(),
        node("hint", [rt((0, 55), (520, 50)), text("休息一下，玩具们在等你哦~", 28, TEXT_DARK)]),
        button("ContinueButton", (0, -40), (400, 100), PRIMARY, "继续游戏"),
        button("RestartButton", (0, -160), (400, 100), SECONDARY, "重新开始"),
        button("HomeButton", (0, -280), (400, 100), MUTED, "返回首页"),
    ])
    return window("PauseUI", p)


def main():
    write_templates((pause_ui(),), resources_root(__doc__))


if __name__ == "__main__":
    main()
