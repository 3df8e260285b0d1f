#!/bin/sh
# The Debian package as a user gets it: built twice, byte for byte the same;
# lintian clean of errors and warnings; recommending what the file dialogs need; installed by dpkg into a scratch root,
# where the installed lumipane-play finds and plays through the bundle in
# <root>/usr/lib/vst3 with no help, the SDK's validator passes that bundle, and
# every manual page renders; removed again, leaving the root as it was.
#
# usage: tests/packages/check-deb.sh BUILD_DIR
set -u

build=$(cd "${1:?build folder}" && pwd)
source=$(cd "$(dirname "$0")/../.." && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }
step() { echo "== $*"; }
seconds_since() { awk -v from="$1" -v now="$(date +%s.%N)" 'BEGIN { printf "%.1f", now - from }'; }

step "built twice"
"$source/scripts/package-deb" "$build" "$scratch/a/lumipane.deb" || { echo "FAILED: the package was not built"; exit 1; }
"$source/scripts/package-deb" "$build" "$scratch/b/lumipane.deb" || { echo "FAILED: the package was not built"; exit 1; }
cmp "$scratch/a/lumipane.deb" "$scratch/b/lumipane.deb" || fail "two builds of the package differ"
deb=$scratch/a/lumipane.deb
echo "$(stat -c %s "$deb") bytes"

step "lintian"
# Informational tags (the build's hardening flags, the bundle's own pictures in
# /usr/lib/vst3) do not fail it.
lintian --fail-on error,warning "$deb" >"$scratch/lintian.log" 2>&1 || fail "lintian reports errors or warnings"
grep -v 'root privileges' "$scratch/lintian.log"

step "control"
dpkg-deb -f "$deb" Depends | grep -q 'libcairo2' || fail "Depends misses what the bundle links (libcairo2)"
dpkg-deb -f "$deb" Depends | grep -q 'libc6 (>=' || fail "Depends has no versioned libc6"
# The file dialogs fall back to zenity or kdialog where no portal answers.
[ "$(dpkg-deb -f "$deb" Recommends)" = "zenity | kdialog" ] ||
    fail "Recommends is '$(dpkg-deb -f "$deb" Recommends)', not what the file dialogs need"
for package in zenity kdialog; do
    apt-cache show "$package" >/dev/null 2>&1 || fail "Recommends names $package, which Debian does not have"
done

step "installed into a scratch root"
root=$scratch/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/var/log" "$root/tmp"
: > "$root/var/lib/dpkg/status"
(cd "$root" && find . | LC_ALL=C sort) > "$scratch/before"
# The scratch root has none of the libraries the package depends on; this
# machine's are used.
as_root=
[ "$(id -u)" = 0 ] || as_root=--force-not-root
dpkg_root() { dpkg --root="$root" --log=/dev/null --force-depends $as_root "$@"; }
started=$(date +%s.%N)
dpkg_root -i "$deb" >"$scratch/dpkg.log" 2>&1 || { cat "$scratch/dpkg.log"; fail "dpkg -i"; }
echo "installed in $(seconds_since "$started") s"
dpkg_root -s lumipane 2>/dev/null | grep -q '^Status: install ok installed' ||
    fail "dpkg does not list lumipane as installed"
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { sub(/^\.\//, "", $6); print $6 }' | while read -r f; do
    [ -f "$root/$f" ] || echo "$f"
done > "$scratch/missing"
[ -s "$scratch/missing" ] && fail "files of the package not installed: $(cat "$scratch/missing")"
for tool in dotreel dotframes lumipane-play; do
    [ -x "$root/usr/bin/$tool" ] || fail "$tool is not an installed program"
done

step "the installed lumipane-play finds the installed bundle"
home=$scratch/home
mkdir -p "$home"
# No ~/.vst3 and no --plugin: the bundle must come from <root>/usr/lib/vst3.
HOME=$home timeout 60 "$root/usr/bin/lumipane-play" --at 0.5 \
    "$source/tools/lumipane-play/demo/demo-pages.txt" >"$scratch/play.out" 2>&1 ||
    { cat "$scratch/play.out"; fail "lumipane-play did not play through the installed bundle"; }
grep -q 'LUMIPANE demo' "$scratch/play.out" ||
    { cat "$scratch/play.out"; fail "lumipane-play showed no text from the song"; }

step "the SDK's validator on <root>/usr/lib/vst3/LUMIPANE.vst3"
"$source/tests/validator/check-bundle.sh" "$source/../shared/tools/vst3-validator" \
    "$root/usr/lib/vst3/LUMIPANE.vst3"
case $? in
    0) ;;
    77) echo "(skipped)" ;;
    *) fail "the validator rejects the installed bundle" ;;
esac

step "manual pages"
for tool in dotreel dotframes lumipane-play; do
    page=$root/usr/share/man/man1/$tool.1.gz
    if [ ! -f "$page" ]; then fail "no manual page for $tool"; continue; fi
    LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" >"$scratch/page" 2>"$scratch/page.err" ||
        fail "man -l $tool.1.gz"
    [ -s "$scratch/page.err" ] && { cat "$scratch/page.err"; fail "man warns about $tool.1"; }
    grep -q "^NAME" "$scratch/page" || fail "$tool.1 renders no NAME section"
    # Every option the program lists in --help is described on its page.
    HOME=$home "$root/usr/bin/$tool" --help 2>&1 | grep -o -- '--[a-z][a-z-]*' | sort -u |
    while read -r option; do
        grep -q -- "$option" "$scratch/page" || echo "$option"
    done > "$scratch/undocumented"
    [ -s "$scratch/undocumented" ] &&
        fail "$tool.1 does not describe $(tr '\n' ' ' < "$scratch/undocumented")"
done

step "removed"
started=$(date +%s.%N)
dpkg_root --purge lumipane >"$scratch/dpkg.log" 2>&1 || { cat "$scratch/dpkg.log"; fail "dpkg --purge"; }
echo "removed in $(seconds_since "$started") s"
# dpkg's own records (status, its backups) change; nothing else may stay.
(cd "$root" && find . | LC_ALL=C sort) > "$scratch/after"
diff "$scratch/before" "$scratch/after" | grep '^>' | grep -v '^> ./var/lib/dpkg/' > "$scratch/left" || true
[ -s "$scratch/left" ] && fail "removal left behind: $(sed 's/^> //' "$scratch/left" | tr '\n' ' ')"
diff "$scratch/before" "$scratch/after" | grep '^<' && fail "removal took away what was there before"

[ "$failures" = 0 ] && echo "The Debian package: all checks passed" && exit 0
echo "The Debian package: $failures check(s) failed"
exit 1
