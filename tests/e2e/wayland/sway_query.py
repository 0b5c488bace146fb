#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Answers the sway checks' questions through swaymsg.

  sway_query.py window REGEX   the first window whose title or app_id
                               matches: "x y width height focused shell",
                               its content's place on the output
  sway_query.py output         the output's "width height"
  sway_query.py layout         xkb_active_layout_index of the keyboard
"""
import json
import re
import subprocess
import sys


def swaymsg(kind):
    return json.loads(subprocess.run(["swaymsg", "-r", "-t", kind], check=True,
                                     capture_output=True, text=True).stdout)


def windows(node):
    if node.get("type") in ("con", "floating_con") and node.get("pid"):
        yield node
    for child in node.get("nodes", []) + node.get("floating_nodes", []):
        yield from windows(child)


def window(pattern):
    for node in windows(swaymsg("get_tree")):
        names = (node.get("name") or "", node.get("app_id") or "")
        if any(re.search(pattern, name) for name in names):
            rect, content = node["rect"], node["window_rect"]
            print(rect["x"] + content["x"], rect["y"] + content["y"],
                  content["width"], content["height"],
                  "focused" if node.get("focused") else "unfocused",
                  node.get("shell"))
            return 0
    return 1


def output():
    rect = swaymsg("get_outputs")[0]["rect"]
    print(rect["width"], rect["height"])
    return 0


def layout():
    for device in swaymsg("get_inputs"):
        if device.get("type") == "keyboard":
            print(device["xkb_active_layout_index"])
            return 0
    return 1


if __name__ == "__main__":
    command, *args = sys.argv[1:]
    sys.exit({"window": window, "output": output, "layout": layout}[command](*args))
