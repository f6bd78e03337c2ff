// Reads a 16-bit PCM WAV file as mono floats for the benchmark's peers.
'use strict';
const fs = require('fs');

function readWav(path) {
  const b = fs.readFileSync(path);
  if (b.toString('ascii', 0, 4) !== 'RIFF' || b.toString('ascii', 8, 12) !== 'WAVE') throw new Error('not a WAV');
  let pos = 12, channels = 0, rate = 0, bits = 0, data = null;
  while (pos + 8 <= b.length) {
    const id = b.toString('ascii', pos, pos + 4), size = b.readUInt32LE(pos + 4);
    if (id === 'fmt ') {
      channels = b.readUInt16LE(pos + 10);
      rate = b.readUInt32LE(pos + 12);
      bits = b.readUInt16LE(pos + 22);
    } else if (id === 'data') {
      data = b.subarray(pos + 8, Math.min(b.length, pos + 8 + size));
    }
    pos += 8 + size + (size & 1);
  }
  if (bits !== 16 || !data) throw new Error('16-bit PCM only');
  const frames = Math.floor(data.length / (2 * channels));
  const mono = new Float32Array(frames);
  for (let f = 0; f < frames; ++f) {
    let sum = 0;
    for (let c = 0; c < channels; ++c) sum += data.readInt16LE((f * channels + c) * 2);
    mono[f] = sum / channels / 32768;
  }
  return { mono, rate };
}

module.exports = { readWav };
