// Peer chord detector for the benchmark: essentia.js's HPCP + ChordsDetection
// over a 16-bit or float PCM WAV file. Prints "time name" at every change, the
// same format as lvchords. usage: node essentia_chords.js FILE.wav
"use strict";
const fs = require("fs");
const { Essentia, EssentiaWASM } = require("essentia.js");

function readWav(path) {
  const buf = fs.readFileSync(path);
  let pos = 12, channels = 1, rate = 44100, bits = 16, format = 1, data = null;
  while (pos + 8 <= buf.length) {
    const id = buf.toString("ascii", pos, pos + 4), size = buf.readUInt32LE(pos + 4);
    if (id === "fmt ") {
      format = buf.readUInt16LE(pos + 8); channels = buf.readUInt16LE(pos + 10);
      rate = buf.readUInt32LE(pos + 12); bits = buf.readUInt16LE(pos + 22);
    } else if (id === "data") {
      data = buf.subarray(pos + 8, pos + 8 + size);
    }
    pos += 8 + size + (size & 1);
  }
  const bytes = bits / 8, frames = Math.floor(data.length / (bytes * channels));
  const mono = new Float32Array(frames);
  for (let i = 0; i < frames; ++i) {
    let sum = 0;
    for (let c = 0; c < channels; ++c) {
      const at = (i * channels + c) * bytes;
      sum += format === 3 ? data.readFloatLE(at) : bits === 16 ? data.readInt16LE(at) / 32768 : data.readInt32LE(at) / 2147483648;
    }
    mono[i] = sum / channels;
  }
  return { mono, rate };
}

const { mono, rate } = readWav(process.argv[2]);
const essentia = new Essentia(EssentiaWASM);
const frameSize = 4096, hop = 2048;
const frames = essentia.FrameGenerator(mono, frameSize, hop);
const hpcps = new essentia.module.VectorVectorFloat();
for (let i = 0; i < frames.size(); ++i) {
  const windowed = essentia.Windowing(frames.get(i), true, frameSize, "blackmanharris62").frame;
  const spectrum = essentia.Spectrum(windowed, frameSize).spectrum;
  const peaks = essentia.SpectralPeaks(spectrum, 0.00001, 5000, 100, 40, "magnitude", rate);
  const hpcp = essentia.HPCP(peaks.frequencies, peaks.magnitudes, true, 500, 8, 5000, false, 40, true,
                             "unitMax", 440, rate, 12, "cosine", 1.0).hpcp;
  hpcps.push_back(hpcp);
}
const result = essentia.ChordsDetection(hpcps, hop, rate, 2);
const chords = result.chords;
let previous = null;
const lines = [];
for (let i = 0; i < chords.size(); ++i) {
  const name = chords.get(i);
  if (name !== previous) lines.push((i * hop / rate).toFixed(3) + " " + name);
  previous = name;
}
process.stdout.write(lines.join("\n") + "\n");
