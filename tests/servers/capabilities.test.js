// The capability table of docs/choices.md and the README, measured on each
// real server: both documents must hold the row each server gives today.
// KLOVIX_PRINT_CAPABILITIES=1 prints the measured table in Markdown.
'use strict';

const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { test } = require('node:test');

const { KINDS, startServer, serverMissing } = require('./servers.js');
const { probeCapabilities, tableCells, documentedTable, markdownTable } = require('./probe.js');

const root = path.resolve(__dirname, '../..');
const DOCUMENTS = ['docs/choices.md', 'README.md'].map((name) => {
  const table = documentedTable(fs.readFileSync(path.join(root, name), 'utf8'));
  return { name, table };
});

test('each server answers as the capability table of the documents says', { concurrency: true },
  async (t) => {
    const printing = Boolean(process.env.KLOVIX_PRINT_CAPABILITIES);
    if (!printing) for (const { name, table } of DOCUMENTS) assert.ok(table, `${name} has no capability table`);
    const rows = [];
    await Promise.all(KINDS.map((kind) => t.test(kind, async (sub) => {
      const missing = serverMissing(kind);
      if (missing) {
        sub.skip(missing);
        return;
      }
      const server = await startServer(kind, { logins: { teacher: 'klovix-teacher' } });
      try {
        const { row, race } = await probeCapabilities(server);
        rows.push(row);
        // Timing decides this one, so it is shown, never asserted.
        sub.diagnostic(`two If-None-Match: * creates of one name at once, both 2xx: ${race} pairs`);
        for (const { name, table } of printing ? [] : DOCUMENTS) {
          assert.deepEqual(tableCells(row), table[kind], `${name}'s row of ${kind}`);
        }
      } finally {
        await server.close();
      }
    })));
    if (printing) {
      rows.sort((a, b) => KINDS.indexOf(a.server) - KINDS.indexOf(b.server));
      process.stdout.write(`${markdownTable(rows)}\n`);
    }
  });
