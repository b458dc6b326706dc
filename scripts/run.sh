#!/usr/bin/env bash
# Installs what is missing, builds slwboard's program folder and starts slwboard from it with the given arguments.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
build=${SLW_BUILD_DIR:-build/release}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSLW_BENCHMARKS=OFF
# slwboard and what it starts from its program folder (Tools/kwfconverter with kwfconv).
cmake --build "$build" --target slwboard kwfconverter
exec "$build/program/slwboard" "$@"
