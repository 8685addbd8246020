// SPDX-License-Identifier: MIT
// Headless Chromium for the browser tests: Debian's chromium found on PATH (never a browser
// download), driven by playwright-core from the web build's npm folder. Without either the
// test is skipped (exit status 77) with the reason, unless KESTREL_REQUIRE_WEB is set.
'use strict';
const fs = require('fs');
const path = require('path');

function skip(reason) {
  console.log(`skipped: ${reason}`);
  process.exit(process.env.KESTREL_REQUIRE_WEB ? 1 : 77);
}

function findChromium() {
  for (const dir of (process.env.PATH || '/usr/bin').split(':')) {
    for (const name of ['chromium', 'chromium-browser']) {
      const file = path.join(dir, name);
      if (fs.existsSync(file)) return file;
    }
  }
  return null;
}

// Playwright starts it headless, without its sandbox, on a fresh profile of its own; the flags
// keep it off the network on a closed machine.
async function launchChromium(siteDir) {
  const executablePath = findChromium();
  if (!executablePath) skip('no chromium on PATH (apt-get install chromium)');
  let chromium;
  try {
    ({ chromium } = require(path.resolve(siteDir, '../npm/node_modules/playwright-core')));
  } catch (error) {
    skip('playwright-core is not installed (npm ci in the web build)');
  }
  if (!fs.existsSync(path.join(siteDir, 'kestrel.wasm'))) skip(`no site in ${siteDir}`);
  return chromium.launch({
    executablePath,
    args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
           '--disable-component-update', '--disable-sync'],
  });
}

module.exports = { launchChromium };
