// SPDX-License-Identifier: MIT
// The page around the terminal, in headless Chromium: the status line and "Run again", a module
// that does not load, NO87 from the address, "Answers from a file" byte for byte as the Linux binary, the focus and the
// screen reader mode, nothing fetched from elsewhere, and the site's compressed size.
//   node page_test.js SITE_DIR LINUX_BINARY [SCREENSHOT_DIR]
'use strict';
const assert = require('assert');
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');
const { spawnSync } = require('child_process');
const { serve } = require('./static_server.js');
const { launchChromium } = require('./chromium.js');

const [siteDir, linuxBinary, screenshotDir] = process.argv.slice(2);
const kSiteLimit = 300 * 1024;

function linuxOutput(input, environment = {}) {
  const run = spawnSync(path.resolve(linuxBinary), [], { input, env: environment });
  return { output: run.stdout, exitCode: run.status };
}

async function rowsOf(page) {
  return page.evaluate(() => {
    const term = window.kestrelPage.term;
    const buffer = term.buffer.active;
    return Array.from({ length: term.rows },
      (_, r) => buffer.getLine(buffer.baseY + r).translateToString(true).replace(/ +$/, ''));
  });
}

async function answer(page, answers) {
  for (const text of answers) {
    await page.keyboard.type(text);
    await page.keyboard.press('Enter');
  }
}

const checks = {
  // The status line says how the run ended; Run again starts a fresh run below the last one.
  async statusLineAndRunAgain(page, url) {
    await page.goto(url);
    await page.waitForFunction(() => window.kestrelPage.term.buffer.active.cursorY === 1);
    // Screen reader mode comes on just after the first question is drawn, and its tree holds
    // the screen as it was then; the focus is in the terminal.
    await page.waitForFunction(() => window.kestrelPage.term.options.screenReaderMode === true);
    assert.match(await page.textContent('.xterm-accessibility-tree'), /BIRINCI SAYIYI GIRIN\?/);
    assert.equal(await page.evaluate(() => document.activeElement.className), 'xterm-helper-textarea');
    await answer(page, ['3', '7', '5']);
    await page.waitForFunction(() => window.kestrelPage.exitCode !== null);
    assert.equal(await page.textContent('#status'), 'exit code 0');
    if (screenshotDir) {
      fs.mkdirSync(screenshotDir, { recursive: true });
      await page.locator('#terminal-mode').screenshot({ path: path.join(screenshotDir, 'page.png') });
    }
    await page.click('#run-again');
    await page.waitForFunction(() => window.kestrelPage.term.buffer.active.cursorY === 6);
    const rows = await rowsOf(page);
    assert.equal(rows[4], 'EN BUYUK DEGER = 7');
    assert.equal(rows[5], ' VERILEN UC SAYI ARASINDA EN BUYUK OLANI BULAN PROGRAM');
    assert.equal(rows[6], ' BIRINCI SAYIYI GIRIN?');
    await page.keyboard.press('Control+c');
    await page.waitForFunction(() => document.querySelector('#status').textContent === 'running');
  },
  // NO87 from the address, printed before the title as on Linux.
  async settingFromTheAddress(page, url) {
    await page.goto(`${url}?NO87=${encodeURIComponent('  no coprocessor')}`);
    await page.waitForFunction(() => window.kestrelPage.term.buffer.active.cursorY === 2);
    const rows = await rowsOf(page);
    assert.equal(rows[0], 'no coprocessor');
    assert.equal(await page.textContent('#no87-now'), '"  no coprocessor"');
  },
  // A module that does not load leaves no blank page: the terminal is there, the status line
  // says why, and Run again is offered.
  async moduleThatDoesNotLoad(page, url) {
    await page.route('**/kestrel.wasm', (route) => route.fulfill({ status: 404, body: 'gone' }));
    await page.goto(url);
    await page.waitForFunction(() => document.querySelector('#status').textContent !== 'running');
    assert.match(await page.textContent('#status'), /^the program could not run: ./);
    assert.equal(await page.locator('#terminal .xterm').count(), 1);
    assert.equal(await page.isEnabled('#run-again'), true);
  },
  // Answers from a file: the same bytes and exit code as the Linux binary on the same input.
  async answersFromAFile(page, url) {
    await page.goto(`${url}?NO87=x`);
    await page.click('#show-file');
    const cases = [['12,5\n1E39\n-7\n42\n', true], ['3\n7\n5\n', false], ['1\n\u00e92\n', true]];
    for (const [text, crlf] of cases) {
      await page.fill('#answers', text);
      await page.setChecked('#crlf', crlf);
      await page.click('#run-file');
      await page.waitForFunction(() => window.kestrelPage.fileRun !== undefined);
      const run = await page.evaluate(() => {
        const r = window.kestrelPage.fileRun;
        window.kestrelPage.fileRun = undefined;
        return { output: Array.from(r.output), exitCode: r.exitCode };
      });
      const bytes = Buffer.from(crlf ? text.replace(/\n/g, '\r\n') : text, 'latin1');
      const input = Buffer.from(Array.from(bytes, (b) => (b === 0xe9 ? 0x82 : b)));
      const linux = linuxOutput(input, { NO87: 'x' });
      assert.deepEqual(Buffer.from(run.output), linux.output, JSON.stringify(text));
      assert.equal(run.exitCode, linux.exitCode);
      const download = await page.getAttribute('#download', 'href');
      assert.ok(download.startsWith('blob:'));
    }
  },
};

async function main() {
  const browser = await launchChromium(siteDir);
  const site = await serve(siteDir);
  let failed = 0;
  try {
    for (const [name, check] of Object.entries(checks)) {
      const context = await browser.newContext();
      const page = await context.newPage();
      const foreign = [];
      page.on('request', (request) => {
        if (!request.url().startsWith(site.url) && !request.url().startsWith('blob:')) foreign.push(request.url());
      });
      try {
        await check(page, site.url);
        assert.deepEqual(foreign, [], 'requests outside the site');
        console.log(`ok     ${name}`);
      } catch (error) {
        console.log(`FAILED ${name}: ${error.stack}`);
        failed += 1;
      } finally {
        await context.close();
      }
    }
  } finally {
    site.close();
    await browser.close();
  }
  // The whole site, compressed as a server would send it.
  let total = 0;
  for (const name of fs.readdirSync(siteDir)) {
    total += zlib.gzipSync(fs.readFileSync(path.join(siteDir, name)), { level: 9 }).length;
  }
  console.log(`site: ${total} bytes compressed (at most ${kSiteLimit})`);
  if (total > kSiteLimit) failed += 1;
  process.exitCode = failed === 0 ? 0 : 1;
}
main();
