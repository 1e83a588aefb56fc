#!/usr/bin/env bash
# Builds the benchmarks in a release tree and runs them (on demand; CI does not run them).
#   bench.sh [benchmark filter regex [further benchmark arguments...]]
# e.g. bench.sh '' --benchmark_repetitions=5: every benchmark five times, the ratios from the medians.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh test
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DKY_BENCH=ON >/dev/null
cmake --build build/bench -j "$(nproc)" --target benchmarks
shopt -s nullglob
# Every benchmark runs, whatever one before it answered; the run fails at the end when one failed.
failed=()
for b in build/bench/bench/bench_*; do
    echo "== $(basename "$b")"
    "$b" ${1:+--benchmark_filter="$1"} "${@:2}" || failed+=("$(basename "$b")")
done
if [ ${#failed[@]} -gt 0 ]; then
    echo "failed: ${failed[*]}" >&2
    exit 1
fi
