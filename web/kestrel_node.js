// SPDX-License-Identifier: MIT
// The WebAssembly build as a command under node, for the tests: reads the whole standard input,
// runs the dialogue with it redirected, writes standard output and error, exits with the code.
// NO87 comes from the environment, as on Linux.
'use strict';
const fs = require('fs');
const path = require('path');
const { runKestrel } = require('./kestrel_host.js');

// The module as emscripten made it (the web build's module/ folder): its factory and its code.
const moduleDir = process.env.KESTREL_MODULE || path.join(__dirname, 'module');
const factory = require(path.join(moduleDir, 'kestrel.js'));
const wasm = new WebAssembly.Module(fs.readFileSync(path.join(moduleDir, 'kestrel.wasm')));

function readAll(fd) {
  const chunks = [];
  const block = Buffer.alloc(65536);
  for (;;) {
    let got;
    try {
      got = fs.readSync(fd, block, 0, block.length, null);
    } catch (error) {
      if (error.code === 'EAGAIN') continue;
      if (error.code === 'EOF' || error.code === 'EBADF') break;
      throw error;
    }
    if (got === 0) break;
    chunks.push(Buffer.from(block.subarray(0, got)));
  }
  return new Uint8Array(Buffer.concat(chunks));
}

// Writes every byte, also to a descriptor that takes part of them or none for now.
function writeAll(fd, bytes) {
  let done = 0;
  while (done < bytes.length) {
    try {
      done += fs.writeSync(fd, bytes, done, bytes.length - done);
    } catch (error) {
      if (error.code !== 'EAGAIN') return;
    }
  }
}

runKestrel({ factory, wasm, input: readAll(0), setting: process.env.NO87 }).then((run) => {
  writeAll(1, run.output);
  writeAll(2, run.errors);
  process.exitCode = run.exitCode;
});
