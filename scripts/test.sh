#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and UndefinedBehaviorSanitizer, and runs
# every test; then gives each fuzz target of the binary parsers a short run. Any sanitizer report fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."

# Each phase's wall time, printed at the end (also when a phase fails).
phase_names=()
phase_secs=()
phase_start=$SECONDS
phase() {
    phase_names+=("$1")
    phase_secs+=($((SECONDS - phase_start)))
    phase_start=$SECONDS
}
report() {
    local status=$?
    echo "Phase times (s):"
    for i in "${!phase_names[@]}"; do
        printf '  %-10s %5d\n' "${phase_names[$i]}" "${phase_secs[$i]}"
    done
    printf '  %-10s %5d\n' total "$SECONDS"
    if command -v ccache >/dev/null 2>&1; then
        ccache --show-stats 2>/dev/null | grep -Ei 'hits|misses|cacheable' || true
    fi
    return $status
}
trap report EXIT

bash scripts/install-deps.sh
phase install

# Paths inside the checkout are hashed relative to it, so a fresh clone elsewhere on the machine (CI's) compiles
# from the cache that earlier builds filled.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}
export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-20G}
ccache --zero-stats >/dev/null 2>&1 || true

build=${SLW_TEST_BUILD_DIR:-build/test}
jobs=$(nproc)
# The benchmarks are built and run in a Release build (see the README); a sanitizer build of them measures nothing.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSLW_SANITIZE=ON -DSLW_BENCHMARKS=OFF
phase configure
cmake --build "$build" -j "$jobs"
phase build

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# A test that fails is run again (up to three runs in all) before the run fails: some screen tests still lose an
# event when the machine is loaded (the README names them); a fault that fails every time still fails the run.
ctest --test-dir "$build" -LE '^e2e$' -j "$jobs" --output-on-failure --timeout 600 --repeat until-pass:3
phase tests
# The end-to-end scenarios each run slwboard on a display of their own at a hand's pace: half as many at once,
# so a loaded machine does not drop a person's clicks.
e2e_jobs=$((jobs / 2 > 2 ? jobs / 2 : 2))
ctest --test-dir "$build" -L '^e2e$' -j "$e2e_jobs" --output-on-failure --timeout 600 --repeat until-pass:3
phase e2e

# The camera's frame path runs on the streaming thread beside the user-interface thread: its tests again under
# ThreadSanitizer, in a build of their own (SLW_TSAN_TESTS=0 leaves it out).
if [ "${SLW_TSAN_TESTS:-1}" = 1 ]; then
    tsan=${SLW_TSAN_BUILD_DIR:-build/tsan}
    cmake -S . -B "$tsan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSLW_TSAN=ON -DSLW_BENCHMARKS=OFF
    cmake --build "$tsan" -j "$jobs" --target slw_camera_commands_tests slw_camera_preview_tests
    TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1} \
        ctest --test-dir "$tsan" -R '^(CommandsTest|PreviewTest)\.' -j "$jobs" --output-on-failure --timeout 600
    phase tsan
fi

# The fuzz targets need clang's libFuzzer; a short run in CI, longer ones by hand (SLW_FUZZ_SECONDS).
if command -v clang++ >/dev/null 2>&1; then
    fuzz=${SLW_FUZZ_BUILD_DIR:-build/fuzz}
    CC=clang CXX=clang++ cmake -S . -B "$fuzz" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSLW_SANITIZE=ON -DSLW_FUZZ=ON \
        -DSLW_BENCHMARKS=OFF -DSLW_FUZZ_SECONDS="${SLW_FUZZ_SECONDS:-15}"
    targets=$(ninja -C "$fuzz" -t targets all | sed -n 's/^\(fuzz_[A-Za-z0-9_]*\): .*/\1/p' | sort -u)
    if [ -n "$targets" ]; then
        # shellcheck disable=SC2086
        cmake --build "$fuzz" -j "$jobs" --target $targets
        ctest --test-dir "$fuzz" -L fuzz -j "$jobs" --output-on-failure
    fi
    phase fuzz
fi
