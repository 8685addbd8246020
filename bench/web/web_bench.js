// SPDX-License-Identifier: MIT
// Benchmarks of the page in headless Chromium, side by side:
//   - page load to the first question drawn, against page load to an empty terminal drawn by a
//     page of xterm.js alone (bench/web/minimal.html), as medians of alternating loads;
//   - per key: from the key's event to the program's output for it taken in by the terminal,
//     and to the edited line drawn (the terminal draws at the next animation frame);
//   - the transfer size of the site, compressed, and of each part.
//   node bench/web/web_bench.js [SITE_DIR] [LOADS] [KEYS]
// Times are taken in the page (performance.now from the start of navigation) just after the
// first animation frame that shows the awaited screen.
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const zlib = require('zlib');
const { serve } = require('../../tests/browser/static_server.js');
const { launchChromium } = require('../../tests/browser/chromium.js');

const siteDir = path.resolve(process.argv[2] || 'build-web/site');
const loads = Number(process.argv[3] || 15);
const keys = Number(process.argv[4] || 200);
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

// Watches every animation frame from the page's start and notes when the screen is there.
function watchForDrawn() {
  const drawn = () => {
    if (window.kestrelPage) {
      const line = window.kestrelPage.term.buffer.active.getLine(1);
      return line && line.translateToString(true).includes('BIRINCI SAYIYI GIRIN?') &&
        document.querySelector('.xterm-rows') &&
        document.querySelector('.xterm-rows').textContent.includes('BIRINCI');
    }
    // The yardstick's 25 rows are made by term.open, empty, and xterm.js draws them at its
    // next animation frame: only then does the cursor's row hold its cell. (Counting the rows
    // alone took the yardstick's time at the end of term.open's task, before its first frame,
    // while the kestrel page was timed after the frame that draws its rows.)
    const rows = window.minimalTerm && document.querySelector('.xterm-rows');
    return rows && rows.children.length === 25 && rows.children[0].children.length > 0;
  };
  // The look comes in a task after each frame's animation callbacks: the terminal draws in a
  // callback of its own, which may come after this one in the same frame, and a look from
  // inside the frame would then see that frame's screen only at the next one. Both pages are
  // timed the same way: the end of the first frame that shows their screen.
  const frame = () => setTimeout(() => {
    if (drawn()) window.kestrelBenchDrawn(performance.now());
    else requestAnimationFrame(frame);
  });
  requestAnimationFrame(frame);
}

// Nothing of the benchmark's runs in the page until the page reports its screen drawn: the
// page is not waited for with page.goto (whose load event comes before the question on the
// kestrel page but after the screen on the yardstick's) or with waitForFunction, whose
// script, put into the page on its first call, took the main thread for some 20 ms in the
// middle of the kestrel page's start, and only there. The report is a binding, a call that
// costs the page no script of its own.
async function loadTime(browser, url) {
  const context = await browser.newContext();
  const page = await context.newPage();
  let reportDrawn;
  const drawnAt = new Promise((resolve) => { reportDrawn = resolve; });
  await page.exposeBinding('kestrelBenchDrawn', (source, ms) => reportDrawn(ms));
  await page.addInitScript(watchForDrawn);
  await page.goto(url, { waitUntil: 'commit' });
  let timer;
  const ms = await Promise.race([drawnAt, new Promise((resolve, reject) => {
    timer = setTimeout(() => reject(new Error(`${url}: no screen drawn in 30 s`)), 30000);
  })]);
  clearTimeout(timer);
  await context.close();
  return ms;
}

// Each key alternately types a digit and takes it back; the time runs from the key's event
// (caught before the terminal's handler) to the terminal's drawing of the line as it now is.
async function keyTimes(browser, url) {
  const context = await browser.newContext();
  const page = await context.newPage();
  await page.goto(url);
  await page.waitForFunction(() => window.kestrelPage.term.buffer.active.cursorY === 1);
  await page.focus('.xterm-helper-textarea');
  await page.evaluate(() => {
    const term = window.kestrelPage.term;
    window.keyTimes = [];
    window.parsedTimes = [];
    document.addEventListener('keydown', () => {
      window.keyDownAt = performance.now();
      window.parsedAt = null;
    }, true);
    // When the widget has taken in the program's answer to the key, before it draws it.
    term.onWriteParsed(() => {
      if (window.parsedAt === null) {
        window.parsedAt = performance.now();
        window.parsedTimes.push(window.parsedAt - window.keyDownAt);
      }
    });
    window.waitDrawn = (length) => new Promise((resolve) => {
      const listener = term.onRender(() => {
        const row = document.querySelector('.xterm-rows').children[1].textContent;
        if (row.replace(/\s+$/, '').length !== length) return;
        window.keyTimes.push(performance.now() - window.keyDownAt);
        listener.dispose();
        resolve();
      });
    });
  });
  const prompt = ' BIRINCI SAYIYI GIRIN?'.length;
  for (let i = 0; i < keys; ++i) {
    const typing = i % 2 === 0;
    // The watch is set before the key is sent, and awaited after.
    await page.evaluate((length) => { window.drawn = window.waitDrawn(length); }, typing ? prompt + 2 : prompt);
    await page.keyboard.press(typing ? '1' : 'Backspace');
    await page.evaluate(() => window.drawn);
  }
  const times = await page.evaluate(() => [window.keyTimes, window.parsedTimes]);
  await context.close();
  return times;
}

function sizes() {
  const parts = fs.readdirSync(siteDir).map((name) => {
    const data = fs.readFileSync(path.join(siteDir, name));
    return { name, bytes: data.length, gzip: zlib.gzipSync(data, { level: 9 }).length };
  });
  return parts.sort((a, b) => b.gzip - a.gzip);
}

async function main() {
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'kestrel-bench-'));
  fs.copyFileSync(path.join(__dirname, 'minimal.html'), path.join(scratch, 'minimal.html'));
  for (const name of ['xterm.js', 'xterm.css']) fs.copyFileSync(path.join(siteDir, name), path.join(scratch, name));
  const site = await serve(siteDir);
  const minimal = await serve(scratch);
  const browser = await launchChromium(siteDir);
  try {
    const kestrel = [];
    const alone = [];
    for (let i = 0; i < loads; ++i) {
      kestrel.push(await loadTime(browser, site.url));
      alone.push(await loadTime(browser, `${minimal.url}minimal.html`));
    }
    const k = median(kestrel);
    const a = median(alone);
    console.log(`page load to the first question: ${k.toFixed(1)} ms (median of ${loads})`);
    console.log(`page load to an empty xterm.js terminal: ${a.toFixed(1)} ms (median of ${loads})`);
    console.log(`ratio: ${(k / a).toFixed(2)}`);
    const [drawn, parsed] = await keyTimes(browser, site.url);
    const report = (what, times) => {
      const sorted = [...times].sort((x, y) => x - y);
      console.log(`per key, ${what}: median ${median(times).toFixed(2)} ms, 90th percentile ` +
                  `${sorted[Math.floor(sorted.length * 0.9)].toFixed(2)} ms (${times.length} keys)`);
    };
    report("event to the program's output taken in by the terminal", parsed);
    report('event to the line drawn', drawn);
  } finally {
    await browser.close();
    site.close();
    minimal.close();
    fs.rmSync(scratch, { recursive: true, force: true });
  }
  let total = 0;
  for (const part of sizes()) {
    total += part.gzip;
    console.log(`  ${part.name.padEnd(16)} ${String(part.bytes).padStart(7)} bytes, ${String(part.gzip).padStart(6)} compressed`);
  }
  console.log(`site: ${total} bytes compressed (gzip -9)`);
}
main();
