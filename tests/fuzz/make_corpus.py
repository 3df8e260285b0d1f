#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz programs (corpus/<program>/) from real
message shapes: texts, dot pages, bitmaps, display page and time, the three
resets, .syx and hex text files, Standard MIDI Files and saved states.

Each program reads its input through FuzzedDataProvider, which takes the
message bytes from the front and its small choices from the back; a seed is
therefore the content followed by a few choice bytes.

Run from anywhere; it rewrites only the seed-* files it owns. The pictures and
videos of corpus/fuzz_dotframes_readers (file.*, a few kilobytes each) were made
once with the ffmpeg program from its "testsrc" source at 32 x 24: MPEG-4 in MP4,
H.264 in Matroska, VP9 in WebM, Motion JPEG in AVI, and one frame each as JPEG,
BMP, TIFF (RGBA), lossless WebP, PNG and a three-frame GIF."""

import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))


def roland_checksum(data):
    return (128 - sum(data) % 128) % 128


def roland(address, data, device=0x10):
    body = bytes(address) + bytes(data)
    return bytes([0xF0, 0x41, device, 0x45, 0x12]) + body + bytes([roland_checksum(body), 0xF7])


def yamaha(address, data, device=0x10):
    return bytes([0xF0, 0x43, device, 0x4C]) + bytes(address) + bytes(data) + b"\xF7"


BALL = [0, 0, 0, 0, 0, 0x0C, 0x1E, 0x1E, 0x0C, 0, 0, 0, 0, 0, 0, 0]
MESSAGES = {
    "r-text": roland([0x10, 0x00, 0x00], b"Input Text"),
    "r-text-scroll": roland([0x10, 0x00, 0x00], b"A text longer than sixteen characters"),
    "r-page1": roland([0x10, 0x01, 0x00], BALL + [0x1F] * 16 + [0] * 16 + [0x10] * 16),
    "r-page10": roland([0x10, 0x05, 0x40], [0x15] * 64),
    "r-page-short": roland([0x10, 0x02, 0x00], [0x1F] * 20),
    "r-show-page": roland([0x10, 0x20, 0x00], [0x05]),
    "r-show-page10": roland([0x10, 0x20, 0x00], [0x0A]),
    "r-display-time": roland([0x10, 0x20, 0x01], [0x0F]),
    "gs-reset": bytes.fromhex("F0 41 10 42 12 40 00 7F 00 41 F7"),
    "gm-on": bytes.fromhex("F0 7E 7F 09 01 F7"),
    "y-text": yamaha([0x06, 0x00, 0x00], b"XG display"),
    "y-text-scroll": yamaha([0x06, 0x00, 0x00], b"Letters that scroll along the LCD line"),
    "y-bitmap": yamaha([0x07, 0x00, 0x00], [0x7F, 0x41] * 8 + [0x2A] * 16 + [0x60] * 16),
    "y-bitmap-start": yamaha([0x07, 0x00, 0x10], [0x55] * 32),
    "xg-on": bytes.fromhex("F0 43 10 4C 00 00 7E 00 F7"),
}


def hex_text(message):
    return " ".join("%02X" % b for b in message)


def write(program, name, content):
    folder = os.path.join(HERE, "corpus", program)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "seed-" + name), "wb") as f:
        f.write(content)


def var_length(value):
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.insert(0, (value & 0x7F) | 0x80)
        value >>= 7
    return bytes(out)


def smf(format_, division, tracks):
    out = b"MThd" + struct.pack(">IHHH", 6, format_, len(tracks), division)
    for track in tracks:
        track = track + b"\x00\xFF\x2F\x00"
        out += b"MTrk" + struct.pack(">I", len(track)) + track
    return out


def sysex_event(delta, message):
    return var_length(delta) + b"\xF0" + var_length(len(message) - 1) + message[1:]


def wav(samples, declared, chunks=b""):
    """A mono 16-bit WAV at 8 kHz whose data chunk declares `declared` bytes."""
    fmt = b"fmt " + struct.pack("<IHHIIHH", 16, 1, 1, 8000, 16000, 2, 16)
    body = b"WAVE" + fmt + chunks + b"data" + struct.pack("<I", declared) + samples
    return b"RIFF" + struct.pack("<I", len(body)) + body


def main():
    demo = open(os.path.join(ROOT, "tools/lumipane-play/demo/demo-pages.txt"), "rb").read()
    everything = b"".join(MESSAGES.values())

    for name, message in MESSAGES.items():
        yamaha_message = message[1] == 0x43
        # Block step: the message after its F0, then the choices (format last).
        choices = bytes([0x01 if yamaha_message else 0x00, 0x04, 0x00, 0x00, 0x40, 0x02, 0x00])
        write("fuzz_block_step", name, message[1:] + bytes([0, 0, 0, 0]) + choices)
        # Hex text and .syx: content, then kind, format and limits.
        kind_page = b"page" in name.encode() or b"bitmap" in name.encode()
        tail = bytes([0x80, 0x03, 0x01 if kind_page else 0x00, 0x01 if yamaha_message else 0x00])
        write("fuzz_hex_text", name, hex_text(message).encode() + b"\n" + b"\x20" + tail)
        write("fuzz_syx_import", name, message + bytes([0x01]) + tail[1:])
        write("fuzz_song_readers", name + ".syx", b"\x01" + message)
        write("fuzz_song_readers", name + ".txt", b"\x02" + hex_text(message).encode() + b"\n")
        write("fuzz_dotreel", name, hex_text(message).encode() + b"\n\x07")

    write("fuzz_dotreel", "demo", demo + b"\x20")
    write("fuzz_song_readers", "demo.txt", b"\x02" + demo)
    write("fuzz_song_readers", "all.syx", b"\x01" + everything + b"\x00garbage\xF0\x41\x80")
    write("fuzz_block_step", "all", everything.replace(b"\xF0", b"") + bytes(16))
    write("fuzz_processor", "all", everything + bytes(32))

    # Standard MIDI Files: format 0 with running status and a tempo, format 1
    # with a SysEx split into F7 packets, and a time-code division.
    track0 = (b"\x00\xFF\x51\x03\x07\xA1\x20" + b"\x00\x90\x3C\x64" + b"\x10\x3E\x50" +
              b"\x00\xB0\x07\x64" + b"\x00\xC0\x05" +
              sysex_event(120, MESSAGES["r-text"]) + sysex_event(120, MESSAGES["r-page1"]))
    write("fuzz_song_readers", "format0.mid", b"\x00" + smf(0, 480, [track0]))
    split = MESSAGES["y-bitmap"]
    packets = (var_length(0) + b"\xF0" + var_length(10) + split[1:11] +
               var_length(5) + b"\xF7" + var_length(len(split) - 11) + split[11:])
    tempo = b"\x00\xFF\x51\x03\x0F\x42\x40"
    write("fuzz_song_readers", "format1.mid", b"\x00" + smf(1, 96, [tempo, packets]))
    write("fuzz_song_readers", "smpte.mid",
          b"\x00" + smf(0, 0xE728, [sysex_event(0, MESSAGES["gm-on"])]))

    # Saved states: the default record and a busy one, with the stream choices.
    default = bytearray(332)
    default[0:9] = bytes([2, 0, 16, 0, 12, 3, 1, 0, 0])
    default[329:332] = bytes([16, 0, 0])
    busy = bytearray(default)
    busy[1:9] = bytes([1, 5, 7, 15, 15, 1, 7, 3])
    for i in range(9, 329):
        busy[i] = (i * 37) & 0xFF
    busy[329:332] = bytes([64, 1, 9])
    stream_choices = bytes([0x00, 0x01, 0x4C, 0x02, 0x00, 0x10, 0x00])
    write("fuzz_state", "default", bytes(default) + b"\x00" + stream_choices)
    write("fuzz_state", "busy", bytes(busy) + b"\x00" + stream_choices)
    write("fuzz_state", "version3", b"\x03" + bytes(busy[1:]) + b"\x00" + stream_choices)
    write("fuzz_processor", "state", bytes(busy) + bytes(8))

    # Recordings: WAVs whole, cut short and with a list chunk before the sound, and
    # the playlist and list of files that must be refused.
    samples = b"".join(struct.pack("<h", (i % 8 - 4) * 3000) for i in range(400))
    write("fuzz_recording_readers", "tone.wav", wav(samples, len(samples)))
    write("fuzz_recording_readers", "cut.wav", wav(samples, 8000 * 2))
    write("fuzz_recording_readers", "list-chunk.wav",
          wav(samples, len(samples), b"LIST" + struct.pack("<I", 5) + b"INFOx\x00"))
    write("fuzz_recording_readers", "playlist.m3u8",
          b"#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1.0,\n/tmp/other.wav\n#EXT-X-ENDLIST\n")
    write("fuzz_recording_readers", "list.ffconcat", b"ffconcat version 1.0\nfile 'other.wav'\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
