// SPDX-License-Identifier: MIT
// Runs kestrel's WebAssembly module once, in the page or under node: the host object the
// module's imports call (src/web/host.cpp), the end of a run, and its exit code.
(function (root) {
  'use strict';

  // Thrown by host.end: it unwinds the module's stack, which is dropped with its instance.
  class RunEnded {
    constructor(exitCode) {
      this.exitCode = exitCode;
    }
  }

  // The redirected standard input: the bytes given, handed over in the blocks the module asks.
  function inputReader(bytes) {
    let offset = 0;
    return (into) => {
      const count = Math.min(into.length, bytes.length - offset);
      into.set(bytes.subarray(offset, offset + count));
      offset += count;
      return count;
    };
  }

  // Gathers written chunks into one array of bytes.
  function collector() {
    const chunks = [];
    let length = 0;
    return {
      add(bytes) {
        chunks.push(bytes.slice());
        length += bytes.length;
        return true;
      },
      bytes() {
        const all = new Uint8Array(length);
        let at = 0;
        for (const chunk of chunks) {
          all.set(chunk, at);
          at += chunk.length;
        }
        return all;
      },
    };
  }

  // One run. options:
  //   factory      the module's factory (kestrel.js: createKestrelModule)
  //   wasm         the compiled WebAssembly.Module, shared by every run
  //   setting      the value of NO87, or null
  //   input        redirected mode: the bytes of standard input (Uint8Array)
  //   terminal     terminal mode instead: { write(bytes), readBytes(room, ms) -> Promise of a
  //                Uint8Array (empty when the time ran out), discardInput(),
  //                size() -> {rows, columns}, takeResize() -> true once after a resize }
  // Resolves to { exitCode, output, errors } (output and errors: Uint8Array).
  async function runKestrel(options) {
    const output = collector();
    const errors = collector();
    const terminal = options.terminal || null;
    const read = inputReader(options.input || new Uint8Array(0));
    const host = {
      write(stream, bytes) {
        if (stream === 1) return output.add(bytes);
        if (stream === 2) return errors.add(bytes);
        return terminal ? terminal.write(bytes) !== false : false;
      },
      read,
      readBytes: (room, ms) => (terminal ? terminal.readBytes(room, ms) : Promise.resolve(new Uint8Array(0))),
      discardInput() {
        if (terminal) terminal.discardInput();
      },
      pause: (ms) => new Promise((resolve) => setTimeout(resolve, ms)),
      size: () => (terminal ? terminal.size() : { rows: 25, columns: 80 }),
      takeResize: () => (terminal ? terminal.takeResize() : false),
      setting: () => (options.setting === undefined ? null : options.setting),
      end(exitCode) {
        throw new RunEnded(exitCode);
      },
    };
    const module = await options.factory({
      host,
      instantiateWasm(imports, done) {
        WebAssembly.instantiate(options.wasm, imports).then((instance) => done(instance, options.wasm));
        return {};
      },
      print() {},
      printErr() {},
    });
    let exitCode;
    try {
      await module.ccall('kestrel_run', null, ['number'], [terminal ? 1 : 0], { async: true });
      exitCode = 0;  // the run never returns: only a fault in the module gets here
    } catch (ended) {
      if (!(ended instanceof RunEnded)) throw ended;
      exitCode = ended.exitCode;
    }
    return { exitCode, output: output.bytes(), errors: errors.bytes() };
  }

  // The PC character set as the module knows it: glyphOf(byte) is the Unicode code point of a
  // byte, byteOf(codePoint) the byte of a glyph (ASCII as itself; -1 when it has none).
  async function codePage(factory, wasm) {
    const module = await factory({
      host: {},
      instantiateWasm(imports, done) {
        WebAssembly.instantiate(wasm, imports).then((instance) => done(instance, wasm));
        return {};
      },
    });
    return { glyphOf: (byte) => module._kestrel_glyph_of(byte), byteOf: (cp) => module._kestrel_byte_of(cp) };
  }

  const api = { runKestrel, codePage, RunEnded };
  if (typeof module === 'object' && module.exports) module.exports = api;
  else root.kestrelHost = api;
})(typeof self !== 'undefined' ? self : this);
