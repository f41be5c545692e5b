#!/usr/bin/env bash
# Sets up the machine, builds everything and runs every test: the unit and end-to-end tests, the
# same tests under AddressSanitizer and UndefinedBehaviorSanitizer, each fuzz target for a short
# while, and the format check.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

jobs=$(nproc)
fuzz_seconds=${ORV_FUZZ_SECONDS:-20}
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/orv-ccache}
# Hits across clones in other folders.
export CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=1
export CTEST_OUTPUT_ON_FAILURE=1

echo "== format"
mapfile -t files < <(git ls-files 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' 'tools/*.cpp' \
    'tools/*.h' 'bench/*.cpp' 'bench/*.h' 'fuzz/*.cpp' 'fuzz/*.h')
[ ${#files[@]} -eq 0 ] || clang-format --dry-run --Werror "${files[@]}"

echo "== release build and tests"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORV_WERROR=ON >/dev/null
cmake --build build -j "$jobs"
ctest --test-dir build -j "$jobs" --timeout 600

echo "== sanitizer build, tests and fuzz targets"
CC=clang CXX=clang++ cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DORV_SANITIZE=ON -DORV_FUZZ=ON -DORV_BENCH=OFF -DORV_WERROR=ON >/dev/null
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir build-asan -j "$jobs" --timeout 900 -E '^xvfb-'

for target in build-asan/fuzz/orv-fuzz-*; do
    [ -x "$target" ] || continue
    name=${target##*/orv-fuzz-}
    corpus=$(mktemp -d)
    seeds=()
    # Seeds the build made from the demo game and from small built cases.
    [ -d "build-asan/fuzz/corpus/$name" ] && seeds+=("build-asan/fuzz/corpus/$name")
    # Inputs that once crashed a reader stay as regression cases.
    if [ -d "fuzz/regressions/$name" ]; then
        "$target" fuzz/regressions/"$name"/* >/dev/null 2>&1 || {
            echo "fuzz regression failed: $name"; exit 1; }
    fi
    echo "fuzz $name for ${fuzz_seconds}s"
    "$target" -max_total_time="$fuzz_seconds" -max_len=65536 -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=0 "$corpus" "${seeds[@]}" >"$corpus.log" 2>&1 || {
        tail -n 40 "$corpus.log"; echo "fuzz target failed: $name"; exit 1; }
    rm -rf "$corpus" "$corpus.log"
done
echo "all test stages passed"
