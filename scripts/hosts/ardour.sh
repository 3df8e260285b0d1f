#!/bin/sh
# Measures LUMIPANE in Ardour 7 without a display: scans the bundle with
# Ardour's VST 3 scanner in a throw-away HOME, then runs two scripts in
# Ardour's headless Lua session tool (dummy audio backend) under gdb, which
# prints what reaches the plug-in's engine (lumipane-input.gdb):
#   ardour-session.lua  CC 7/11, program changes and two dot pages sent to the
#                       track's input; the plug-in state saved, reloaded and
#                       compared (ardour-state.py)
#   ardour-region.lua   PAGES dot pages recorded into a region through a MIDI
#                       port, then the region played back (smf-sysex.py lists
#                       what the recorded file holds)
#
#   scripts/hosts/ardour.sh [BUNDLE [PAGES]]   (build/release/LUMIPANE.vst3, 5)
#
# Exits 77 when Ardour 7 or gdb is not installed. Takes a minute or two.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
bundle=$(cd "${1:-$here/../../build/release/LUMIPANE.vst3}" && pwd)
pages=${2:-5}
ardour=/usr/lib/ardour7
if [ ! -x "$ardour/luasession" ] || [ ! -x "$ardour/ardour-vst3-scanner" ] || ! command -v gdb >/dev/null; then
    echo "Ardour 7 (ardour7-lua) or gdb is not installed" >&2
    exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home/.vst3"
cp -r "$bundle" "$work/home/.vst3/"

export HOME="$work/home" LD_LIBRARY_PATH="$ardour" ARDOUR_DATA_PATH=/usr/share/ardour7 \
    ARDOUR_CONFIG_PATH=/etc/ardour7 ARDOUR_DLL_PATH="$ardour"
# Line-buffered output keeps the script's lines and gdb's in the order they happen.
stdbuf=/usr/libexec/coreutils/libstdbuf.so
# A first start makes Ardour's configuration folder; a plug-in cache written
# before it is not read.
echo 'print("LUMIPANE first start")' >"$work/first.lua"
"$ardour/luasession" "$work/first.lua" >"$work/first.log" 2>&1 </dev/null
"$ardour/ardour-vst3-scanner" -q -f "$HOME/.vst3/LUMIPANE.vst3"

# The tool can hang while it shuts down under gdb once a script is done; the
# time limit ends it then.
run() {
    LD_PRELOAD=$stdbuf _STDBUF_O=L timeout 120 gdb -q -batch -x "$here/lumipane-input.gdb" \
        --args "$ardour/luasession" "$@" >"$work/log" 2>&1 || true
    grep -a '^LUMIPANE' "$work/log" || { cat "$work/log" >&2; exit 1; }
}

echo "== live input and saved state"
run "$here/ardour-session.lua" "$work/session"
grep -q '^LUMIPANE saved again' "$work/log" || { echo "the session did not finish" >&2; exit 1; }
python3 "$here/ardour-state.py" "$work/session/lumipane.ardour" "$work/session/reloaded.ardour"

echo "== $pages dot pages recorded into a region, then played back"
run "$here/ardour-region.lua" "$work/region" "$pages"
grep -q '^LUMIPANE done' "$work/log" || { echo "the region session did not finish" >&2; exit 1; }
python3 "$here/smf-sysex.py" "$work"/region/interchange/*/midifiles/*.mid
live=$(sed -n '/^LUMIPANE recording/,/^LUMIPANE playback/p' "$work/log" | grep -c 'sysex' || true)
played=$(sed -n '/^LUMIPANE playback/,$p' "$work/log" | grep -c 'sysex' || true)
echo "SysEx reaching the plug-in: $live while recording (live input), $played from the region"
