#!/usr/bin/env python3
"""Decodes battle record images (1456 bytes each) from their offset table with struct alone, and
prints every field as text, one record after the other. Fields are printed as the tests print them
from the record's own accessors, so the two texts must agree; nonzero padding is reported."""
import struct
import sys

RECORD_SIZE = 1456
ENTRY_SIZE = 56
ENTRY_COUNT = 22
SLOT_SIZE = 8
SLOT_COUNT = 13

# (offset, struct format, name) of a unit entry's fields.
ENTRY_FIELDS = [
    (0, "<I", "unit"), (4, "<I", "disabler"), (8, "<Q", "status"), (16, "<Q", "saved"),
    (24, "<I", "poison"), (28, "<I", "frostbite"), (32, "<B", "sourceWards"), (36, "<I", "classWards"),
    (40, "<H", "hp"), (42, "<H", "xp"), (44, "<B", "flags"), (45, "<B", "hidden"),
    (46, "<B", "disableRound"), (47, "<B", "poisonRound"), (48, "<B", "frostbiteRound"),
    (49, "<B", "transformRound"), (52, "<I", "summoner"),
]
ENTRY_PADDING = [(33, 3), (50, 2)]
RECORD_PADDING = [(1425, 7), (1451, 5)]


def decode(data):
    if len(data) != RECORD_SIZE:
        return ["size %d" % len(data)]
    lines = []
    padding = []
    for i in range(ENTRY_COUNT):
        base = i * ENTRY_SIZE
        values = {name: struct.unpack_from(fmt, data, base + off)[0] for off, fmt, name in ENTRY_FIELDS}
        for off, width in ENTRY_PADDING:
            if any(data[base + off: base + off + width]):
                padding.append(base + off)
        if values["unit"] == 0:
            continue
        lines.append("entry %d " % i + " ".join("%s=%d" % (name, values[name]) for _, _, name in ENTRY_FIELDS))
    for i in range(SLOT_COUNT):
        base = 1232 + i * SLOT_SIZE
        unit, actions = struct.unpack_from("<IB", data, base)
        if any(data[base + 5: base + 8]):
            padding.append(base + 5)
        if unit != 0:
            lines.append("slot %d unit=%d actions=%d" % (i, unit, actions))
    attacker_group, defender_group, attacker_player, defender_player = struct.unpack_from("<4I", data, 1336)
    lines.append("groups %d %d owners %d %d" % (attacker_group, defender_group, attacker_player, defender_player))
    lines.append("attacker positions " + " ".join(str(v) for v in struct.unpack_from("<6I", data, 1352)))
    lines.append("defender positions " + " ".join(str(v) for v in struct.unpack_from("<6I", data, 1376)))
    lines.append("results " + " ".join(str(v) for v in struct.unpack_from("<2I", data, 1400)))
    lines.append("items " + " ".join(str(v) for v in struct.unpack_from("<4I", data, 1408)))
    (round_number,) = struct.unpack_from("<B", data, 1424)
    attacker_strength, defender_strength = struct.unpack_from("<2d", data, 1432)
    flags_a, flags_b, flags_c = struct.unpack_from("<3B", data, 1448)
    lines.append("round %d strengths %.17g %.17g flags %d %d %d" %
                 (round_number, attacker_strength, defender_strength, flags_a, flags_b, flags_c))
    for off, width in RECORD_PADDING:
        if any(data[off: off + width]):
            padding.append(off)
    lines.append("padding " + (" ".join(str(p) for p in padding) if padding else "zero"))
    return lines


def main(paths):
    for path in paths:
        with open(path, "rb") as f:
            for line in decode(f.read()):
                print(line)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
