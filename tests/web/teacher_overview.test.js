// The teacher view's class overview in a real headless Chromium, byte for
// byte what the desktop's `klovix class --html -` and `--csv` write on the
// same files: reports of every form the report reader meets, a class with a
// list assigned and one without.
'use strict';

const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { before, test } = require('node:test');

const { pageModule } = require('./page_modules.js');
let KlovixZip;
before(async () => {
  KlovixZip = await pageModule('zip.js');
});
const harness = require('./harness.js');

const root = path.resolve(__dirname, '../..');
const nativeBinary = path.resolve(process.env.KLOVIX_NATIVE_BINARY ||
                                  path.join(root, 'build', 'klovix'));

const record = (day, score, list = 'CAT.FIL') =>
  `"01-${String(day % 28 + 1).padStart(2, '0')}-2027","B ",${score},10,9,11,1,"${list}"\r\n`;
const records = (count) =>
  Array.from({ length: count }, (_, i) => record(i, 40 + (i * 7) % 61)).join('');

// More tests than a chart keeps; a score the program never writes; the old
// end mark with bytes after it; a record cut short; no tests; a text with a
// comma and a line end inside its quotes.
const REPORTS = {
  'ANN.RPT': records(70),
  'BOB.RPT': records(3) + record(5, '87.5') + records(2),
  'CY.RPT': records(4) + '\x1a"junk"\r\n',
  'DEE.RPT': records(2) + '"01-09-2027","A+",100,1',
  'EVE.RPT': '',
  'FAY.RPT': records(1) + record(3, 90, 'CAT,\r\nDOG.FIL'),
};

function desktop(dir, args) {
  const env = { ...process.env, NO_COLOR: '1', LANG: 'C.UTF-8', LC_ALL: 'C.UTF-8' };
  return execFileSync(nativeBinary, args, { cwd: dir, env, encoding: 'utf8' });
}

// The class's files in a directory of their own, `assign` run there first
// when given, and read back as the desktop left them.
function desktopClass(assign) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'klovix-overview-'));
  fs.writeFileSync(path.join(dir, 'CAT.FIL'), '"CAT"\r\n');
  for (const [name, text] of Object.entries(REPORTS)) {
    fs.writeFileSync(path.join(dir, name), Buffer.from(text, 'latin1'));
  }
  if (assign) desktop(dir, ['assign', assign]);
  const files = fs.readdirSync(dir).map((name) => ({
    name, data: new Uint8Array(fs.readFileSync(path.join(dir, name))), mtime: new Date() }));
  return { dir, files };
}

const rig = harness.siteAndBrowser();

for (const assign of [null, 'CAT']) {
  test(`the overview is the desktop's, byte for byte, ${assign ? 'with' : 'without'} a list assigned`,
    async (t) => {
      if (rig.noBrowser) return t.skip(rig.noBrowser);
      if (!fs.existsSync(nativeBinary)) return t.skip(`no desktop build at ${nativeBinary}`);
      const { dir, files } = desktopClass(assign);
      const page = await harness.openPage(rig.browser, rig.server.url, { viewport: null });
      try {
        await page.waitForFunction(() => window.klovixPage.klass, { timeout: 30000 });
        await page.evaluate((bytes) => window.klovixPage.importZip(new Uint8Array(bytes), false),
                            Array.from(KlovixZip.write(files)));
        await page.goto(`${rig.server.url}?view=teacher`);
        await page.waitForFunction(() => window.klovixPage.classToolsShown &&
                                   window.klovixPage.teacherShown, { timeout: 30000 });
        const shown = await page.evaluate(async () => ({
          html: await (await fetch(document.getElementById('teacher').src)).text(),
          csv: await (await fetch(document.getElementById('class-csv').href)).text(),
          takers: document.getElementById('assign-takers').textContent,
        }));
        assert.equal(shown.html, desktop(dir, ['class', '--html', '-']));
        assert.equal(shown.csv, desktop(dir, ['class', '--csv']));
        const text = desktop(dir, ['class']);
        const at = text.indexOf("This week's list ");
        const end = text.indexOf('\n\n', at);
        assert.equal(shown.takers, at < 0 ? '' : text.slice(at, end < 0 ? undefined : end + 1));
        assert.equal(Boolean(shown.takers), Boolean(assign));
        assert.deepEqual(page.problems, []);
      } finally {
        await page.close();
      }
    });
}
