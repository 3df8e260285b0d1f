#!/usr/bin/python3
"""Adds a short song to the demo's display messages: program changes that the
text line names and notes on all sixteen channels that move the level bars.

usage: add-song.py DISPLAY.midi OUT.mid
DISPLAY.midi is dotreel's file (480 ticks per quarter note, 120 beats per
minute, so 960 ticks are one second)."""

import math
import sys

import mido

TICKS_PER_SECOND = 960


def song_events():
    """(seconds, message) pairs of the added track."""
    events = [
        (1.8, mido.Message("program_change", channel=0, program=11)),  # Vibraphone
        (2.6, mido.Message("program_change", channel=0, program=80)),  # Square Wave
        (12.0, mido.Message("program_change", channel=0, program=48)),  # Strings
        (4.7, mido.Message("control_change", channel=15, control=7, value=127)),
    ]
    # An arpeggio across the channels, an eighth note apart, with a swell.
    start, step, count = 4.75, 0.25, 46
    for i in range(count):
        at = start + i * step
        channel = i % 16
        velocity = 40 + int(87 * abs(math.sin(i * math.pi / 12)))
        note = 48 + (i * 5) % 24
        events.append((at, mido.Message("note_on", channel=channel, note=note, velocity=velocity)))
        events.append((at + step * 0.9, mido.Message("note_off", channel=channel, note=note)))
        if i % 4 == 0:  # a chord on every beat: four bars at once
            for offset, chord_channel in enumerate((0, 4, 8, 12)):
                events.append((at, mido.Message("note_on", channel=chord_channel,
                                                note=60 + 4 * offset, velocity=110)))
    # The expression of channel 16 falls while it plays: its bar shrinks.
    for i in range(12):
        events.append((6.0 + i * 0.5,
                       mido.Message("control_change", channel=15, control=11, value=127 - i * 10)))
    return sorted(events, key=lambda pair: pair[0])


def main(argv):
    if len(argv) != 3:
        sys.stderr.write(__doc__)
        return 2
    midi = mido.MidiFile(argv[1])
    track = mido.MidiTrack()
    now = 0
    for seconds, message in song_events():
        tick = int(round(seconds * TICKS_PER_SECOND))
        track.append(message.copy(time=tick - now))
        now = tick
    track.append(mido.MetaMessage("end_of_track", time=TICKS_PER_SECOND))
    midi.tracks.append(track)
    midi.save(argv[2])
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
