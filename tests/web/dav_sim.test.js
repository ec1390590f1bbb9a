// A seeded simulation of several devices keeping one class folder through
// the folder client, against the server model with each real server's
// profile and with faults: answers lost after the write, stalled bodies,
// refusals, a restart that drops the locks, a tab closed and opened again.
// fast-check chooses the devices' changes and the order in which every
// request and answer arrives. A failure prints its seed and path; run it
// again with KLOVIX_SIM_SEED=... KLOVIX_SIM_PATH=... node --test dav_sim.test.js
'use strict';

const assert = require('node:assert/strict');
const test = require('node:test');
const { before } = test;
const fc = require('fast-check');

const { pageModule } = require('./page_modules.js');
let KlovixDav;
before(async () => {
  KlovixDav = await pageModule('dav.js');
});
const { DavModel, Clock, PROFILES, ifTokens, latin1, bytesOf, parseXml, seeded, traceRun, runSeeded, FOLDER } =
  require('./dav_model.js');

const URL_BASE = `http://127.0.0.1:8${FOLDER}`;
const RUNS = Number(process.env.KLOVIX_SIM_RUNS) || 3000;
const DEVICES = 3;
const REPORTS = ['ANN.RPT', 'JOSé.RPT'];
const LIST = 'CAT.FIL';
const MARK = '\x1a';
// The end of the simulated time a healthy server must finish in.
const HORIZON_MS = 30 * 60 * 1000;

const utf8Key = (name) => latin1(Buffer.from(name, 'utf8'));
const hidden = (key) => key.startsWith('.');
const sameBytes = (a, b) => Buffer.from(a).equals(Buffer.from(b));
const withoutMark = (text) => {
  let end = text.length;
  while (end > 0 && text[end - 1] === MARK) end--;
  return text.slice(0, end);
};

// One device: a page with its client and an outbox kept in its storage,
// sent in order, a retryable failure tried again after the client's backoff.
class Device {
  constructor(world, id) {
    this.world = world;
    this.id = id;
    this.stored = new Map();
    this.nextId = 1;
    this.known = new Map();
    this.appended = [];
    this.failures = [];
    this.generation = 0;
    this.open();
  }

  // A new page: a new client, the outbox as the storage has it.
  open() {
    const generation = ++this.generation;
    const { model, clock } = this.world;
    this.outbox = [...this.stored].map(([id, op]) => ({ id, op: structuredClone(op) }));
    this.current = null;
    this.draining = false;
    this.listed = false;
    this.blocked = null;
    this.tries = 0;
    const fetch = model.fetchFor(`d${this.id}`, () => this.current);
    this.dav = KlovixDav.client(URL_BASE, {
      parseXml, timers: clock, now: () => clock.now(), random: this.world.random,
      fetch: (url, init) => (generation === this.generation ? fetch(url, init)
        : Promise.reject(new TypeError('the page was closed'))) });
  }

  reload() {
    this.world.reloaded.add(`d${this.id}`);
    this.open();
    this.kick();
  }

  enqueue(op) {
    const id = this.nextId++;
    this.stored.set(id, structuredClone(op));
    this.outbox.push({ id, op });
    this.kick();
  }

  append(name) {
    const record = `"d${this.id}-${this.appended.length}",100\r\n`;
    this.appended.push({ name, record });
    this.enqueue({ kind: 'append', name, tail: bytesOf(record), dropEndMark: false });
  }

  kick() {
    if (!this.draining) this.drain().catch((err) => this.failures.push(err));
  }

  idle() {
    return !this.draining && (!this.outbox.length || this.blocked || this.failures.length);
  }

  async drain() {
    const { generation, dav } = this;
    this.draining = true;
    try {
      while (generation === this.generation && this.outbox.length && !this.blocked) {
        const { id, op } = this.outbox[0];
        try {
          if (!this.listed && this.world.setup.listFirst) {
            // A page reads the folder once before its first change: only
            // then does it know the names of the old desktop form.
            await dav.list();
            if (generation !== this.generation) return;
            this.listed = true;
          }
          this.current = op;
          await this.perform(dav, op, id, generation);
          if (generation !== this.generation) return;
          this.outbox.shift();
          this.stored.delete(id);
          this.tries = 0;
        } catch (err) {
          if (generation !== this.generation) return;
          if (!(err instanceof KlovixDav.DavError)) throw err;
          if (err.unsafe) this.blocked = err.message;
          else if (!err.retryable) throw err;
          else await this.sleep(KlovixDav.retryDelay(this.tries++, this.world.random));
        }
      }
    } finally {
      if (generation === this.generation) this.draining = false;
    }
  }

  sleep(ms) {
    return new Promise((resolve) => this.world.clock.setTimeout(resolve, ms));
  }

  async perform(dav, op, id, generation) {
    const remember = async (changed) => {
      if (generation === this.generation && this.stored.has(id)) {
        this.stored.set(id, structuredClone(changed));
      }
    };
    if (op.kind === 'append') return dav.append(op, remember);
    let done;
    if (op.kind === 'create') done = await dav.putNew(op.name, op.data);
    else if (op.kind === 'replace') done = await dav.replace(op.name, op.data, op.expected);
    else done = await dav.remove(op.name, op.expected);
    if (!done) {
      const there = await dav.get(op.name);
      this.known.set(op.name, there ? there.data : null);
    } else this.known.set(op.name, op.kind === 'delete' ? null : op.data);
    return done;
  }
}

// A change of the list that this device makes from what it knows of it.
function listChange(device, kind) {
  const seen = device.known.get(LIST);
  const data = bytesOf(`"d${device.id}-${device.nextId}"\r\n`);
  if (kind === 'create' && !seen) device.enqueue({ kind, name: LIST, data });
  else if (kind === 'replace' && seen) device.enqueue({ kind, name: LIST, data, expected: seen });
  else if (kind === 'delete' && seen) device.enqueue({ kind, name: LIST, expected: seen });
}

class Act {
  constructor(label, act) {
    this.label = label;
    this.act = act;
  }
  check() {
    return true;
  }
  async run(unused, world) {
    this.act(world);
  }
  toString() {
    return this.label;
  }
}

const device = fc.integer({ min: 0, max: DEVICES - 1 });
const acts = [
  fc.tuple(device, fc.constantFrom(...REPORTS)).map(([d, name]) =>
    new Act(`d${d} appends to ${name}`, (w) => w.devices[d].append(name))),
  fc.tuple(device, fc.constantFrom('create', 'replace', 'delete')).map(([d, kind]) =>
    new Act(`d${d} ${kind}s ${LIST}`, (w) => listChange(w.devices[d], kind))),
  fc.tuple(fc.constantFrom('lost', 'stall', 'resent', 'dropped', 412, 423, 500, 503),
           fc.constantFrom('PUT', 'PUT', 'GET', 'LOCK', 'UNLOCK', 'DELETE', 'PROPFIND', '*'))
    // A write said to be done and never done is a class file's: on the
    // probe it would only teach the client that conditions are ignored.
    .map(([kind, any]) => [kind, kind === 'dropped' ? 'PUT' : any])
    .map(([kind, method]) => new Act(`fault ${kind} on ${method}`,
                                     (w) => w.model.faults.push({ kind, method }))),
  fc.constant(new Act('restart', (w) => w.model.restart())),
  device.map((d) => new Act(`d${d} reloads`, (w) => w.devices[d].reload())),
];

// Where the devices' records went, and where the files began.
const start = fc.record({
  profile: fc.constantFrom(...Object.keys(PROFILES)),
  seed: fc.integer(),
  annHas: fc.constantFrom('', '"OLD",1\r\n', `"OLD",1\r\n${MARK}${MARK}`),
  oldFormJose: fc.boolean(),
  // A list every device has read, to replace or delete at once.
  catHas: fc.constantFrom(null, '"CAT"\r\n'),
  // Whether every page is closed and opened again before the end.
  reopen: fc.boolean(),
  // Whether a page reads the folder before its first change, as the keeper
  // does, or leaves that to the client.
  listFirst: fc.boolean(),
});

function makeWorld(s, setup) {
  const clock = new Clock();
  const model = new DavModel(setup.profile, { clock, step: () => s.schedule(Promise.resolve()) });
  if (setup.annHas) model.put('ANN.RPT', setup.annHas);
  const jose = setup.oldFormJose ? 'JOS\x82.RPT' : null;
  if (jose) model.put(jose, '"OLD",2\r\n');
  if (setup.catHas) model.put(LIST, setup.catHas);
  const world = { clock, model, random: seeded(setup.seed), setup, reloaded: new Set(),
                  keys: { 'ANN.RPT': 'ANN.RPT', 'JOSé.RPT': jose || utf8Key('JOSé.RPT') },
                  initial: new Map([...model.files].map(([k, f]) => [k, latin1(f.data)])) };
  world.devices = Array.from({ length: DEVICES }, (unused, i) => new Device(world, i));
  if (setup.catHas) for (const d of world.devices) d.known.set(LIST, bytesOf(setup.catHas));
  return world;
}

// Lets every device finish: the scheduler runs what is ready, and time
// moves on only when nothing is.
async function settle(s, world) {
  world.model.faults.length = 0;
  if (world.setup.reopen) for (const d of world.devices) d.reload();
  const until = world.clock.now() + HORIZON_MS;
  while (world.clock.now() < until) {
    await s.waitAll();
    await new Promise((resolve) => setImmediate(resolve));
    if (s.count()) continue;
    if (world.devices.every((d) => d.idle())) return;
    if (!world.clock.fire()) break;
  }
  assert.fail('the devices did not finish on a healthy server');
}

// Every PUT, DELETE or MOVE of a class file carries a lock token the server
// granted for it (in an If header naming the file) or a condition that this
// server honours; Apache's Delete never gets an untagged If header.
function checkRequests(world) {
  const { model } = world;
  const e = model.unguardedWrite();
  assert.ok(!e, e && `unguarded ${e.method} of ${e.name}: ${JSON.stringify(e.headers)}`);
  if (!model.profile.untaggedIf424) return;
  for (const write of model.log) {
    if (!['PUT', 'DELETE', 'MOVE'].includes(write.method) || hidden(write.name)) continue;
    assert.ok(ifTokens(write.headers.if || '').every((t) => t.tag), 'an untagged If header');
  }
}

// No change ever went over what another device had written: an append
// keeps what was there, a replace or delete hits only what its device read,
// a create never lands on a file with data.
function checkHistory(world) {
  for (const h of world.model.history) {
    if (hidden(h.name) || !h.before || !h.before.length || h.raced) continue;
    // A PUT the browser sent again writes what is there already.
    if (h.after && sameBytes(h.before, h.after)) continue;
    const what = `${h.method} of ${h.name} by ${h.device}`;
    assert.ok(h.op, `${what} outside any change`);
    const before = latin1(h.before);
    if (h.op.kind === 'append') {
      assert.ok(h.after && latin1(h.after).startsWith(withoutMark(before)), `${what} lost records`);
    } else if (h.op.kind === 'create') {
      assert.fail(`${what}: a create overwrote ${JSON.stringify(before)}`);
    } else {
      assert.ok(h.op.expected && sameBytes(h.before, h.op.expected),
                `${what} changed ${JSON.stringify(before)}, not what it read`);
    }
  }
}

// Each report holds what it began with and every device's records once, in
// the order each device made them.
function checkReports(world) {
  const { model } = world;
  for (const name of REPORTS) {
    const key = world.keys[name];
    if (model.history.some((h) => h.name === key && h.raced)) continue;
    const initial = world.initial.get(key) || '';
    const content = model.text(key) || '';
    const safe = model.profile.locks || model.profile.conditions;
    const made = world.devices.flatMap((d) => d.appended.filter((a) => a.name === name));
    if (!made.length || !safe) {
      assert.equal(content, initial, `${name} changed without a record`);
      continue;
    }
    const base = withoutMark(initial);
    assert.ok(content.startsWith(base), `${name} lost what it began with: ${JSON.stringify(content)}`);
    const records = content.slice(base.length).split(/(?<=\r\n)/).filter(Boolean);
    assert.deepEqual([...records].sort(), made.map((a) => a.record).sort(),
                     `${name}: ${JSON.stringify(content)}`);
    for (const d of world.devices) {
      const own = d.appended.filter((a) => a.name === name).map((a) => a.record);
      assert.deepEqual(records.filter((r) => r.startsWith(`"d${d.id}-`)), own);
    }
  }
  if (world.setup.oldFormJose) assert.ok(!model.files.has(utf8Key('JOSé.RPT')), 'a second JOSé.RPT');
}

function checkEnd(world) {
  for (const d of world.devices) if (d.failures.length) throw d.failures[0];
  const { model } = world;
  if (model.profile.locks || model.profile.conditions) {
    for (const d of world.devices) assert.equal(d.outbox.length, 0, `d${d.id} still has changes`);
  } else {
    for (const d of world.devices) {
      if (d.outbox.length) assert.match(d.blocked, /offers no locks/);
    }
    assert.ok(!model.log.some((e) => !hidden(e.name) && e.method !== 'GET' &&
      e.method !== 'PROPFIND' && e.method !== 'OPTIONS' && e.method !== 'LOCK'),
              'a change sent to a server with no safe form for it');
  }
  // A probe is left only where a fault, a restart or a closed page broke it off.
  const broken = (k) => model.faulted.has(k) ||
    model.log.some((e) => e.name === k && world.reloaded.has(e.device));
  const left = [...model.files.keys()].filter((k) => hidden(k) && !broken(k));
  assert.deepEqual(left, [], 'a probe left behind');
}

const property = fc.asyncProperty(
  fc.scheduler(), start, fc.commands(acts, { maxCommands: 14 }),
  async (s, setup, commands) => {
    const world = makeWorld(s, setup);
    await fc.scheduledModelRun(s, () => ({ model: {}, real: world }), commands);
    try {
      await settle(s, world);
      checkEnd(world);
      checkRequests(world);
      checkHistory(world);
      checkReports(world);
    } catch (err) {
      if (process.env.KLOVIX_SIM_TRACE) traceRun(world, commands);
      throw err;
    }
  });

// KLOVIX_SIM_TRACE=1 shows a failed run's requests.
test('devices keep one class folder on every server, whatever arrives when',
  () => runSeeded(fc, property, RUNS));
