// The benchmark's key peer: essentia.js's KeyExtractor on a 16-bit PCM WAV.
// Prints "<key> <scale> <cpu ms of the extraction>".
'use strict';
const { Essentia, EssentiaWASM } = require('essentia.js');
const { readWav } = require('./readwav');

const { mono, rate } = readWav(process.argv[2]);
const essentia = new Essentia(EssentiaWASM);
const start = process.cpuUsage();
const vector = essentia.arrayToVector(mono);
const r = essentia.KeyExtractor(vector, true, 4096, 4096, 12, 3500, 60, 25, 0.2, 'bgate', rate, 0.0001, 440,
                                'cosine', 'hann');
const used = process.cpuUsage(start);
console.log(`${r.key} ${r.scale} ${((used.user + used.system) / 1000).toFixed(1)}`);
