// The class folder's keeper and the joining of the program's files to it,
// without a browser: a fake folder client, IndexedDB from fake-indexeddb,
// a file system shaped like emscripten's, and timers the tests fire.
'use strict';

const assert = require('node:assert/strict');
const test = require('node:test');
const { before } = test;
require('fake-indexeddb/auto');

const { pageModule } = require('./page_modules.js');
const { memoryFS } = require('./fake_fs.js');
let KlovixSync;
let KlovixDav;
let KlovixClass;
before(async () => {
  KlovixSync = await pageModule('class-sync.js');
  KlovixDav = await pageModule('dav.js');
  KlovixClass = await pageModule('class-store.js');
  ({ DavError } = KlovixDav);
});

let DavError;
const { DavModel, Clock, withClock, parseXml } = require('./dav_model.js');
const b = (text) => new Uint8Array(Buffer.from(text, 'latin1'));
const s = (bytes) => (bytes ? Buffer.from(bytes).toString('latin1') : null);
const R1 = '"12-26-2026","A+",100,1,2,2,0,"CAT.FIL"\r\n';
const R2 = '"12-26-2026","B",80,1,2,2,1,"CAT.FIL"\r\n';
const R3 = '"12-27-2026","C",70,1,2,3,1,"DOG.FIL"\r\n';

// A class folder in memory behind the client's interface. `fault(method,
// name)` may give an error to throw instead of answering; `gate(method,
// name)` may give a promise the answer waits for. Every call is logged.
function fakeDav(start = {}) {
  const files = new Map(Object.entries(start).map(([n, t]) => [n, b(t)]));
  const stamps = new Map();
  let clock = 0;
  const stamp = (name) => stamps.set(name, `"v${++clock}"`);
  for (const name of files.keys()) stamp(name);
  const dav = {
    files, log: [], fault: () => null, gate: () => null,
    text: (name) => s(files.get(name)),
  };
  const call = async (method, name) => {
    dav.log.push([method, name]);
    const wait = dav.gate(method, name);
    if (wait) await wait;
    const err = dav.fault(method, name);
    if (err) throw err;
  };
  const put = (name, data) => {
    files.set(name, data);
    stamp(name);
  };
  Object.assign(dav, {
    // The listing is what the folder held when it was asked.
    async list() {
      const listed = [...files.keys()].map((name) => ({ name, version: stamps.get(name) }));
      await call('list');
      return listed;
    },
    async get(name) {
      await call('get', name);
      return files.has(name) ? { data: files.get(name).slice(), etag: stamps.get(name) } : null;
    },
    async putNew(name, data) {
      await call('putNew', name);
      if (files.has(name)) return false;
      put(name, data);
      return true;
    },
    async append(op) {
      await call('append', op.name);
      const have = files.get(op.name) || new Uint8Array();
      const base = op.dropEndMark ? KlovixSync.withoutEndMark(have) : have;
      put(op.name, KlovixSync.joined(base, op.tail));
      dav.log.push(['appended', op.name, op.dropEndMark === true]);
    },
    async replace(name, data, was) {
      await call('replace', name);
      if (was && files.has(name) && !KlovixSync.equalBytes(files.get(name), was)) return false;
      put(name, data);
      return true;
    },
    async remove(name, was) {
      await call('remove', name);
      if (was && files.has(name) && !KlovixSync.equalBytes(files.get(name), was)) return false;
      files.delete(name);
      return true;
    },
  });
  return dav;
}

// Timers the test fires by hand; `delays` are the waits asked for.
function manualTimers() {
  const due = new Map();
  let next = 1;
  return {
    delays: [],
    set(fn, ms) {
      this.delays.push(ms);
      due.set(next, fn);
      return next++;
    },
    clear(id) {
      due.delete(id);
    },
    // Runs what is due now; returns how many ran.
    fire() {
      const fns = [...due.values()];
      due.clear();
      fns.forEach((fn) => fn());
      return fns.length;
    },
  };
}

let folders = 0;
// A keeper of a fresh folder; `dav` is the fake folder, `events` what the
// line below the picture would hear, `clock.at` the time it reads.
function keeperOf(dav, { store } = {}) {
  const events = [];
  const timers = manualTimers();
  const clock = { at: 1000000 };
  const keeper = KlovixClass.folderKeeper(`http://dav.test/class${++folders}/`, (e) => events.push(e), {
    dav, timers, now: () => clock.at, random: () => 0,
    store: store || KlovixSync.idbFolderStore(`keeper-test-${folders}`) });
  return { keeper, events, timers, clock, last: () => events[events.length - 1] };
}

const append = (name, text) => ({ kind: 'append', name, tail: b(text) });
const refusal = (status) => new DavError(`${status}`, { status });
const offline = () => new DavError('no answer from the class folder (stalled)', { offline: true });

test('each file\'s changes go in order; a refused one holds back only its own file', async () => {
  const dav = fakeDav({ 'ANN.RPT': '', 'BOB.RPT': '' });
  const { keeper, last } = keeperOf(dav);
  let annRefused = true;
  dav.fault = (method, name) => (method === 'append' && name === 'ANN.RPT' && annRefused
    ? refusal(423) : null);
  await keeper.commit([append('ANN.RPT', R1), append('BOB.RPT', R2), append('ANN.RPT', R3),
                       { kind: 'create', name: 'DOG.FIL', data: b('"DOG"\r\n') }]);
  await keeper.send();
  assert.equal(dav.text('BOB.RPT'), R2);
  assert.equal(dav.text('DOG.FIL'), '"DOG"\r\n');
  assert.equal(dav.text('ANN.RPT'), '');
  assert.deepEqual(last(), { state: 'refused', status: 423, text: 'Locked',
                             waiting: [append('ANN.RPT', R1), append('ANN.RPT', R3)], notes: [] });
  // Only the first of ANN's changes was tried: the second waits behind it.
  assert.equal(dav.log.filter(([m, n]) => m === 'append' && n === 'ANN.RPT').length, 1);
  annRefused = false;
  await keeper.send();
  // Still within its wait: not tried again by a send for another reason.
  assert.equal(dav.log.filter(([m, n]) => m === 'append' && n === 'ANN.RPT').length, 1);
  keeper.close();
});

test('a stuck change is tried again after 1 s, doubling to a minute, never in a tight loop', async () => {
  const dav = fakeDav({ 'ANN.RPT': '' });
  const { keeper, timers, clock, last } = keeperOf(dav);
  let refusals = 9;
  dav.fault = (method) => (method === 'append' && refusals-- > 0 ? refusal(412) : null);
  await keeper.commit([append('ANN.RPT', R1)]);
  await keeper.send();
  const waits = [];
  for (let round = 0; round < 9; round++) {
    const wait = timers.delays[timers.delays.length - 1];
    waits.push(wait);
    // A send asked for before the wait is over tries nothing.
    const tried = dav.log.length;
    await keeper.send();
    assert.equal(dav.log.filter(([m]) => m === 'append').length, round + 1);
    assert.ok(dav.log.length - tried <= 1, 'only the listing');
    clock.at += wait;
    timers.fire();
    await keeper.send();
  }
  assert.deepEqual(waits, [1000, 2000, 4000, 8000, 16000, 32000, 60000, 60000, 60000]);
  assert.equal(dav.text('ANN.RPT'), R1);
  assert.equal(last().state, 'saved');
  // Nothing waits: the folder is asked again in a minute.
  assert.equal(keeper.nextMs, 60000);
  keeper.close();
});

test('no answer stops the round; the line counts what waits; back again it is sent once', async () => {
  const dav = fakeDav({ 'ANN.RPT': '', 'BOB.RPT': '' });
  const { keeper, last } = keeperOf(dav);
  let down = true;
  dav.fault = () => (down ? offline() : null);
  await keeper.commit([append('ANN.RPT', R1), append('BOB.RPT', R2)]);
  await keeper.send();
  assert.equal(last().state, 'offline');
  assert.equal(last().waiting.length, 2);
  // The folder is not there: the second file is not tried, nor the listing.
  assert.deepEqual(dav.log, [['append', 'ANN.RPT']]);
  assert.ok(keeper.nextMs >= 1000 && keeper.nextMs < 60000, `${keeper.nextMs}`);
  down = false;
  await keeper.send();
  assert.equal(dav.text('ANN.RPT'), R1);
  assert.equal(dav.text('BOB.RPT'), R2);
  assert.equal(last().state, 'saved');
  assert.deepEqual(await keeper.pending(), []);
  keeper.close();
});

// rclone ends a listing with an error page when a file goes away while it
// lists: the next look is the backoff's, not the idle minute's.
test('a listing that cannot be read is asked for again after 1 s, doubling', async () => {
  const dav = fakeDav({ 'ANN.RPT': '' });
  const { keeper, last } = keeperOf(dav);
  let broken = 2;
  dav.fault = (method) => (method === 'list' && broken-- > 0
    ? new DavError('the class folder sent a listing that is not XML') : null);
  const waits = [];
  for (let round = 0; round < 3; round++) {
    await keeper.send();
    waits.push(keeper.nextMs);
  }
  assert.deepEqual(waits, [1000, 2000, 60000]);
  assert.equal(last().state, 'saved');
  keeper.close();
});

test('a change the folder cannot take safely waits with what the folder lacks', async () => {
  const lacks = 'the class folder offers no locks and ignores conditional writes: ' +
    'turn on WebDAV locks (see the README)';
  const dav = fakeDav({ 'ANN.RPT': '' });
  const { keeper, last } = keeperOf(dav);
  dav.fault = (method) => (method === 'append' ? Object.assign(new DavError(lacks), { unsafe: true }) : null);
  await keeper.commit([append('ANN.RPT', R1), { kind: 'create', name: 'DOG.FIL', data: b('"DOG"\r\n') }]);
  await keeper.send();
  assert.equal(last().state, 'unsafe');
  assert.equal(last().message, lacks);
  assert.deepEqual(last().waiting.map((op) => op.name), ['ANN.RPT']);
  assert.equal(dav.text('DOG.FIL'), '"DOG"\r\n');
  // The teacher clears it: nothing waits any more.
  await keeper.clear('ANN.RPT');
  await keeper.send();
  assert.equal(last().state, 'saved');
  assert.equal(dav.text('ANN.RPT'), '');
  keeper.close();
});

test('a send goes out while a slow reading of the folder is still under way', async () => {
  const dav = fakeDav({ 'ANN.RPT': '' });
  const { keeper } = keeperOf(dav);
  let openListing;
  dav.gate = (method) => (method === 'list' && !openListing
    ? new Promise((resolve) => { openListing = resolve; }) : null);
  const first = keeper.send();
  while (!openListing) await new Promise(setImmediate);
  await keeper.commit([append('ANN.RPT', R1)]);
  const second = keeper.send();
  while (dav.text('ANN.RPT') !== R1) await new Promise(setImmediate);
  assert.deepEqual(dav.log.slice(0, 2), [['list', undefined], ['append', 'ANN.RPT']]);
  openListing();
  await Promise.all([first, second]);
  keeper.close();
});

test('a first reading takes the lists and the speed file first, six at a time; unchanged files are not read again', async () => {
  const start = { 'KLOVIX10.MHZ': '33\r\n', 'WORDLOG.ON': '' };
  for (let i = 0; i < 20; i++) start[`S${i}.RPT`] = R1;
  for (let i = 0; i < 8; i++) start[`L${i}.FIL`] = '"CAT"\r\n';
  const dav = fakeDav(start);
  const { keeper } = keeperOf(dav);
  let reading = 0;
  let most = 0;
  dav.gate = (method) => {
    if (method !== 'get') return null;
    most = Math.max(most, ++reading);
    return new Promise((resolve) => setImmediate(() => {
      reading--;
      resolve();
    }));
  };
  assert.equal(await keeper.firstVisit(), true);
  const progress = [];
  await keeper.pull((count, total) => progress.push([count, total]));
  const gets = dav.log.filter(([m]) => m === 'get').map(([, n]) => n);
  assert.equal(gets.length, 30);
  const firstReport = gets.findIndex((n) => n.endsWith('.RPT'));
  assert.equal(firstReport, 10, gets.join(' '));
  assert.ok(gets.slice(firstReport).every((n) => n.endsWith('.RPT')));
  assert.equal(most, 6);
  assert.deepEqual(progress[progress.length - 1], [30, 30]);
  assert.equal(await keeper.firstVisit(), false);
  const view = await keeper.load();
  assert.equal(view.size, 30);
  assert.equal(s(view.get('S3.RPT').data), R1);
  // Unchanged since: a listing and nothing else; a changed one is read.
  dav.log.length = 0;
  dav.files.set('S3.RPT', b(R1 + R2));
  await dav.append({ name: 'S4.RPT', tail: b(R2) });
  dav.log.length = 0;
  const changed = await keeper.pull();
  assert.deepEqual(dav.log.map(([m, n]) => `${m} ${n || ''}`.trim()), ['list', 'get S4.RPT']);
  assert.deepEqual([...changed], ['S4.RPT']);
  keeper.close();
});

test('a file deleted on the folder leaves the copy; one this device wrote meanwhile stays', async () => {
  const dav = fakeDav({ 'ANN.RPT': R1, 'BOB.RPT': R1 });
  const { keeper } = keeperOf(dav);
  await keeper.pull();
  dav.files.delete('BOB.RPT');
  // ANN.RPT goes away too, but this device writes it again while the
  // listing is on its way.
  dav.files.delete('ANN.RPT');
  const held = [];
  dav.gate = (method) => (method === 'list' ? new Promise((resolve) => held.push(resolve)) : null);
  const reading = keeper.pull();
  while (!held.length) await new Promise(setImmediate);
  await keeper.commit([{ kind: 'create', name: 'ANN.RPT', data: b(R2) }]);
  const sending = keeper.send();
  while (dav.text('ANN.RPT') !== R2) await new Promise(setImmediate);
  held.shift()();
  await reading;
  const view = await keeper.load();
  assert.deepEqual([...view.keys()], ['ANN.RPT']);
  assert.equal(s(view.get('ANN.RPT').data), R2);
  while (!held.length) await new Promise(setImmediate);
  held.shift()();
  await sending;
  keeper.close();
});

test('the outbox\'s state survives the keeper: a new one on the same storage sends it', async () => {
  const dav = fakeDav({ 'ANN.RPT': '' });
  const store = KlovixSync.idbFolderStore('keeper-test-reload');
  const first = keeperOf(dav, { store });
  await first.keeper.commit([append('ANN.RPT', R1)]);
  first.keeper.close();
  const second = keeperOf(dav, { store });
  assert.equal(s((await second.keeper.load()).get('ANN.RPT').data), R1);
  await second.keeper.send();
  assert.equal(dav.text('ANN.RPT'), R1);
  second.keeper.close();
});

test('settling what the folder already has', async () => {
  const cases = [
    // [what, on the folder, the change, on the folder after, the line's notes]
    ['a list whose name was taken is kept under a free name', { 'CAT.FIL': '"CAT"\r\n' },
     { kind: 'create', name: 'CAT.FIL', data: b('"LION"\r\n') },
     { 'CAT.FIL': '"CAT"\r\n', 'CAT2.FIL': '"LION"\r\n' },
     ['the list CAT.FIL was taken on the class folder meanwhile; this one is kept as CAT2.FIL']],
    ['a report begun on two devices keeps both', { 'ANN.RPT': R1 },
     { kind: 'create', name: 'ANN.RPT', data: b(R2) }, { 'ANN.RPT': R1 + R2 }, []],
    ['a report that grew meanwhile is not deleted', { 'ANN.RPT': R1 + R2 },
     { kind: 'delete', name: 'ANN.RPT', was: b(R1) }, { 'ANN.RPT': R1 + R2 }, []],
    ['a list replaced on two devices keeps both', { 'CAT.FIL': '"TIGER"\r\n' },
     { kind: 'replace', name: 'CAT.FIL', data: b('"LION"\r\n'), was: b('"CAT"\r\n') },
     { 'CAT.FIL': '"TIGER"\r\n', 'CAT2.FIL': '"LION"\r\n' },
     ['the list CAT.FIL was taken on the class folder meanwhile; this one is kept as CAT2.FIL']],
    ['a report ending in the end mark gets the record in its place', { 'ANN.RPT': `${R1}\x1a` },
     { kind: 'append', name: 'ANN.RPT', tail: b(R2), dropEndMark: true }, { 'ANN.RPT': R1 + R2 }, []],
  ];
  for (const [what, before, op, after, notes] of cases) {
    const dav = fakeDav(before);
    const { keeper, last } = keeperOf(dav);
    await keeper.pull();
    await keeper.commit([op]);
    await keeper.send();
    assert.deepEqual(Object.fromEntries([...dav.files].map(([n, d]) => [n, s(d)])), after, what);
    assert.equal(last().state, 'saved', what);
    assert.deepEqual(last().notes, notes, what);
    const view = await keeper.load();
    assert.deepEqual(Object.fromEntries([...view].map(([n, f]) => [n, s(f.data)])), after, what);
    keeper.close();
  }
});

// --- the program's files joined to the keeper -------------------------------

// What the program does: an append of a record to a report.
function programAppends(FS, name, text) {
  const stream = FS.open(`/klovix/${name}`, 1 | 64 | 1024);
  FS.write(stream, b(text));
  FS.close(stream);
}

// A keeper in memory that can be told to fail its next commits.
function memoryKeeperWith(files = {}) {
  const keeper = KlovixClass.memoryKeeper();
  const commits = [];
  let failing = 0;
  const commit = keeper.commit;
  keeper.commit = async (ops) => {
    commits.push(ops.map((op) => [op.kind, op.name, s(op.tail || op.data)]));
    if (failing > 0) {
      failing--;
      throw new Error('QuotaExceededError');
    }
    return commit(ops);
  };
  keeper.commits = commits;
  keeper.failNext = (n) => {
    failing = n;
  };
  return keeper.commit(Object.entries(files).map(([name, t]) => ({ kind: 'create', name, data: b(t) })))
    .then(() => {
      commits.length = 0;
      return keeper;
    });
}

test('a failed save is tried again, and its warning stays until it is saved', async () => {
  const FS = memoryFS();
  const keeper = await memoryKeeperWith({ 'ANN.RPT': R1 });
  const states = [];
  const timers = manualTimers();
  const klass = KlovixClass.attach(FS, '/klovix', keeper, { onState: (e) => states.push(e.state), timers });
  await klass.start();
  keeper.failNext(2);
  programAppends(FS, 'ANN.RPT', R2);
  await klass.whenSaved();
  assert.deepEqual(states, ['failed']);
  assert.equal(klass.unsaved(), true);
  // Another change meanwhile: the first one's record still goes with it.
  programAppends(FS, 'ANN.RPT', R3);
  await klass.whenSaved();
  assert.deepEqual(states, ['failed', 'failed']);
  assert.deepEqual(timers.delays, [2000, 4000]);
  timers.fire();
  await klass.whenSaved();
  assert.deepEqual(states, ['failed', 'failed', 'kept']);
  assert.equal(klass.unsaved(), false);
  assert.deepEqual(keeper.commits, [[['append', 'ANN.RPT', R2]], [['append', 'ANN.RPT', R2 + R3]],
                                    [['append', 'ANN.RPT', R2 + R3]]]);
  assert.equal(s((await keeper.load()).get('ANN.RPT').data), R1 + R2 + R3);
  klass.close();
});

test('a save reads only the files the program touched', async () => {
  const FS = memoryFS();
  const start = {};
  for (let i = 0; i < 200; i++) start[`S${i}.RPT`] = R1;
  const keeper = await memoryKeeperWith(start);
  const klass = KlovixClass.attach(FS, '/klovix', keeper, { timers: manualTimers() });
  await klass.start();
  FS.reads.length = 0;
  programAppends(FS, 'S7.RPT', R2);
  // The program writes a list under a name in the making and renames it.
  FS.writeFile('/klovix/.T1', '"DOG"\r\n');
  FS.rename('/klovix/.T1', '/klovix/DOG.FIL');
  FS.unlink('/klovix/S9.RPT');
  // A student's name with a letter of the code page's upper half.
  programAppends(FS, 'JOS\u00e9.RPT', R1);
  await klass.whenSaved();
  const ops = keeper.commits.flat().map(([kind, name]) => `${kind} ${name}`).sort();
  assert.deepEqual(ops, ['append S7.RPT', 'create DOG.FIL', 'create JOS\u00e9.RPT', 'delete S9.RPT']);
  assert.ok(FS.reads.every((name) => ['S7.RPT', 'DOG.FIL', 'JOS\u00e9.RPT'].includes(name)),
            FS.reads.join(' '));
  const view = await keeper.load();
  assert.equal(view.size, 201);
  assert.equal(s(view.get('S7.RPT').data), R1 + R2);
  klass.close();
});

test('the program\'s append after the end mark goes as an append, never a replacement', async () => {
  const FS = memoryFS();
  const dav = fakeDav({ 'ANN.RPT': `${R1}\x1a` });
  const { keeper } = keeperOf(dav);
  await keeper.pull();
  const klass = KlovixClass.attach(FS, '/klovix', keeper, { timers: manualTimers() });
  await klass.start();
  // Another device's record reaches the folder meanwhile.
  await dav.append({ name: 'ANN.RPT', tail: b(R3), dropEndMark: true });
  // The program cuts the mark off and writes its record in its place.
  FS.files.set('/klovix/ANN.RPT', b(R1));
  programAppends(FS, 'ANN.RPT', R2);
  await klass.whenSaved();
  await keeper.send();
  assert.deepEqual(dav.log.filter(([m]) => m === 'appended'), [['appended', 'ANN.RPT', true],
                                                                ['appended', 'ANN.RPT', true]]);
  assert.ok(!dav.log.some(([m]) => m === 'replace'));
  assert.equal(dav.text('ANN.RPT'), R1 + R3 + R2);
  keeper.close();
  klass.close();
});

test('a report deleted and begun again before its save keeps the new result', async () => {
  const FS = memoryFS();
  const dav = fakeDav({ 'BOB.RPT': R1 });
  const { keeper } = keeperOf(dav);
  await keeper.pull();
  const timers = manualTimers();
  const klass = KlovixClass.attach(FS, '/klovix', keeper, { timers });
  try {
    await klass.start();
    // The storage refuses the deletion's save; a test follows before it is
    // tried again, while another device's record reaches the folder.
    const commit = keeper.commit;
    keeper.commit = async () => {
      keeper.commit = commit;
      throw new Error('QuotaExceededError');
    };
    FS.unlink('/klovix/BOB.RPT');
    await klass.whenSaved();
    await dav.append({ name: 'BOB.RPT', tail: b(R2) });
    programAppends(FS, 'BOB.RPT', R3);
    timers.fire();
    await klass.whenSaved();
    await keeper.send();
    assert.deepEqual(dav.log.filter(([m]) => ['replace', 'remove', 'putNew'].includes(m)).map(([m]) => m),
                     ['remove', 'putNew']);
    // The folder's report changed since it was read: it stays, and the new
    // result goes after its records.
    assert.equal(dav.text('BOB.RPT'), R1 + R2 + R3);
  } finally {
    keeper.close();
    klass.close();
  }
});

test('another device\'s change comes into the files once the program has closed them', async () => {
  const FS = memoryFS();
  const dav = fakeDav({ 'ANN.RPT': R1, 'CAT.FIL': '"CAT"\r\n' });
  const { keeper } = keeperOf(dav);
  await keeper.pull();
  const timers = manualTimers();
  const klass = KlovixClass.attach(FS, '/klovix', keeper, { timers });
  await klass.start();
  assert.equal(s(FS.files.get('/klovix/ANN.RPT')), R1);
  // The program has the report open (a test runs).
  const stream = FS.open('/klovix/ANN.RPT', 0);
  await dav.append({ name: 'ANN.RPT', tail: b(R2) });
  await dav.replace('CAT.FIL', b('"LION"\r\n'));
  await keeper.send();
  await klass.whenSaved();
  assert.equal(s(FS.files.get('/klovix/ANN.RPT')), R1);
  FS.close(stream);
  timers.fire();
  await klass.whenSaved();
  assert.equal(s(FS.files.get('/klovix/ANN.RPT')), R1 + R2);
  assert.equal(s(FS.files.get('/klovix/CAT.FIL')), '"LION"\r\n');
  keeper.close();
  klass.close();
});

test('an import of 4,000 files is one save of 4,000 operations', async () => {
  const FS = memoryFS();
  const dav = fakeDav();
  const { keeper } = keeperOf(dav);
  const klass = KlovixClass.attach(FS, '/klovix', keeper, { timers: manualTimers() });
  await klass.start();
  // The folder holds its answers: everything stays in the outbox.
  dav.gate = () => new Promise(() => {});
  let commits = 0;
  const commit = keeper.commit;
  keeper.commit = (ops) => {
    commits++;
    return commit(ops);
  };
  for (let i = 0; i < 4000; i++) FS.writeFile(`/klovix/S${i}.RPT`, R1);
  await klass.whenSaved();
  assert.equal(commits, 1);
  assert.equal((await keeper.pending()).length, 4000);
  keeper.close();
  klass.close();
});

test('an outbox and copy kept by the earlier page go on after the update', async () => {
  // The stores as an earlier page made them: a copy and an outbox, no versions.
  const name = 'klovix-folder http://dav.test/earlier/';
  await new Promise((resolve, reject) => {
    const request = indexedDB.open(name, 1);
    request.onupgradeneeded = () => {
      const db = request.result;
      db.createObjectStore('copy', { keyPath: 'name' });
      db.createObjectStore('outbox', { autoIncrement: true });
    };
    request.onsuccess = () => {
      const db = request.result;
      const tx = db.transaction(['copy', 'outbox'], 'readwrite');
      tx.objectStore('copy').put({ name: 'ANN.RPT', data: b(R1), etag: '"1"', mtime: new Date() });
      tx.objectStore('copy').put({ name: 'GONE.FIL', data: b('"X"\r\n'), etag: '"2"', mtime: new Date() });
      tx.objectStore('outbox').add(append('ANN.RPT', R2));
      tx.oncomplete = () => {
        db.close();
        resolve();
      };
      tx.onerror = () => reject(tx.error);
    };
    request.onerror = () => reject(request.error);
  });
  const dav = fakeDav({ 'ANN.RPT': R1 });
  const events = [];
  const keeper = KlovixClass.folderKeeper('http://dav.test/earlier/', (e) => events.push(e), {
    dav, timers: manualTimers(), random: () => 0, store: KlovixSync.idbFolderStore(name) });
  // A device offline after the update still starts on its copy.
  assert.equal(await keeper.firstVisit(), false);
  const view = await keeper.load();
  assert.equal(s(view.get('ANN.RPT').data), R1 + R2);
  await keeper.send();
  assert.equal(dav.text('ANN.RPT'), R1 + R2);
  const after = await keeper.load();
  assert.deepEqual([...after.keys()], ['ANN.RPT']);
  assert.equal(events[events.length - 1].state, 'saved');
  keeper.close();
});

test('two tabs on one class folder: a record written in one comes into the other\'s files', async () => {
  const dav = fakeDav({ 'ANN.RPT': R1, 'CAT.FIL': '"CAT"\r\n' });
  const folder = 'http://dav.test/tabs/';
  const tab = () => {
    const FS = memoryFS();
    const keeper = KlovixClass.folderKeeper(folder, () => {}, {
      dav, timers: manualTimers(), random: () => 0, store: KlovixSync.idbFolderStore('keeper-test-tabs') });
    const klass = KlovixClass.attach(FS, '/klovix', keeper, { timers: manualTimers() });
    return { FS, keeper, klass };
  };
  const a = tab();
  await a.keeper.pull();
  const b = tab();
  await a.klass.start();
  await b.klass.start();
  programAppends(a.FS, 'ANN.RPT', R2);
  await a.klass.whenSaved();
  // Tab b hears the name on the channel and reads that file only.
  for (let i = 0; i < 1000 && s(b.FS.files.get('/klovix/ANN.RPT')) !== R1 + R2; i++) {
    await new Promise(setImmediate);
  }
  assert.equal(s(b.FS.files.get('/klovix/ANN.RPT')), R1 + R2);
  await a.keeper.send();
  assert.equal(dav.text('ANN.RPT'), R1 + R2);
  for (const t of [a, b]) {
    t.klass.close();
    t.keeper.close();
  }
});

test('what the folder client remembers before its write is in the outbox when the answer is lost', async () => {
  const dav = fakeDav({ 'ANN.RPT': R1 });
  const store = KlovixSync.idbFolderStore('keeper-test-remember');
  const lost = dav.append;
  dav.append = async (op, remember) => {
    op.attempt = { length: R1.length, version: '"v1"' };
    await remember(op);
    await lost(op);
    throw offline();
  };
  const first = keeperOf(dav, { store });
  await first.keeper.commit([append('ANN.RPT', R2)]);
  await first.keeper.send();
  first.keeper.close();
  // The page is opened again: the next try knows where the record went.
  const [op] = await keeperOf(dav, { store }).keeper.pending();
  assert.deepEqual(op.attempt, { length: R1.length, version: '"v1"' });
  assert.equal(s(op.tail), R2);
});

test('a first visit leaves the reports for later: kept with the copy, each fetched when needed, a copy made meanwhile kept', async () => {
  const dav = fakeDav({ 'KLOVIX10.MHZ': '33\r\n', 'CAT.FIL': '"CAT"\r\n', 'ANN.RPT': R1,
                        'BOB.RPT': R2, 'CY.RPT': R3 });
  const store = KlovixSync.idbFolderStore('keeper-test-later');
  // The background's GETs never answer; the program's do, when `slow`
  // lets them.
  const allowed = new Set();
  const slow = new Map();
  dav.gate = (method, name) => {
    if (method !== 'get' || !name.endsWith('.RPT')) return null;
    return allowed.has(name) ? slow.get(name) || null : new Promise(() => {});
  };
  const first = keeperOf(dav, { store });
  await first.keeper.firstRead();
  assert.deepEqual([...(await first.keeper.load()).keys()].sort(), ['CAT.FIL', 'KLOVIX10.MHZ']);
  assert.deepEqual(first.keeper.laterNames().sort(), ['ANN.RPT', 'BOB.RPT', 'CY.RPT']);
  first.keeper.close();

  // The page is opened again before they came: it knows what it lacks.
  const { keeper } = keeperOf(dav, { store });
  assert.equal(await keeper.firstVisit(), false);
  await keeper.resume();
  assert.deepEqual(keeper.laterNames().sort(), ['ANN.RPT', 'BOB.RPT', 'CY.RPT']);
  allowed.add('ANN.RPT');
  await keeper.need((name) => name === 'ANN.RPT');
  assert.equal(s((await keeper.load(['ANN.RPT'])).get('ANN.RPT').data), R1);
  assert.deepEqual(keeper.laterNames().sort(), ['BOB.RPT', 'CY.RPT']);

  // Another tab copies BOB's report, with a record of its own after it,
  // while this one's GET of it is under way.
  let answer;
  slow.set('BOB.RPT', new Promise((resolve) => { answer = resolve; }));
  allowed.add('BOB.RPT');
  allowed.add('CY.RPT');
  dav.log.length = 0;
  const whole = keeper.whole();
  while (!dav.log.some(([m, n]) => m === 'get' && n === 'BOB.RPT')) await new Promise(setImmediate);
  await store.finish(-1, [['BOB.RPT', b(R2 + R1), 'own mark']]);
  answer();
  await whole;
  assert.deepEqual(keeper.laterNames(), []);
  const view = await keeper.load();
  assert.equal(s(view.get('BOB.RPT').data), R2 + R1);
  assert.equal(s(view.get('CY.RPT').data), R3);
  // What was left to fetch is fetched no more on the next visit.
  const again = keeperOf(dav, { store }).keeper;
  await again.resume();
  assert.deepEqual(again.laterNames(), []);
  again.close();
  keeper.close();
});

test('a report\'s first result whose answer was lost is there once, though another record follows it', async () => {
  for (const profile of ['lighttpd-nolock', 'rclone']) {
    const clock = new Clock();
    const model = new DavModel(profile, { clock });
    const client = (device) => KlovixDav.client('http://127.0.0.1:8/class/', {
      parseXml, timers: clock, now: () => clock.now(), random: () => 0, fetch: model.fetchFor(device) });
    const { keeper } = keeperOf(client('a'));
    await keeper.commit([{ kind: 'create', name: 'ANN.RPT', data: b(R1) }]);
    model.faults.push({ kind: 'lost', method: 'PUT' });
    await withClock(clock, () => keeper.send());
    assert.equal(model.text('ANN.RPT'), R1, profile);
    await withClock(clock, () => client('b').append({ kind: 'append', name: 'ANN.RPT', tail: b(R2) },
                                                     async () => {}));
    await withClock(clock, () => keeper.send());
    assert.equal(model.text('ANN.RPT'), R1 + R2, profile);
    assert.deepEqual(await keeper.pending(), [], profile);
    keeper.close();
  }
});
