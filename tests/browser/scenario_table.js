// SPDX-License-Identifier: MIT
// Reads the shared terminal scenarios (tests/terminal/scenarios.txt; its head describes the
// steps) into { name, columns, rows, prelude, steps: [{ verb, words, rows, line }] }.
'use strict';
const fs = require('fs');

// The words of a line: a quoted text (a JSON string) is one word, without its quotes.
function splitWords(line) {
  const words = [];
  let at = 0;
  while (at < line.length) {
    if (line[at] === ' ') {
      at += 1;
    } else if (line[at] === '"') {
      let end = at + 1;
      while (line[end] !== '"') end += line[end] === '\\' ? 2 : 1;
      words.push(JSON.parse(line.slice(at, end + 1)));
      at = end + 1;
    } else {
      let end = line.indexOf(' ', at);
      if (end < 0) end = line.length;
      words.push(line.slice(at, end));
      at = end;
    }
  }
  return words;
}

function loadScenarios(path) {
  const scenarios = [];
  fs.readFileSync(path, 'utf8').split('\n').forEach((line, index) => {
    if (line === '' || line[0] === '#') return;
    const current = scenarios[scenarios.length - 1];
    if (line[0] === '|') {
      current.steps[current.steps.length - 1].rows.push(line.slice(2));
      return;
    }
    const [verb, ...words] = splitWords(line);
    if (verb === 'scenario') {
      scenarios.push({ name: words[0], columns: 80, rows: 25, prelude: '', steps: [] });
    } else if (verb === 'size') {
      current.columns = Number(words[0]);
      current.rows = Number(words[1]);
    } else if (verb === 'prelude') {
      current.prelude = words[0];
    } else {
      current.steps.push({ verb, words, rows: [], line: index + 1 });
    }
  });
  return scenarios;
}

module.exports = { loadScenarios };
