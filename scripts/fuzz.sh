#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for a given number of seconds each.
#   fuzz.sh <fuzz build dir> [seconds] [target name filter]
set -euo pipefail
dir=$(cd "${1:?fuzz build directory}" && pwd)
secs=${2:-30}
filter=${3:-}
root="$(cd "$(dirname "$0")/.." && pwd)"
shopt -s nullglob
targets=("$dir"/fuzz/fuzz_*)
if [ ${#targets[@]} -eq 0 ]; then echo "no fuzz targets yet"; exit 0; fi
for t in "${targets[@]}"; do
    name=$(basename "$t")
    [[ -n "$filter" && "$name" != *"$filter"* ]] && continue
    work=$(mktemp -d)
    # Seed corpus: whatever the target's source folder keeps under corpus/<name>, plus what the
    # target itself writes when asked (a target may generate valid inputs in code).
    seeds=$(find "$root" -path "*/fuzz/corpus/$name" -type d -not -path "*/build*" | head -1)
    if [ -n "$seeds" ]; then cp -r "$seeds"/. "$work"/; fi
    if KY_FUZZ_WRITE_SEEDS="$work" "$t" -runs=0 >/dev/null 2>&1; then :; fi
    echo "== $name: ${secs}s"
    rc=0
    (cd "$work" && "$t" -max_total_time="$secs" -timeout=10 -rss_limit_mb=2048 -artifact_prefix="$dir/artifacts-" "$work" >"$work.log" 2>&1) || rc=$?
    if [ "$rc" -ne 0 ]; then tail -n 60 "$work.log"; else tail -n 2 "$work.log"; fi
    rm -f "$work.log"
    rm -rf "$work"
    if [ "$rc" -ne 0 ]; then echo "fuzz target $name failed" >&2; exit 1; fi
done
