#!/usr/bin/env python3
"""The include graph of the framework (platform/fw), from its #include lines.

A unit is a file without its extension: a header and the source of the same
name (wnd.h, wnd.cpp) are one unit, a detail/ header is a unit of its own.
Prints
  - the pairs of units that include each other,
  - the includes that run up between the framework's layers (LAYERS below),
  - the units that no layer names (so a new file gets a layer),
and exits 1 when there is an include running up or a unit without a layer.

Usage: scripts/include_graph.py [ROOT]   (ROOT: the source tree, default: this checkout)
"""
import os
import re
import sys

FOLDER = "platform/fw"

# The framework's layers, lowest first; a unit may include its own layer and
# those below. The Qt presentation (qt/) is a folder of its own and not here.
LAYERS = [
    ("base", ["types", "messages", "object", "clock", "resources", "dispatch", "archive"]),
    ("window", ["backend", "loop", "ui_thread", "dc", "image", "clip", "picture", "cmdtarget", "thread", "menu", "wnd", "wnd_items", "wnd_geometry",
                "window_dc", "msgbox", "core", "kinds", "window_proc", "presentation", "input", "controls",
                "detail/paint", "detail/state", "detail/kinds", "detail/controls", "detail/input"]),
    ("dialog", ["dialog", "ddx", "propsheet", "filedialog", "detail/dialog"]),
    ("document/view", ["view", "doc", "frame", "doctemplate", "app"]),
    ("whole", ["fw", "headless"]),
]

INCLUDE = re.compile(r'^\s*#\s*include\s+"' + re.escape(FOLDER) + r'/([^"]+)"')


def layer_of(unit):
    for rank, (_, units) in enumerate(LAYERS):
        if unit in units or (unit.startswith("ctrl_") and "controls" in units):
            return rank
    return None


def read_edges(root):
    top = os.path.join(root, FOLDER)
    edges = {}
    for folder, dirs, files in os.walk(top):
        rel = os.path.relpath(folder, top)
        if rel == "qt" or rel.startswith("qt" + os.sep):
            dirs[:] = []
            continue
        for name in sorted(files):
            if not name.endswith((".h", ".cpp")):
                continue
            path = os.path.join(folder, name)
            unit = os.path.splitext(os.path.relpath(path, top))[0].replace(os.sep, "/")
            edges.setdefault(unit, {})
            with open(path, encoding="utf-8", errors="replace") as f:
                for line in f:
                    m = INCLUDE.match(line)
                    if not m or m.group(1).startswith("qt/"):
                        continue
                    target = os.path.splitext(m.group(1))[0]
                    if target != unit:
                        edges[unit].setdefault(target, os.path.relpath(path, top).replace(os.sep, "/"))
    return edges


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    edges = read_edges(root)
    pairs = sorted({tuple(sorted((a, b))) for a, outs in edges.items() for b in outs if a in edges.get(b, {})})
    up = []
    unlayered = sorted(u for u in edges if layer_of(u) is None)
    for a, outs in sorted(edges.items()):
        for b, by in sorted(outs.items()):
            la, lb = layer_of(a), layer_of(b)
            if la is not None and lb is not None and lb > la:
                up.append((by, b, LAYERS[la][0], LAYERS[lb][0]))

    print(f"units: {len(edges)}, includes between units: {sum(len(o) for o in edges.values())}")
    print(f"pairs including each other: {len(pairs)}")
    for a, b in pairs:
        print(f"  {a} <-> {b}  ({edges[a][b]} includes {b}, {edges[b][a]} includes {a})")
    print(f"includes running up between layers: {len(up)}")
    for by, b, la, lb in up:
        print(f"  {by} ({la}) includes {b} ({lb})")
    if unlayered:
        print(f"units without a layer: {len(unlayered)}")
        for u in unlayered:
            print(f"  {u}")
    return 1 if up or unlayered else 0


if __name__ == "__main__":
    sys.exit(main())
