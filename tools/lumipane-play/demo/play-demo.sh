#!/bin/sh
# make demo: turns the committed display messages into a MIDI file with dotreel,
# adds program changes and notes, and plays the result with lumipane-play.
# usage: play-demo.sh BUILD_DIR
set -eu
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
work="$build/demo"
mkdir -p "$work"
rm -f "$work/sysexDotMovie1.midi"
# dotreel names its output after the argument's position: sysexDotMovie1.midi.
(cd "$work" && "$build/bin/dotreel" "$here/demo-pages.txt")
# Debian's Python has python3-mido; a python3 earlier in PATH may not.
python=/usr/bin/python3
[ -x "$python" ] || python=python3
"$python" "$here/add-song.py" "$work/sysexDotMovie1.midi" "$work/lumipane-demo.mid"
echo "Playing $work/lumipane-demo.mid"
exec "$build/bin/lumipane-play" "$work/lumipane-demo.mid"
