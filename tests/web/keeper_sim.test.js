// A seeded simulation of the class keeping as a browser does it: several
// devices, each with one or two tabs over one IndexedDB, each tab the
// program's files joined to a keeper and its outbox, sending through the
// folder client to the server model. Tabs save results, make lists and
// delete a report; devices go offline, tabs close in the middle of a send
// and open again, storage refuses a save, and the server loses answers,
// stalls, refuses and restarts. fast-check chooses the changes and the
// order in which every request, answer and storage call arrives; time moves
// only when nothing else can. A failure prints its seed and path; run it
// again with KLOVIX_SIM_SEED=... KLOVIX_SIM_PATH=... node --test keeper_sim.test.js
'use strict';

const assert = require('node:assert/strict');
const test = require('node:test');
const fc = require('fast-check');
const { IDBFactory } = require('fake-indexeddb');
require('fake-indexeddb/auto');

const { pageModule } = require('./page_modules.js');
const { memoryFS } = require('./fake_fs.js');
let KlovixSync;
let KlovixDav;
let KlovixClass;
test.before(async () => {
  KlovixSync = await pageModule('class-sync.js');
  KlovixDav = await pageModule('dav.js');
  KlovixClass = await pageModule('class-store.js');
});
const { DavModel, Clock, PROFILES, latin1, bytesOf, parseXml, seeded, traceRun, runSeeded, FOLDER } =
  require('./dav_model.js');

const URL_BASE = `http://127.0.0.1:8${FOLDER}`;
const RUNS = Number(process.env.KLOVIX_SIM_RUNS) || 150;
const DEVICES = 3;
const TABS = 2;
const REPORTS = ['ANN.RPT', 'BOB.RPT'];
// Only the teacher's Delete Report touches this one.
const DELETED = 'BOB.RPT';
const LISTS = ['CAT.FIL', 'DOG.FIL'];
const MARK = '\x1a';
const HORIZON_MS = 30 * 60 * 1000;
// A healed world finishes within this: every wait is at most a minute.
const HEAL_MS = 5 * 60 * 1000;
const STUCK_MS = 10 * 60 * 1000;

const hidden = (name) => name.startsWith('.');
const withoutMark = (text) => {
  const at = KlovixSync.endMarkAt(bytesOf(text));
  return at < 0 ? text : text.slice(0, at);
};
const recordsOf = (text) => text.split(/(?<=\r\n)/).filter(Boolean);
const tick = () => new Promise((resolve) => setImmediate(resolve));

// The world of the run in progress: the browser's globals below need it.
let world = null;

// Web Locks of one browser profile: the keeper's names hold the device's
// folder key, so that each device has its own.
const webLocks = {
  queues: new Map(),
  async request(name, options, body) {
    if (!body) [body, options] = [options, {}];
    const queue = this.queues.get(name) || [];
    this.queues.set(name, queue);
    if (options.ifAvailable && queue.length) return body(null);
    let release;
    const mine = new Promise((resolve) => {
      release = resolve;
    });
    const before = queue[queue.length - 1];
    queue.push(mine);
    try {
      if (before) await before;
      return await body({ name });
    } finally {
      queue.splice(queue.indexOf(mine), 1);
      release();
    }
  },
};
Object.defineProperty(globalThis, 'navigator', { value: { locks: webLocks }, configurable: true });

// Tabs of one device hear each other's names in an order the scheduler picks.
class Channel {
  constructor(name) {
    this.name = name;
    this.onmessage = null;
    world.channels.add(this);
  }
  postMessage(data) {
    for (const other of world.channels) {
      if (other === this || other.name !== this.name) continue;
      world.step().then(() => other.onmessage && other.onmessage({ data: structuredClone(data) }));
    }
  }
  close() {
    world.channels.delete(this);
  }
}
globalThis.BroadcastChannel = Channel;


// A storage whose every call waits its turn in the scheduler, refuses once
// the tab is closed, and refuses a commit while the device's storage is
// full. A browser that keeps no files for the page refuses everything.
function storeFor(inner, tab) {
  const out = {};
  for (const [key, fn] of Object.entries(inner)) {
    out[key] = async (...args) => {
      await world.step();
      if (tab.closed) throw new Error('the page was closed');
      if (tab.device.refused && !tab.memory) throw new DOMException('refused', 'InvalidStateError');
      if (key === 'add' && tab.device.fullFor > 0) {
        tab.device.fullFor--;
        throw new DOMException('the storage is full', 'QuotaExceededError');
      }
      world.busy++;
      try {
        const result = await fn(...args);
        // What the keeper last read of the outbox: what its line counts.
        if (key === 'outbox') tab.outboxRead = result;
        return result;
      } finally {
        world.busy--;
      }
    };
  }
  return out;
}

class Device {
  constructor(id, refused) {
    this.id = id;
    this.refused = refused;
    this.online = true;
    this.fullFor = 0;
    this.dbName = `device ${id}`;
    // The key of the device's keeper: its locks and channel are its own.
    this.folderKey = `http://device${id}.test/class/`;
    this.tabs = Array.from({ length: TABS }, () => null);
  }
}

// One tab: the page's mounting of a class folder, as the page does it.
class Tab {
  constructor(device, slot) {
    this.device = device;
    this.slot = slot;
    this.id = `d${device.id}t${world.tabs.length}`;
    this.closed = false;
    this.ready = false;
    this.memory = false;
    this.sending = false;
    this.lastState = null;
    this.made = 0;
    this.actions = [];
    this.aborts = new Set();
    this.FS = memoryFS();
    world.tabs.push(this);
    device.tabs[slot] = this;
    const { clock } = world;
    // The client's own waits go on after the tab is closed, to unwind it;
    // the keeper's and the files' stop with the tab.
    this.clientTimers = { setTimeout: (fn, ms) => clock.setTimeout(fn, ms),
                          clearTimeout: (id) => clock.clearTimeout(id) };
    this.timers = { set: (fn, ms) => clock.setTimeout(() => !this.closed && fn(), ms),
                    clear: (id) => clock.clearTimeout(id) };
    this.mount().catch((err) => {
      if (!this.closed) world.failures.push(err);
    });
  }

  fetch(url, init = {}) {
    if (this.closed || !this.device.online) {
      return Promise.reject(new TypeError('no connection'));
    }
    const method = init.method || 'GET';
    if (world.stuck && url.endsWith(`/${DELETED}`) && ['LOCK', 'PUT', 'DELETE'].includes(method)) {
      world.stuckTries++;
      return world.step().then(() => new Response(null, { status: world.stuck }));
    }
    const abort = new AbortController();
    if (init.signal) init.signal.addEventListener('abort', () => abort.abort(), { once: true });
    this.aborts.add(abort);
    return world.model.fetchFor(this.id)(url, { ...init, signal: abort.signal })
      .finally(() => this.aborts.delete(abort));
  }

  keeperOn(store) {
    const keeper = KlovixClass.folderKeeper(this.device.folderKey, (e) => this.heard(e), {
      dav: this.dav, store, timers: this.timers, now: () => world.clock.now(),
      random: world.random });
    // What the keeper has kept: a result counts from then on.
    const commit = keeper.commit;
    keeper.commit = async (ops) => {
      const notes = await commit(ops);
      world.kept(this, ops);
      return notes;
    };
    return keeper;
  }

  async mount() {
    this.dav = KlovixDav.client(URL_BASE, {
      parseXml, timers: this.clientTimers, now: () => world.clock.now(), random: world.random,
      fetch: (url, init) => this.fetch(url, init) });
    let keeper = this.keeperOn(storeFor(KlovixSync.idbFolderStore(this.device.dbName), this));
    let first = true;
    try {
      first = await keeper.firstVisit();
    } catch (err) {
      if (this.closed) return;
      keeper.close();
      this.memory = true;
      keeper = this.keeperOn(storeFor(KlovixSync.memoryFolderStore(), this));
    }
    this.keeper = keeper;
    if (first) await this.readFirst();
    if (this.closed) return;
    this.klass = KlovixClass.attach(this.FS, '/klovix', keeper, {
      timers: this.timers,
      onState: (e) => e.state === 'kept' && keeper.send() });
    await this.klass.start();
    this.ready = !this.closed;
    keeper.send();
    for (const fn of this.actions.splice(0)) if (this.ready) fn(this);
  }

  async readFirst() {
    for (let tries = 1; !this.closed; tries++) {
      try {
        await this.keeper.pull();
        return;
      } catch (err) {
        if (!(err instanceof KlovixDav.DavError)) throw err;
        const ms = Math.min(30000, 1000 * 2 ** Math.min(tries - 1, 5));
        await new Promise((resolve) => this.timers.set(resolve, ms));
      }
    }
  }

  heard(event) {
    // A closed tab's line is gone with it.
    if (this.closed) return;
    if (event.state === 'saved' && this.outboxRead && this.outboxRead.length) {
      world.failures.push(new Error(`${this.id}'s line says saved while ${this.outboxRead.length} changes wait`));
    }
    this.sending = event.state === 'sending';
    if (!this.sending) [this.lastState, this.lastEvent] = [event.state, event];
  }

  // The program's append of a result; a report ending in the end mark has
  // the mark cut off first, as the desktop's append does.
  saveResult(name) {
    const path = `/klovix/${name}`;
    const record = `"${this.id}-${this.made++}",100\r\n`;
    world.results.set(record, { tab: this, name, kept: false });
    const have = this.FS.files.get(path);
    const at = have ? KlovixSync.endMarkAt(have) : -1;
    if (at >= 0) this.FS.files.set(path, have.slice(0, at));
    const stream = this.FS.open(path, 1 | 64 | 1024);
    this.FS.write(stream, bytesOf(record));
    this.FS.close(stream);
  }

  // The program writes a list under a name in the making, then renames it.
  makeList(name) {
    const path = `/klovix/${name}`;
    if (this.FS.files.has(path)) return;
    const text = `"${this.id}-${this.made++}"\r\n`;
    world.lists.set(text, { tab: this, kept: false });
    this.FS.writeFile('/klovix/.T1', bytesOf(text));
    this.FS.rename('/klovix/.T1', path);
  }

  // The teacher's Delete Report: the results the tab shows go with it,
  // unless the folder's file changed meanwhile.
  deleteReport() {
    const path = `/klovix/${DELETED}`;
    const have = this.FS.files.get(path);
    if (!have) return;
    for (const r of recordsOf(latin1(have))) if (world.results.has(r)) world.results.get(r).deleted = true;
    this.FS.unlink(path);
  }

  // Gone at once: nothing more of it reaches the storage or the server, and
  // its requests under way end without an answer.
  close() {
    this.closed = true;
    this.device.tabs[this.slot] = null;
    if (this.keeper) this.keeper.close();
    if (this.klass) this.klass.close();
    for (const abort of this.aborts) abort.abort();
  }
}

class Act {
  constructor(label, act) {
    this.label = label;
    this.act = act;
  }
  check() {
    return true;
  }
  async run() {
    this.act(world);
  }
  toString() {
    return this.label;
  }
}

// What a student does in a tab that is still starting is done once the
// program runs.
const onTab = (d, t, fn) => (w) => {
  const tab = w.devices[d].tabs[t];
  if (tab && tab.ready) fn(tab);
  else if (tab) tab.actions.push(fn);
};
const device = fc.integer({ min: 0, max: DEVICES - 1 });
const tab = fc.tuple(device, fc.integer({ min: 0, max: TABS - 1 }));
const saves = fc.tuple(tab, fc.constantFrom(...REPORTS)).map(([[d, t], name]) =>
  new Act(`d${d}.${t} saves a result to ${name}`, onTab(d, t, (x) => x.saveResult(name))));
const acts = [
  // Results are what the class is for: they come more often than the rest.
  saves, saves, saves,
  fc.tuple(tab, fc.constantFrom(...LISTS)).map(([[d, t], name]) =>
    new Act(`d${d}.${t} makes ${name}`, onTab(d, t, (x) => x.makeList(name)))),
  tab.map(([d, t]) => new Act(`d${d}.${t} deletes ${DELETED}`, onTab(d, t, (x) => x.deleteReport()))),
  tab.map(([d, t]) => new Act(`d${d}.${t} closes or opens`, (w) => {
    const x = w.devices[d].tabs[t];
    if (x) x.close();
    else new Tab(w.devices[d], t);
  })),
  device.map((d) => new Act(`d${d} goes offline or online`, (w) => w.setOnline(d, !w.devices[d].online))),
  device.map((d) => new Act(`d${d}'s storage refuses its next save`, (w) => {
    w.devices[d].fullFor++;
  })),
  fc.tuple(fc.constantFrom('lost', 'stall', 'resent', 'dropped', 412, 423, 500, 503),
           fc.constantFrom('PUT', 'PUT', 'GET', 'LOCK', 'UNLOCK', 'DELETE', 'PROPFIND', '*'))
    .map(([kind, any]) => [kind, kind === 'dropped' ? 'PUT' : any])
    .map(([kind, method]) => new Act(`fault ${kind} on ${method}`,
                                     (w) => w.model.faults.push({ kind, method }))),
  // The answer most worth losing: a write's, which the server has made.
  fc.constant(new Act('fault lost on PUT', (w) => w.model.faults.push({ kind: 'lost', method: 'PUT' }))),
  fc.constant(new Act('restart', (w) => w.model.restart())),
  fc.constant(new Act('time passes', (w) => w.clock.fire())),
];

const start = fc.record({
  profile: fc.constantFrom(...Object.keys(PROFILES)),
  seed: fc.integer(),
  annHas: fc.constantFrom('', '"OLD",1\r\n', `"OLD",1\r\n${MARK}${MARK}`),
  bobHas: fc.constantFrom(null, '"OLD",2\r\n'),
  catHas: fc.constantFrom(null, '"CAT"\r\n'),
  // The last device's browser keeps no files for the page.
  refused: fc.boolean(),
  // The server refuses every change of one report until the end.
  stuck: fc.oneof({ arbitrary: fc.constant(null), weight: 5 },
                  { arbitrary: fc.constantFrom(412, 423, 503), weight: 1 }),
});

class World {
  constructor(s, setup) {
    this.s = s;
    this.setup = setup;
    this.clock = new Clock();
    this.step = () => s.schedule(Promise.resolve());
    this.model = new DavModel(setup.profile, { clock: this.clock, step: this.step });
    if (setup.annHas) this.model.put('ANN.RPT', setup.annHas);
    if (setup.bobHas) this.model.put(DELETED, setup.bobHas);
    if (setup.catHas) this.model.put('CAT.FIL', setup.catHas);
    this.initial = new Map([...this.model.files].map(([k, f]) => [k, latin1(f.data)]));
    this.random = seeded(setup.seed);
    // Whether the server offers a safe form for a change at all (Apache's
    // weak ETags turn strong a second after a change).
    this.safe = this.model.profile.locks || this.model.profile.conditions;
    this.channels = new Set();
    this.stuck = this.safe ? setup.stuck : null;
    this.stuckTries = 0;
    this.tabs = [];
    this.failures = [];
    this.busy = 0;
    // What the tabs made: record or list text -> {tab, kept}.
    this.results = new Map();
    this.lists = new Map();
    this.read = [];
    this.devices = Array.from({ length: DEVICES },
                              (unused, i) => new Device(i, setup.refused && i === DEVICES - 1));
  }

  kept(tab, ops) {
    for (const op of ops) {
      const text = latin1(op.tail || op.data || []);
      const made = KlovixSync.isList(op.name) ? [this.lists.get(text)]
        : recordsOf(text).map((r) => this.results.get(r));
      for (const m of made) if (m && m.tab === tab) m.kept = true;
      // What a tab read and then deleted or replaced.
      if (op.was) this.read.push(latin1(op.was));
    }
  }

  setOnline(d, online) {
    const dev = this.devices[d];
    dev.online = online;
    if (online) for (const t of dev.tabs) if (t && t.ready) t.keeper.send();
  }
}

// Runs what is ready until nothing is: the scheduler's tasks, and the
// storage's calls under way (which answer on the event loop).
async function quiet(s, w) {
  for (let steps = 0; ;) {
    while (s.count()) {
      await s.waitOne();
      assert.ok(++steps < 200000, 'the tabs work without end');
    }
    for (let spins = 0; !s.count() && (spins < 3 || w.busy > 0); spins++) await tick();
    if (!s.count()) return;
  }
}

const idle = (w) => w.tabs.every((t) => t.closed || (t.ready && !t.sending &&
  !t.klass.unsaved() && ['saved', 'unsafe'].includes(t.lastState)));

// Runs the world until `done()`; time moves on only when nothing else is
// ready.
async function runUntil(s, w, done, horizonMs = HORIZON_MS) {
  const until = w.clock.now() + horizonMs;
  for (let rounds = 0; w.clock.now() < until; rounds++) {
    await quiet(s, w);
    if (w.failures.length) throw w.failures[0];
    // A refused change is tried again after a wait that doubles up to a
    // minute (and a fifth), never at once and again.
    for (const t of w.tabs) {
      if (!t.closed && t.keeper) assert.ok(t.keeper.nextMs <= 72000, `${t.id} waits ${t.keeper.nextMs} ms`);
    }
    assert.ok(rounds < 20000, 'the tabs ask the folder without end');
    if (done()) return;
    if (!w.clock.fire()) break;
  }
  assert.fail(`the tabs did not finish: ${w.tabs.filter((t) => !t.closed)
    .map((t) => `${t.id} ${t.ready} ${t.sending} ${t.lastState}`).join(', ')}; ${apart(w).join('; ')}`);
}

// Heals the world (a healthy server, every device online with room, every
// closed slot opened again) and lets every tab finish, until each shows the
// folder's class (another device's change comes in at the next look).
async function settle(s, w) {
  w.model.faults.length = 0;
  for (const d of w.devices) {
    d.fullFor = 0;
    if (!d.online) w.setOnline(d.id, true);
    for (let slot = 0; slot < TABS; slot++) if (!d.tabs[slot]) new Tab(d, slot);
  }
  if (w.stuck) await whileStuck(s, w);
  await runUntil(s, w, () => idle(w) && !apart(w).length, HEAL_MS);
}

// Ten minutes of a server that refuses every change of one report: the
// other files' changes all go meanwhile, the refused one is retried with
// the backoff, and the line says why it waits.
async function whileStuck(s, w) {
  const from = w.clock.now();
  const tries = w.stuckTries;
  await runUntil(s, w, () => w.clock.now() >= from + STUCK_MS && !owedElsewhere(w).length);
  const open = w.tabs.filter((t) => !t.closed);
  // Each try is a LOCK and its few retries at most: 16 tries in ten minutes.
  assert.ok(w.stuckTries - tries <= open.length * 16 * 7, `${w.stuckTries - tries} refused requests`);
  for (const t of open) {
    const waiting = (await s.waitFor(t.keeper.pending())).filter((op) => op.name === DELETED);
    if (!waiting.length) continue;
    // The line of the tab that tried names the refusal, and the teacher
    // sees the change held there.
    assert.ok(t.device.tabs.some((x) => x && ['refused', 'failed'].includes(x.lastState) &&
                                        x.keeper.stuck().some((h) => h.name === DELETED)),
              `${t.id}: ${JSON.stringify(t.lastEvent)} while ${DELETED} waits`);
  }
  w.stuck = null;
  for (const t of open) t.keeper.send();
}

// What is owed and not on the folder, of the files other than the stuck one.
function owedElsewhere(w) {
  const ann = w.model.text('ANN.RPT') || '';
  const lists = [...w.model.files].filter(([k]) => KlovixSync.isList(k)).map(([, f]) => latin1(f.data));
  return [...[...w.results].filter(([r, m]) => m.name === 'ANN.RPT' && owed(m) && !ann.includes(r)),
          ...[...w.lists].filter(([text, m]) => owed(m) && !lists.includes(text))].map(([r]) => r);
}

// Every PUT, DELETE or MOVE of a class file carries a lock token the server
// granted for it, or a condition that this server honours.
function checkGuards(w) {
  const e = w.model.unguardedWrite();
  assert.ok(!e, e && `unguarded ${e.method} of ${e.name} by ${e.device}: ${JSON.stringify(e.headers)}`);
}

// No change went over what another writer had: a report only grows (past
// its end mark), or is deleted or written anew only as a tab read it; a new
// list never lands on a file with data.
function checkHistory(w) {
  for (const h of w.model.history) {
    if (hidden(h.name) || !h.before || !h.before.length || h.raced) continue;
    const before = latin1(h.before);
    const after = h.after ? latin1(h.after) : null;
    if (after === before) continue;
    const what = `${h.method} of ${h.name} by ${h.device}`;
    if (KlovixSync.isList(h.name)) assert.fail(`${what} overwrote ${JSON.stringify(before)}`);
    const grew = after !== null && after.startsWith(withoutMark(before));
    assert.ok(grew || w.read.includes(before), `${what} lost records: ${
      JSON.stringify(before)} -> ${JSON.stringify(after)}, not what a tab read`);
  }
}

// A result must be there when its tab kept it in lasting storage, or when
// the tab stayed open to the end; others (a tab closed before its save was
// kept, or whose storage was only memory) may be missing, never doubled.
const owed = (m) => (m.kept && !m.tab.memory) || !m.tab.closed;

function checkReports(w) {
  const { model } = w;
  if (!w.safe) {
    for (const name of REPORTS) assert.equal(model.text(name), w.initial.get(name) ?? null, name);
    return;
  }
  // Records a deletion or replacement of what a tab read took away (not
  // Apache's second create of a name at the same moment, which its writer
  // finds out and sends again).
  const deleted = w.model.history.filter((h) => h.name === DELETED && h.before && !h.raced).flatMap((h) => {
    const after = recordsOf(h.after ? latin1(h.after) : '');
    return recordsOf(latin1(h.before)).filter((r) => !after.includes(r));
  });
  for (const name of REPORTS) {
    const initial = w.initial.get(name) || '';
    const content = model.text(name) || '';
    const made = [...w.results].filter(([, m]) => m.name === name);
    let records;
    if (name === DELETED) {
      records = recordsOf(content);
    } else {
      const base = withoutMark(initial);
      if (content === initial) records = [];
      else {
        assert.ok(content.startsWith(base), `${name} lost what it began with: ${JSON.stringify(content)}`);
        records = recordsOf(content.slice(base.length));
      }
    }
    const ours = records.filter((r) => !recordsOf(initial).includes(r));
    assert.equal(new Set(ours).size, ours.length, `${name} has a result twice: ${JSON.stringify(content)}`);
    for (const r of ours) assert.ok(w.results.has(r), `${name} has ${JSON.stringify(r)}, made by nobody`);
    for (const [r, m] of made) {
      if (!owed(m) || m.deleted || deleted.includes(r)) continue;
      assert.ok(ours.includes(r), `${name} lacks ${JSON.stringify(r)}: ${JSON.stringify(content)}`);
    }
    // A deleted result comes back only from its own device's outbox: a
    // change whose answer was lost, sent again after the teacher deleted
    // the report that it had reached.
    for (const r of ours.filter((x) => deleted.includes(x))) {
      const back = w.model.history.filter((h) => h.name === name && h.after && latin1(h.after).includes(r) &&
                                          !(h.before && latin1(h.before).includes(r)));
      const own = `d${w.results.get(r).tab.device.id}t`;
      assert.ok(back.length && back[back.length - 1].device.startsWith(own), `${name}: ${JSON.stringify(r)} came back`);
    }
    // Each tab's results in the order it made them.
    for (const t of w.tabs) {
      const own = ours.filter((r) => r.startsWith(`"${t.id}-`));
      const order = own.map((r) => Number(/-(\d+)"/.exec(r)[1]));
      assert.deepEqual(order, [...order].sort((a, b) => a - b), `${name}: ${t.id}'s results out of order`);
    }
    if (name === DELETED && w.initial.has(name) && !deleted.length) {
      assert.ok(content.startsWith(initial), `${name} lost what it began with: ${JSON.stringify(content)}`);
    }
  }
}

function checkLists(w) {
  if (!w.safe) return;
  const texts = [...w.model.files].filter(([k]) => KlovixSync.isList(k)).map(([, f]) => latin1(f.data));
  for (const [text, m] of w.lists) {
    const count = texts.filter((t) => t === text).length;
    assert.ok(count <= 1, `the list ${JSON.stringify(text)} is there ${count} times`);
    if (owed(m)) assert.equal(count, 1, `the list ${JSON.stringify(text)} is lost`);
  }
}

// With a server that takes changes safely, every outbox is empty; with
// one that does not, nothing was sent and every result owed waits in its
// device's outbox.
async function checkOutboxes(w) {
  const waiting = new Map();
  for (const t of w.tabs) {
    if (t.closed) continue;
    const ops = await t.keeper.pending();
    if (w.safe) assert.deepEqual(ops.map((op) => `${op.kind} ${op.name}`), [], `${t.id}'s outbox`);
    // The line of the tab that tried says what the server lacks (another
    // tab of the device says so once it looks again).
    else if (ops.length) {
      assert.ok(t.device.tabs.some((x) => x && x.lastState === 'unsafe'), `${t.id}: ${t.lastState}`);
    }
    const texts = waiting.get(t.device) || [];
    waiting.set(t.device, texts.concat(ops.map((op) => latin1(op.tail || op.data || []))));
  }
  if (w.safe) return;
  assert.ok(!w.model.log.some((e) => !hidden(e.name) && ['PUT', 'DELETE', 'MOVE'].includes(e.method)),
            'a change sent to a server with no safe form for it');
  for (const [r, m] of [...w.results, ...w.lists]) {
    if (!owed(m) || m.deleted) continue;
    const texts = waiting.get(m.tab.device) || [];
    assert.ok(texts.some((text) => text.includes(r)), `${JSON.stringify(r)} is in no outbox`);
  }
}

// The tabs whose files are not the folder's class, on a server that takes
// the changes (elsewhere they show what waits) and lists ETags: a file
// made again within a second at the same length has the same date and
// length, and nginx's listing has nothing else to tell it changed.
function apart(w) {
  if (!w.safe || w.model.profile.listEtag === 'none') return [];
  const shown = (entries) => entries.map(([k, d]) => `${k} ${JSON.stringify(latin1(d))}`).sort().join(', ');
  const server = shown([...w.model.files].filter(([k]) => !hidden(k)).map(([k, f]) => [k, f.data]));
  return w.tabs.filter((t) => !t.closed)
    .map((t) => [t.id, shown([...t.FS.files].map(([p, d]) => [p.slice('/klovix/'.length), d]))])
    .filter(([, files]) => files !== server)
    .map(([id, files]) => `${id} shows ${files}; the folder holds ${server}`);
}

const property = fc.asyncProperty(
  fc.scheduler(), start, fc.commands(acts, { maxCommands: 24, size: 'large' }),
  async (s, setup, commands) => {
    globalThis.indexedDB = new IDBFactory();
    webLocks.queues.clear();
    world = new World(s, setup);
    const w = world;
    try {
      // Each device has visited the class before: its first tab runs.
      for (const d of w.devices) new Tab(d, 0);
      await runUntil(s, w, () => w.tabs.every((t) => t.ready));
      await fc.scheduledModelRun(s, () => ({ model: {}, real: w }), commands);
      await settle(s, w);
      checkGuards(w);
      checkHistory(w);
      checkReports(w);
      checkLists(w);
      await s.waitFor(checkOutboxes(w));
    } catch (err) {
      if (process.env.KLOVIX_SIM_TRACE) traceRun(w, commands);
      throw err;
    } finally {
      for (const t of w.tabs) if (!t.closed) t.close();
      await quiet(s, w);
    }
  });

// KLOVIX_SIM_TRACE=1 shows a failed run's requests.
test('tabs and devices keep every result once, whatever arrives when', () => runSeeded(fc, property, RUNS));
