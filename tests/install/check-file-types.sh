#!/usr/bin/env bash
# The installed MIME description, put into a private XDG_DATA_HOME, makes the desktop see .slw, .iwb, .kwf and .kwf2
# files (whatever their case and content) as the program's types, and the menu entry as their application.
# Arguments: the installed prefix (below DESTDIR), a scratch folder.
set -uo pipefail
top=$1 scratch=$2
rm -rf -- "$scratch"
mkdir -p "$scratch/data/mime/packages" "$scratch/data/applications" "$scratch/files"
cp "$top/share/mime/packages/slatewise.xml" "$scratch/data/mime/packages/"
cp "$top/share/applications/slatewise.desktop" "$scratch/data/applications/"
update-mime-database "$scratch/data/mime" > /dev/null 2>&1
export XDG_DATA_HOME="$scratch/data" XDG_DATA_DIRS=/usr/share XDG_CONFIG_HOME="$scratch/config" HOME="$scratch"
unset XDG_CURRENT_DESKTOP DESKTOP_SESSION
failures=0
# An empty file and a zip archive each, as files a person finds in a file manager.
check() {
    local name=$1 want=$2 got
    got=$(xdg-mime query filetype "$scratch/files/$name" 2>&1)
    [ "$got" = "$want" ] || { echo "FAIL: $name is '$got', expected $want"; failures=$((failures + 1)); }
}
for pair in "a.slw application/x-slatewise-slw" "b.iwb application/x-iwb" "c.kwf application/x-slatewise-kwf" \
            "d.kwf2 application/x-slatewise-kwf2" "E.SLW application/x-slatewise-slw"; do
    set -- $pair
    : > "$scratch/files/$1"
    check "$1" "$2"
    { printf 'PK\005\006'; head -c 18 /dev/zero; } > "$scratch/files/zip-$1"
    check "zip-$1" "$2"
done
xdg-mime default slatewise.desktop application/x-slatewise-slw
got=$(xdg-mime query default application/x-slatewise-slw)
[ "$got" = slatewise.desktop ] || { echo "FAIL: .slw opens with '$got'"; failures=$((failures + 1)); }
[ "$failures" -eq 0 ] && echo "file types ok"
exit $((failures > 0))
