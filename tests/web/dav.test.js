// The class folder client against the server model: names both ways, the
// listing, what it learns of each server, and the form of every change on
// each, with lost answers, stalls and refusals.
'use strict';

const assert = require('node:assert/strict');
const test = require('node:test');
const { before } = test;

const { pageModule } = require('./page_modules.js');
let KlovixDav;
before(async () => {
  KlovixDav = await pageModule('dav.js');
});
const { DavModel, Clock, withClock, latin1, bytesOf, parseXml, FOLDER } = require('./dav_model.js');

const BASE = `http://127.0.0.1:8${FOLDER}`;
const R1 = '"12-26-2026","A+",100,1,2,2,0,"CAT.FIL"\r\n';
const R2 = '"12-26-2026","B",80,1,2,2,1,"CAT.FIL"\r\n';
const utf8Key = (name) => latin1(Buffer.from(name, 'utf8'));

// A model server with `files` (by the bytes of their names), and clients of
// it on one clock.
function server(profile, files = {}, modelOptions = {}) {
  const clock = new Clock();
  const model = new DavModel(profile, { clock, ...modelOptions });
  for (const [name, text] of Object.entries(files)) model.put(name, text);
  const client = (device = 'a', options = {}) => KlovixDav.client(BASE, {
    fetch: model.fetchFor(device), parseXml, timers: clock, now: () => clock.now(),
    random: () => 0.5, ...options });
  const run = (work) => withClock(clock, work);
  const sent = (method) => model.log.filter((e) => e.method === method && !e.name.startsWith('.'));
  return { clock, model, client, run, sent };
}

const appendOp = (name, text, more = {}) => ({ kind: 'append', name, tail: bytesOf(text), ...more });
const keep = async () => {};

test('a name is the same code-page bytes on the server in either form', () => {
  const all = Uint8Array.from({ length: 256 }, (unused, i) => i);
  assert.deepEqual(KlovixDav.fromUnicode(KlovixDav.toUnicode(all)), all);
  assert.equal(KlovixDav.fromUnicode('JOSÀ.RPT'), null);
  const cases = [
    // [href, the page's name]
    ['/class/JOS%C3%A9.RPT', 'JOSé.RPT'],
    ['http://h/class/JOS%c3%a9.RPT', 'JOSé.RPT'],
    // The old desktop form: the code page's own bytes.
    ['/class/JOS%82.RPT', 'JOSé.RPT'],
    ['/class/%E2%96%91.FIL', '░.FIL'],
    ['/class/MY%20LIST.FIL', 'MY LIST.FIL'],
    // UTF-8 of a letter the code page lacks: its bytes, one by one.
    ['/class/JOS%C3%80.RPT', 'JOS├Ç.RPT'],
    ['/class/100%ZZ', null],
    ['/', null],
  ];
  for (const [href, name] of cases) assert.equal(KlovixDav.lastPart(href), name, href);
  const c = KlovixDav.client(BASE, { fetch: () => Promise.reject(new Error('unused')) });
  assert.equal(c.urlOf('JOSé.RPT'), `${BASE}JOS%C3%A9.RPT`);
  assert.equal(c.urlOf('░.FIL'), `${BASE}%E2%96%91.FIL`);
});

test('only names in the store\'s form on disk are class files', () => {
  const good = ['ANN.RPT', 'JOSé.RPT', 'ZOë.RPT', 'MARY ANN.RPT', '░.FIL', 'SPEED', 'A.B'];
  const bad = ['josé.rpt', 'Ann.RPT', 'JOSÀ.RPT', 'ZOË.RPT', 'A\u0100.RPT', '.klovix-probe-1', 'NINECHARS.RPT',
               'A.RPTX', 'A.B.C', 'A.', '', 'A*B.FIL', 'A:B', 'ÉÉÉÉÉÉÉÉÉ.RPT', 'A\u0007.RPT', 'A/B'];
  for (const name of good) assert.ok(KlovixDav.isStoreName(name), name);
  for (const name of bad) assert.ok(!KlovixDav.isStoreName(name), name);
});

test('the listing gives each file its version, whatever form the ETag has', () => {
  const entry = (href, props, status = '200 OK') => `<d:response><d:href>${href}</d:href>` +
    `<d:propstat><d:prop>${props}</d:prop><d:status>HTTP/1.1 ${status}</d:status></d:propstat>` +
    '</d:response>';
  const date = '<d:getlastmodified>Mon, 04 Jan 2027 10:00:00 GMT</d:getlastmodified>';
  const xml = '<?xml version="1.0"?><d:multistatus xmlns:d="DAV:">' +
    entry('/class/', '<d:resourcetype><d:collection/></d:resourcetype>') +
    entry('/class/A.RPT', '<d:getetag>"1-2"</d:getetag><d:getcontentlength>2</d:getcontentlength>') +
    entry('/class/B.RPT', '<d:getetag>3-4</d:getetag>') +
    entry('/class/C.RPT', '<d:getetag>W/"5-6"</d:getetag>') +
    entry('/class/D.RPT', `${date}<d:getcontentlength>7</d:getcontentlength>`) +
    entry('/class/SUB', '<d:resourcetype><d:collection/></d:resourcetype>') +
    entry('/class/.klovix-probe-x', '<d:getetag>"9"</d:getetag>') +
    entry('/class/low.rpt', '<d:getetag>"9"</d:getetag>') +
    entry('/class/GONE.RPT', '<d:getetag>"9"</d:getetag>', '404 Not Found') +
    '</d:multistatus>';
  const files = KlovixDav.parseListing(xml, parseXml);
  assert.deepEqual(files.map((f) => [f.name, f.etag, f.version]), [
    ['A.RPT', '"1-2"', '"1-2"'],
    ['B.RPT', '"3-4"', '"3-4"'],
    // A weak ETag turns strong a second after a change on Apache: the same version.
    ['C.RPT', 'W/"5-6"', '"5-6"'],
    ['D.RPT', null, 'Mon, 04 Jan 2027 10:00:00 GMT|7'],
  ]);
  assert.throws(() => KlovixDav.parseListing('<a><b></a>', parseXml), KlovixDav.DavError);
});

test('what each server offers is learnt on a hidden file that is gone after', async () => {
  const cases = [
    // [profile, locks, lockNull, conditions, etags, safe]
    ['apache', true, true, true, 'weak', true],
    ['apache-nolock', false, false, true, 'strong', true],
    ['nginx', true, false, false, 'strong', true],
    ['lighttpd', true, false, true, 'strong', true],
    ['lighttpd-nolock', false, false, true, 'strong', true],
    ['rclone', true, false, false, 'strong', true],
    ['webdav-server', true, true, false, 'strong', true],
    ['bare', false, false, false, 'strong', false],
  ];
  for (const [profile, locks, lockNull, conditions, etags, safe] of cases) {
    const { model, client, run } = server(profile);
    const caps = await run(() => client().capabilities());
    assert.deepEqual({ locks: caps.locks, lockNull: caps.lockNull, conditions: caps.conditions,
                       etags: caps.etags, safe: caps.safe },
                     { locks, lockNull, conditions, etags, safe }, profile);
    assert.equal(caps.lacks, safe ? '' : 'the class folder offers no locks and ignores ' +
                 'conditional writes: turn on WebDAV locks (see the README)', profile);
    assert.deepEqual([...model.files.keys()], [], `${profile}: the probe stays`);
    assert.equal(model.locks.size, 0, `${profile}: the probe's lock stays`);
  }
});

// What a device keeps of a folder across visits, as the keeper's store
// keeps it (a copy in, a copy out).
function keptStore() {
  let saved;
  return { load: async () => structuredClone(saved), save: async (value) => {
    saved = structuredClone(value);
  } };
}

// The requests sent from `from` on in the model's log, as "METHOD hidden"
// or "METHOD name".
const sentSince = (model, from) => model.log.slice(from)
  .map((e) => `${e.method} ${e.name.startsWith('.klovix-probe-') ? 'probe' : e.name}`);
const hiddenFiles = (model) => [...model.files.keys()].filter((n) => n.startsWith('.'));

test('a device probes a folder once, not at every visit, while its answer to OPTIONS stays', async () => {
  const cases = [
    // [profile, kept for the next visit]
    ['apache', true],
    ['nginx', true],
    ['lighttpd', true],
    ['lighttpd-nolock', true],
    // A server that leaves no safe form is probed again: the school may
    // turn its locks on without its headers saying so.
    ['bare', false],
  ];
  for (const [profile, kept] of cases) {
    const { model, client, run } = server(profile, { [utf8Key('JOSé.RPT')]: R1 });
    const store = keptStore();
    const first = await run(() => client('a', { kept: store }).capabilities());
    const from = model.log.length;
    const again = client('a', { kept: store });
    const caps = await run(() => again.capabilities());
    assert.deepEqual(caps, first, profile);
    assert.deepEqual(sentSince(model, from).some((r) => r.endsWith(' probe')), !kept, profile);
    if (!kept) continue;
    assert.deepEqual(sentSince(model, from), ['PROPFIND ', 'OPTIONS '], profile);
    // The forms learnt with them (nginx's tag of a name outside ASCII,
    // lighttpd's listed ETags) come back too.
    assert.equal(await run(() => again.append(appendOp('JOSé.RPT', R2), keep)), 'appended', profile);
    assert.equal(model.text(utf8Key('JOSé.RPT')), R1 + R2, profile);
    // A changed answer to OPTIONS is learnt again.
    model.profile = { ...model.profile, server: 'upgraded' };
    const later = model.log.length;
    await run(() => client('a', { kept: store }).capabilities());
    assert.ok(sentSince(model, later).includes('LOCK probe'), profile);
  }
});

test('a probe name held by a lock that never goes is given up for another', async () => {
  // lighttpd keeps a lock whose answer was lost long past its time.
  const { model, client, run } = server('lighttpd');
  const store = keptStore();
  let n = 0;
  const random = () => ((n++ % 7) + 1) / 8;
  const held = new Set();
  const realLock = model.lock.bind(model);
  model.lock = (req) => {
    // The first probe name's lock is some earlier try's, never released.
    if (!held.size && req.name.startsWith('.')) held.add(req.name);
    return held.has(req.name) ? { status: 423 } : realLock(req);
  };
  await assert.rejects(run(() => client('a', { kept: store, random }).capabilities()),
                       (err) => err.status === 423 && err.retryable);
  const caps = await run(() => client('a', { kept: store, random }).capabilities());
  assert.equal(caps.locks, true);
  assert.ok(caps.safe);
});

test('a login that may not delete keeps one probe file per device and is asked to delete it once',
  async () => {
    for (const [profile, refusal] of [['apache', 403], ['nginx', 403], ['lighttpd', 401],
      ['lighttpd-nolock', 401]]) {
      const { model, client, run } = server(profile, { 'ANN.RPT': R1 }, { deleteRefusal: refusal });
      const stores = { a: keptStore(), b: keptStore() };
      // Each device draws its own numbers, a new one at each draw.
      const draws = (seed) => {
        let n = 0;
        return () => (seed + 0.137 * n++) % 1;
      };
      const randoms = { a: draws(0.25), b: draws(0.75) };
      const learnt = {};
      // Each device's visits, its server's header changed before each but
      // the first, so that every visit probes.
      for (const visit of [1, 2, 3]) {
        if (visit > 1) model.profile = { ...model.profile, server: `version ${visit}` };
        for (const device of ['a', 'b']) {
          const caps = await run(() => client(device, { kept: stores[device], random: randoms[device] })
            .capabilities());
          if (visit === 1) learnt[device] = caps;
          else assert.deepEqual({ ...caps }, { ...learnt[device] }, `${profile} ${device} ${visit}`);
        }
      }
      assert.equal(hiddenFiles(model).length, 2, profile);
      assert.equal(sentSince(model, 0).filter((r) => r === 'DELETE probe').length, 2, profile);
      assert.equal(model.locks.size, 0, profile);
      assert.equal(model.text('ANN.RPT'), R1, profile);
    }
  });

test('a kept finding that a request shows wrong is not kept for the next visit', async () => {
  const { model, client, run } = server('lighttpd', { 'ANN.RPT': R1 });
  const store = keptStore();
  assert.equal((await run(() => client('a', { kept: store }).capabilities())).locks, true);
  // Its lock database is turned off; its headers say the same.
  model.profile = { ...model.profile, locks: false, lockStatus: 405 };
  await assert.rejects(run(() => client('a', { kept: store }).append(appendOp('ANN.RPT', R2), keep)),
                       (err) => err.status === 405 && err.retryable);
  const next = client('a', { kept: store });
  assert.equal((await run(() => next.capabilities())).locks, false);
  assert.equal(await run(() => next.append(appendOp('ANN.RPT', R2), keep)), 'appended');
  assert.equal(model.text('ANN.RPT'), R1 + R2);
});

test('each change goes out in the one safe form the server offers', async () => {
  const cases = [
    // [profile, the headers of the append's PUT (besides Content-Type)]
    ['apache', ['if', 'if-match']],
    // lighttpd's GET has no ETag: under a lock none is needed.
    ['lighttpd', ['if']],
    ['nginx', ['if']],
    ['lighttpd-nolock', ['if-match']],
    ['apache-nolock', ['if-match']],
  ];
  for (const [profile, headers] of cases) {
    const { client, run, sent, model } = server(profile, { 'ANN.RPT': R1 });
    const c = client();
    assert.equal(await run(() => c.append(appendOp('ANN.RPT', R2), keep)), 'appended');
    const [put] = sent('PUT');
    assert.deepEqual(Object.keys(put.headers).filter((h) => h !== 'content-type').sort(), headers, profile);
    if (put.headers.if) assert.match(put.headers.if, /^<http:\/\/127\.0\.0\.1:8\/class\/ANN\.RPT> \(<opaquelocktoken:/);
    assert.equal(model.text('ANN.RPT'), R1 + R2, profile);
  }
});

test('where the server offers no safe form, nothing is sent and the line says why', async () => {
  const { client, run, sent, model } = server('bare', { 'ANN.RPT': R1, 'CAT.FIL': '"CAT"\r\n' });
  const c = client();
  const changes = [
    () => c.append(appendOp('ANN.RPT', R2), keep),
    () => c.putNew('DOG.FIL', bytesOf('"DOG"\r\n')),
    () => c.replace('CAT.FIL', bytesOf('"KITTEN"\r\n'), bytesOf('"CAT"\r\n')),
    () => c.remove('CAT.FIL', bytesOf('"CAT"\r\n')),
  ];
  for (const change of changes) {
    await assert.rejects(run(change), (err) => err.unsafe && !err.retryable &&
      /offers no locks and ignores conditional writes: turn on WebDAV locks/.test(err.message));
  }
  assert.deepEqual([...['PUT', 'DELETE', 'MOVE', 'LOCK'].flatMap(sent)], []);
  assert.equal(model.text('ANN.RPT'), R1);
});

test('a new file is made under a lock and never over another device\'s', async () => {
  for (const profile of ['apache', 'nginx', 'rclone', 'lighttpd-nolock']) {
    const { client, run, model } = server(profile, { 'CAT.FIL': '"THEIRS"\r\n', 'EMPTY.RPT': '' });
    const c = client();
    assert.equal(await run(() => c.putNew('CAT.FIL', bytesOf('"MINE"\r\n'))), false, profile);
    assert.equal(model.text('CAT.FIL'), '"THEIRS"\r\n', profile);
    assert.equal(await run(() => c.putNew('JOSé.RPT', bytesOf(R1))), true, profile);
    assert.equal(model.text(utf8Key('JOSé.RPT')), R1, profile);
    // Nobody's data is in an empty file: it is what an abandoned LOCK leaves.
    if (profile !== 'lighttpd-nolock') {
      assert.equal(await run(() => c.putNew('EMPTY.RPT', bytesOf(R2))), true, profile);
    }
    assert.equal(model.locks.size, 0, profile);
  }
});

test('a delete on Apache names its resource in the If header and spares a changed file', async () => {
  const { client, run, model, sent } = server('apache', { 'ANN.RPT': R1, 'BOB.RPT': R1 + R2 });
  const c = client();
  assert.equal(await run(() => c.remove('ANN.RPT', bytesOf(R1))), true);
  assert.equal(model.text('ANN.RPT'), null);
  // BOB.RPT got a record after this device read it.
  assert.equal(await run(() => c.remove('BOB.RPT', bytesOf(R1))), false);
  assert.equal(model.text('BOB.RPT'), R1 + R2);
  assert.equal(sent('DELETE').length, 1);
  // A file that is not there is deleted already, and nothing stays behind.
  for (const profile of ['apache', 'nginx']) {
    const other = server(profile);
    assert.equal(await other.run(() => other.client().remove('NONE.RPT', bytesOf(R1))), true);
    assert.deepEqual([...other.model.files.keys()], [], profile);
    assert.equal(other.model.locks.size, 0, profile);
  }
});

test('a replace writes only over what this device read, without a move', async () => {
  const cases = [
    // [profile, there, what this device read, replaced]
    ['apache', '"CAT"\r\n', '"CAT"\r\n', true],
    ['apache', '"TIGER"\r\n', '"CAT"\r\n', false],
    ['apache', null, '"CAT"\r\n', false],
    ['lighttpd-nolock', '"CAT"\r\n', '"CAT"\r\n', true],
    ['lighttpd-nolock', '"TIGER"\r\n', '"CAT"\r\n', false],
    ['nginx', '"TIGER"\r\n', '"CAT"\r\n', false],
  ];
  for (const [profile, there, read, replaced] of cases) {
    const { client, run, model, sent } = server(profile, there ? { 'CAT.FIL': there } : {});
    const done = await run(() => client().replace('CAT.FIL', bytesOf('"KITTEN"\r\n'), bytesOf(read)));
    const what = `${profile} ${there}`;
    assert.equal(done, replaced, what);
    assert.equal(model.text('CAT.FIL'), replaced ? '"KITTEN"\r\n' : there, what);
    assert.equal(sent('MOVE').length, 0, what);
  }
});

test('records go where the data ends, before any end mark', async () => {
  const cases = [
    // [there, the file after]
    [R1, R1 + R2],
    [`${R1}\x1a`, R1 + R2],
    [`${R1}\x1a\x1a\x1a`, R1 + R2],
    ['\x1a', R2],
    ['', R2],
  ];
  // The device's copy need not have had the mark: the server's file may.
  for (const [there, after] of cases) {
    for (const profile of ['apache', 'lighttpd-nolock']) {
      for (const dropEndMark of [true, false]) {
        const { client, run, model } = server(profile, { 'ANN.RPT': there });
        await run(() => client().append(appendOp('ANN.RPT', R2, { dropEndMark }), keep));
        assert.equal(model.text('ANN.RPT'), after, `${profile} ${JSON.stringify(there)} ${dropEndMark}`);
      }
    }
  }
});

test('an append whose answer was lost lands once, also from a page opened again', async () => {
  for (const profile of ['apache', 'lighttpd-nolock', 'rclone']) {
    for (const fault of ['lost', 'stall', 'resent']) {
      const what = `${profile} ${fault}`;
      const { client, run, model } = server(profile, { 'ANN.RPT': R1 });
      const op = appendOp('ANN.RPT', R2);
      let stored = null;
      const remember = async (changed) => {
        stored = structuredClone(changed);
      };
      model.faults.push({ kind: fault, method: 'PUT' });
      // A PUT the browser sent again by itself is refused the second time
      // where the server honours If-Match, and simply done again elsewhere.
      const first = await run(() => client().append(op, remember)).catch((err) => {
        assert.ok(err.retryable, what);
        return 'failed';
      });
      assert.equal(model.text('ANN.RPT'), R1 + R2, what);
      // Another device's record comes after it meanwhile.
      await run(() => client('b').append(appendOp('ANN.RPT', R1), keep));
      if (first === 'failed') assert.equal(await run(() => client().append(stored, remember)), 'landed', what);
      assert.equal(model.text('ANN.RPT'), R1 + R2 + R1, what);
    }
  }
});

test('a write the server refused or dropped is written again', async () => {
  for (const fault of [412, 423, 503, 'dropped']) {
    const { client, run, model, sent } = server('lighttpd', { 'ANN.RPT': R1 });
    const c = client();
    const op = appendOp('ANN.RPT', R2);
    model.faults.push({ kind: fault, method: 'PUT' });
    await assert.rejects(run(() => c.append(op, keep)), (err) => err.retryable && !err.offline);
    // One PUT per try: a refusal goes back to the caller's backoff.
    assert.equal(sent('PUT').length, 1, String(fault));
    assert.equal(await run(() => c.append(op, keep)), 'appended', String(fault));
    assert.equal(model.text('ANN.RPT'), R1 + R2, String(fault));
  }
});

test('a record that did not land is sent again though another device\'s record is the same bytes',
  async () => {
    // Many devices write the very same record (the same list, score and
    // day): what follows this device's mark may be another device's.
    for (const profile of ['apache', 'nginx', 'lighttpd', 'rclone']) {
      for (const fault of [503, 423, 'unsent']) {
        const { client, run, model } = server(profile, { 'ANN.RPT': R1 });
        const [a, b] = [client('a'), client('b')];
        const op = appendOp('ANN.RPT', R2);
        model.faults.push({ kind: fault, method: 'PUT' });
        await assert.rejects(run(() => a.append(op, keep)), (err) => err.retryable);
        assert.equal(await run(() => b.append(appendOp('ANN.RPT', R2), keep)), 'appended');
        await run(() => a.append(op, keep));
        assert.equal(model.text('ANN.RPT'), R1 + R2 + R2, `${profile}, ${fault}`);
      }
    }
  });

test('another device\'s lock is waited for a few times, then left to the backoff', async () => {
  const { client, run, model, sent } = server('apache', { 'ANN.RPT': R1 });
  model.locks.set('ANN.RPT', { token: 'opaquelocktoken:other', expires: Infinity });
  await assert.rejects(run(() => client().append(appendOp('ANN.RPT', R2), keep)),
                       (err) => err.status === 423 && err.retryable);
  assert.equal(sent('LOCK').length, 7);
  assert.equal(sent('PUT').length, 0);
  const delays = [0, 1, 2, 5, 10, 30].map((n) => KlovixDav.retryDelay(n, () => 1));
  assert.deepEqual(delays, [500, 1000, 2000, 16000, 30000, 30000]);
});

test('a lock whose answer was lost is released by its client, never waited for where that is safe',
  async () => {
    // Apache shows each lock's owner; lighttpd shows none but honours the
    // writes' conditions; nginx shows none and honours none, so there the
    // lock is waited for until it times out.
    for (const [profile, released] of [['apache', true], ['lighttpd', true], ['nginx', false]]) {
      const { client, run, model, clock, sent } = server(profile, { 'ANN.RPT': R1 });
      const c = client();
      // The server grants the lock; the page never hears it (it went offline).
      model.faults.push({ kind: 'lost', method: 'LOCK' });
      await assert.rejects(run(() => c.append(appendOp('ANN.RPT', R2), keep)), (err) => err.offline, profile);
      assert.ok(model.locks.has('ANN.RPT'), profile);
      // Back online, long before the lock would time out.
      const again = run(() => c.append(appendOp('ANN.RPT', R2), keep));
      if (!released) {
        await assert.rejects(again, (err) => err.status === 423 && err.retryable, profile);
        clock.time += 30000;
      }
      assert.equal(released ? await again : await run(() => c.append(appendOp('ANN.RPT', R2), keep)),
                   'appended', profile);
      assert.equal(model.text('ANN.RPT'), R1 + R2, profile);
      assert.equal(model.locks.has('ANN.RPT'), false, profile);
      // Another client's lock is that client's: this one waits for it.
      model.faults.push({ kind: 'lost', method: 'LOCK' });
      await assert.rejects(run(() => client('b').append(appendOp('ANN.RPT', R1), keep)), (err) => err.offline);
      const unlocks = sent('UNLOCK').length;
      await assert.rejects(run(() => c.append(appendOp('ANN.RPT', R2), keep)),
                           (err) => err.status === 423 && err.retryable, profile);
      assert.equal(sent('UNLOCK').length, unlocks, profile);
      assert.equal(model.text('ANN.RPT'), R1 + R2, profile);
    }
  });

test('a server whose locks stop working is learnt again', async () => {
  const { client, run, model } = server('lighttpd', { 'ANN.RPT': R1 });
  const c = client();
  assert.equal((await run(() => c.capabilities())).locks, true);
  // Its lock database is turned off.
  model.profile = { ...model.profile, locks: false, lockStatus: 500, dav: '1,3' };
  await assert.rejects(run(() => c.append(appendOp('ANN.RPT', R2), keep)),
                       (err) => err.status === 500 && err.retryable);
  assert.equal(await run(() => c.append(appendOp('ANN.RPT', R2), keep)), 'appended');
  assert.equal((await run(() => c.capabilities())).locks, false);
  assert.equal(model.text('ANN.RPT'), R1 + R2);
});

test('an answer must come whole within the deadline', async () => {
  for (const method of ['GET', 'PROPFIND']) {
    const { client, run, model, clock } = server('apache', { 'ANN.RPT': R1 });
    const c = client('a', { timeoutMs: 8000 });
    model.faults.push({ kind: 'stall', method: method === 'GET' ? 'GET' : '*' });
    const began = clock.now();
    await assert.rejects(run(() => (method === 'GET' ? c.get('ANN.RPT') : c.list())),
                         (err) => err.offline && err.retryable);
    assert.equal(clock.now() - began, 8000, method);
  }
});

test('a refusal says whether trying again may help', () => {
  const cases = [
    // [options, retryable]
    [{ offline: true }, true],
    [{ status: 412 }, true],
    [{ status: 423 }, true],
    [{ status: 500 }, true],
    [{ status: 503 }, true],
    [{ status: 403 }, false],
    [{ status: 424 }, false],
    [{ unsafe: true, retryable: false }, false],
  ];
  for (const [options, retryable] of cases) {
    assert.equal(new KlovixDav.DavError('x', options).retryable, retryable, JSON.stringify(options));
  }
});

test('a file of the old desktop form is written where it is', async () => {
  for (const listFirst of [true, false]) {
    const { client, run, model } = server('apache', { 'JOS\x82.RPT': R1 });
    const c = client();
    if (listFirst) assert.deepEqual((await run(() => c.list())).map((f) => f.name), ['JOSé.RPT']);
    await run(() => c.append(appendOp('JOSé.RPT', R2), keep));
    assert.equal(model.text('JOS\x82.RPT'), R1 + R2, String(listFirst));
    assert.deepEqual([...model.files.keys()], ['JOS\x82.RPT'], String(listFirst));
  }
});

test('a LOCK that fails twice with 500 is no locks only while that leaves a safe form', async () => {
  for (const [profile, kept] of [['nginx', false], ['lighttpd', true]]) {
    const { client, run, model } = server(profile, { 'ANN.RPT': R1 });
    const c = client();
    const healthy = model.profile;
    model.profile = { ...healthy, locks: false, lockStatus: 500 };
    const guessed = await run(() => c.capabilities());
    assert.equal(guessed.locks, false, profile);
    model.profile = healthy;
    assert.equal((await run(() => c.capabilities())).locks, !kept, profile);
    assert.equal(await run(() => c.append(appendOp('ANN.RPT', R2), keep)), 'appended', profile);
    assert.equal(model.text('ANN.RPT'), R1 + R2, profile);
  }
});

test('a server that takes no name outside ASCII is probed on an ASCII one', async () => {
  const { client, run, model } = server('apache', { 'ANN.RPT': R1 });
  const handle = model.handle.bind(model);
  model.handle = (req) => (/[\x80-\xff]/.test(req.name) ? { status: 400 } : handle(req));
  const c = client();
  assert.equal((await run(() => c.capabilities())).locks, true);
  assert.equal(await run(() => c.append(appendOp('ANN.RPT', R2), keep)), 'appended');
  assert.deepEqual([...model.files.keys()], ['ANN.RPT']);
});
