#!/usr/bin/env bash
# The installed program folder holds what slwboard, KWFConverter and slwbmm look for beside them, the build tree's
# program folder holds the same, and the desktop's files under share/ are valid and point at the install.
# Arguments: DESTDIR, prefix, program folder below the prefix, the build tree's program folder.
set -uo pipefail
root=$1 prefix=$2 programdir=$3 built=$4
top="$root$prefix"
program="$top/$programdir"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

executables=(slwboard slwbmm Tools/kwfconverter Tools/kwfconv)
files=(languages/languageEN.ini resources/png/128.png libslwshow.so
       Slatewise_PrivacyStatement_en.html Slatewise_PrivacyStatement_ja.html License/EN/License.txt
       HELP/EN/index.htm)
for f in "${executables[@]}"; do
    [ -f "$program/$f" ] && [ -x "$program/$f" ] || fail "installed $f is missing or not executable"
    [ -f "$built/$f" ] && [ -x "$built/$f" ] || fail "build tree's $f is missing or not executable"
done
for f in "${files[@]}"; do
    [ -s "$program/$f" ] || fail "installed $f is missing or empty"
    [ -s "$built/$f" ] || fail "build tree's $f is missing or empty"
done
[ "$(find "$program/resources/png" -name '*.png' | wc -l)" -gt 100 ] || fail "the pictures were not installed"

# Everything the install puts into the program folder is in the build tree's program folder too (the unit file of
# slwbmm is made for the install's paths only).
while IFS= read -r f; do
    [ "$f" = "./slwbmm.service" ] && continue
    [ -e "$built/$f" ] || fail "$f is installed but not in the build tree's program folder"
done < <(cd "$program" && find . -type f)

# The installed programs find their libraries in the install, not in the build tree.
for f in slwboard Tools/kwfconverter Tools/kwfconv slwbmm; do
    if ldd "$program/$f" | grep -q "not found"; then fail "$f: $(ldd "$program/$f" | grep 'not found')"; fi
done
if readelf -d "$program/slwboard" | grep -E 'R(UN)?PATH' | grep -q "$(dirname "$built")"; then
    fail "installed slwboard still searches the build tree for libraries"
fi

# bin/slwboard is a link into the program folder: slwboard finds its folder through it.
link="$top/bin/slwboard"
[ -L "$link" ] || fail "bin/slwboard is not a link"
[ "$(readlink -f "$link")" = "$(readlink -f "$program/slwboard")" ] || fail "bin/slwboard points at $(readlink "$link")"
case "$(readlink "$link")" in /*) fail "bin/slwboard is an absolute link, which breaks under DESTDIR" ;; esac

# The unit template starts the installed slwbmm.
grep -qx "ExecStart=\"$prefix/$programdir/slwbmm\"" "$program/slwbmm.service" || fail "slwbmm.service: $(grep ExecStart "$program/slwbmm.service")"

# The desktop's menu entries.
for entry in slatewise slatewise-kwfconverter; do
    desktop="$top/share/applications/$entry.desktop"
    [ -f "$desktop" ] || { fail "$entry.desktop missing"; continue; }
    out=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate $entry.desktop: $out"
    [ -z "$out" ] || fail "desktop-file-validate $entry.desktop says: $out"
done
grep -qx "Exec=\"$prefix/$programdir/slwboard\" %f" "$top/share/applications/slatewise.desktop" ||
    fail "slatewise.desktop starts: $(grep ^Exec "$top/share/applications/slatewise.desktop")"
grep -qx "Exec=\"$prefix/$programdir/Tools/kwfconverter\"" "$top/share/applications/slatewise-kwfconverter.desktop" ||
    fail "slatewise-kwfconverter.desktop starts: $(grep ^Exec "$top/share/applications/slatewise-kwfconverter.desktop")"
for t in application/x-slatewise-slw application/x-iwb application/x-slatewise-kwf application/x-slatewise-kwf2; do
    grep -q "^MimeType=.*$t;" "$top/share/applications/slatewise.desktop" || fail "slatewise.desktop lacks $t"
    grep -q "type=\"$t\"" "$top/share/mime/packages/slatewise.xml" || fail "slatewise.xml lacks $t"
done
xmllint --noout "$top/share/mime/packages/slatewise.xml" || fail "slatewise.xml is not well-formed"
icon="$top/share/icons/hicolor/32x32/apps/slatewise.png"
[ "$(file -b "$icon" | cut -d, -f1,2)" = "PNG image data, 32 x 32" ] || fail "icon: $(file -b "$icon")"

# The help page links only to its own sections.
grep -o 'href="[^"]*"' "$program/HELP/EN/index.htm" | grep -v 'href="#' && fail "the help page links outside itself"

[ "$failures" -eq 0 ] && echo "install layout ok: $program"
exit $((failures > 0))
