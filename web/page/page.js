// SPDX-License-Identifier: MIT
// The page: kestrel on an xterm.js terminal, run again on request, its size chosen while it
// runs, and the redirected mode "Answers from a file". window.kestrelPage tells the browser
// tests and the benchmarks what happened.
(function () {
  'use strict';

  const params = new URLSearchParams(location.search);
  const setting = params.get('NO87');  // null when the address does not set it
  const kSizes = { '80x25': [80, 25], '40x25': [40, 25], '80x43': [80, 43], '80x50': [80, 50],
                   '132x43': [132, 43] };
  const sizeChoice = document.getElementById('size');
  if (kSizes[params.get('size')]) sizeChoice.value = params.get('size');
  // Any other size the address asks for (the tests' scenarios) is taken as it stands.
  const asked = /^(\d+)x(\d+)$/.exec(params.get('size') || '');
  const [columns, rows] = kSizes[sizeChoice.value] && !(asked && !kSizes[asked[0]])
    ? kSizes[sizeChoice.value] : [Number(asked[1]), Number(asked[2])];

  const term = new Terminal({
    cols: columns,
    rows,
    // Off until the first question is drawn: see showTerminal.
    screenReaderMode: false,
    cursorStyle: 'block',
    cursorBlink: false,
    fontFamily: 'monospace',
    fontSize: 15,
    scrollback: 1000,
  });
  // Shift+Tab is a key of the program (it rings the bell), as on a Linux terminal: it stays in
  // the terminal instead of moving the focus back.
  term.attachCustomKeyEventHandler((event) => {
    if (event.key === 'Tab' && event.shiftKey) event.preventDefault();
    return true;
  });

  const page = {
    term,
    runs: 0,
    running: false,
    exitCode: null,
    bells: 0,
    loadedAt: performance.now(),
    firstOutputAt: null,
    wasm: null,
    shown: false,
  };
  window.kestrelPage = page;

  // The page's start is the program's: the terminal parses and answers the program's questions
  // from the moment it exists, before it is on the page, so the run starts at once and the
  // terminal goes on the page when the program first waits for a key (or ends), with the first
  // question in it: the first frame that shows the terminal shows the dialogue, and no frame is
  // drawn for the questions' round trip.
  // What the first frame need not wait for comes once it is drawn, when the page is next idle:
  // the keyboard focus, the widget's accessibility tree (made from the buffer as it is, so a
  // screen reader finds the whole screen), and the page's controls, mode buttons and help below
  // the terminal (hidden in the page's source: laying out their form controls and table is
  // most of the first layout's cost, and below the terminal they move nothing when they come).
  // Idle time rather than the next task, so that nothing the browser still has to do for that
  // frame waits behind it; a tenth of a second at the latest, and in a browser without idle
  // callbacks just after the frame. All of it is there before anyone could have read the
  // question.
  const whenIdle = window.requestIdleCallback
    ? (work) => requestIdleCallback(work, { timeout: 100 }) : (work) => setTimeout(work);
  function showTerminal() {
    if (page.shown) return;
    page.shown = true;
    term.open(document.getElementById('terminal'));
    requestAnimationFrame(() => whenIdle(() => {
      if (!document.activeElement || document.activeElement === document.body) term.focus();
      term.options.screenReaderMode = true;
      for (const later of document.querySelectorAll('[data-later]')) later.hidden = false;
    }));
  }
  term.onBell(() => { page.bells += 1; });

  // ---- The terminal as the run sees it: bytes out, and the widget's bytes in --------------
  const encoder = new TextEncoder();
  let queue = [];
  let waiter = null;  // the run's read that waits: { room, resolve, timer }
  let resized = false;

  function wake() {
    if (waiter === null || queue.length === 0) return;
    const { room, resolve, timer } = waiter;
    waiter = null;
    clearTimeout(timer);
    const bytes = Uint8Array.from(queue.slice(0, room));
    queue = queue.slice(room);
    resolve(bytes);
  }
  function receive(bytes) {
    if (!page.running) return;  // keys between runs reach no program
    for (const byte of bytes) queue.push(byte);
    wake();
  }
  // Keys and the widget's answers as UTF-8; binary data (old mouse reports) byte for byte.
  term.onData((data) => receive(encoder.encode(data)));
  term.onBinary((data) => receive(Array.from(data, (c) => c.charCodeAt(0) & 0xff)));

  const terminalChannel = {
    write(bytes) {
      if (page.firstOutputAt === null) page.firstOutputAt = performance.now();
      term.write(bytes.slice());
      return true;
    },
    readBytes(room, ms) {
      // The program waits for a key: the terminal goes on the page once it has parsed what the
      // program wrote before.
      if (ms < 0 && !page.shown) term.write(new Uint8Array(0), showTerminal);
      // Bytes that are there, or a look that must not wait, are answered at once.
      if (queue.length > 0 || ms === 0) {
        const bytes = Uint8Array.from(queue.slice(0, room));
        queue = queue.slice(room);
        return Promise.resolve(bytes);
      }
      return new Promise((resolve) => {
        const timer = ms < 0 ? null : setTimeout(() => {
          waiter = null;
          resolve(new Uint8Array(0));
        }, ms);
        waiter = { room, resolve, timer };
        wake();
      });
    },
    discardInput() {
      queue = [];
    },
    size: () => ({ rows: term.rows, columns: term.cols }),
    takeResize() {
      const was = resized;
      resized = false;
      return was;
    },
  };

  // The size chosen resizes the terminal while the program runs, as a window resize does.
  page.resize = (c, r) => {
    term.resize(c, r);
    resized = true;
  };
  sizeChoice.addEventListener('change', () => {
    page.resize(...kSizes[sizeChoice.value]);
    term.focus();
  });

  // ---- Runs ------------------------------------------------------------------------------
  const status = document.getElementById('status');
  const runAgain = document.getElementById('run-again');

  function compiledModule() {
    // index.html began it; should streaming have failed (a server that does not say
    // application/wasm), the bytes are compiled as they are.
    if (page.wasm === null && window.kestrelWasm) {
      page.wasm = window.kestrelWasm.then((compiled) => compiled || fetch('kestrel.wasm')
        .then((r) => r.arrayBuffer()).then((b) => WebAssembly.compile(b)));
    }
    if (page.wasm === null) {
      page.wasm = fetch('kestrel.wasm').then((response) =>
        WebAssembly.compileStreaming ? WebAssembly.compileStreaming(response)
                                     : response.arrayBuffer().then((b) => WebAssembly.compile(b)));
      page.wasm = page.wasm.catch(() =>
        fetch('kestrel.wasm').then((r) => r.arrayBuffer()).then((b) => WebAssembly.compile(b)));
    }
    return page.wasm;
  }

  async function runOnTerminal() {
    page.running = true;
    page.exitCode = null;
    page.runs += 1;
    queue = [];
    resized = false;
    runAgain.disabled = true;
    status.textContent = 'running';
    try {
      const run = await kestrelHost.runKestrel({
        factory: createKestrelModule, wasm: await compiledModule(), setting,
        terminal: terminalChannel,
      });
      page.exitCode = run.exitCode;
      status.textContent = `exit code ${run.exitCode}`;
    } catch (error) {
      // The module could not be fetched, compiled or run: the page says so instead of
      // staying blank, and Run again tries once more.
      page.wasm = null;
      page.failure = String(error && error.message ? error.message : error);
      status.textContent = `the program could not run: ${page.failure}`;
    }
    showTerminal();
    page.running = false;
    runAgain.disabled = false;
  }
  runAgain.addEventListener('click', () => {
    term.focus();
    runOnTerminal();
  });

  // ---- Answers from a file ---------------------------------------------------------------
  const answers = document.getElementById('answers');
  const answersFile = document.getElementById('answers-file');
  const crlf = document.getElementById('crlf');
  const fileStatus = document.getElementById('file-status');
  const fileOutput = document.getElementById('file-output');
  const download = document.getElementById('download');
  let fileBytes = null;  // the chosen file, byte for byte, until the text is edited

  answersFile.addEventListener('change', async () => {
    const file = answersFile.files[0];
    fileBytes = file ? new Uint8Array(await file.arrayBuffer()) : null;
    if (fileBytes) fileStatus.textContent = `${file.name}: ${fileBytes.length} bytes, taken as they are`;
  });
  answers.addEventListener('input', () => { fileBytes = null; });

  // The text's characters as the bytes of the PC character set where they have one; lines end
  // with CR LF when asked.
  function textBytes(text) {
    if (crlf.checked) text = text.replace(/\r?\n/g, '\r\n');
    return Uint8Array.from(text, (c) => {
      const byte = page.codePage.byteOf(c.codePointAt(0));
      return byte < 0 ? 0x3f : byte;
    });
  }

  document.getElementById('run-file').addEventListener('click', async () => {
    if (!page.codePage) page.codePage = await kestrelHost.codePage(createKestrelModule, await compiledModule());
    const input = fileBytes || textBytes(answers.value);
    const run = await kestrelHost.runKestrel({
      factory: createKestrelModule, wasm: await compiledModule(), setting, input,
    });
    // Shown with its line ends as line breaks and every other byte as its glyph.
    fileOutput.textContent = Array.from(run.output, (b) =>
      b === 13 ? '' : b === 10 ? '\n' : String.fromCodePoint(page.codePage.glyphOf(b))).join('');
    fileStatus.textContent = `exit code ${run.exitCode}, ${run.output.length} bytes of output`;
    if (download.href) URL.revokeObjectURL(download.href);
    download.href = URL.createObjectURL(new Blob([run.output], { type: 'application/octet-stream' }));
    download.hidden = false;
    page.fileRun = run;
  });

  // ---- Modes and help --------------------------------------------------------------------
  const modes = { 'show-terminal': 'terminal-mode', 'show-file': 'file-mode' };
  for (const [button, section] of Object.entries(modes)) {
    document.getElementById(button).addEventListener('click', () => {
      for (const [b, s] of Object.entries(modes)) {
        document.getElementById(b).setAttribute('aria-pressed', String(b === button));
        document.getElementById(s).hidden = s !== section;
      }
      if (section === 'terminal-mode') term.focus();
    });
  }
  if (setting !== null) document.getElementById('no87-now').textContent = `"${setting}"`;

  // The address may hold the run back (?run=later) until the page's own scripts call
  // kestrelPage.start(), after writing to the terminal what should be there first.
  page.start = runOnTerminal;
  if (params.get('run') !== 'later') runOnTerminal();
  else showTerminal();
})();
