#!/bin/sh
# ardour.sh for the LV2 edition: the same two Lua scripts in Ardour's headless
# Lua session tool (dummy audio backend) under gdb, with LUMIPANE.lv2 in a
# throw-away HOME's ~/.lv2 (Ardour finds LV2 bundles through lilv; no scan).
#   ardour-session.lua  CC 7/11, program changes on three channels and two dot
#                       pages sent to the track's input; the state saved,
#                       reloaded and saved again (the two records compared)
#   ardour-region.lua   PAGES dot pages recorded into a region, played back
#
#   scripts/hosts/ardour-lv2.sh [BUNDLE [PAGES]]   (build/release/LUMIPANE.lv2, 5)
#
# Exits 77 when Ardour 7 or gdb is not installed. Takes a minute or two.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
bundle=$(cd "${1:-$here/../../build/release/LUMIPANE.lv2}" && pwd)
pages=${2:-5}
ardour=/usr/lib/ardour7
if [ ! -x "$ardour/luasession" ] || ! command -v gdb >/dev/null; then
    echo "Ardour 7 (ardour7-lua) or gdb is not installed" >&2
    exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home/.lv2"
cp -r "$bundle" "$work/home/.lv2/"

export HOME="$work/home" LD_LIBRARY_PATH="$ardour" ARDOUR_DATA_PATH=/usr/share/ardour7 \
    ARDOUR_CONFIG_PATH=/etc/ardour7 ARDOUR_DLL_PATH="$ardour" LUMIPANE_FORMAT=LV2
stdbuf=/usr/libexec/coreutils/libstdbuf.so
echo 'print("LUMIPANE first start")' >"$work/first.lua"
"$ardour/luasession" "$work/first.lua" >"$work/first.log" 2>&1 </dev/null

run() {
    LD_PRELOAD=$stdbuf _STDBUF_O=L timeout 120 gdb -q -batch -x "$here/lumipane-state.gdb" \
        -x "$here/lumipane-input.gdb" --args "$ardour/luasession" "$@" >"$work/log" 2>&1 || true
    grep -a '^LUMIPANE' "$work/log" || { cat "$work/log" >&2; exit 1; }
}

echo "== live input and saved state"
run "$here/ardour-session.lua" "$work/session"
grep -q '^LUMIPANE saved again' "$work/log" || { echo "the session did not finish" >&2; exit 1; }
# Ardour keeps each save's LV2 state in a folder of its own under plugins/.
echo "LV2 state files:"; find "$work/session/plugins" -name '*.ttl' | sort
python3 "$here/ardour-lv2-state.py" "$work/session/plugins"

echo "== $pages dot pages recorded into a region, then played back"
run "$here/ardour-region.lua" "$work/region" "$pages"
grep -q '^LUMIPANE done' "$work/log" || { echo "the region session did not finish" >&2; exit 1; }
python3 "$here/smf-sysex.py" "$work"/region/interchange/*/midifiles/*.mid
live=$(sed -n '/^LUMIPANE recording/,/^LUMIPANE playback/p' "$work/log" | grep -c 'sysex' || true)
played=$(sed -n '/^LUMIPANE playback/,$p' "$work/log" | grep -c 'sysex' || true)
echo "SysEx reaching the plug-in: $live while recording (live input), $played from the region"
