// Where the class lives and how the page keeps it: the setting of the class
// folder (klovix.json beside the page, ?class= in the address), the two
// keepers of a class (this browser's storage; a WebDAV class folder with a
// copy and an outbox in this browser), and the joining of the program's
// files in memory to the keeper.
import * as KlovixSync from './class-sync.js';
import * as KlovixDav from './dav.js';
import * as KlovixSettings from './site-settings.js';

// The browser's own objects, a window's or a worker's.
const root = globalThis;

  const { diff, applyOp, openDb, promised, done, exclusive, equalBytes, isList, growsByRecords } =
    KlovixSync;

  // --- settings -----------------------------------------------------------

  // The site's klovix.json (site-settings.js reads it for every part).
  const siteSettings = () => KlovixSettings.json();

  // A folder address: absolute, http or https, no login in it, ending in a
  // slash, its path's escapes well formed; null otherwise.
  function folderUrl(text, base) {
    if (typeof text !== 'string' || !text.trim()) return null;
    let url;
    try {
      url = new URL(text.trim(), base);
      decodeURIComponent(url.pathname);
    } catch (err) {
      return null;
    }
    if (url.protocol !== 'http:' && url.protocol !== 'https:') return null;
    if (url.username || url.password) return null;
    url.search = '';
    url.hash = '';
    if (!url.pathname.endsWith('/')) url.pathname += '/';
    return url.href;
  }

  // Which class folder the page uses: {folder (or null for this browser's
  // own class), refused (a line saying why the address's one is not used)}.
  function chooseFolder(settings, pageUrl) {
    const page = new URL(pageUrl);
    const fromSite = folderUrl(settings.classFolder, page.href);
    const asked = page.searchParams.get('class');
    if (asked === null) return { folder: fromSite, refused: null };
    const folder = folderUrl(asked, page.href);
    if (!folder) {
      return { folder: fromSite,
               refused: 'The class folder in the address is not used: it is not a web address ' +
                        'of a folder, or it holds a login.' };
    }
    const allowed = (Array.isArray(settings.allowedClassFolders) ? settings.allowedClassFolders : [])
      .map((entry) => folderUrl(entry, page.href)).filter(Boolean);
    if (new URL(folder).origin === page.origin || allowed.some((a) => folder.startsWith(a))) {
      return { folder, refused: null };
    }
    return { folder: fromSite,
             refused: `The class folder ${new URL(folder).host} in the address is not used: ` +
                      'it is on another site, and klovix.json does not allow it.' };
  }

  // "files.school.example/klovix/class5" for the line below the picture.
  function shownFolder(folder) {
    const url = new URL(folder);
    let where = url.pathname;
    try {
      where = decodeURIComponent(where);
    } catch (err) {
      // A folder's escapes are checked when it is chosen; shown as it is.
    }
    return `${url.host}${where.replace(/\/$/, '')}`;
  }


  const REASONS = { 401: 'Unauthorized', 403: 'Forbidden', 404: 'Not Found',
                    405: 'Method Not Allowed', 409: 'Conflict', 412: 'Precondition Failed',
                    413: 'Payload Too Large', 423: 'Locked', 424: 'Failed Dependency',
                    500: 'Internal Server Error', 502: 'Bad Gateway', 503: 'Service Unavailable',
                    507: 'Insufficient Storage' };

  // The names an operation's change ends up under: its own, and the free
  // name a taken list moved to.
  const namesOf = (ops) => {
    const names = new Set();
    for (const op of ops) {
      names.add(op.name);
      if (op.movedTo) names.add(op.movedTo);
    }
    return names;
  };

  // --- this browser's own class -------------------------------------------

  // The class in this browser's storage, in the entries IDBFS would keep under
  // `path`, changed operation by operation, so that tabs never undo each
  // other's changes. `load(names)` reads only the files named (all without).
  function localKeeper(path) {
    const key = (name) => `${path}/${name}`;
    const open = () => openDb(path, 21, {}, (db, tx) => {
      const store = db.objectStoreNames.contains('FILE_DATA')
        ? tx.objectStore('FILE_DATA') : db.createObjectStore('FILE_DATA');
      if (!store.indexNames.contains('timestamp')) {
        store.createIndex('timestamp', 'timestamp', { unique: false });
      }
    });
    let dbPromise = null;
    const db = () => (dbPromise = dbPromise || open());
    const fileOf = (value) => (value && value.contents
      ? { data: new Uint8Array(value.contents), mtime: value.timestamp } : null);

    async function loadAll() {
      const store = (await db()).transaction(['FILE_DATA']).objectStore('FILE_DATA');
      const range = IDBKeyRange.bound(`${path}/`, `${path}/\uffff`);
      const [keys, values] = await Promise.all([promised(store.getAllKeys(range)),
                                                promised(store.getAll(range))]);
      const files = new Map();
      keys.forEach((k, i) => {
        const name = k.slice(path.length + 1);
        const file = fileOf(values[i]);
        if (!name.includes('/') && file) files.set(name, file);
      });
      return files;
    }

    async function load(names) {
      if (!names) return loadAll();
      const store = (await db()).transaction(['FILE_DATA']).objectStore('FILE_DATA');
      const list = [...names];
      const values = await Promise.all(list.map((name) => promised(store.get(key(name)))));
      const files = new Map();
      list.forEach((name, i) => {
        const file = fileOf(values[i]);
        if (file) files.set(name, file);
      });
      return files;
    }

    // The names the class has, without their contents: a list whose name is
    // taken needs them to find a free one.
    async function allNames() {
      const store = (await db()).transaction(['FILE_DATA']).objectStore('FILE_DATA');
      const range = IDBKeyRange.bound(`${path}/`, `${path}/\uffff`);
      const keys = await promised(store.getAllKeys(range));
      return keys.map((k) => k.slice(path.length + 1)).filter((n) => !n.includes('/'));
    }

    async function commit(ops) {
      return exclusive(`klovix-class ${path}`, async () => {
        const current = new Map([...(await load(namesOf(ops)))].map(([n, f]) => [n, f.data]));
        const taken = ops.some((op) => op.kind === 'create' && isList(op.name) && current.has(op.name));
        if (taken) {
          for (const name of await allNames()) if (!current.has(name)) current.set(name, null);
        }
        const written = new Set();
        const notes = [];
        for (const op of ops) {
          const name = applyOp(current, op);
          if (op.movedTo) notes.push(op);
          if (name !== null) written.add(name);
        }
        const tx = (await db()).transaction(['FILE_DATA'], 'readwrite');
        const store = tx.objectStore('FILE_DATA');
        const now = new Date();
        for (const name of written) {
          if (current.has(name)) {
            store.put({ timestamp: now, mode: 33206, contents: current.get(name) }, key(name));
          } else store.delete(key(name));
        }
        store.put({ timestamp: now, mode: 16895 }, path);
        await done(tx);
        return notes;
      });
    }

    return { load, commit, pending: async () => [], send: async () => {} };
  }

  // A class kept only in this page's memory, for a browser that keeps no
  // files for the page: it works until the page closes.
  function memoryKeeper() {
    const files = new Map();
    const now = () => new Date();
    return {
      memory: true,
      async load(names) {
        const out = new Map();
        for (const name of names || files.keys()) {
          if (files.has(name)) out.set(name, { data: files.get(name), mtime: now() });
        }
        return out;
      },
      async commit(ops) {
        const notes = [];
        for (const op of ops) {
          applyOp(files, op);
          if (op.movedTo) notes.push(op);
        }
        return notes;
      },
      pending: async () => [],
      send: async () => {},
    };
  }

  // --- a class folder -------------------------------------------------------

  // A stuck change waits 1 s before it is tried again, then twice as long
  // each time, at most a minute; with nothing to send, the folder is asked
  // once a minute.
  const RETRY_FIRST_MS = 1000;
  const RETRY_MOST_MS = 60000;
  const IDLE_MS = 60000;
  // A first visit reads this many files at once.
  const PARALLEL_GETS = 6;
  // The reports and logs a first visit leaves for later come this many at
  // a time, in groups copied in one transaction each, a short pause between
  // groups leaving the page to the program.
  const REST_PARALLEL = 1;
  const REST_GROUP = 32;
  const REST_PAUSE_MS = 100;
  // The screens that need the whole class fetch it in groups this large.
  const WHOLE_GROUP = 48;
  // A file the program waits for is said on the line after this long, and
  // asked for again at least this often while the folder fails.
  const WAIT_SHOWN_MS = 400;
  const NEED_RETRY_MOST_MS = 5000;
  // A new file taken and gone again this often in a row is left for later.
  const CREATE_TRIES = 3;

  // What tells whether a file changed on the folder: its ETag, else its
  // date and length; null when the listing gives neither.
  const versionOf = (entry) => entry.version || entry.etag || null;
  // Whether the listing's `entry` is newer than the copy's version in `had`.
  const changedFrom = (had, entry) => versionOf(entry) === null || had.get(entry.name) !== versionOf(entry);

  // The reports and logs listed on a class folder that this browser has no
  // copy of yet: a first visit starts the program without them. Their names
  // are kept with the copy (meta `rest`), so that a page closed before they
  // all came knows on its next visit what it lacks. They come in the
  // background, and at once when the program needs one; only then are they
  // put into the program's files (attach's `need`), so that the background
  // costs the program nothing while it runs.
  function laterFiles({ store, readAll, timers, backoffMs, isClosed, busy }) {
    const waiting = new Map(); // name -> the version the listing gave
    // name -> the promise of the group asked for it. The background's own
    // groups are not waited for: a file the program needs is fetched at
    // once, not after the rest of a group that may be slow.
    const arriving = new Map();
    let running = null;

    const pause = (ms) => new Promise((resolve) => timers.set(resolve, ms));
    const persist = () => store.setMeta('rest', [...waiting]);
    const matching = (test) => [...waiting.keys()].filter(test);

    async function add(entries) {
      for (const entry of entries) waiting.set(entry.name, versionOf(entry));
      await persist();
    }

    async function resume() {
      const kept = await store.getMeta('rest');
      if (Array.isArray(kept)) for (const [name, version] of kept) waiting.set(name, version);
    }

    // Fetches `names` and copies them in one transaction; a file copied
    // meanwhile (by another tab, or another fetch of this one) stays as it
    // was copied first.
    async function group(names, parallel, onEach = () => {}) {
      const entries = names.map((name) => ({ name, version: waiting.get(name) }));
      const read = await readAll(entries, onEach, parallel);
      const left = [...waiting].filter(([name]) => !names.includes(name));
      await store.settle(read.map(([name, data, version]) => [name, data, version, undefined]),
                         { rest: left });
      for (const name of names) waiting.delete(name);
    }

    function asked(names, onEach) {
      const promise = group(names, PARALLEL_GETS, onEach);
      const forget = () => {
        for (const name of names) if (arriving.get(name) === promise) arriving.delete(name);
      };
      for (const name of names) arriving.set(name, promise);
      promise.then(forget, forget);
      return promise;
    }

    // The names of `test` still to fetch; those another tab copied meanwhile
    // wait no more.
    async function stillWaiting(test) {
      const names = matching(test);
      if (!names.length) return names;
      const { copy } = await store.named(names);
      for (const name of copy.keys()) waiting.delete(name);
      return names.filter((name) => !copy.has(name));
    }

    // Fetches the files of `test` once: those on their way are waited for,
    // the others fetched in groups. Fails as the folder does.
    async function fetchOnce(test, onEach = () => {}) {
      const names = await stillWaiting(test);
      const others = names.filter((name) => arriving.has(name)).map((name) => arriving.get(name));
      const free = names.filter((name) => !arriving.has(name));
      // One group after another: the whole class at once would ask the
      // folder for every file at the same moment.
      for (let i = 0; i < free.length; i += WHOLE_GROUP) await asked(free.slice(i, i + WHOLE_GROUP), onEach);
      await Promise.all(others);
    }

    // Waits until no file of `test` waits, however long the folder takes:
    // the program must never see such a file missing. Each failure is told
    // to `onFailed` and tried again with backoff.
    async function need(test, onFailed) {
      for (let tries = 1; matching(test).length; tries++) {
        try {
          await fetchOnce(test);
        } catch (err) {
          onFailed(err);
          await pause(Math.min(NEED_RETRY_MOST_MS, backoffMs(tries)));
        }
      }
    }

    // The background: a group at a time, a pause after each, none while
    // this device sends.
    function start() {
      if (running || !waiting.size) return;
      running = (async () => {
        for (let tries = 0; waiting.size && !isClosed();) {
          while (busy()) await pause(REST_PAUSE_MS);
          const names = [...waiting.keys()].filter((name) => !arriving.has(name)).slice(0, REST_GROUP);
          try {
            await (names.length ? group(names, REST_PARALLEL) : Promise.all(arriving.values()));
            tries = 0;
          } catch (err) {
            await pause(backoffMs(++tries));
          }
          await pause(REST_PAUSE_MS);
        }
      })().finally(() => {
        running = null;
      });
    }

    return { add, resume, start, need, fetchOnce, has: (name) => waiting.has(name),
             names: () => [...waiting.keys()], size: () => waiting.size };
  }

  // The class in a WebDAV folder: this browser keeps a copy of it and an
  // outbox of the changes not yet sent, so that the class works offline and
  // no change is lost when the page closes. `report(event)` hears the state
  // for the line below the picture. `options`: dav (a client), store (where
  // the copy and outbox live), timers {set, clear}, now, random, idleMs.
  function folderKeeper(folder, report = () => {}, options = {}) {
    const store = options.store || KlovixSync.idbFolderStore(`klovix-folder ${folder}`);
    // What the server offers is kept with the folder's copy, so that a
    // device probes the folder once, not at every visit.
    const dav = options.dav || KlovixDav.client(folder, {
      kept: { load: () => store.getMeta('server'), save: (learnt) => store.setMeta('server', learnt) } });
    const timers = options.timers ||
      { set: (fn, ms) => setTimeout(fn, ms), clear: (id) => clearTimeout(id) };
    const now = options.now || (() => Date.now());
    const random = options.random || Math.random;
    const idleMs = options.idleMs || IDLE_MS;
    const DavError = KlovixDav.DavError;
    const watchers = new Set();
    const stuck = new Map(); // name -> {tries, until, error}
    let offlineTries = 0;
    // Readings of the folder that failed in a row (an answer that is no
    // listing): tried again with the same backoff, not a minute later.
    let readFailures = 0;
    let timer = null;
    let closed = false;

    const backoffMs = (tries) =>
      Math.min(RETRY_MOST_MS, RETRY_FIRST_MS * 2 ** Math.min(tries - 1, 16) * (1 + 0.2 * random()));
    let writes = 0;
    const ownMark = () => `own ${now()} ${++writes} ${random()}`;
    const isOffline = (err) => err instanceof DavError && err.offline && !err.status;
    const later = laterFiles({ store, readAll, timers, backoffMs, isClosed: () => closed,
                               busy: () => sending > 0 });
    let sending = 0;

    // A pending operation on `files`, as the folder will take it; a new
    // list over a taken name shows as this device's until the folder has
    // settled which name it keeps.
    function pendingOn(files, op) {
      const have = files.get(op.name);
      if (op.kind === 'create' && isList(op.name) && have !== undefined && !equalBytes(have, op.data)) {
        files.set(op.name, op.data);
      } else applyOp(files, { ...op });
    }

    // The class as it will be once the outbox is sent (only the files
    // `names` when given): {data, mtime} by name.
    async function load(names) {
      const { copy, outbox } = names ? await store.named(names) : await store.all();
      const files = new Map([...copy].map(([n, f]) => [n, f.data]));
      for (const { op } of outbox) pendingOn(files, op);
      const at = new Date();
      const view = new Map();
      for (const [name, data] of files) {
        if (names && !names.includes(name)) continue;
        view.set(name, { data, mtime: copy.has(name) ? copy.get(name).mtime : at });
      }
      return view;
    }

    async function commit(ops) {
      await store.add(ops);
      return [];
    }

    const pending = async () => (await store.outbox()).map((entry) => entry.op);
    const copyOf = async (name) => (await store.named([name])).copy.get(name) || null;

    // A new file whose name the folder has: the same bytes are one file; a
    // list is kept under a free name; a report or log begun on two devices
    // gets this device's records after the other's; a speed file or switch
    // made elsewhere first stays.
    async function sendCreate(op, remember, tries = 1) {
      // A report's try whose answer never came may have made the file, which
      // others' records may follow by now: the try is kept in the outbox, so
      // that a later one finds its records at the beginning.
      const triedBefore = op.tried === true;
      if (growsByRecords(op.name) && !triedBefore) await remember({ ...op, tried: true });
      if (await dav.putNew(op.name, op.data)) return { copy: [[op.name, op.data]] };
      const there = await dav.get(op.name);
      if (!there) {
        if (tries >= CREATE_TRIES) throw new DavError(`the name ${op.name} is held on the class folder`);
        return sendCreate(op, remember, tries + 1);
      }
      if (equalBytes(there.data, op.data)) return { copy: [[op.name, there.data]] };
      if (isList(op.name)) return keepUnderFreeName(op, there.data);
      if (growsByRecords(op.name) && op.data.length) {
        const appended = { kind: 'append', name: op.name, tail: op.data,
                           attempt: triedBefore ? { length: 0, version: null } : null };
        await remember(appended);
        return sendOne(appended, remember);
      }
      return { copy: [[op.name, there.data]] };
    }

    async function keepUnderFreeName(op, theirs) {
      const taken = new Set((await dav.list()).map((f) => f.name));
      taken.add(op.name);
      for (let tries = 0; tries < 50; tries++) {
        const free = KlovixSync.freeName(op.name, taken);
        if (!free) break;
        if (await dav.putNew(free, op.data)) {
          return { copy: [[free, op.data], [op.name, theirs]],
                   note: `the list ${op.name} was taken on the class folder meanwhile; ` +
                         `this one is kept as ${free}` };
        }
        taken.add(free);
      }
      throw new DavError(`no free name for the list ${op.name}`);
    }

    // One operation on the server: {copy: [[name, bytes or null]], note}.
    async function sendOne(op, remember) {
      switch (op.kind) {
        case 'create':
          return sendCreate(op, remember);
        case 'append': {
          await dav.append(op, remember);
          const had = await copyOf(op.name);
          const files = new Map(had ? [[op.name, had.data]] : []);
          applyOp(files, { ...op });
          return { copy: [[op.name, files.get(op.name)]] };
        }
        case 'replace': {
          if ((await dav.replace(op.name, op.data, op.was)) !== false) return { copy: [[op.name, op.data]] };
          // Changed on the folder since this device read it.
          const there = await dav.get(op.name);
          if (!there) return sendCreate({ kind: 'create', name: op.name, data: op.data }, remember);
          if (isList(op.name)) return keepUnderFreeName(op, there.data);
          return { copy: [[op.name, there.data]],
                   note: `${op.name} was changed on the class folder meanwhile; that one is kept` };
        }
        case 'delete':
          // A file changed meanwhile stays; the next reading brings it back.
          if (await dav.remove(op.name, op.was)) return { copy: [[op.name, null]] };
          return { copy: [], names: [op.name] };
        default:
          return { copy: [] };
      }
    }

    // Sends what waits: each file's changes in the order they were made,
    // the files side by side, so that one file's refused or stuck change
    // holds back only that file's later ones. A change without an answer
    // stops the round: the folder is not there.
    async function sendRounds(outcome) {
      for (;;) {
        const heads = new Map();
        for (const entry of await store.outbox()) {
          if (!heads.has(entry.op.name)) heads.set(entry.op.name, entry);
        }
        let progress = false;
        for (const { key, op } of heads.values()) {
          const hold = stuck.get(op.name);
          if (hold && hold.until > now()) continue;
          let result;
          try {
            result = await sendOne(op, (changed) => store.update(key, changed));
          } catch (err) {
            if (!(err instanceof DavError) || isOffline(err)) throw err;
            const tries = hold ? hold.tries + 1 : 1;
            stuck.set(op.name, { tries, until: now() + backoffMs(tries), error: err });
            continue;
          }
          stuck.delete(op.name);
          await store.finish(key, result.copy.map(([n, data]) => [n, data, ownMark()]));
          for (const [name] of result.copy) outcome.changed.add(name);
          for (const name of result.names || []) outcome.changed.add(name);
          if (result.note) outcome.notes.push(result.note);
          progress = true;
        }
        if (!progress) return;
      }
    }

    // Reads what changed on the folder into the copy: the listing, then the
    // files whose version changed, several at once, the lists, speed file
    // and switches before the reports and logs. Gives the names changed.
    async function pull(onProgress = () => {}) {
      // Read before the listing: a file this device wrote after it is no
      // file the listing lacks.
      const had = await store.versions();
      const listed = await dav.list();
      // What the server offers is learnt now, while nothing waits, so that
      // the probe's requests never stand in front of a result.
      if (dav.capabilities) dav.capabilities().catch(() => {});
      const names = new Set(listed.map((entry) => entry.name));
      const wanted = listed.filter((e) => !later.has(e.name) && changedFrom(had, e));
      const changed = new Set();
      let count = 0;
      onProgress(0, wanted.length);
      for (const group of [wanted.filter((e) => !growsByRecords(e.name)),
                           wanted.filter((e) => growsByRecords(e.name))]) {
        const read = await readAll(group, () => onProgress(++count, wanted.length));
        await store.settle(read.map(([name, data, version]) => [name, data, version, had.get(name)]));
        for (const [name] of read) changed.add(name);
      }
      const gone = [...had.keys()].filter((name) => !names.has(name));
      if (gone.length) await store.settle(gone.map((name) => [name, null, null, had.get(name)]));
      for (const name of gone) changed.add(name);
      if (!(await store.getMeta('read'))) await store.setMeta('read', true);
      return changed;
    }

    // A first visit's reading: the listing, then every file but the
    // reports and logs this browser has no copy of, which come later; the
    // program may start once it is done.
    async function firstRead(onProgress = () => {}) {
      const had = await store.versions();
      const listed = await dav.list();
      if (dav.capabilities) dav.capabilities().catch(() => {});
      const wanted = listed.filter((e) => !later.has(e.name) && changedFrom(had, e));
      const left = wanted.filter((e) => growsByRecords(e.name) && !had.has(e.name));
      const now = wanted.filter((e) => !left.includes(e));
      // Kept before anything is copied: a copy is never taken for the class
      // while what it lacks is not written down.
      await later.add(left);
      let count = 0;
      onProgress(0, now.length);
      const read = await readAll(now, () => onProgress(++count, now.length));
      await store.settle(read.map(([name, data, version]) => [name, data, version, had.get(name)]));
      if (!(await store.getMeta('read'))) await store.setMeta('read', true);
      later.start();
    }

    // Every file of the class, for the screens that read them all.
    async function whole(onProgress = () => {}) {
      const total = later.size();
      let count = 0;
      onProgress(0, total);
      while (later.size()) await later.fetchOnce(() => true, () => onProgress(++count, total));
    }

    // Waits until no file of `test` (a test of names) is still to come,
    // saying so on the line when it takes long or the folder fails.
    async function need(test) {
      const names = later.names().filter(test);
      if (!names.length) return;
      const what = names.length === 1 ? names[0] : `${names.length} files`;
      let shown = false;
      const say = (message) => {
        shown = true;
        report({ state: 'reading', message });
      };
      const slow = timers.set(() => say(`reading ${what} from the class folder…`), WAIT_SHOWN_MS);
      try {
        await later.need(test, (err) => {
          const why = isOffline(err) ? 'no answer' : err.message;
          say(`${what} is not in this browser yet and the class folder cannot be read (${why}); ` +
              'trying again…');
        });
      } finally {
        timers.clear(slow);
        if (shown && lastState) report(lastState);
      }
    }

    // [[name, bytes or null, version]] of the listing's `entries`.
    async function readAll(entries, onEach, parallel = PARALLEL_GETS) {
      const out = [];
      let next = 0;
      const worker = async () => {
        while (next < entries.length) {
          const entry = entries[next++];
          const file = await dav.get(entry.name);
          out.push([entry.name, file ? file.data : null, versionOf(entry)]);
          onEach();
        }
      };
      await Promise.all(Array.from({ length: Math.min(parallel, entries.length) }, worker));
      return out;
    }

    // Only one tab of the profile sends at a time; the others wait their
    // turn. Pulling is apart from it, so that a slow folder never holds a
    // result back.
    function locked(name, body, ifAvailable = false) {
      const locks = root.navigator && root.navigator.locks;
      if (!locks) return body();
      if (!ifAvailable) return locks.request(`${name} ${folder}`, body);
      return locks.request(`${name} ${folder}`, { ifAvailable: true },
                           (lock) => (lock ? body() : new Set()));
    }

    function stateOf(outcome, waiting) {
      const err = outcome.error || outcome.pullError;
      const { notes } = outcome;
      if (isOffline(err)) return { state: 'offline', waiting, notes };
      const names = new Set(waiting.map((op) => op.name));
      for (const name of [...stuck.keys()]) if (!names.has(name)) stuck.delete(name);
      const held = [...stuck.values()];
      const unsafe = held.find((hold) => hold.error.unsafe);
      if (unsafe) return { state: 'unsafe', message: unsafe.error.message, waiting, notes };
      const problem = held.length ? held[0].error : err;
      if (problem && problem.status) {
        return { state: 'refused', status: problem.status,
                 text: problem.statusText || REASONS[problem.status] || '', waiting, notes };
      }
      if (problem) return { state: 'failed', message: problem.message, waiting, notes };
      if (waiting.length) return { state: 'waiting', waiting, notes };
      return { state: 'saved', notes, changed: outcome.changed };
    }

    // When to look again: a stuck change's turn, the folder's when it gave
    // no answer or no listing, else a minute on.
    function schedule(waiting) {
      if (timer !== null) timers.clear(timer);
      timer = null;
      if (closed) return;
      let delay = idleMs;
      if (offlineTries) delay = backoffMs(offlineTries);
      else if (readFailures) delay = backoffMs(readFailures);
      const names = new Set(waiting.map((op) => op.name));
      for (const [name, hold] of stuck) {
        if (names.has(name)) delay = Math.min(delay, Math.max(0, hold.until - now()));
      }
      keeper.nextMs = delay;
      timer = timers.set(() => {
        timer = null;
        send();
      }, delay);
    }

    // Each of sending and reading runs once at a time in this tab; a call
    // while one runs makes it go round once more, and waits for that.
    function flight(body) {
      let running = null;
      let again = false;
      return () => {
        if (running) {
          again = true;
          return running;
        }
        running = (async () => {
          try {
            do {
              again = false;
              await body();
            } while (again && !closed);
          } finally {
            running = null;
          }
        })();
        return running;
      };
    }

    let sendError = null;
    let pullError = null;
    let notes = [];
    let changedSince = false;
    let lastState = null;
    const tellChanged = (names) => {
      if (!names.size) return;
      changedSince = true;
      for (const watcher of watchers) watcher(names);
    };

    const flushOutbox = flight(async () => {
      const outcome = { changed: new Set(), notes };
      try {
        await locked('klovix-send', () => sendRounds(outcome));
        sendError = null;
      } catch (err) {
        sendError = err;
      }
      tellChanged(outcome.changed);
    });

    const readFolder = flight(async () => {
      if (isOffline(sendError)) return;
      try {
        tellChanged(await locked('klovix-pull', () => pull(), true));
        pullError = null;
      } catch (err) {
        pullError = err;
      }
    });

    // Sends what waits, at once, then reads what changed (a slow reading
    // never holds a send back), then says the state and when to look again.
    async function send() {
      report({ state: 'sending' });
      sending++;
      try {
        await flushOutbox();
      } finally {
        sending--;
      }
      await readFolder();
      const error = sendError || pullError;
      offlineTries = isOffline(error) ? offlineTries + 1 : 0;
      readFailures = pullError && !isOffline(pullError) ? readFailures + 1 : 0;
      const waiting = await pending().catch(() => []);
      const event = stateOf({ error: sendError, pullError, notes, changed: changedSince }, waiting);
      if (event.state === 'saved') {
        notes = [];
        changedSince = false;
      }
      report(event);
      lastState = event;
      schedule(waiting);
    }

    const keeper = {
      folder, dav, load, commit, pending, send, pull, firstRead, whole, need, nextMs: null,
      // A later visit: what an earlier one left to fetch comes now.
      resume: async () => {
        await later.resume();
        later.start();
      },
      // The files still to come from the folder (a first visit's reports).
      laterNames: () => later.names(),
      // No copy yet, nor a reading of the folder (an empty one) before.
      firstVisit: async () => !(await store.getMeta('read')) && !(await store.versions()).size,
      watch: (fn) => watchers.add(fn),
      // The teacher's clearing of a change that cannot be sent.
      clear: async (name) => {
        for (const { key, op } of await store.outbox()) if (op.name === name) await store.removeOp(key);
        stuck.delete(name);
      },
      stuck: () => [...stuck].map(([name, hold]) => ({ name, tries: hold.tries,
                                                       message: hold.error.message })),
      close: () => {
        closed = true;
        if (timer !== null) timers.clear(timer);
        timer = null;
      },
    };
    return keeper;
  }

  // --- the page's class -------------------------------------------------

  const sameFile = (a, b) => (a === undefined ? b === undefined : b !== undefined && equalBytes(a, b));

  // Joins the program's files in memory (the directory `path` of `FS`) to
  // the keeper. The file system's calls the program makes mark the files it
  // touches; `save()` turns only those files' changes into operations for
  // the keeper. The other tabs' and devices' changes come into the files
  // between the program's file operations, file by file.
  function attach(FS, path, keeper, options = {}) {
    const { onState = () => {}, onNote = () => {}, retryMs = 2000 } = options;
    const timers = options.timers ||
      { set: (fn, ms) => setTimeout(fn, ms), clear: (id) => clearTimeout(id) };
    const channelName = `klovix-class ${keeper.folder || path}`;
    const channel = root.BroadcastChannel ? new root.BroadcastChannel(channelName) : null;
    const orig = { writeFile: FS.writeFile, unlink: FS.unlink, utime: FS.utime };
    const known = new Map(); // name -> the bytes the keeper has, as the files show them
    // Files the keeper is still to bring (a first visit's reports): none of
    // them may look missing to the program before it is in the files.
    const coming = new Set(keeper.laterNames ? keeper.laterNames() : []);
    const touched = new Set(); // files the program changed since they were kept
    const unlinked = new Set(); // touched files the program deleted on the way
    const deferred = new Set();
    let deferAll = false;
    let deferTimer = null;
    let openStreams = 0;
    let quiet = false; // the page itself is writing the files
    let chain = Promise.resolve();
    let scheduled = false;
    let failures = 0;

    const full = (name) => `${path}/${name}`;
    const inClass = (p) => typeof p === 'string' && p.startsWith(`${path}/`);

    function readFile(name) {
      try {
        if (!FS.isFile(FS.stat(full(name)).mode)) return undefined;
        return FS.readFile(full(name));
      } catch (err) {
        return undefined;
      }
    }

    // A class file's name from a path the program gave, or null: names with
    // a leading dot are the program's files in the making.
    function classNameOf(p) {
      if (typeof p !== 'string') return null;
      let at = p;
      if (!at.startsWith('/') && FS.cwd) at = `${FS.cwd().replace(/\/$/, '')}/${at}`;
      if (!inClass(at)) return null;
      const name = at.slice(path.length + 1);
      return name && !name.includes('/') && !name.startsWith('.') ? name : null;
    }

    const classNames = () => FS.readdir(path).filter((n) => !n.startsWith('.') && readFile(n) !== undefined);

    // Puts the keeper's `view` of the files `names` into the files, each
    // only when the files hold nothing unsaved of it and no class file is
    // open; gives the names that must wait.
    function show(view, names) {
      if (openStreams > 0 || touched.size > 0) return [...names];
      const later = [];
      quiet = true;
      try {
        for (const name of names) {
          const have = readFile(name);
          if (!sameFile(have, known.get(name))) {
            later.push(name);
            continue;
          }
          const want = view.get(name);
          if (!want) {
            if (have !== undefined) orig.unlink.call(FS, full(name));
            known.delete(name);
            continue;
          }
          if (have === undefined || !equalBytes(have, want.data)) put(name, want);
          known.set(name, want.data);
          coming.delete(name);
        }
      } finally {
        quiet = false;
      }
      return later;
    }

    function put(name, want) {
      orig.writeFile.call(FS, full(name), want.data);
      if (want.mtime) {
        const ms = new Date(want.mtime).getTime();
        orig.utime.call(FS, full(name), ms, ms);
      }
    }

    // What the program names: the file at `p`, or with `pattern` (* and ?,
    // base and extension apart) the files of the directory `p` it matches.
    function namesTest(p, pattern) {
      if (pattern === null || pattern === undefined) {
        const name = classNameOf(p);
        return (n) => n === name;
      }
      if (p.replace(/\/$/, '') !== path) return () => false;
      const glob = (text) => new RegExp(`^${text.replace(/[.+^${}()|[\]\\]/g, '\\$&')
        .replace(/\*/g, '.*').replace(/\?/g, '.')}$`, 'u');
      const [base, ext = ''] = pattern.split('.');
      const [baseTest, extTest] = [glob(base), glob(ext)];
      return (n) => {
        const [b, e = ''] = n.split('.');
        return baseTest.test(b) && extTest.test(e);
      };
    }

    // Whether the program may use the file at `p` now, or must wait for it
    // (`need`); a listing of the directory `p` shows the files `comingTo`
    // gives as if they were there.
    const ready = (p) => !coming.size || !coming.has(classNameOf(p));
    const comingTo = (p, pattern) => [...coming].filter(namesTest(p, pattern));

    // Waits until the files the program names (as for namesTest) are in
    // the files, as the keeper brought them; never fails, so no file on
    // its way is ever taken for missing.
    async function need(p, pattern) {
      const test = namesTest(p, pattern);
      for (let tries = 0; ; tries++) {
        const names = [...coming].filter(test);
        if (!names.length) return;
        try {
          await keeper.need(test);
          arrived(names, await keeper.load(names));
        } catch (err) {
          onState({ state: 'failed', message: err.message });
          await new Promise((resolve) => timers.set(resolve, Math.min(5000, 200 * 2 ** tries)));
        }
      }
    }

    // The program waits, so nothing but this writes the files just now;
    // a file the program already has is its own.
    function arrived(names, view) {
      quiet = true;
      try {
        for (const name of names) {
          const want = view.get(name);
          if (want && readFile(name) === undefined && !known.has(name)) {
            put(name, want);
            known.set(name, want.data);
          }
          coming.delete(name);
        }
      } finally {
        quiet = false;
      }
    }

    // Shows the keeper's files `names` (all of them without).
    async function refresh(names) {
      const view = await keeper.load(names ? [...names] : undefined);
      const wanted = names || new Set([...view.keys(), ...classNames(), ...known.keys()]);
      const later = show(view, wanted);
      if (!later.length) return;
      if (!names) deferAll = true;
      for (const name of later) deferred.add(name);
      if (deferTimer !== null) return;
      deferTimer = timers.set(() => {
        deferTimer = null;
        const again = deferAll ? null : new Set(deferred);
        deferAll = false;
        deferred.clear();
        queue(() => refresh(again));
      }, 200);
    }

    function queue(step) {
      chain = chain.then(step).catch((err) => onState({ state: 'failed', message: err.message }));
      return chain;
    }

    function tell(names) {
      if (channel) channel.postMessage({ names: [...names] });
    }

    // The touched files' changes to the keeper. What the keeper has is
    // known only once it has them: a failed save is tried again, and its
    // warning stays until it is saved.
    async function commitChanges() {
      scheduled = false;
      if (!touched.size) return;
      const names = [...touched];
      const gone = [...unlinked];
      touched.clear();
      unlinked.clear();
      const now = new Map();
      const before = new Map();
      for (const name of names) {
        const data = readFile(name);
        if (data !== undefined) now.set(name, data);
        if (known.has(name)) before.set(name, known.get(name));
      }
      // A file deleted and made again since it was kept is a deletion, then
      // a new file: as one replacement, a report deleted on this device and
      // grown elsewhere meanwhile would lose the new file's results.
      const remade = gone.filter((name) => before.has(name) && now.has(name));
      const ops = remade.map((name) => ({ kind: 'delete', name, was: before.get(name) }));
      for (const name of remade) before.delete(name);
      ops.push(...diff(before, now));
      let notes = [];
      if (ops.length) {
        try {
          notes = (await keeper.commit(ops)) || [];
        } catch (err) {
          for (const name of names) touched.add(name);
          for (const name of gone) unlinked.add(name);
          failed(err);
          return;
        }
        for (const name of names) {
          if (now.has(name)) known.set(name, now.get(name));
          else known.delete(name);
        }
      }
      if (failures) {
        failures = 0;
        onState({ state: 'kept' });
      }
      if (!ops.length) return;
      for (const op of notes) onNote(op);
      const changed = namesOf([...ops, ...notes]);
      tell(changed);
      // The send goes at once, before anything else is read.
      if (keeper.folder) keeper.send();
      await refresh(changed);
    }

    function failed(err) {
      failures++;
      onState({ state: 'failed', message: err.message });
      timers.set(save, Math.min(60000, retryMs * 2 ** Math.min(failures - 1, 16)));
    }

    function save() {
      if (quiet || scheduled) return;
      scheduled = true;
      queue(commitChanges);
    }

    function touch(p) {
      const name = quiet ? null : classNameOf(p);
      if (name !== null) touched.add(name);
      return name;
    }

    if (channel) {
      channel.onmessage = (e) => {
        const names = e.data && Array.isArray(e.data.names) ? new Set(e.data.names) : null;
        queue(() => refresh(names));
      };
    }
    if (keeper.watch) {
      keeper.watch((names) => {
        tell(names);
        queue(() => refresh(new Set(names)));
      });
    }

    const O_ACCMODE = 3;
    const O_APPEND = 1024;
    const { open, close, unlink, rename, write, truncate } = FS;
    FS.open = function () {
      const stream = open.apply(this, arguments);
      if (!quiet && stream && inClass(stream.path)) {
        stream.klovixCounted = true;
        openStreams++;
        if ((stream.flags & O_ACCMODE) !== 0) touch(stream.path);
      }
      return stream;
    };
    FS.close = function (stream) {
      const written = (stream.flags & O_ACCMODE) !== 0;
      if (stream.klovixCounted) {
        stream.klovixCounted = false;
        openStreams--;
      }
      const result = close.apply(this, arguments);
      if (written && touch(stream.path) !== null) save();
      return result;
    };
    FS.unlink = function (p) {
      const result = unlink.apply(this, arguments);
      const name = touch(p);
      if (name !== null) {
        unlinked.add(name);
        save();
      }
      return result;
    };
    FS.rename = function (from, to) {
      const result = rename.apply(this, arguments);
      const a = touch(from);
      if (touch(to) !== null || a !== null) save();
      return result;
    };
    FS.write = function (stream) {
      const result = write.apply(this, arguments);
      if ((stream.flags & O_APPEND) !== 0 && touch(stream.path) !== null) save();
      return result;
    };
    if (truncate) {
      FS.truncate = function (p) {
        const result = truncate.apply(this, arguments);
        if (typeof p === 'string' && touch(p) !== null) save();
        return result;
      };
    }

    return {
      // Starts from the keeper's class (`view` when it was read already).
      async start(view) {
        const files = view || (await keeper.load());
        show(files, new Set(files.keys()));
      },
      save,
      ready,
      need,
      coming: comingTo,
      // Resolves once every file still to come is in the files.
      whole: () => need(path, '*.*'),
      refresh: (names) => queue(() => refresh(names ? new Set(names) : null)),
      // Whether a change of the files is not yet with the keeper.
      unsaved: () => touched.size > 0 || failures > 0,
      close: () => {
        if (channel) channel.close();
      },
      whenSaved: async () => {
        for (;;) {
          const at = chain;
          await at;
          if (at === chain) return;
        }
      },
    };
  }

export { siteSettings, folderUrl, chooseFolder, shownFolder, localKeeper, memoryKeeper, folderKeeper, attach,
         REASONS };
