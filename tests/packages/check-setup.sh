#!/bin/sh
# The Windows setup program as a user runs it, under wine64 in a fresh prefix:
# built twice, byte for byte the same; /S installs the bundle into the VST 3
# folder and the programs into Program Files\LUMIPANE with one "Apps & features"
# entry; the SDK's validator passes the bundle where it was installed and the
# installed lumipane-play.exe finds it; running the setup again repairs; /S
# uninstalls every file and registry entry it made and nothing a user put there;
# an older version then this one leaves one entry and this version's files; a
# programs' folder holding another product's files of the same names is refused
# with nothing changed; a VST 3 folder of one's own (/VST3=) is where the
# installed lumipane-play.exe finds the plug-in; the VST 3 folders the setup
# program made go with the uninstaller.
#
# usage: tests/packages/check-setup.sh BUILD_DIR
set -u

build=$(cd "${1:?build folder}" && pwd)
source=$(cd "$(dirname "$0")/../.." && pwd)
version=$(sed -n 's/^project(LUMIPANE VERSION \([0-9.]*\).*/\1/p' "$source/CMakeLists.txt")
scratch=$(mktemp -d)
cleanup() { wineserver -k 2>/dev/null; rm -rf "$scratch"; }
trap cleanup EXIT
trap 'exit 130' INT TERM
failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }
step() { echo "== $*"; }
seconds_since() { awk -v from="$1" -v now="$(date +%s.%N)" 'BEGIN { printf "%.1f", now - from }'; }

step "built twice"
setup=$scratch/a/LUMIPANE-$version-windows-x64-setup.exe
older=$scratch/old/LUMIPANE-0.0.1-windows-x64-setup.exe
# An older version that shipped a file this one no longer has.
echo "from an older version" > "$scratch/obsolete.txt"
{ cat "$source/packaging/windows/files.txt"; echo "tools/obsolete.txt $scratch/obsolete.txt"; } > "$scratch/old-files.txt"
# The three side by side: each compresses on one core.
"$source/scripts/package-setup" "$build" "$setup" 2>"$scratch/a.log" & a=$!
"$source/scripts/package-setup" "$build" "$scratch/b/setup.exe" 2>"$scratch/b.log" & b=$!
"$source/scripts/package-setup" "$build" "$older" 0.0.1 "$scratch/old-files.txt" 2>"$scratch/old.log" & old=$!
built=0
wait $a && wait $b && wait $old && built=1
[ $built = 1 ] || { cat "$scratch/a.log" "$scratch/b.log" "$scratch/old.log"; echo "FAILED: a setup program was not built"; exit 1; }
cmp "$setup" "$scratch/b/setup.exe" || fail "two builds of the setup program differ"
echo "$(stat -c %s "$setup") bytes"

unset DISPLAY WAYLAND_DISPLAY
export WINEPREFIX="$scratch/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wineboot -i >/dev/null 2>&1
wineserver -w
drive=$WINEPREFIX/drive_c
tools="$drive/Program Files/LUMIPANE"
vst3="$drive/Program Files/Common Files/VST3"
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\LUMIPANE'

# The prefix's files and registry, after a restart (which carries out the
# deletions the uninstaller left for the next one), without what wine changes
# on its own: the times of keys, temporary files, the hardware it enumerates
# at every start.
snapshot() { # name
    wineserver -w
    wineboot -r >/dev/null 2>&1
    wineserver -w
    (cd "$drive" && find . ! -path './windows/temp*' ! -path './users/*/Temp*' ! -path './users/*/AppData/Local/Temp*' |
        LC_ALL=C sort) > "$scratch/$1.files"
    for hive in system user userdef; do
        sed -e 's/^\(\[.*\]\) [0-9]*$/\1/' -e '/^#time=/d' "$WINEPREFIX/$hive.reg" | awk '
            /^\[/ { skip = /^\[(Hardware|System\\\\CurrentControlSet\\\\(Control\\\\Class|Enum)|Software\\\\Microsoft\\\\Windows NT\\\\CurrentVersion\\\\NetworkCards)/ }
            !skip'
    done > "$scratch/$1.reg"
}
# What changed from one snapshot to another, as diff lines.
changes() { # from to
    same=0
    diff "$scratch/$1.files" "$scratch/$2.files" || same=1
    diff "$scratch/$1.reg" "$scratch/$2.reg" || same=1
    return $same
}
value() { # name: the value of the uninstall entry, empty when missing
    wine reg query "$key" /v "$1" 2>/dev/null | tr -d '\r' | awk -v n="$1" '$1 == n { $1 = ""; $2 = ""; sub(/^  */, ""); print }'
}
run_setup() { # setup.exe [option...]
    started=$(date +%s.%N)
    setup_program=$1
    shift
    wine "$setup_program" /S "$@"
    status=$?
    wineserver -w
    echo "$(basename "$setup_program") /S $*: exit $status, $(seconds_since "$started") s"
    return $status
}
uninstall() {
    started=$(date +%s.%N)
    wine "C:\\Program Files\\LUMIPANE\\uninstall.exe" /S
    status=$?
    # The uninstaller runs on from a copy of itself; wait for it.
    wineserver -w
    echo "uninstall.exe /S: exit $status, $(seconds_since "$started") s"
    return $status
}
# The installed files are the staged ones, and only them (the uninstaller aside).
same_files() { # what
    diff -r "$build/win64/LUMIPANE.vst3" "$vst3/LUMIPANE.vst3" >/dev/null || fail "$1: the installed bundle differs from the build's"
    for f in dotreel.exe lumipane-play.exe dotframes.exe; do
        cmp -s "$build/win64/bin/$f" "$tools/$f" || fail "$1: $f differs from the build's"
    done
    cmp -s "$build/win32/bin/dotreel.exe" "$tools/x86/dotreel.exe" || fail "$1: x86\\dotreel.exe differs from the build's"
    [ -f "$tools/uninstall.exe" ] || fail "$1: no uninstaller"
}

# A user's own plug-in in the VST 3 folder, there before and after.
mkdir -p "$vst3/Other.vst3/Contents"
echo "another plug-in" > "$vst3/Other.vst3/Contents/other.txt"
# A folder of another product's, with names LUMIPANE's programs' folder has too.
mkdir -p "$drive/Tools"
echo "another product's uninstaller" > "$drive/Tools/uninstall.exe"
echo "the user's licence" > "$drive/Tools/LICENSE.txt"
snapshot before

step "a programs' folder with another product's files of the same names is refused"
run_setup "$setup" '/D=C:\Tools'
[ "$status" = 2 ] || fail "into C:\\Tools the setup program exits $status, not 2"
snapshot refused
changes before refused > "$scratch/changes" ||
    { cat "$scratch/changes"; fail "the refused setup program changed the prefix"; }

step "installed with /S in a fresh prefix"
run_setup "$setup" || fail "the setup program failed"
same_files "install"
[ "$(value DisplayName)" = LUMIPANE ] || fail "the entry's DisplayName is '$(value DisplayName)'"
[ "$(value DisplayVersion)" = "$version" ] || fail "the entry's DisplayVersion is '$(value DisplayVersion)'"
[ "$(value Publisher)" = Murelight ] || fail "the entry's Publisher is '$(value Publisher)'"
[ -n "$(value EstimatedSize)" ] || fail "the entry has no EstimatedSize"
case $(value DisplayIcon) in *uninstall.exe*) ;; *) fail "the entry's DisplayIcon is '$(value DisplayIcon)'" ;; esac
[ "$(value UninstallString)" = '"C:\Program Files\LUMIPANE\uninstall.exe"' ] ||
    fail "the entry's UninstallString is '$(value UninstallString)'"

step "the SDK's validator on the installed bundle"
"$source/tests/validator/check-bundle.sh" "$source/../shared/tools/vst3-validator.exe" \
    'C:\Program Files\Common Files\VST3\LUMIPANE.vst3' wine
case $? in
    0) ;;
    77) echo "(skipped)" ;;
    *) fail "the validator rejects the installed bundle" ;;
esac

step "the installed lumipane-play.exe finds the installed bundle"
song=$(winepath -w "$source/tools/lumipane-play/demo/demo-pages.txt" 2>/dev/null)
(cd "$scratch" && timeout 120 wine "C:\\Program Files\\LUMIPANE\\lumipane-play.exe" --at 0.5 "$song") \
    >"$scratch/play.out" 2>&1 || { cat "$scratch/play.out"; fail "lumipane-play.exe did not play"; }
grep -q 'LUMIPANE demo' "$scratch/play.out" ||
    { cat "$scratch/play.out"; fail "lumipane-play.exe showed no text from the song"; }

step "the same version again repairs"
rm -f "$vst3/LUMIPANE.vst3/Contents/Resources/charset.png" "$tools/dotreel.exe"
run_setup "$setup" || fail "the setup program failed over itself"
same_files "repair"

step "uninstalled with /S"
# A file of the user's in the programs' folder stays, and so does its folder.
echo "my pages" > "$tools/my-pages.txt"
uninstall || fail "the uninstaller failed"
snapshot after
{ cat "$scratch/before.files"; printf '%s\n' './Program Files/LUMIPANE' './Program Files/LUMIPANE/my-pages.txt'; } |
    LC_ALL=C sort > "$scratch/expected.files"
cp "$scratch/before.reg" "$scratch/expected.reg"
if ! changes expected after > "$scratch/changes"; then
    cat "$scratch/changes"
    fail "the uninstaller left the prefix other than it found it (beside the user's file)"
fi
[ -f "$vst3/Other.vst3/Contents/other.txt" ] || fail "the uninstaller removed another plug-in"
rm -rf "$tools"

step "an older version, then this one"
run_setup "$older" || fail "the older setup program failed"
[ "$(value DisplayVersion)" = 0.0.1 ] || fail "the older version registered '$(value DisplayVersion)'"
[ -f "$tools/obsolete.txt" ] || fail "the older version did not install its own file"
run_setup "$setup" || fail "the setup program failed over an older version"
entries=$(wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' /s 2>/dev/null | tr -d '\r' |
    grep -c 'DisplayName.*REG_SZ *LUMIPANE$')
[ "$entries" = 1 ] || fail "$entries entries for LUMIPANE after the upgrade"
[ "$(value DisplayVersion)" = "$version" ] || fail "after the upgrade the entry says '$(value DisplayVersion)'"
[ -e "$tools/obsolete.txt" ] && fail "the older version's file stayed after the upgrade"
same_files "upgrade"
uninstall || fail "the uninstaller failed after the upgrade"
snapshot upgraded
changes before upgraded > "$scratch/changes" ||
    { cat "$scratch/changes"; fail "install and uninstall after an upgrade left changes"; }

step "a VST 3 folder of one's own, then the standard one where none was"
rm -rf "$vst3"
snapshot bare
run_setup "$setup" '/VST3=C:\MyPlugins\VST3' || fail "the setup program failed with /VST3="
[ -f "$drive/MyPlugins/VST3/LUMIPANE.vst3/Contents/x86_64-win/LUMIPANE.vst3" ] ||
    fail "the bundle is not in the chosen VST 3 folder"
[ "$(value Vst3Folder)" = 'C:\MyPlugins\VST3' ] || fail "the entry's Vst3Folder is '$(value Vst3Folder)'"
[ -e "$vst3/LUMIPANE.vst3" ] && fail "the bundle went into the standard VST 3 folder too"
(cd "$scratch" && timeout 120 wine "C:\\Program Files\\LUMIPANE\\lumipane-play.exe" --at 0.5 "$song") \
    >"$scratch/play.out" 2>&1 || { cat "$scratch/play.out"; fail "lumipane-play.exe did not find the plug-in in the chosen folder"; }
grep -q 'LUMIPANE demo' "$scratch/play.out" ||
    { cat "$scratch/play.out"; fail "lumipane-play.exe showed no text from the song"; }
uninstall || fail "the uninstaller failed"
[ -e "$drive/MyPlugins" ] && fail "the VST 3 folder the setup program made, and its parent, stayed"
run_setup "$setup" || fail "the setup program failed"
[ -d "$vst3/LUMIPANE.vst3" ] || fail "the bundle is not in the standard VST 3 folder"
uninstall || fail "the uninstaller failed"
[ -e "$vst3" ] && fail "the standard VST 3 folder the setup program made stayed"
snapshot unmade
changes bare unmade > "$scratch/changes" ||
    { cat "$scratch/changes"; fail "install and uninstall into folders the setup program made left changes"; }

[ "$failures" = 0 ] && echo "The Windows setup program: all checks passed" && exit 0
echo "The Windows setup program: $failures check(s) failed"
exit 1
