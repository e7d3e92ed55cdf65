#!/usr/bin/env python3
"""Checks that every field a room's instance code presets is one the game reads.

A preset is only worth writing when some event or script of the game reads that member
(as mv::<field>). A field nothing reads is a misspelt name, or an object whose events are
missing: either way the room would start with an instance that silently ignores what the
room editor gave it. Prints each such field with the codes that set it; exit code 1 when
there is any.

    check_fields.py [repository root]
"""
import collections
import glob
import json
import os
import re
import sys

root = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
game = os.path.join(root, "game")

read = set()
for pattern in ("**/*.cpp", "**/*.h"):
    for path in glob.glob(os.path.join(game, pattern), recursive=True):
        # The rooms' own code only writes presets; a field counts as read elsewhere.
        if os.sep + "rooms" + os.sep in path:
            continue
        with open(path, encoding="utf-8", errors="replace") as source:
            read.update(re.findall(r"\bmv::(\w+)", source.read()))

with open(os.path.join(game, "rooms", "room_codes.json"), encoding="utf-8") as table:
    rooms = json.load(table)
unread = collections.defaultdict(list)
count = 0
for room in rooms:
    for code in room["codes"]:
        for field, *_ in code.get("presets", []):
            count += 1
            if field not in read:
                unread[(code["object"], field)].append(f"{room['room']} code {code['n']}")

for (obj, field), where in sorted(unread.items()):
    more = f" and {len(where) - 3} more" if len(where) > 3 else ""
    print(f"{obj}.{field}: set by {', '.join(where[:3])}{more}; read by nothing")
print(f"{count} presets checked, {len(unread)} fields nothing reads")
sys.exit(1 if unread else 0)
