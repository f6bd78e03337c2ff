#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/packages.sh
jobs=$(nproc)
# Let ccache reuse objects between checkouts in different folders.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true

# The sample-crunching code (time-stretch library, engine, file edits, chart
# core, chord recogniser, project text, BPM detection, playlist readers) once more under AddressSanitizer and UndefinedBehaviorSanitizer.
if [ -f engine/stretch/CMakeLists.txt ]; then
  cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLV_SANITIZE=address,undefined \
        -DLV_BUILD_BENCH=OFF -DLV_COMPONENTS="equalizer;app;engine/stretch;platform/audio;platform/packageinstaller;wavectrl;engine;project;playlist;analysis;beatdetection"
  cmake --build build-asan -j "$jobs"
  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 ASAN_OPTIONS=detect_leaks=0 \
    ctest --test-dir build-asan --output-on-failure -j "$jobs" -L "stretch|engine|audioedit|wavectrl|chordrecognizer|projecttext|beatcore|playlistreaders"
fi

# Line tables only: backtraces keep their file and line, and the hundred test
# programs, each linked with the whole window, take a quarter of the disk.
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLV_BUILD_BENCH=ON \
      -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG"
cmake --build build-test -j "$jobs"
ctest --test-dir build-test --output-on-failure -j "$jobs" --timeout 600
