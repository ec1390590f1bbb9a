// Where the class lives and how the page keeps it: the setting of the class
// folder (klovix.json beside the page, ?class= in the address), the two
// keepers of a class (this browser's storage; a WebDAV class folder with a
// copy and an outbox in this browser), and the line below the picture that
// says where the class is and in what state.
(function (root) {
  'use strict';

  const { diff, applyOp, openDb, promised, done, exclusive } = root.KlovixSync;

  // --- settings -----------------------------------------------------------

  // The site's klovix.json (site-settings.js reads it for every part).
  const siteSettings = () => root.KlovixSettings.json();

  // A folder address: absolute, http or https, no login in it, ending in a
  // slash; null otherwise.
  function folderUrl(text, base) {
    if (typeof text !== 'string' || !text.trim()) return null;
    let url;
    try {
      url = new URL(text.trim(), base);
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
    return `${url.host}${decodeURIComponent(url.pathname).replace(/\/$/, '')}`;
  }

  const REASONS = { 401: 'Unauthorized', 403: 'Forbidden', 404: 'Not Found',
                    405: 'Method Not Allowed', 409: 'Conflict', 413: 'Payload Too Large',
                    423: 'Locked', 500: 'Internal Server Error', 507: 'Insufficient Storage' };

  // --- this browser's own class -------------------------------------------

  // The class in this browser's storage, in the entries IDBFS would keep under
  // `path`, changed operation by operation, so that tabs never undo each
  // other's changes.
  function localKeeper(path) {
    const dbName = path;
    const key = (name) => `${path}/${name}`;
    const open = () => openDb(dbName, 21, {}, (db, tx) => {
      const store = db.objectStoreNames.contains('FILE_DATA')
        ? tx.objectStore('FILE_DATA') : db.createObjectStore('FILE_DATA');
      if (!store.indexNames.contains('timestamp')) {
        store.createIndex('timestamp', 'timestamp', { unique: false });
      }
    });
    let dbPromise = null;
    const db = () => (dbPromise = dbPromise || open());

    async function load() {
      const store = (await db()).transaction(['FILE_DATA']).objectStore('FILE_DATA');
      const range = IDBKeyRange.bound(`${path}/`, `${path}/\uffff`);
      const [keys, values] = await Promise.all([promised(store.getAllKeys(range)),
                                                promised(store.getAll(range))]);
      const files = new Map();
      keys.forEach((k, i) => {
        const name = k.slice(path.length + 1);
        if (!name.includes('/') && values[i] && values[i].contents) {
          files.set(name, { data: new Uint8Array(values[i].contents), mtime: values[i].timestamp });
        }
      });
      return files;
    }

    async function commit(ops) {
      return exclusive(`klovix-class ${path}`, async () => {
        const current = new Map([...(await load())].map(([n, f]) => [n, f.data]));
        const tx = (await db()).transaction(['FILE_DATA'], 'readwrite');
        const store = tx.objectStore('FILE_DATA');
        const now = new Date();
        const notes = [];
        for (const op of ops) {
          const name = applyOp(current, op);
          if (op.movedTo) notes.push(op);
          if (name === null) continue;
          if (current.has(name)) {
            store.put({ timestamp: now, mode: 33206, contents: current.get(name) }, key(name));
          } else store.delete(key(name));
        }
        store.put({ timestamp: now, mode: 16895 }, path);
        await done(tx);
        return notes;
      });
    }

    return { load, commit, pending: async () => 0, send: async () => {}, pull: async () => false };
  }

  // --- a class folder -------------------------------------------------------

  // The class in a WebDAV folder: this browser keeps a copy of it and an
  // outbox of the changes not yet sent, both in IndexedDB, so that the class
  // works offline and no change is lost when the page closes.
  function folderKeeper(folder, report) {
    const dav = root.KlovixDav.client(folder);
    const dbName = `klovix-folder ${folder}`;
    let dbPromise = null;
    const db = () => (dbPromise = dbPromise ||
      openDb(dbName, 1, { copy: { keyPath: 'name' }, outbox: { autoIncrement: true } }));

    async function read() {
      const tx = (await db()).transaction(['copy', 'outbox']);
      const copy = await promised(tx.objectStore('copy').getAll());
      const outbox = tx.objectStore('outbox');
      const [keys, ops] = await Promise.all([promised(outbox.getAllKeys()),
                                             promised(outbox.getAll())]);
      return { copy, outbox: keys.map((k, i) => ({ key: k, op: ops[i] })) };
    }

    // The class as it will be once the outbox is sent: the copy with the
    // outbox's operations on it, in order.
    async function load() {
      const { copy, outbox } = await read();
      const files = new Map(copy.map((f) => [f.name, f.data]));
      for (const { op } of outbox) applyOp(files, { ...op });
      const mtimes = new Map(copy.map((f) => [f.name, f.mtime]));
      const now = new Date();
      return new Map([...files].map(([n, data]) => [n, { data, mtime: mtimes.get(n) || now }]));
    }

    async function commit(ops) {
      return exclusive(`klovix-outbox ${folder}`, async () => {
        const tx = (await db()).transaction(['outbox'], 'readwrite');
        for (const op of ops) tx.objectStore('outbox').add(op);
        await done(tx);
        return [];
      });
    }

    async function pending() {
      const { outbox } = await read();
      return outbox.map((entry) => entry.op);
    }

    // Sends the outbox, oldest first, one operation at a time; stops at the
    // first that gets no answer or is refused, to try again later.
    async function sendAll() {
      const notes = [];
      for (;;) {
        const { outbox } = await read();
        if (!outbox.length) return notes;
        const { key, op } = outbox[0];
        const remember = async (changed) => {
          const tx = (await db()).transaction(['outbox'], 'readwrite');
          tx.objectStore('outbox').put(changed, key);
          await done(tx);
        };
        const result = await sendOne(op, remember);
        const tx = (await db()).transaction(['outbox', 'copy'], 'readwrite');
        tx.objectStore('outbox').delete(key);
        for (const [name, data] of result.copy) {
          if (data === null) tx.objectStore('copy').delete(name);
          else tx.objectStore('copy').put({ name, data, etag: null, mtime: new Date() });
        }
        await done(tx);
        if (result.note) notes.push(result.note);
      }
    }

    // One operation on the server; {copy: [[name, bytes or null]], note}.
    async function sendOne(op, remember) {
      switch (op.kind) {
        case 'create': {
          if (await dav.putNew(op.name, op.data)) return { copy: [[op.name, op.data]] };
          const there = await dav.get(op.name);
          // Deleted again meanwhile: the name is free once more.
          if (!there) return sendOne(op, remember);
          if (root.KlovixSync.equalBytes(there.data, op.data)) return { copy: [[op.name, there.data]] };
          if (root.KlovixSync.isList(op.name)) {
            const taken = new Set((await dav.list()).map((f) => f.name));
            taken.add(op.name);
            for (let tries = 0; tries < 50; tries++) {
              const free = root.KlovixSync.freeName(op.name, taken);
              if (!free) break;
              if (await dav.putNew(free, op.data)) {
                return { copy: [[free, op.data], [op.name, there.data]],
                         note: `the list ${op.name} was taken on the class folder meanwhile; ` +
                               `this one is kept as ${free}` };
              }
              taken.add(free);
            }
            throw new root.KlovixDav.DavError(`no free name for the list ${op.name}`);
          }
          if (root.KlovixSync.growsByRecords(op.name) && op.data.length) {
            // A report or log begun on two devices: this one's records go on.
            const appended = { kind: 'append', name: op.name, tail: op.data };
            await remember(appended);
            return sendOne(appended, remember);
          }
          // The other device's speed file or switch stays.
          return { copy: [[op.name, there.data]] };
        }
        case 'append': {
          await dav.append(op, remember);
          const now = await dav.get(op.name);
          return { copy: [[op.name, now ? now.data : null]] };
        }
        case 'replace':
          await dav.replace(op.name, op.data);
          return { copy: [[op.name, op.data]] };
        case 'delete':
          if (await dav.remove(op.name, op.was)) return { copy: [[op.name, null]] };
          return { copy: [] };
        default:
          return { copy: [] };
      }
    }

    // Reads what changed on the server into the copy; true when anything did.
    async function pull(timeout) {
      const listed = await dav.list(timeout);
      const { copy } = await read();
      const had = new Map(copy.map((f) => [f.name, f]));
      const fresh = [];
      for (const entry of listed) {
        const old = had.get(entry.name);
        if (old && old.etag && old.etag === entry.etag) continue;
        const file = await dav.get(entry.name);
        if (file) fresh.push({ name: entry.name, data: file.data, etag: file.etag, mtime: new Date() });
      }
      const names = new Set(listed.map((f) => f.name));
      const gone = copy.filter((f) => !names.has(f.name)).map((f) => f.name);
      const changed = fresh.filter((f) => {
        const old = had.get(f.name);
        return !old || !root.KlovixSync.equalBytes(old.data, f.data);
      });
      if (!fresh.length && !gone.length) return false;
      const tx = (await db()).transaction(['copy'], 'readwrite');
      for (const f of fresh) tx.objectStore('copy').put(f);
      for (const name of gone) tx.objectStore('copy').delete(name);
      await done(tx);
      return changed.length > 0 || gone.length > 0;
    }

    // Sends what waits, then reads what changed; one tab of the profile at
    // a time. Reports the state for the line below the picture.
    async function send() {
      const lockName = `klovix-send ${folder}`;
      const run = async () => {
        let notes = [];
        try {
          report({ state: 'sending' });
          notes = await sendAll();
          const changed = await pull();
          report({ state: 'saved', notes, changed });
        } catch (err) {
          const waiting = await pending().catch(() => []);
          if (err.offline) report({ state: 'offline', waiting, notes });
          else if (err.status) {
            report({ state: 'refused', status: err.status,
                     text: err.statusText || REASONS[err.status] || '', waiting, notes });
          } else report({ state: 'failed', message: err.message, waiting, notes });
        }
      };
      if (root.navigator && root.navigator.locks) {
        return root.navigator.locks.request(lockName, { ifAvailable: true },
                                            (lock) => (lock ? run() : null));
      }
      return run();
    }

    return { folder, load, commit, pending, send, pull, dav };
  }

  // --- the page's class -------------------------------------------------

  // Joins the program's files in memory (the directory `path` of `FS`) to
  // the keeper: `save()` after each change sends its operations on, and the
  // other tabs' and devices' changes come into the files between the
  // program's file operations.
  function attach(FS, path, keeper, { onState = () => {}, onNote = () => {} } = {}) {
    const channelName = `klovix-class ${keeper.folder || path}`;
    const channel = root.BroadcastChannel ? new root.BroadcastChannel(channelName) : null;
    const orig = { writeFile: FS.writeFile, unlink: FS.unlink, utime: FS.utime };
    let known = new Map();
    let openStreams = 0;
    let quiet = false; // the page itself is writing the files
    let chain = Promise.resolve();

    const snapshot = () => {
      const files = new Map();
      for (const name of FS.readdir(path)) {
        if (name.startsWith('.')) continue;
        const full = `${path}/${name}`;
        let stat;
        try {
          stat = FS.stat(full);
        } catch (err) {
          continue;
        }
        if (FS.isFile(stat.mode)) files.set(name, FS.readFile(full));
      }
      return files;
    };

    const same = (a, b) => a.size === b.size &&
      [...a].every(([n, d]) => b.has(n) && root.KlovixSync.equalBytes(d, b.get(n)));

    // Puts `view` into the files, but only between the program's file
    // operations and when the files hold nothing unsaved.
    function show(view) {
      if (openStreams > 0) return false;
      const now = snapshot();
      if (!same(now, known)) return false;
      quiet = true;
      try {
        for (const name of now.keys()) if (!view.has(name)) orig.unlink.call(FS, `${path}/${name}`);
        for (const [name, file] of view) {
          const have = now.get(name);
          if (have && root.KlovixSync.equalBytes(have, file.data)) continue;
          orig.writeFile.call(FS, `${path}/${name}`, file.data);
          if (file.mtime) {
            const ms = new Date(file.mtime).getTime();
            orig.utime.call(FS, `${path}/${name}`, ms, ms);
          }
        }
      } finally {
        quiet = false;
      }
      known = new Map([...view].map(([n, f]) => [n, f.data]));
      return true;
    }

    async function refresh() {
      const view = await keeper.load();
      if (!show(view)) setTimeout(() => queue(refresh), 200);
    }

    function queue(step) {
      chain = chain.then(step).catch((err) => onState({ state: 'failed', message: err.message }));
      return chain;
    }

    async function commitChanges() {
      const now = snapshot();
      const ops = diff(known, now);
      if (!ops.length) return;
      known = now;
      const notes = await keeper.commit(ops);
      for (const op of notes) onNote(op);
      if (channel) channel.postMessage('changed');
      await refresh();
      if (keeper.folder) keeper.send().then(() => afterSend());
    }

    async function afterSend() {
      if (channel) channel.postMessage('changed');
      await queue(refresh);
    }

    function save() {
      if (quiet) return;
      queue(commitChanges);
    }

    if (channel) channel.onmessage = () => queue(refresh);

    const inClass = (p) => typeof p === 'string' && p.startsWith(`${path}/`);
    const O_ACCMODE = 3;
    const O_APPEND = 1024;
    const { open, close, unlink, rename, write } = FS;
    FS.open = function (p) {
      const stream = open.apply(this, arguments);
      if (!quiet && stream && inClass(stream.path)) {
        stream.klovixCounted = true;
        openStreams++;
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
      if (written && inClass(stream.path)) save();
      return result;
    };
    FS.unlink = function () {
      const result = unlink.apply(this, arguments);
      save();
      return result;
    };
    FS.rename = function () {
      const result = rename.apply(this, arguments);
      save();
      return result;
    };
    FS.write = function (stream) {
      const result = write.apply(this, arguments);
      if ((stream.flags & O_APPEND) !== 0 && inClass(stream.path)) save();
      return result;
    };

    return {
      // Starts from the keeper's class.
      async start() {
        show(await keeper.load());
      },
      save,
      refresh: () => queue(refresh),
      whenSaved: async () => {
        for (;;) {
          const at = chain;
          await at;
          if (at === chain) return;
        }
      },
    };
  }

  const KlovixClass = { siteSettings, folderUrl, chooseFolder, shownFolder, localKeeper,
                        folderKeeper, attach, REASONS };
  if (typeof module !== 'undefined' && module.exports) module.exports = KlovixClass;
  else root.KlovixClass = KlovixClass;
})(typeof self !== 'undefined' ? self : globalThis);
