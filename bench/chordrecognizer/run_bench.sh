#!/usr/bin/env bash
# Chord benchmark in one run: installs the peer (essentia.js, into peer/,
# not committed), renders the corpus into a fresh temporary folder, prints
# accuracy, speed and memory beside the peer, and removes the corpus.
# usage: run_bench.sh [BUILD_DIR]   (default: build-test)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-$here/../../build-test}"
lvchords="$build/tools/lvchords/lvchords"
[ -x "$lvchords" ] || { echo "build lvchords first: cmake --build $build --target lvchords" >&2; exit 1; }
if [ ! -d "$here/peer/node_modules/essentia.js" ]; then
  npm install --prefix "$here/peer" --no-audit --no-fund essentia.js || echo "essentia.js not installed: own figures only" >&2
fi
corpus="$(mktemp -d)"
trap 'rm -rf "$corpus"' EXIT
python3 "$here/make_corpus.py" "$corpus"
python3 "$here/chordaccuracy.py" "$corpus" "$lvchords" --long
