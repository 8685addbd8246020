// SPDX-License-Identifier: MIT
// The WebAssembly build against the Linux binary on random redirected inputs: the same output
// bytes and the same exit code for each. The module runs in this process (a fresh instance per
// input); the Linux binary runs as a process per input, from eight shell loops at a time.
//   node random_compare.js MODULE_DIR LINUX_BINARY [COUNT] [SEED]
// MODULE_DIR is the web build's module/ folder: emscripten's kestrel.js and kestrel.wasm.
'use strict';
const fs = require('fs');
const path = require('path');
const { spawn } = require('child_process');
const { runKestrel } = require(path.join(__dirname, '../../web/kestrel_host.js'));

const moduleDir = process.argv[2];
const linuxBinary = path.resolve(process.argv[3]);
const count = Number(process.argv[4] || 10000);
let seed = Number(process.argv[5] || 18);

// A small, fixed generator (xorshift32), so that a failure can be run again by its seed.
function random() {
  seed ^= seed << 13;
  seed >>>= 0;
  seed ^= seed >>> 17;
  seed ^= seed << 5;
  seed >>>= 0;
  return seed / 4294967296;
}
const pick = (items) => items[Math.floor(random() * items.length)];

// Pieces of answers: numbers of every form the entry takes, text it refuses, the editing bytes,
// line ends of every kind, Break, and bytes of the upper half.
const kPieces = [
  '0', '1', '7', '12', '-3', '+4', '3.5', '.5', '5.', '1E3', '1e-3', '2D5', '1E39', '-1E39',
  '1E-50', '3.4E38', '&H1F', '&HFFFF', '&O17', '&17', '&', '1 2', '  9 ', '9999999', '12345678',
  '0.1', '-0', 'abc', 'X', ',', '"', '$', '%', '!', '#', ' ', '\t', '\x08', '\x1b', '\x1d',
  '\x1c', '\x12', '\x0b', '\x0e', '\x05', '\x02', '\x06', '\x15', '\x00', '\x7f', '\xe9', '\xff',
  '\r', '\r\n', '\n', '\r\r',
];

function randomInput() {
  const pieces = [];
  const lines = 1 + Math.floor(random() * 5);
  for (let l = 0; l < lines; ++l) {
    const length = Math.floor(random() * 5);
    for (let i = 0; i < length; ++i) pieces.push(pick(kPieces));
    const end = random();
    pieces.push(end < 0.8 ? '\r\n' : end < 0.9 ? '\r' : end < 0.97 ? '\n' : '\x03');
  }
  if (random() < 0.02) pieces.push('x'.repeat(200 + Math.floor(random() * 100)) + '\r');
  return Buffer.from(pieces.join(''), 'latin1');
}

// Runs the Linux binary on inputs[from..to) from a shell loop (much cheaper per process than a
// spawn from node), each input and its output in a file of the scratch directory.
function runLinuxBatch(directory, from, to) {
  const script = `i=${from}; while [ $i -lt ${to} ]; do "$0" < "$i.in" > "$i.out" 2>/dev/null; ` +
                 'echo $? > "$i.rc"; i=$((i + 1)); done';
  return new Promise((resolve, reject) => {
    const shell = spawn('/bin/sh', ['-c', script, linuxBinary], { cwd: directory, env: {}, stdio: 'ignore' });
    shell.on('close', (code) => (code === 0 ? resolve() : reject(new Error(`batch ${from}: ${code}`))));
  });
}

async function runLinux(inputs) {
  const directory = fs.mkdtempSync(path.join(require('os').tmpdir(), 'kestrel-random-'));
  inputs.forEach((input, i) => fs.writeFileSync(path.join(directory, `${i}.in`), input));
  const batches = 8;
  const size = Math.ceil(inputs.length / batches);
  const runs = [];
  for (let from = 0; from < inputs.length; from += size)
    runs.push(runLinuxBatch(directory, from, Math.min(inputs.length, from + size)));
  await Promise.all(runs);
  const results = inputs.map((_, i) => ({
    exitCode: Number(fs.readFileSync(path.join(directory, `${i}.rc`), 'latin1')),
    output: fs.readFileSync(path.join(directory, `${i}.out`)),
  }));
  fs.rmSync(directory, { recursive: true, force: true });
  return results;
}

async function main() {
  const factory = require(path.resolve(moduleDir, 'kestrel.js'));
  const wasm = new WebAssembly.Module(fs.readFileSync(path.join(moduleDir, 'kestrel.wasm')));
  const inputs = Array.from({ length: count }, randomInput);
  const started = Date.now();
  const linuxDone = runLinux(inputs);
  const web = [];
  for (const input of inputs) web.push(await runKestrel({ factory, wasm, input: new Uint8Array(input) }));
  const linux = await linuxDone;
  let mismatches = 0;
  for (let i = 0; i < count; ++i) {
    const same = linux[i].exitCode === web[i].exitCode &&
                 Buffer.compare(linux[i].output, Buffer.from(web[i].output)) === 0;
    if (!same && mismatches++ < 5) {
      console.log(`input ${i}: ${JSON.stringify(inputs[i].toString('latin1'))}`);
      console.log(`  linux ${linux[i].exitCode}: ${JSON.stringify(linux[i].output.toString('latin1'))}`);
      console.log(`  wasm  ${web[i].exitCode}: ${JSON.stringify(Buffer.from(web[i].output).toString('latin1'))}`);
    }
  }
  console.log(`${count} random inputs, ${mismatches} differ (${Date.now() - started} ms)`);
  process.exitCode = mismatches === 0 ? 0 : 1;
}
main();
