#!/usr/bin/env python3
"""Prints the LUMIPANE state an Ardour session file holds: the settings and
every dot page row that is not blank, read from the plug-in's chunk (a VST 3
preset container whose "Comp" entry is the processor's 332-byte record).

    ardour-state.py SESSION.ardour [OTHER.ardour]

With two files, also says whether their records are identical (exit 1 if not).
"""
import base64
import re
import struct
import sys

SETTINGS = ["version", "sysexFormat", "deviceId", "lcdColor", "lcdContrast",
            "displayTimeIndex", "levelMeterOn", "levelMeterType", "peakMode"]


def record(path):
    text = open(path, encoding="utf-8").read()
    chunks = re.findall(r"<chunk>([^<]*)</chunk>", text)
    if len(chunks) != 1:
        sys.exit(f"{path}: {len(chunks)} plug-in chunks, expected 1")
    data = base64.b64decode(chunks[0])
    if data[:4] != b"VST3":
        sys.exit(f"{path}: the chunk is no VST 3 preset container")
    (list_offset,) = struct.unpack_from("<q", data, 40)
    if data[list_offset:list_offset + 4] != b"List":
        sys.exit(f"{path}: no chunk list")
    (count,) = struct.unpack_from("<i", data, list_offset + 4)
    for i in range(count):
        entry = list_offset + 8 + i * 20
        ident = data[entry:entry + 4]
        offset, size = struct.unpack_from("<qq", data, entry + 4)
        if ident == b"Comp":
            return data[offset:offset + size]
    sys.exit(f"{path}: no processor state in the chunk")


def show(path, comp):
    print(f"{path}: {len(comp)} bytes")
    print("  " + " ".join(f"{name}={comp[i]}" for i, name in enumerate(SETTINGS)))
    for page in range(10):
        for row in range(16):
            at = 9 + (page * 16 + row) * 2
            bits = comp[at] | comp[at + 1] << 8
            if bits:
                print(f"  page {page + 1} row {row + 1:2}: {bits:016b}")


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    records = [record(p) for p in sys.argv[1:]]
    for path, comp in zip(sys.argv[1:], records):
        show(path, comp)
    if len(records) == 2:
        same = records[0] == records[1]
        print("identical records" if same else "the records differ")
        return 0 if same else 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
