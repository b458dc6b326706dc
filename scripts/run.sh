#!/usr/bin/env bash
# Installs what is missing, builds slwboard and starts it with the given arguments.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
build=${SLW_BUILD_DIR:-build/release}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSLW_BENCHMARKS=OFF
cmake --build "$build" --target slwboard
exec "$build/board/app/slwboard" "$@"
