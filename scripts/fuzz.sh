#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build, side by side on every core, within one total time.
#   fuzz.sh <fuzz build dir> [seconds per target] [target name filter]
# Each target runs for the given seconds (default 30), or for less when the targets would not fit
# in KY_FUZZ_TOTAL_SECONDS (default 600) of wall time on this machine's cores: then the total is
# shared out evenly (at least 5 s each).
set -euo pipefail
dir=$(cd "${1:?fuzz build directory}" && pwd)
secs=${2:-30}
filter=${3:-}
total=${KY_FUZZ_TOTAL_SECONDS:-600}
root="$(cd "$(dirname "$0")/.." && pwd)"
jobs=$(nproc)
shopt -s nullglob

targets=()
for t in "$dir"/fuzz/fuzz_*; do
    name=$(basename "$t")
    [[ -n "$filter" && "$name" != *"$filter"* ]] && continue
    targets+=("$t")
done
if [ ${#targets[@]} -eq 0 ]; then echo "no fuzz targets yet"; exit 0; fi

rounds=$(( (${#targets[@]} + jobs - 1) / jobs ))
share=$(( total / rounds ))
if [ "$share" -lt "$secs" ]; then secs=$share; fi
if [ "$secs" -lt 5 ]; then secs=5; fi
echo "== ${#targets[@]} fuzz targets, ${secs}s each, $jobs at a time"

logs=$(mktemp -d)
run_one() { # target
    local t=$1 name work rc=0
    name=$(basename "$t")
    work=$(mktemp -d)
    # Seed corpus: whatever the target's source folder keeps under corpus/<name>, plus what the
    # target itself writes when asked (a target may generate valid inputs in code).
    local seeds
    seeds=$(find "$root" -path "*/fuzz/corpus/$name" -type d -not -path "*/build*" | head -1)
    if [ -n "$seeds" ]; then cp -r "$seeds"/. "$work"/; fi
    if KY_FUZZ_WRITE_SEEDS="$work" "$t" -runs=0 >/dev/null 2>&1; then :; fi
    (cd "$work" && "$t" -max_total_time="$secs" -timeout=10 -rss_limit_mb=2048 \
        -artifact_prefix="$dir/artifacts-$name-" "$work" >"$logs/$name.log" 2>&1) || rc=$?
    rm -rf "$work"
    echo "$rc" >"$logs/$name.rc"
}

running=0
for t in "${targets[@]}"; do
    if [ "$running" -ge "$jobs" ]; then wait -n || true; running=$((running - 1)); fi
    run_one "$t" &
    running=$((running + 1))
done
wait

failed=0
for t in "${targets[@]}"; do
    name=$(basename "$t")
    rc=$(cat "$logs/$name.rc" 2>/dev/null || echo 1)
    if [ "$rc" -ne 0 ]; then
        echo "== $name: FAILED"
        tail -n 60 "$logs/$name.log" || true
        failed=1
    else
        echo "== $name: $(tail -n 1 "$logs/$name.log")"
    fi
done
rm -rf "$logs"
if [ "$failed" -ne 0 ]; then echo "a fuzz target failed" >&2; exit 1; fi
