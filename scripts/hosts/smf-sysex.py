#!/usr/bin/env python3
"""Counts the SysEx events of each track of Standard MIDI Files and prints
their times (ticks) and first bytes.

    smf-sysex.py FILE.mid...
"""
import struct
import sys


def varlen(data, at):
    value = 0
    while True:
        byte = data[at]
        at += 1
        value = (value << 7) | (byte & 0x7F)
        if byte < 0x80:
            return value, at


def sysexes(path):
    data = open(path, "rb").read()
    if data[:4] != b"MThd":
        sys.exit(f"{path}: not a Standard MIDI File")
    (header,) = struct.unpack_from(">I", data, 4)
    at = 8 + header
    found = []
    while at + 8 <= len(data):
        kind, size = data[at:at + 4], struct.unpack_from(">I", data, at + 4)[0]
        at += 8
        end = at + size
        if kind == b"MTrk":
            ticks, status = 0, 0
            while at < end:
                delta, at = varlen(data, at)
                ticks += delta
                if data[at] >= 0x80:
                    status = data[at]
                    at += 1
                if status in (0xF0, 0xF7):
                    length, at = varlen(data, at)
                    found.append((ticks, bytes([0xF0]) + data[at:at + length]))
                    at += length
                elif status == 0xFF:
                    at += 1
                    length, at = varlen(data, at)
                    at += length
                else:
                    at += 1 if status & 0xF0 in (0xC0, 0xD0) else 2
        at = end
    return found


for path in sys.argv[1:]:
    found = sysexes(path)
    print(f"{path}: {len(found)} SysEx")
    for ticks, message in found:
        print(f"  tick {ticks}: {message[:8].hex(' ').upper()} ... ({len(message)} bytes)")
