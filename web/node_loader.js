// SPDX-License-Identifier: MIT
// Put ahead of a test program built for node: its .wasm is read from beside it, as this node's
// fetch takes no file paths.
if (typeof process === 'object' && typeof require === 'function' && !Module['wasmBinary']) {
  Module['wasmBinary'] = require('fs').readFileSync(__filename.replace(/\.js$/, '.wasm'));
}
