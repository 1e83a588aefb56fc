#!/usr/bin/env python3
"""Reads the summary block of a saved game with struct alone and prints its fields, one per line.

Exits 1, naming the field, when a field the server always fills is empty."""
import struct
import sys

HEADER = 42  # magic, version, scenario id, modulo generator state
BLOCK = 2701


def text(raw):
    return raw.split(b"\0", 1)[0].decode("latin-1")


def main(path):
    data = open(path, "rb").read()
    block = data[HEADER:HEADER + BLOCK]
    if len(block) != BLOCK:
        print("short file")
        return 1
    (desc, creator, source_m, name, map_size, difficulty, turn, position, campaign, race_count) = struct.unpack_from(
        "<256s21sB256sii hh 11s i".replace(" ", ""), block, 0)
    races = struct.unpack_from("<13i", block, 561)
    (level,) = struct.unpack_from("<i", block, 613)
    players = [struct.unpack_from("<B256siii", block, 617 + 269 * i) for i in range(4)]
    (random_position,) = struct.unpack_from("<i", block, 1693)
    words = struct.unpack_from("<250I", block, 1697)
    (ai_length,) = struct.unpack_from("<i", block, 2697)
    objects = len(data) - HEADER - BLOCK - ai_length

    print("name", text(name))
    print("creator", text(creator))
    print("description", text(desc))
    print("map size", map_size)
    print("difficulty", difficulty)
    print("turn", turn)
    print("turn position", position)
    print("campaign", text(campaign))
    print("races", " ".join(str(r) for r in races[:race_count]))
    print("suggested level", level)
    used = 0
    for index, (flag, player_name, race, lord, face) in enumerate(players):
        if flag:
            used += 1
            print("player", index, text(player_name), race, lord, face)
    print("random position", random_position)
    print("random words set", sum(1 for w in words if w))
    print("computer players' state", ai_length)
    print("object bytes", objects)

    checks = [("name", text(name)), ("map size", map_size > 0), ("races", 0 < race_count <= 13),
              ("player", used > 0 and all(text(p[1]) and p[2] for p in players if p[0])),
              ("random words", any(words)), ("random position", 0 <= random_position < 250),
              ("computer players' state", ai_length > 0), ("objects", objects > 0)]
    for what, good in checks:
        if not good:
            print("empty:", what)
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
