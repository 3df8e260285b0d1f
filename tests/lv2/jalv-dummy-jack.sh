#!/bin/sh
# jalv runs LUMIPANE.lv2 for a few seconds as a JACK client on a private JACK
# server with the dummy driver (no sound card): its three ports appear, and it
# keeps running and ends without an error.
#   jalv-dummy-jack.sh BUNDLE_DIR [SECONDS]
set -u
bundle=$1
seconds=${2:-3}
scratch=$(mktemp -d)
jackd_pid=
cleanup() {
    [ -n "$jackd_pid" ] && kill "$jackd_pid" 2>/dev/null && wait "$jackd_pid" 2>/dev/null
    rm -rf "$scratch"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; for f in "$scratch"/*.log; do echo "== $f"; cat "$f"; done; exit 1; }

# Only this bundle beside the system's LV2 vocabularies.
mkdir "$scratch/lv2" && ln -s "$(cd "$bundle" && pwd)" "$scratch/lv2/LUMIPANE.lv2"
export LV2_PATH="$scratch/lv2:/usr/lib/lv2"
export JACK_DEFAULT_SERVER="lumipane-lv2-test-$$"
export JACK_NO_START_SERVER=1 JACK_NO_AUDIO_RESERVATION=1

jackd --no-realtime -d dummy -r 48000 -p 256 >"$scratch/jackd.log" 2>&1 &
jackd_pid=$!
timeout 10 jack_wait -w >/dev/null 2>&1 || fail "the JACK server did not start"

# jalv's console ends when its input does: the test holds it open on a fifo.
mkfifo "$scratch/console"
start=$(date +%s)
jalv -x -n lumipane urn:murelight:lumipane <"$scratch/console" >"$scratch/jalv.log" 2>&1 &
jalv_pid=$!
exec 3>"$scratch/console"
ports=
for _ in $(seq 100); do
    ports=$(jack_lsp 2>/dev/null | grep -c '^lumipane:' || true)
    [ "$ports" -ge 3 ] && break
    sleep 0.1
done
[ "$ports" -ge 3 ] || fail "jalv's ports never appeared (found ${ports:-0})"
for port in midi_in out_left out_right; do
    jack_lsp | grep -qx "lumipane:$port" || fail "no port lumipane:$port"
done
sleep "$seconds"
kill -0 "$jalv_pid" 2>/dev/null || fail "jalv ended within $seconds s"
exec 3>&-
wait "$jalv_pid"
status=$?
elapsed=$(($(date +%s) - start))
[ "$status" -eq 0 ] || fail "jalv exited with $status"
grep -qi 'error\|fail\|not found' "$scratch/jalv.log" && fail "jalv reported an error"
grep -q 'Plugin: *urn:murelight:lumipane' "$scratch/jalv.log" || fail "jalv did not load the plug-in"
echo "jalv ran LUMIPANE.lv2 on JACK's dummy driver for ${elapsed} s"
