#!/bin/sh
# Makes the media files the project tests open, in the folder given as $1:
# one short song in every format the program opens, a tiny MIDI file, video
# files with a soundtrack, and broken or unsupported files.
set -e
out="$1"
[ -n "$out" ] || { echo "usage: $0 folder" >&2; exit 2; }
mkdir -p "$out"
cd "$out"
ff() { ffmpeg -nostdin -hide_banner -loglevel error -y "$@"; }

# 2.5 s of a stereo chord, the source of the compressed formats.
sox -n -r 44100 -c 2 -b 16 song.wav synth 2.5 sine 440 sine 660 gain -6
sox song.wav song.aiff
sox song.wav song.flac
ff -i song.wav -c:a libvorbis -q:a 3 song.ogg
ff -i song.wav -c:a libmp3lame -b:a 128k \
   -metadata title="Grüße \"quoted\"" -metadata artist="Ådne" -metadata album="Album" \
   -metadata genre="Folk" song.mp3
ff -i song.wav -c:a aac -b:a 128k song.m4a
ff -i song.wav -c:a aac -b:a 128k -f adts song.aac
ff -i song.wav -c:a ac3 -b:a 192k song.ac3
ff -i song.wav -c:a wmav2 -b:a 128k song.wma

# A tiny MIDI file: format 0, one track, one quarter note (middle C) at 120 BPM,
# then a rest of one beat.
printf 'MThd\000\000\000\006\000\000\000\001\001\340' > song.mid
printf 'MTrk\000\000\000\016\000\220\074\100\203\140\200\074\100\203\140\377\057\000' >> song.mid

# Video files with a soundtrack (a small test picture, 2 s).
vsrc="testsrc=size=64x48:rate=10:duration=2"
asrc="sine=frequency=330:sample_rate=48000:duration=2"
ff -f lavfi -i "$vsrc" -f lavfi -i "$asrc" -c:v mpeg4 -c:a aac -shortest clip.mp4 & p1=$!
ff -f lavfi -i "$vsrc" -f lavfi -i "$asrc" -c:v mpeg4 -c:a ac3 -shortest clip.mkv & p2=$!
ff -f lavfi -i "$vsrc" -f lavfi -i "$asrc" -c:v mpeg4 -c:a libmp3lame -shortest clip.avi & p3=$!
ff -f lavfi -i "$vsrc" -f lavfi -i "$asrc" -c:v wmv2 -c:a wmav2 -shortest clip.wmv & p4=$!
ff -f lavfi -i "$vsrc" -c:v mpeg4 silent.mp4
for p in $p1 $p2 $p3 $p4; do wait $p; done

# Files the open refuses.
head -c 20000 /dev/urandom > garbage.mp3
sox -n -r 44100 -c 3 -b 16 three.wav synth 1 sine 440
sox -n -r 192000 -c 2 -b 16 hirate.wav synth 1 sine 440
sox -n -r 4000 -c 2 -b 16 lowrate.wav synth 1 sine 440
sox -n -r 176400 -c 2 -b 16 hirate176.wav synth 1 sine 440
sox -n -r 768000 -c 2 -b 16 hirate768.wav synth 0.1 sine 440
# A FLAC whose stream header claims 8 hours (1,270,080,000 frames): its working
# copy would not fit the 4 GiB of a WAV file.
sox -n -r 44100 -c 2 -b 16 eighthours.flac synth 1 sine 440
printf '\113\263\342\000' | dd of=eighthours.flac bs=1 seek=22 conv=notrunc status=none
# 44 bytes of MIDI: a quarter note lasts 16.8 s, and the note-off comes 2^28 ticks later.
printf 'MThd\000\000\000\006\000\000\000\001\001\340MTrk\000\000\000\026' > slowtempo.mid
printf '\000\377\121\003\377\377\377\000\220\074\144\377\377\377\177\200\074\100\000\377\057\000' >> slowtempo.mid
printf 'not a song\n' > notes.txt
# A name with blanks, quotes and non-ASCII letters.
cp song.wav "Song ‘one’ \"two\" Ærø.wav"
