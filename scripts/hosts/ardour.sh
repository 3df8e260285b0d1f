#!/bin/sh
# Measures LUMIPANE in Ardour 7 without a display: scans the bundle with
# Ardour's VST 3 scanner in a throw-away HOME, runs ardour-session.lua in
# Ardour's headless Lua session tool (dummy audio backend) under gdb, which
# prints what reaches the plug-in's engine (lumipane-input.gdb), and compares
# the plug-in state saved before and after the session is reloaded.
#
#   scripts/hosts/ardour.sh [BUNDLE]      (default build/release/LUMIPANE.vst3)
#
# Exits 77 when Ardour 7 or gdb is not installed. Takes about half a minute.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
bundle=$(cd "${1:-$here/../../build/release/LUMIPANE.vst3}" && pwd)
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
# A first start makes Ardour's configuration folder; a plug-in cache written
# before it is not read.
echo 'print("LUMIPANE first start")' >"$work/first.lua"
"$ardour/luasession" "$work/first.lua" >"$work/first.log" 2>&1 </dev/null
"$ardour/ardour-vst3-scanner" -q -f "$HOME/.vst3/LUMIPANE.vst3"

# The tool can hang while it shuts down under gdb once the script is done;
# the time limit ends it then.
timeout 120 gdb -q -batch -x "$here/lumipane-input.gdb" \
    --args "$ardour/luasession" "$here/ardour-session.lua" "$work/session" >"$work/log" 2>&1 || true
grep -a '^LUMIPANE' "$work/log" || { cat "$work/log" >&2; exit 1; }
grep -q '^LUMIPANE saved again' "$work/log" || { echo "the session did not finish" >&2; exit 1; }
python3 "$here/ardour-state.py" "$work/session/lumipane.ardour" "$work/session/reloaded.ardour"
