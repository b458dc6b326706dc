#!/usr/bin/env bash
# Installs the build tree $1 into DESTDIR $2 with prefix $3, replacing an earlier test install.
set -euo pipefail
build=$1 root=$2 prefix=$3
case "$root" in
    "$build"/*) ;;
    *) echo "the test install must lie in the build tree: $root" >&2; exit 1 ;;
esac
rm -rf -- "$root"
DESTDIR="$root" cmake --install "$build" --prefix "$prefix" > "$build/install-root.log"
echo "installed into $root$prefix"
