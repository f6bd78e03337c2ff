// The benchmark's BPM peer: essentia.js's RhythmExtractor2013 (multifeature)
// on a 16-bit PCM WAV at 44100 Hz (the rate it expects; the benchmark
// brings other rates there with sox first).
// Prints "<bpm> <confidence> <cpu ms of the extraction>".
'use strict';
const { Essentia, EssentiaWASM } = require('essentia.js');
const { readWav } = require('./readwav');

const { mono, rate } = readWav(process.argv[2]);
const essentia = new Essentia(EssentiaWASM);
const start = process.cpuUsage();
if (rate !== 44100) throw new Error('44100 Hz only');
const vector = essentia.arrayToVector(mono);
const r = essentia.RhythmExtractor2013(vector, 208, 'multifeature', 40);
const used = process.cpuUsage(start);
console.log(`${r.bpm.toFixed(2)} ${r.confidence.toFixed(2)} ${((used.user + used.system) / 1000).toFixed(1)}`);
