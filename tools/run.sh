#!/usr/bin/env bash
# Installs what is missing, builds Lorvane 5 and starts it (arguments are
# passed on: a song or project file to open).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/packages.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLV_BUILD_TESTS=OFF -DLV_BUILD_BENCH=OFF
cmake --build build --target lorvane5
exec ./build/bin/lorvane5 "$@"
