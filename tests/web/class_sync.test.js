// The class's sync rules without a browser: the operations a change makes,
// how the keeper settles them, the merge of two histories, the choice of
// the class folder and the names a listing may give.
'use strict';

const assert = require('node:assert/strict');
const test = require('node:test');
const { before } = test;

const { pageModule } = require('./page_modules.js');
let KlovixSync;
let KlovixDav;
let KlovixClass;
before(async () => {
  KlovixSync = await pageModule('class-sync.js');
  KlovixDav = await pageModule('dav.js');
  KlovixClass = await pageModule('class-store.js');
});

const b = (text) => new Uint8Array(Buffer.from(text, 'latin1'));
const s = (bytes) => Buffer.from(bytes).toString('latin1');
const files = (object) => new Map(Object.entries(object).map(([n, t]) => [n, b(t)]));
const shown = (map) => Object.fromEntries([...map].map(([n, d]) => [n, s(d)]));

const R1 = '"12-26-2026","A+",100,1,2,2,0,"CAT.FIL"\r\n';
const R2 = '"12-26-2026","B",80,1,2,2,1,"CAT.FIL"\r\n';

test('a change becomes the operations that make it', () => {
  const ops = KlovixSync.diff(
    files({ 'ANN.RPT': R1, 'CAT.FIL': '"CAT"\r\n', 'OLD.FIL': '"X"\r\n', 'NEW.RPT': '' }),
    files({ 'ANN.RPT': R1 + R2, 'CAT.FIL': '"KITTEN"\r\n', 'DOG.FIL': '"DOG"\r\n', 'NEW.RPT': R1 }));
  assert.deepEqual(ops.map((op) => [op.kind, op.name, s(op.tail || op.data || op.was)]), [
    ['append', 'ANN.RPT', R2],
    ['replace', 'CAT.FIL', '"KITTEN"\r\n'],
    ['create', 'DOG.FIL', '"DOG"\r\n'],
    // An empty report that gets its first record grows too.
    ['append', 'NEW.RPT', R1],
    ['delete', 'OLD.FIL', '"X"\r\n'],
  ]);
  assert.deepEqual(KlovixSync.diff(files({ A: 'x' }), files({ A: 'x' })), []);
});

test('a report whose end mark the program\'s append replaced is an append', () => {
  const cases = [
    // [what, before, after, the operation]
    ['the record in the mark\'s place', R1 + '\x1a', R1 + R2, ['append', R2, true]],
    ['the mark and what follows it cut', R1 + '\x1a\x1a junk', R1 + R2, ['append', R2, true]],
    ['a mark far from the end is data', R1 + '\x1a' + 'x'.repeat(200), R1 + R2, ['replace', R1 + R2, false]],
    ['a list is made whole', '"CAT"\r\n\x1a', '"CAT"\r\n"DOG"\r\n', ['replace', '"CAT"\r\n"DOG"\r\n', false]],
  ];
  for (const [what, before, after, [kind, text, dropped]] of cases) {
    const name = kind === 'replace' && what.startsWith('a list') ? 'CAT.FIL' : 'ANN.RPT';
    const [op] = KlovixSync.diff(files({ [name]: before }), files({ [name]: after }));
    assert.deepEqual([op.kind, s(op.tail || op.data), op.dropEndMark === true], [kind, text, dropped], what);
    // The keeper's copy takes it the same way.
    const map = files({ [name]: before });
    KlovixSync.applyOp(map, op);
    assert.equal(s(map.get(name)), after, what);
  }
});

test('the keeper settles operations on what another writer left', () => {
  const cases = [
    // [what, there before, the operation, there after]
    ['two appends keep both records', { 'ANN.RPT': R1 },
     { kind: 'append', name: 'ANN.RPT', tail: b(R2) }, { 'ANN.RPT': R1 + R2 }],
    ['a list whose name was taken moves to a free name', { 'CAT.FIL': '"CAT"\r\n', 'CAT2.FIL': '' },
     { kind: 'create', name: 'CAT.FIL', data: b('"LION"\r\n') },
     { 'CAT.FIL': '"CAT"\r\n', 'CAT2.FIL': '', 'CAT3.FIL': '"LION"\r\n' }],
    ['the same new file twice is one', { 'CAT.FIL': '"CAT"\r\n' },
     { kind: 'create', name: 'CAT.FIL', data: b('"CAT"\r\n') }, { 'CAT.FIL': '"CAT"\r\n' }],
    ['a report begun twice keeps both records', { 'ANN.RPT': R1 },
     { kind: 'create', name: 'ANN.RPT', data: b(R2) }, { 'ANN.RPT': R1 + R2 }],
    ['the speed file there first stays', { 'KLOVIX10.MHZ': '33\r\n' },
     { kind: 'create', name: 'KLOVIX10.MHZ', data: b('50\r\n') }, { 'KLOVIX10.MHZ': '33\r\n' }],
    ['a file changed since it was read is not deleted', { 'ANN.RPT': R1 + R2 },
     { kind: 'delete', name: 'ANN.RPT', was: b(R1) }, { 'ANN.RPT': R1 + R2 }],
    ['what was read is deleted', { 'ANN.RPT': R1 },
     { kind: 'delete', name: 'ANN.RPT', was: b(R1) }, {}],
  ];
  for (const [what, before, op, afterwards] of cases) {
    const map = files(before);
    KlovixSync.applyOp(map, op);
    assert.deepEqual(shown(map), afterwards, what);
  }
});

test('a free name keeps the base within 8 characters', () => {
  assert.equal(KlovixSync.freeName('LONGNAME.FIL', new Set(['LONGNAME.FIL'])), 'LONGNAM2.FIL');
  assert.equal(KlovixSync.freeName('A.FIL', new Set(['A2.FIL'])), 'A3.FIL');
  assert.equal(KlovixSync.freeName('LONGNAME.FIL', new Set(Array.from({ length: 8 },
    (_, i) => `LONGNAM${i + 2}.FIL`))), 'LONGNA10.FIL');
});

test('two histories of one report merge by position, never by content', () => {
  const cases = [
    ['one is the other plus more: the longer', R1, R1 + R2, R1 + R2],
    ['the other way round', R1 + R2, R1, R1 + R2],
    // Two real tests can give the same line: both stay.
    ['parted after a common beginning: common, mine, theirs', R1 + R2, R1 + R1, R1 + R2 + R1],
    ['identical records on both sides after the common part', R1 + R1, R1 + R1 + R1, R1 + R1 + R1],
    ['nothing in common', R2, R1, R2 + R1],
  ];
  for (const [what, mine, theirs, merged] of cases) {
    assert.equal(s(KlovixSync.mergeHistories(b(mine), b(theirs))), merged, what);
  }
});

test('the class folder comes from klovix.json or the address, never from a stranger', () => {
  const page = 'https://klovix.school.example/app/index.html?x=1';
  const site = { classFolder: '../classes/5a', allowedClassFolders: ['https://files.school.example/klovix/'] };
  const cases = [
    // [settings, the address's class, the folder used, refused?]
    [{}, null, null, false],
    [site, null, 'https://klovix.school.example/classes/5a/', false],
    [site, 'class6', 'https://klovix.school.example/app/class6/', false],
    [site, '/dav/6b/', 'https://klovix.school.example/dav/6b/', false],
    [site, 'https://files.school.example/klovix/class5', 'https://files.school.example/klovix/class5/', false],
    [site, 'https://files.school.example/other/', 'https://klovix.school.example/classes/5a/', true],
    [{}, 'https://evil.example/steal/', null, true],
    [{}, 'https://user:pw@klovix.school.example/c/', null, true],
    [{}, 'javascript:alert(1)', null, true],
    [{ classFolder: 42 }, null, null, false],
    // A malformed escape in the path: one line, and the site's folder.
    [site, '/100%/', 'https://klovix.school.example/classes/5a/', true],
    [{}, '/100%/', null, true],
  ];
  for (const [settings, asked, folder, refused] of cases) {
    const url = new URL(page);
    if (asked !== null) url.searchParams.set('class', asked);
    const choice = KlovixClass.chooseFolder(settings, url.href);
    assert.equal(choice.folder, folder, `${asked}`);
    assert.equal(Boolean(choice.refused), refused, `${asked}: ${choice.refused}`);
  }
  assert.match(KlovixClass.chooseFolder({}, `${page}&class=https://evil.example/x/`).refused,
               /^The class folder evil\.example in the address is not used: it is on another site, and klovix\.json does not allow it\.$/);
  assert.equal(KlovixClass.shownFolder('https://files.school.example/klovix/class5/'),
               'files.school.example/klovix/class5');
  assert.equal(KlovixClass.shownFolder('https://files.school.example/100%/'), 'files.school.example/100%');
});

test('a listing names only plain store names, reduced to the last part', () => {
  const cases = [
    ['/dav/class/ANN.RPT', 'ANN.RPT'],
    ['/dav/class/../X', 'X'],
    ['/etc/passwd', 'passwd'],
    ['http://evil.example/a/b/CAT.FIL', 'CAT.FIL'],
    ['/dav/class/MY%20LIST.FIL', 'MY LIST.FIL'],
    ['/dav/class/', 'class'],
    ['/', null],
    ['/dav/%E0%A4%A', null],
  ];
  for (const [href, part] of cases) assert.equal(KlovixDav.lastPart(href), part, href);
  const names = [['ANN.RPT', true], ['passwd', false], ['..', false], ['.klovix-1', false],
                 ['TOOLONGNAME.FIL', false], ['A.B.C', false], ['A.', false], ['A/B', false],
                 ['KLOVIX10.MHZ', true], ['MY LIST.FIL', true], ['A*.FIL', false]];
  for (const [name, ok] of names) assert.equal(KlovixDav.isStoreName(name), ok, name);
});
