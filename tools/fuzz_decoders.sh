#!/usr/bin/env bash
# A longer run of the decoder fuzzer than the tests make: seeds made with sox
# and ffmpeg, any input that crashes or hangs kept in tests/audio/fuzzcrashers
# (as hex text) for the tests to replay.
#   tools/fuzz_decoders.sh [runs per seed value] [first seed value] [seed values]
# LV_FUZZER names another build of the fuzzer (say, one with the address
# sanitizer: build-asan/platform/audio/tests/fuzz_decoders); sanitizer reports
# then abort, so that the input is kept like any other crash.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-halt_on_error=1:abort_on_error=1:print_stacktrace=1}"
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5000}
first=${2:-1}
count=${3:-4}
fuzzer=${LV_FUZZER:-build-test/platform/audio/tests/fuzz_decoders}
[ -x "$fuzzer" ] || cmake --build "$(dirname "$fuzzer")/../../.." --target fuzz_decoders
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
ff() { ffmpeg -nostdin -hide_banner -loglevel error -y "$@"; }
sox -n -r 44100 -c 2 -b 16 "$dir/seed.wav" synth 0.2 sine 440
sox -n -r 22050 -c 1 -b 16 "$dir/seed.aiff" synth 0.2 sine 440
sox -n -r 44100 -c 2 -b 16 "$dir/seed.flac" synth 0.2 sine 440
sox -n -r 48000 -c 2 -b 32 -e floating-point "$dir/float.wav" synth 0.2 sine 440
ff -i "$dir/seed.wav" -c:a libvorbis "$dir/seed.ogg"
ff -i "$dir/seed.wav" -c:a libmp3lame "$dir/seed.mp3"
ff -i "$dir/seed.wav" -c:a aac "$dir/seed.m4a"
# One quarter note with a tempo change, running status and a SysEx message.
printf 'MThd\000\000\000\006\000\001\000\002\001\340MTrk\000\000\000\013\000\377\121\003\006\032\200\000\377\057\000' > "$dir/seed.mid"
printf 'MTrk\000\000\000\021\000\300\005\220\074\144\201\160\074\000\000\360\001\367\000\377\057\000' >> "$dir/seed.mid"
mkdir -p "$dir/work"
status=0
for seed in $(seq "$first" $((first + count - 1))); do
  "$fuzzer" --work "$dir/work" --keep tests/audio/fuzzcrashers --runs "$runs" --seed "$seed" "$dir"/seed.* "$dir/float.wav" \
    2>/dev/null || { echo "seed $seed: the fuzzer died; see tests/audio/fuzzcrashers"; status=1; }
done
exit $status
