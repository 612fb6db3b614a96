// The tab's script as its modules: they import one another without a
// cycle, and only program.js calls into the program or writes its memory.
// (No browser: the modules' source is read as it stands.)
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { root } from './support.mjs';

const scriptDir = path.join(root, 'src/program/web/script');
const moduleNames = fs.readdirSync(scriptDir).filter((name) => name.endsWith('.js')).sort();
const sourceOf = (name) => fs.readFileSync(path.join(scriptDir, name), 'utf8');

// The modules each module imports (import and export ... from, on one line or several).
function importsOf(source) {
  const found = [];
  for (const match of source.matchAll(/^\s*(?:import|export)\b[^;]*?\bfrom\s*['"]\.\/([^'"]+)['"]|^\s*import\s*['"]\.\/([^'"]+)['"]/gms)) {
    found.push(match[1] || match[2]);
  }
  return found;
}

// Every cycle once, as the modules along it from its first in name order.
function cyclesOf(graph) {
  const cycles = new Set();
  const walk = (start, name, trail) => {
    for (const next of graph.get(name) || []) {
      if (next === start) {
        const smallest = trail.indexOf([...trail].sort()[0]);
        cycles.add([...trail.slice(smallest), ...trail.slice(0, smallest)].join(' → '));
      } else if (!trail.includes(next) && next > start) {
        walk(start, next, [...trail, next]);
      }
    }
  };
  for (const name of graph.keys()) walk(name, name, [name]);
  return [...cycles].sort();
}

test('the tab\'s modules import one another without a cycle', () => {
  const graph = new Map(moduleNames.map((name) => [name, importsOf(sourceOf(name))]));
  for (const [name, imports] of graph) {
    for (const imported of imports) assert.ok(moduleNames.includes(imported), `${name} imports ${imported}, which is not there`);
  }
  // The walk sees the imports: the entry reaches the others.
  assert.ok(graph.get('tab.js').includes('startup.js'));
  assert.deepEqual(cyclesOf(graph), []);
});

test('only program.js calls into the program or reads and writes its memory', () => {
  // The runtime's ways into the program: its exports, its memory's views
  // and its string copies.
  const reaching = /\bModule\s*(?:\.\s*_|\[)|\bHEAP(?:8|16|32|U8|U16|U32|F32|F64)\b|\b(?:stringToUTF8|UTF8ToString|allocateUTF8|setValue|getValue|ccall|cwrap)\s*\(/;
  const reachingModules = moduleNames.filter((name) => reaching.test(sourceOf(name)));
  assert.deepEqual(reachingModules, ['program.js']);
});
