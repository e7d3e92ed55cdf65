#!/usr/bin/env python3
"""Writes the rooms' instance code from one table, game/rooms/room_codes.json.

The table lists, room by room in room order, every instance code: its number n, its kind
("pre" for a pre-create code, "create" for a creation code), the object its instance is
placed as, and for a pre-create code the presets in the order the code assigns them, each
as [field, kind, value] with kind one of real, bool, string, int64, array (of [kind, value]
elements) or sound (the index of the named sound asset).

From it this script writes
  - game/rooms/<room>.cpp: the pre-create codes (creation codes run statements and are
    written by hand in game/rooms/<room>_create.cpp);
  - the block of game/names.def between the line ROOM_BLOCK and the next "// ----" line:
    one QVL_FUNCTION per code, rooms in room order, codes in code order (a code whose name
    stands earlier in the file keeps that line, since an index there never moves);
  - in game/world/rooms/<room>.json: each code's instance. A placed instance of the same
    object that carries no code takes the code (the first such one in list order); the
    others are appended, exits and zone switches where the table's own data puts them.

Run it from the repository root after changing the table: python3 tools/roomcode/gen_room_code.py
"""
import json
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
TABLE = os.path.join(ROOT, "game/rooms/room_codes.json")
NAMES = os.path.join(ROOT, "game/names.def")
ROOM_DIR = os.path.join(ROOT, "game/rooms")
WORLD_ROOMS = os.path.join(ROOT, "game/world/rooms")
ROOM_BLOCK = "// ---- Room instance code: every placed instance's code, rooms in room order ----"

# Where an appended instance goes when the table tells nothing of its place: the room's
# top-left corner, which every room keeps open and out of the player's way.
OUTSIDE = (0, 0)


def code_name(room, code):
    kind = "PreCreate" if code["kind"] == "pre" else "Create"
    return "qvl_RoomCC_%s_%d_%s" % (room, code["n"], kind)


def real_literal(v):
    text = repr(float(v))
    return text


def cpp_string(s):
    return '"' + s.replace("\\", "\\\\").replace('"', '\\"') + '"'


def preset_line(field, kind, value):
    if kind == "real":
        return "PresetReal(f, mv::%s, %s);" % (field, real_literal(value))
    if kind == "bool":
        return "PresetBool(f, mv::%s, %s);" % (field, "true" if value else "false")
    if kind == "string":
        return "PresetString(f, mv::%s, %s);" % (field, cpp_string(value))
    if kind == "int64":
        return "PresetInt64(f, mv::%s, %dLL);" % (field, value)
    if kind == "sound":
        return "PresetReal(f, mv::%s, game_asset::sound_%s);" % (field, value)
    if kind == "array":
        parts = []
        for ekind, evalue in value:
            if ekind != "int64":
                raise ValueError("array element kind %s is not written" % ekind)
            parts.append("%dLL" % evalue)
        return "PresetInt64Array(f, mv::%s, {%s});" % (field, ", ".join(parts))
    raise ValueError("unknown preset kind %s" % kind)


def write_room_source(room):
    name = room["room"]
    pre = [c for c in room["codes"] if c["kind"] == "pre"]
    out = []
    out.append("// Room %s (room %d): the pre-create codes of its placed instances, written by" % (name, room["index"]))
    out.append("// tools/roomcode/gen_room_code.py from game/rooms/room_codes.json; change the table, not this file.")
    out.append('#include "rooms/room_presets.h"')
    if any(p[1] == "sound" for c in pre for p in c["presets"]):
        out.append('#include "game_assets.h"')
    for c in pre:
        fn = code_name(name, c)
        out.append("")
        out.append("// %s" % c["object"])
        out.append("RValue* %s(QVL_PARAMS) {" % fn)
        out.append('    CompiledFrame f("%s", self, other, result, argc, args, 0);' % fn)
        for i, (field, kind, value) in enumerate(c["presets"]):
            out.append("    f.line(%d); %s" % (i + 1, preset_line(field, kind, value)))
        out.append("    return result;")
        out.append("}")
    path = os.path.join(ROOM_DIR, name + ".cpp")
    with open(path, "w") as fh:
        fh.write("\n".join(out) + "\n")


def write_names_block(rooms):
    lines = open(NAMES).read().split("\n")
    start = lines.index(ROOM_BLOCK) if ROOM_BLOCK in lines else len(lines)
    end = start + 1
    while end < len(lines) and lines[end].startswith("QVL_FUNCTION(qvl_RoomCC_"):
        end += 1
    # A code named before the block keeps its line: an index in names.def never moves.
    earlier = set(lines[:start]) | set(lines[end:])
    block = [ROOM_BLOCK]
    for room in rooms:
        for c in room["codes"]:
            line = "QVL_FUNCTION(%s)" % code_name(room["room"], c)
            if line not in earlier:
                block.append(line)
    if ROOM_BLOCK in lines:
        lines[start:end] = block
    else:
        while lines and lines[-1] == "":
            lines.pop()
        lines += block + [""]
    with open(NAMES, "w") as fh:
        fh.write("\n".join(lines))


# ---- Placement --------------------------------------------------------------------------------

def presets_of(code):
    return {p[0]: p[2] for p in code.get("presets", [])}


def camera_regions(room):
    regions = {}
    for c in room["codes"]:
        if c["object"] != "o_rm_camera_view" or c["kind"] != "pre":
            continue
        p = presets_of(c)
        if not any(k in p for k in ("LEFT", "RIGHT", "TOP", "BOTTOM", "camera_id")):
            continue
        rid = p.get("camera_id", 0)
        regions.setdefault(rid, (p.get("LEFT", 0), p.get("RIGHT", 384), p.get("TOP", 0), p.get("BOTTOM", 216)))
    return regions


def zone_switch_place(code, regions, size):
    """A switch stands on the border of the two regions it joins, over their shared span."""
    p = presets_of(code)
    if code["object"] == "o_tgr_rmchange_hor":
        a, b = regions.get(p.get("camera_id_left")), regions.get(p.get("camera_id_right"))
        if a is None and b is None:
            return None
        x = b[0] if b is not None and (a is None or b[0] > a[0]) else a[1]
        spans = [r for r in (a, b) if r is not None]
        top = max(r[2] for r in spans)
        bottom = min(r[3] for r in spans)
        if bottom <= top:
            top, bottom = spans[0][2], spans[0][3]
        x = max(0, min(size[0] - 16, int(x) - 8))
        return {"x": x, "y": int(top), "scale_y": max(1, int((bottom - top) // 16))}
    a, b = regions.get(p.get("camera_id_top")), regions.get(p.get("camera_id_bottom"))
    if a is None and b is None:
        return None
    y = b[2] if b is not None and (a is None or b[2] > a[2]) else a[3]
    spans = [r for r in (a, b) if r is not None]
    left = max(r[0] for r in spans)
    right = min(r[1] for r in spans)
    if right <= left:
        left, right = spans[0][0], spans[0][1]
    y = max(0, min(size[1] - 16, int(y) - 8))
    return {"x": int(left), "y": y, "scale_x": max(1, int((right - left) // 16))}


def arrivals_into(rooms):
    """(room index) -> list of arrival points that exits of other rooms carry into it."""
    into = {}
    for room in rooms:
        for c in room["codes"]:
            p = presets_of(c)
            if c["object"] == "o_tgr_transition":
                target = p.get("room_to", 3)
                point = (p.get("player_x", -1), p.get("player_y", -1))
            elif c["object"] == "o_interact_area_door":
                target = p.get("ROOM_TO", 0)
                point = (p.get("X_TO", -1), p.get("Y_TO", -1))
            else:
                continue
            if point[0] != -1 and point[1] != -1:
                into.setdefault(int(target), []).append((room["index"], point))
    return into


def exit_place(room, code, into, size, taken):
    """An exit stands at the room's edge where players coming back from its target arrive; a
    door stands at that arrival point."""
    p = presets_of(code)
    target = int(p.get("room_to", 3) if code["object"] == "o_tgr_transition" else p.get("ROOM_TO", 0))
    points = [pt for src, pt in into.get(room["index"], []) if src == target]
    if not points:
        return None
    # The k-th exit to a room stands where the k-th way back from it arrives.
    k = taken.get(target, 0)
    taken[target] = k + 1
    ax, ay = points[min(k, len(points) - 1)]
    if code["object"] == "o_interact_area_door":
        return {"x": int(ax), "y": int(ay)}
    width, height = size
    # A quarter cell wide at the room's very edge, so that the player arriving from the
    # target, a few pixels in from the edge, does not stand in it and leave at once.
    x = 0 if ax < width / 2 else width - 4
    top = max(0, int(ay) - 64)
    return {"x": int(x), "y": top, "scale_x": 0.25, "scale_y": (min(height, int(ay) + 16) - top) / 16}


def instance_lines(path):
    text = open(path).read().split("\n")
    start = [i for i, l in enumerate(text) if l.strip() == '"instances": [']
    if len(start) != 1:
        raise ValueError("%s: one instances layer expected" % path)
    begin = start[0] + 1
    end = begin
    while text[end].strip() != "]":
        end += 1
    indent = text[begin][: len(text[begin]) - len(text[begin].lstrip())] if end > begin else "        "
    return text, begin, end, indent


def write_room_instances(room, into, extra):
    path = os.path.join(WORLD_ROOMS, room["room"] + ".json")
    text, begin, end, indent = instance_lines(path)
    head = json.loads(open(path).read())
    size = (head["width"], head["height"])
    placed = [json.loads(l.strip().rstrip(",")) for l in text[begin:end]]
    for inst in placed:  # the table owns every code of the room
        inst.pop("pre_create_code", None)
        inst.pop("creation_code", None)
    regions = camera_regions(room)
    claimed = set()
    taken = {}
    for c in room["codes"]:
        key = "pre_create_code" if c["kind"] == "pre" else "creation_code"
        name = code_name(room["room"], c)
        match = None
        for i, inst in enumerate(placed):
            if i not in claimed and inst["object"] == c["object"]:
                match = i
                break
        place = None
        if c["object"] in ("o_tgr_transition", "o_interact_area_door"):
            place = exit_place(room, c, into, size, taken)
        elif c["object"] in ("o_tgr_rmchange_hor", "o_tgr_rmchange_ver"):
            place = zone_switch_place(c, regions, size)
        if match is None:
            inst = {"object": c["object"], "x": OUTSIDE[0], "y": OUTSIDE[1]}
            placed.append(inst)
            match = len(placed) - 1
        if place is not None:
            inst = placed[match]
            for k in ("x", "y", "scale_x", "scale_y"):
                inst.pop(k, None)
            obj = inst.pop("object")
            rest = dict(inst)
            inst.clear()
            inst["object"] = obj
            inst.update(place)
            inst.update(rest)
        placed[match][key] = name
        claimed.add(match)
    for inst in extra.get(room["room"], []):
        if not any(p["object"] == inst["object"] for p in placed):
            placed.append(dict(inst))
    body = [indent + json.dumps(inst) + ("," if i < len(placed) - 1 else "") for i, inst in enumerate(placed)]
    text[begin:end] = body
    with open(path, "w") as fh:
        fh.write("\n".join(text))


def main():
    rooms = json.load(open(TABLE))
    extras_path = os.path.join(ROOT, "game/rooms/room_extras.json")
    extra = json.load(open(extras_path)) if os.path.exists(extras_path) else {}
    into = arrivals_into(rooms)
    for room in rooms:
        write_room_source(room)
        write_room_instances(room, into, extra)
    write_names_block(rooms)
    total = sum(len(r["codes"]) for r in rooms)
    creation = sum(1 for r in rooms for c in r["codes"] if c["kind"] == "create")
    print("%d codes (%d pre-create, %d creation) in %d rooms" % (total, total - creation, creation, len(rooms)))


if __name__ == "__main__":
    sys.exit(main())
