#!/usr/bin/env bash
# Sets up and runs the tests: installs what is missing, then builds and runs
#   release  the whole suite on an optimised build (g++), where threads run at full speed; built
#            without unity batches, so every source must compile on its own
#   asan  the whole suite under AddressSanitizer + UndefinedBehaviorSanitizer (g++)
#   tsan  the tests labelled "threaded" under ThreadSanitizer (g++)
#   fuzz  every fuzz target (clang 14, libFuzzer + ASan), side by side on every core, KY_FUZZ_SECONDS
#         each (default 30) within KY_FUZZ_TOTAL_SECONDS of wall time (default 600)
# With arguments, runs only the named stages: scripts/test.sh asan fuzz
# A run of several stages removes each stage's build tree once the stage passed (the trees share
# nothing and together take more disk than a test machine may have); a run of one stage, or
# KY_KEEP_BUILDS=1, keeps them.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD

# Installs the missing Debian packages (apt-get update + apt-get install, only what dpkg lacks).
bash scripts/deps.sh test

export KY_HEADLESS=1
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:detect_stack_use_after_return=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
export TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}"
JOBS=$(nproc)

# Sanitizer run-times refuse to start on kernels with large mmap randomisation; run them without it.
NORAND=()
if setarch "$(uname -m)" -R true 2>/dev/null; then NORAND=(setarch "$(uname -m)" -R); fi

stages=("$@")
if [ ${#stages[@]} -eq 0 ]; then stages=(release asan tsan fuzz); fi
KEEP=${KY_KEEP_BUILDS:-0}
if [ ${#stages[@]} -eq 1 ]; then KEEP=1; fi

# Unity builds: each batch of sources compiles as one unit, which cuts the sanitizer builds'
# time to about a third. Sources must therefore not clash on file-local names across a folder.
# The release stage builds each source alone, so a source that leans on its batch for an include
# fails there.
configure() { # dir, extra cmake args...
    local dir=$1; shift
    cmake -S "$ROOT" -B "$dir" -G Ninja -DCMAKE_UNITY_BUILD=ON -DCMAKE_UNITY_BUILD_BATCH_SIZE=16 "$@" >/dev/null
}
configure_plain() { # dir, extra cmake args...
    local dir=$1; shift
    cmake -S "$ROOT" -B "$dir" -G Ninja -DCMAKE_UNITY_BUILD=OFF "$@" >/dev/null
}

for stage in "${stages[@]}"; do
    start=$(date +%s)
    case "$stage" in
    release)
        configure_plain build/release-tests -DCMAKE_BUILD_TYPE=Release
        cmake --build build/release-tests -j "$JOBS" 2>&1 | tee build/release-tests/build.log
        # A warning in the release build is shown to every user of the run command: none may stay.
        if grep -q "warning:" build/release-tests/build.log; then
            echo "the release build printed warnings (build/release-tests/build.log)" >&2
            exit 1
        fi
        (cd build/release-tests && ctest --output-on-failure -j "$JOBS" --timeout 600)
        ;;
    asan)
        configure build/asan -DCMAKE_BUILD_TYPE=Debug -DKY_SANITIZE=address
        cmake --build build/asan -j "$JOBS"
        (cd build/asan && "${NORAND[@]}" ctest --output-on-failure -j "$JOBS" --timeout 600)
        ;;
    tsan)
        configure build/tsan -DCMAKE_BUILD_TYPE=Debug -DKY_SANITIZE=thread
        cmake --build build/tsan -j "$JOBS" --target threaded_tests
        (cd build/tsan && "${NORAND[@]}" ctest -L threaded --output-on-failure -j "$JOBS" --timeout 900)
        ;;
    fuzz)
        CC=clang-14 CXX=clang++-14 configure build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKY_FUZZ=ON
        cmake --build build/fuzz -j "$JOBS" --target fuzz_all
        "${NORAND[@]}" bash scripts/fuzz.sh build/fuzz "${KY_FUZZ_SECONDS:-30}"
        ;;
    *) echo "unknown stage: $stage" >&2; exit 2 ;;
    esac
    echo "== stage $stage passed in $(( $(date +%s) - start )) s"
    if [ "$KEEP" != 1 ]; then
        case "$stage" in
        release) rm -rf build/release-tests ;;
        *) rm -rf "build/$stage" ;;
        esac
    fi
done
