#!/bin/sh
# `make install` as a user runs it into folders of their own (PREFIX, VST3_DIR
# and LV2_DIR apart, a space in one of them): the programs and their manual
# pages under PREFIX, the bundles where they were sent; the installed
# lumipane-play finds the installed plug-in with no ~/.vst3 and no --plugin,
# and when the bundle is gone names every folder it looked in.
#
# usage: tests/packages/check-install.sh BUILD_DIR
#   The install tree is BUILD_DIR/install-check, beside the release tree, so
#   the compiler cache serves most of it.
set -u

build=$(cd "${1:?build folder}" && pwd)
source=$(cd "$(dirname "$0")/../.." && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
trap 'exit 130' INT TERM
failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }
step() { echo "== $*"; }
seconds_since() { awk -v from="$1" -v now="$(date +%s.%N)" 'BEGIN { printf "%.1f", now - from }'; }

prefix=$scratch/prefix
vst3="$scratch/my plug-ins/vst3"
lv2=$scratch/lv2
home=$scratch/home
mkdir -p "$home"

step "make install PREFIX=... VST3_DIR=... LV2_DIR=..."
started=$(date +%s.%N)
make -C "$source" --no-print-directory install BUILD="$build" INSTALL_TREE="$build/install-check" \
    PREFIX="$prefix" VST3_DIR="$vst3" LV2_DIR="$lv2" JOBS="${JOBS:-2}" >"$scratch/install.log" 2>&1 ||
    { tail -40 "$scratch/install.log"; echo "FAILED: make install"; exit 1; }
echo "installed in $(seconds_since "$started") s"
for tool in dotreel dotframes lumipane-play; do
    [ -x "$prefix/bin/$tool" ] || fail "$tool is not in PREFIX/bin"
done
[ -f "$vst3/LUMIPANE.vst3/Contents/x86_64-linux/LUMIPANE.so" ] || fail "no LUMIPANE.vst3 in VST3_DIR"
[ -f "$lv2/LUMIPANE.lv2/manifest.ttl" ] || fail "no LUMIPANE.lv2 in LV2_DIR"

step "manual pages under PREFIX/share/man"
for tool in dotreel dotframes lumipane-play; do
    page=$prefix/share/man/man1/$tool.1
    if [ ! -f "$page" ]; then fail "no manual page for $tool"; continue; fi
    LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" >"$scratch/page" 2>"$scratch/page.err" ||
        fail "man -l $tool.1"
    [ -s "$scratch/page.err" ] && { cat "$scratch/page.err"; fail "man warns about $tool.1"; }
    grep -q "^NAME" "$scratch/page" || fail "$tool.1 renders no NAME section"
done
# As a user finds it: MANPATH from PREFIX/bin on the PATH.
env -u MANPATH PATH="$prefix/bin:/usr/bin:/bin" HOME="$home" man -w lumipane-play >"$scratch/where" 2>&1
grep -qx "$prefix/share/man/man1/lumipane-play.1" "$scratch/where" ||
    { cat "$scratch/where"; fail "man does not find lumipane-play's page from PREFIX/bin on the PATH"; }

step "the installed lumipane-play finds the plug-in in VST3_DIR"
# No ~/.vst3 and no --plugin: the bundle must come from VST3_DIR.
HOME=$home timeout 60 "$prefix/bin/lumipane-play" --at 0.5 \
    "$source/tools/lumipane-play/demo/demo-pages.txt" >"$scratch/play.out" 2>&1 ||
    { cat "$scratch/play.out"; fail "the installed lumipane-play did not play"; }
grep -q 'LUMIPANE demo' "$scratch/play.out" ||
    { cat "$scratch/play.out"; fail "the installed lumipane-play showed no text from the song"; }

step "without the bundle it names every folder it looked in"
mv "$vst3/LUMIPANE.vst3" "$scratch/away.vst3"
HOME=$home "$prefix/bin/lumipane-play" --at 0.5 "$source/tools/lumipane-play/demo/demo-pages.txt" \
    >"$scratch/play.out" 2>&1
status=$?
[ "$status" = 1 ] || fail "without the bundle lumipane-play exits $status"
[ "$(wc -l < "$scratch/play.out")" = 1 ] || fail "the message is not one line"
for folder in "$prefix" "$prefix/bin" "$prefix/lib/vst3" "$vst3" "$home/.vst3"; do
    grep -qF -- "$folder," "$scratch/play.out" || grep -qF -- "$folder (give --plugin PATH)" "$scratch/play.out" ||
        fail "the message does not name $folder"
done
cat "$scratch/play.out"

[ "$failures" = 0 ] && echo "make install: all checks passed" && exit 0
echo "make install: $failures check(s) failed"
exit 1
