// SPDX-License-Identifier: MIT
// The shared terminal scenarios (tests/terminal/scenarios.txt) in the page, in headless
// Chromium: keys typed as real keyboard events, the terminal widget's buffer read cell by cell
// with the cursor, its shape, its visibility and the scrolling region, and a screenshot of each
// final screen. The tmux driver (tests/terminal/scenario_table_test.cpp) runs the same table.
//   node run_scenarios.js SITE_DIR SCENARIOS SCREENSHOT_DIR [NAME_FILTER]
// Exits with 77 (skipped) when Chromium or the driver is missing, unless KESTREL_REQUIRE_WEB.
'use strict';
const fs = require('fs');
const path = require('path');
const { loadScenarios } = require('./scenario_table.js');
const { serve } = require('./static_server.js');
const { launchChromium } = require('./chromium.js');

const [siteDir, scenariosFile, screenshotDir, filter] = process.argv.slice(2);
const kDeadlineMs = 15000;

// tmux's key names as the browser's keyboard names them.
const kKeyNames = {
  Enter: 'Enter', Left: 'ArrowLeft', Right: 'ArrowRight', Up: 'ArrowUp', Down: 'ArrowDown',
  Home: 'Home', End: 'End', BSpace: 'Backspace', DC: 'Delete', IC: 'Insert', Escape: 'Escape',
  Tab: 'Tab', BTab: 'Shift+Tab', PPage: 'PageUp', NPage: 'PageDown', Space: 'Space',
};
function browserKey(name) {
  const modifier = /^([CM])-(.+)$/.exec(name);
  if (modifier) return `${modifier[1] === 'C' ? 'Control' : 'Alt'}+${browserKey(modifier[2])}`;
  return kKeyNames[name] || name;
}

// What the widget shows: the rows of the screen (trailing blanks removed), the cursor and its
// state, the scrolling region, the bells rung and the exit code (null while running).
function readScreen() {
  const page = window.kestrelPage;
  const term = page.term;
  const buffer = term.buffer.active;
  const rows = [];
  for (let r = 0; r < term.rows; ++r) {
    rows.push(buffer.getLine(buffer.baseY + r).translateToString(true).replace(/ +$/, ''));
  }
  const core = term._core;
  return {
    rows, x: buffer.cursorX, y: buffer.cursorY, shape: term.options.cursorStyle,
    visible: !core.coreService.isCursorHidden, top: core.buffer.scrollTop,
    bottom: core.buffer.scrollBottom, bells: page.bells, exitCode: page.exitCode,
  };
}

function dump(s) {
  return s.rows.map((row, r) => `${String(r).padStart(2)}|${row}`).join('\n') +
    `\ncursor ${s.x},${s.y} ${s.visible ? 'shown' : 'hidden'} ${s.shape}, scroll region ` +
    `${s.top}..${s.bottom}, bells ${s.bells}, exit code ${s.exitCode}`;
}

// The conditions of the steps that wait, as functions of the screen.
function screenMatches(step) {
  const wanted = { rows: step.rows };
  for (const word of step.words) {
    const [key, value] = word.split('=');
    wanted[key] = value;
  }
  return (s) => {
    for (let r = 0; r < s.rows.length; ++r) {
      if (s.rows[r] !== (step.rows[r] || '').replace(/ +$/, '')) return false;
    }
    if (step.rows.length > s.rows.length) return false;
    if (wanted.cursor && `${s.x},${s.y}` !== wanted.cursor) return false;
    if (wanted.region && `${s.top},${s.bottom}` !== wanted.region) return false;
    if (wanted.visible && s.visible !== (wanted.visible === 'yes')) return false;
    return !wanted.shape || s.shape === wanted.shape;
  };
}
const kConditions = {
  screen: screenMatches,
  row: (step) => (s) => s.rows[Number(step.words[0])] === step.words[1],
  text: (step) => (s) => s.rows.some((row) => row.includes(step.words[0])),
  cursor: (step) => (s) => s.x === Number(step.words[0]) && s.y === Number(step.words[1]),
  'cursor-in': (step) => (s) => s.y === Number(step.words[2]) && s.x >= Number(step.words[0]) &&
                                s.x <= Number(step.words[1]),
  region: (step) => (s) => s.top === Number(step.words[0]) && s.bottom === Number(step.words[1]),
  bells: (step) => (s) => s.bells >= Number(step.words[0]),
  exit: () => (s) => s.exitCode !== null,
};

class Failure extends Error {}

async function waitFor(page, condition, deadlineMs = kDeadlineMs) {
  const end = Date.now() + deadlineMs;
  let s = await page.evaluate(readScreen);
  while (!condition(s) && Date.now() < end) {
    await new Promise((resolve) => setTimeout(resolve, 20));
    s = await page.evaluate(readScreen);
  }
  return s;
}

// A character of the US keyboard as its key; any other as the key of a keyboard that has it
// (é on a French one), which the widget takes as typed, as it takes no input-method text in
// screen reader mode.
async function typeCharacter(page, character) {
  if (character.charCodeAt(0) < 0x80) {
    await page.keyboard.type(character);
    return;
  }
  const cdp = await page.context().newCDPSession(page);
  const key = { key: character, text: character, unmodifiedText: character };
  await cdp.send('Input.dispatchKeyEvent', { type: 'keyDown', ...key });
  await cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', key: character });
  await cdp.detach();
}

async function doStep(page, step) {
  const { verb, words } = step;
  if (verb === 'keys') {
    for (const key of words) await page.keyboard.press(browserKey(key));
  } else if (verb === 'type') {
    for (const character of words[0]) await typeCharacter(page, character);
  } else if (verb === 'resize') {
    await page.evaluate(([c, r]) => window.kestrelPage.resize(c, r), words.map(Number));
  } else if (verb === 'running') {
    const s = await waitFor(page, (now) => now.exitCode !== null, Number(words[0]));
    if (s.exitCode !== null) throw new Failure(`the program ended\n${dump(s)}`);
  } else if (verb === 'press-until-exit') {
    const end = Date.now() + kDeadlineMs;
    while ((await page.evaluate(readScreen)).exitCode === null && Date.now() < end) {
      await page.keyboard.press(browserKey(words[0]));
      await waitFor(page, (now) => now.exitCode !== null, 250);
    }
  } else if (kConditions[verb]) {
    const condition = kConditions[verb](step);
    const s = await waitFor(page, condition);
    if (!condition(s)) throw new Failure(dump(s));
    if (verb === 'bells' && s.bells !== Number(words[0])) throw new Failure(dump(s));
    if (verb === 'exit' && s.exitCode !== Number(words[0])) throw new Failure(dump(s));
  } else {
    throw new Failure(`unknown step ${verb}`);
  }
}

async function runScenario(browser, url, scenario) {
  const context = await browser.newContext({ viewport: { width: 1400, height: 1000 } });
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  try {
    await page.goto(`${url}?run=later&size=${scenario.columns}x${scenario.rows}`);
    await page.waitForFunction(() => window.kestrelPage !== undefined);
    for (const step of scenario.steps) {
      if (step.verb === 'start') {
        await page.evaluate((prelude) => new Promise((resolve) => {
          window.kestrelPage.term.write(prelude, resolve);
        }), scenario.prelude);
        await page.evaluate(() => { window.kestrelPage.start(); });
        await page.focus('.xterm-helper-textarea');
        continue;
      }
      try {
        await doStep(page, step);
      } catch (error) {
        if (!(error instanceof Failure)) throw error;
        return `scenarios.txt:${step.line}: ${step.verb} ${step.words.join(' ')}\n${error.message}`;
      }
      if (errors.length > 0) return `page error: ${errors.join('; ')}`;
    }
    return null;
  } finally {
    if (screenshotDir) {
      await page.locator('#terminal').screenshot({ path: path.join(screenshotDir, `${scenario.name}.png`), timeout: 5000 })
        .catch(() => {});
    }
    await context.close();
  }
}

async function main() {
  if (screenshotDir) fs.mkdirSync(screenshotDir, { recursive: true });
  const browser = await launchChromium(siteDir);
  const site = await serve(siteDir);
  let failed = 0;
  try {
    for (const scenario of loadScenarios(scenariosFile)) {
      if (filter && !scenario.name.includes(filter)) continue;
      const started = Date.now();
      const failure = await runScenario(browser, site.url, scenario);
      console.log(`${failure ? 'FAILED' : 'ok    '} ${scenario.name} (${Date.now() - started} ms)`);
      if (failure) {
        console.log(failure);
        failed += 1;
      }
    }
  } finally {
    site.close();
    await browser.close();
  }
  console.log(failed === 0 ? 'every scenario passed' : `${failed} scenarios failed`);
  process.exitCode = failed === 0 ? 0 : 1;
}
main();
