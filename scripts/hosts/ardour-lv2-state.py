#!/usr/bin/env python3
"""Reads LUMIPANE's record from every LV2 state file Ardour saved under a
session's plugins/ folder (the base64 atom:Chunk of urn:murelight:lumipane#record)
and says whether they are all identical (exit 1 if not, or if none is found).

    ardour-lv2-state.py SESSION/plugins
"""
import base64
import pathlib
import re
import sys

records = []
for path in sorted(pathlib.Path(sys.argv[1]).rglob("*.ttl")):
    text = path.read_text(encoding="utf-8")
    # sratom writes the chunk as base64, in one string or in a long string.
    match = re.search(r'lumipane#record>\s+(?:"""|")([^"]*)(?:"""|")\^\^', text)
    if not match:
        if "lumipane#record" in text:
            print(f"{path}: the record is there in an unknown form:\n{text}")
        continue
    data = base64.b64decode(re.sub(r"\s", "", match.group(1)))
    pages = sum(1 for i in range(9, 329, 2) if data[i] or data[i + 1])
    print(f"{path}: {len(data)} bytes, version {data[0]}, {pages} non-blank rows")
    records.append(data)
if not records:
    sys.exit("no LUMIPANE record found")
same = all(r == records[0] for r in records)
print("records identical" if same else "records DIFFER")
sys.exit(0 if same else 1)
