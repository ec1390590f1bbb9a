// Runs the web build's check of its C++ library stand-ins under node.
'use strict';

const assert = require('node:assert/strict');
const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const test = require('node:test');

const { wasmBuild } = require('./harness.js');

const build = path.join(wasmBuild, 'tests', 'web', 'klovix_web_compat_test.js');

test('the C++ library stand-ins give what the standard library gives', (t) => {
  if (!fs.existsSync(build)) return t.skip(`no web build at ${build}`);
  // Emscripten's loader of this age takes node's fetch for a browser's.
  const run = spawnSync(process.execPath, ['--no-experimental-fetch', build], { encoding: 'utf8' });
  assert.equal(run.stdout.trim().split('\n').pop(), 'ok', run.stdout + run.stderr);
  assert.equal(run.status, 0);
});
