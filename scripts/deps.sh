#!/usr/bin/env bash
# Installs the Debian packages the project needs; only what is missing.
#   deps.sh build   what building and running the programs needs
#   deps.sh test    that, plus the compilers and tools the test builds use
set -euo pipefail

build_pkgs=(cmake ninja-build g++ pkg-config zlib1g-dev libpng-dev libsdl2-dev libasio-dev libssl-dev
            libsdl2-mixer-dev libavformat-dev libavcodec-dev libswresample-dev libavutil-dev
            libfreetype-dev fonts-dejavu-core)
test_pkgs=(clang-14 libclang-rt-14-dev libgtest-dev libgmock-dev googletest libbenchmark-dev
           imagemagick binutils util-linux python3 python3-dbf python3-dbfread lame)

want=("${build_pkgs[@]}")
if [ "${1:-build}" = "test" ]; then want+=("${test_pkgs[@]}"); fi

missing=()
for p in "${want[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
if [ ${#missing[@]} -eq 0 ]; then exit 0; fi

echo "installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
