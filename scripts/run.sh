#!/usr/bin/env bash
# Sets up and runs the main job: installs what is missing, builds the release tree and runs what
# the project has so far.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh build
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release -j "$(nproc)"
echo
echo "Built libraries:"
find build/release -name 'lib*.a' -printf '  %f\n' | sort
echo
echo "The game program and the editor do not exist yet; see README.md for what is built."
