#!/usr/bin/env bash
# Installs what is missing, builds Lorvane 5 and starts it. A song or project
# file may be given; without one the program opens a demo song.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/packages.sh
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLV_BUILD_TESTS=OFF -DLV_BUILD_BENCH=OFF
# lv_programs: lorvane5 and every program it starts (the key finder, the
# updater) beside it, and the demo maker (LV_PROGRAMS in cmake/LvHelpers.cmake).
cmake --build build --target lv_programs
if [ $# -eq 0 ]; then
  demo="build/demo/Lorvane demo song.wav"
  mkdir -p build/demo
  [ -f "$demo" ] || ./build/bin/lvmakedemo "$demo"
  set -- "$PWD/$demo"
fi
exec ./build/bin/lorvane5 "$@"
