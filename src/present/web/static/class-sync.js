// Keeps one class the same in every tab of a browser profile and, with a
// class folder, on every device. The program works on the files in memory;
// after each change the page turns the difference since the last sync into
// operations (create, append, replace, delete) and hands them to the class's
// keeper: the browser's storage, or the outbox that sends them to the class
// folder in order. Operations, not whole directories, travel, so two writers
// of one report both keep their records. Where a class folder's copy and
// outbox are stored is here too.
// The browser's own objects, a window's or a worker's.
const root = globalThis;

  const equalBytes = (a, b) => {
    if (a.length !== b.length) return false;
    for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
    return true;
  };
  const startsWith = (data, head) => {
    if (head.length > data.length) return false;
    for (let i = 0; i < head.length; i++) if (data[i] !== head[i]) return false;
    return true;
  };
  const joined = (a, b) => {
    const out = new Uint8Array(a.length + b.length);
    out.set(a, 0);
    out.set(b, a.length);
    return out;
  };

  // Where a file's data ends by the old end mark, as the desktop's append
  // reads it: the first 0x1A in the last 128 bytes; -1 when there is none.
  const END_MARK = 0x1a;
  const END_MARK_WINDOW = 128;
  function endMarkAt(data) {
    for (let i = Math.max(0, data.length - END_MARK_WINDOW); i < data.length; i++) {
      if (data[i] === END_MARK) return i;
    }
    return -1;
  }
  const withoutEndMark = (data) => {
    const at = endMarkAt(data);
    return at < 0 ? data : data.subarray(0, at);
  };

  // Word lists are made whole by their maker; the others (reports, logs) grow
  // by records.
  const isList = (name) => /\.FIL$/.test(name);
  const growsByRecords = (name) => /\.(RPT|WRD)$/.test(name);

  // The operations that turn the files `before` into `after` (Maps of name
  // to bytes; a name missing from `after` is deleted). A file that grew at
  // its end is an append of what it gained; a report whose end mark the
  // program's append took the place of is an append too, never a whole
  // replacement that could erase another device's records.
  function diff(before, after) {
    const ops = [];
    for (const [name, data] of after) {
      const old = before.get(name);
      if (old === undefined) ops.push({ kind: 'create', name, data });
      else if (equalBytes(old, data)) continue;
      else if (data.length > old.length && startsWith(data, old)) {
        ops.push({ kind: 'append', name, tail: data.slice(old.length) });
      } else if (growsAfterEndMark(name, old, data)) {
        const at = endMarkAt(old);
        ops.push({ kind: 'append', name, tail: data.slice(at), dropEndMark: true });
      } else ops.push({ kind: 'replace', name, data, was: old });
    }
    for (const [name, data] of before) {
      if (!after.has(name)) ops.push({ kind: 'delete', name, was: data });
    }
    return ops;
  }

  function growsAfterEndMark(name, old, data) {
    if (!growsByRecords(name)) return false;
    const at = endMarkAt(old);
    return at >= 0 && data.length > at && startsWith(data, old.subarray(0, at));
  }

  // A name like `name` that is not in `taken`: the end of its base becomes a
  // number (CAT.FIL -> CAT2.FIL, LONGNAME.FIL -> LONGNAM2.FIL).
  function freeName(name, taken) {
    const dot = name.indexOf('.');
    const base = dot < 0 ? name : name.slice(0, dot);
    const ext = dot < 0 ? '' : name.slice(dot);
    for (let n = 2; n < 100000; n++) {
      const digits = String(n);
      const candidate = base.slice(0, Math.max(1, 8 - digits.length)) + digits + ext;
      if (!taken.has(candidate)) return candidate;
    }
    return null;
  }

  // What a record goes after: a report or log ending in the old end mark
  // loses the mark, as on the desktop.
  const appendBase = (name, have) => (growsByRecords(name) ? withoutEndMark(have) : have);

  // Applies `op` to `files` (a Map, changed in place), as the keeper does.
  // Returns the name the operation's file ended up under (a taken list
  // moves to a free name), or null when the operation was dropped.
  function applyOp(files, op) {
    const have = files.get(op.name);
    switch (op.kind) {
      case 'create':
        if (have === undefined) {
          files.set(op.name, op.data);
          return op.name;
        }
        return settleTaken(files, op, have);
      case 'append':
        files.set(op.name, have === undefined ? op.tail : joined(appendBase(op.name, have), op.tail));
        return op.name;
      case 'replace':
        files.set(op.name, op.data);
        return op.name;
      case 'delete':
        // Only what was read is deleted: a file changed meanwhile stays.
        if (have !== undefined && op.was && !equalBytes(have, op.was)) return null;
        files.delete(op.name);
        return op.name;
      default:
        return null;
    }
  }

  // A new file whose name another writer took first. The same bytes: nothing
  // to do. A list: kept under a free name. A report or log: its records go
  // after the other writer's. Anything else (the speed file): the one there
  // first stays.
  function settleTaken(files, op, have) {
    if (equalBytes(have, op.data)) return op.name;
    if (isList(op.name)) {
      const name = freeName(op.name, new Set(files.keys()));
      if (!name) return null;
      files.set(name, op.data);
      op.movedTo = name;
      return name;
    }
    if (growsByRecords(op.name)) {
      if (op.data.length) files.set(op.name, joined(appendBase(op.name, have), op.data));
      return op.name;
    }
    return null;
  }

  // The records of a file: each up to and with its CR LF (a last one without
  // it counts too).
  function records(data) {
    const out = [];
    let from = 0;
    for (let i = 0; i + 1 < data.length; i++) {
      if (data[i] === 13 && data[i + 1] === 10) {
        out.push(data.slice(from, i + 2));
        from = i + 2;
        i++;
      }
    }
    if (from < data.length) out.push(data.slice(from));
    return out;
  }

  // Two histories of one report, merged by position: where one is the other
  // plus more records, the longer; where they part after a common
  // beginning, the common records, then `mine`, then `theirs`. Records are
  // never matched by content: two real tests can give the same line.
  function mergeHistories(mine, theirs) {
    if (startsWith(theirs, mine)) return theirs;
    if (startsWith(mine, theirs)) return mine;
    const a = records(mine);
    const b = records(theirs);
    let common = 0;
    while (common < a.length && common < b.length && equalBytes(a[common], b[common])) common++;
    const parts = [...a, ...b.slice(common)];
    const size = parts.reduce((n, p) => n + p.length, 0);
    const out = new Uint8Array(size);
    let at = 0;
    for (const part of parts) {
      out.set(part, at);
      at += part.length;
    }
    return out;
  }

  // --- IndexedDB ----------------------------------------------------------

  function promised(request) {
    return new Promise((resolve, reject) => {
      request.onsuccess = () => resolve(request.result);
      request.onerror = () => reject(request.error);
    });
  }

  function done(tx) {
    return new Promise((resolve, reject) => {
      tx.oncomplete = () => resolve();
      tx.onerror = () => reject(tx.error);
      tx.onabort = () => reject(tx.error || new Error('aborted'));
    });
  }

  // Opens `name`, making `stores` ({store: options}) when missing.
  function openDb(name, version, stores, upgrade) {
    const request = root.indexedDB.open(name, version);
    request.onupgradeneeded = () => {
      const db = request.result;
      for (const [store, options] of Object.entries(stores)) {
        if (!db.objectStoreNames.contains(store)) db.createObjectStore(store, options);
      }
      if (upgrade) upgrade(db, request.transaction);
    };
    return promised(request);
  }

  // Runs `body` alone among every tab of the profile that names `lock`.
  function exclusive(lock, body) {
    if (root.navigator && root.navigator.locks) return root.navigator.locks.request(lock, body);
    return body();
  }

  // --- a class folder's copy and outbox ----------------------------------

  // Where a class folder's keeper keeps its copy of the folder and its
  // outbox: `copy` {name, data, mtime}, `versions` {name, version} (the
  // listing's version of each file copied, or a mark of this device's own
  // write), `outbox` (operations in the order made, found by name too) and
  // `meta`. The same surface over IndexedDB and over memory.
  function idbFolderStore(dbName) {
    const open = () => openDb(dbName, 2, {
      copy: { keyPath: 'name' }, versions: { keyPath: 'name' }, outbox: { autoIncrement: true },
      meta: {},
    }, (db, tx) => {
      const outbox = tx.objectStore('outbox');
      if (!outbox.indexNames.contains('name')) outbox.createIndex('name', 'name', { unique: false });
    });
    let dbPromise = null;
    const db = async () => {
      dbPromise = dbPromise || open();
      try {
        return await dbPromise;
      } catch (err) {
        dbPromise = null;
        throw err;
      }
    };
    const entries = (keys, ops) => keys.map((key, i) => ({ key, op: ops[i] }));

    async function outbox() {
      const store = (await db()).transaction(['outbox']).objectStore('outbox');
      const [keys, ops] = await Promise.all([promised(store.getAllKeys()), promised(store.getAll())]);
      return entries(keys, ops);
    }

    async function all() {
      const tx = (await db()).transaction(['copy', 'outbox']);
      const store = tx.objectStore('outbox');
      const [copy, keys, ops] = await Promise.all([promised(tx.objectStore('copy').getAll()),
                                                   promised(store.getAllKeys()),
                                                   promised(store.getAll())]);
      return { copy: new Map(copy.map((f) => [f.name, f])), outbox: entries(keys, ops) };
    }

    async function named(names) {
      const tx = (await db()).transaction(['copy', 'outbox']);
      const list = [...names];
      // Every request is made before the first answer, while the
      // transaction is surely active.
      const asked = list.map((name) => {
        const index = tx.objectStore('outbox').index('name');
        const only = IDBKeyRange.only(name);
        return Promise.all([promised(tx.objectStore('copy').get(name)),
                            promised(index.getAllKeys(only)), promised(index.getAll(only))]);
      });
      const answers = await Promise.all(asked);
      const copy = new Map();
      const found = [];
      answers.forEach(([file, keys, ops], i) => {
        if (file) copy.set(list[i], file);
        found.push(...entries(keys, ops));
      });
      return { copy, outbox: found.sort((a, b) => a.key - b.key) };
    }

    // The version of each file copied; a copy kept before versions were
    // (an older page's) has none.
    async function versions() {
      const tx = (await db()).transaction(['versions', 'copy']);
      const [list, names] = await Promise.all([promised(tx.objectStore('versions').getAll()),
                                               promised(tx.objectStore('copy').getAllKeys())]);
      const found = new Map(names.map((name) => [name, undefined]));
      for (const v of list) found.set(v.name, v.version);
      return found;
    }

    async function add(ops) {
      const tx = (await db()).transaction(['outbox'], 'readwrite');
      for (const op of ops) tx.objectStore('outbox').add(op);
      await done(tx);
    }

    async function update(key, op) {
      const tx = (await db()).transaction(['outbox'], 'readwrite');
      tx.objectStore('outbox').put(op, key);
      await done(tx);
    }

    async function removeOp(key) {
      const tx = (await db()).transaction(['outbox'], 'readwrite');
      tx.objectStore('outbox').delete(key);
      await done(tx);
    }

    // One operation done: out of the outbox, and the copy as it left it,
    // in one transaction. `files`: [[name, bytes or null, version]].
    async function finish(key, files) {
      const tx = (await db()).transaction(['outbox', 'copy', 'versions'], 'readwrite');
      tx.objectStore('outbox').delete(key);
      for (const [name, data, version] of files) writeFile(tx, name, data, version);
      await done(tx);
    }

    // What a pull read, written only where the file's version is still the
    // one the pull started from: a send that finished meanwhile wins.
    // `files`: [[name, bytes or null, version, the version expected]];
    // `meta` ({name: value}), when given, is put in the same transaction.
    async function settle(files, meta = null) {
      const tx = (await db()).transaction(['copy', 'versions', ...(meta ? ['meta'] : [])], 'readwrite');
      for (const [name, value] of Object.entries(meta || {})) tx.objectStore('meta').put(value, name);
      for (const [name, data, version, expected] of files) {
        const request = tx.objectStore('versions').get(name);
        request.onsuccess = () => {
          const now = request.result ? request.result.version : undefined;
          if (now === expected) writeFile(tx, name, data, version);
        };
      }
      await done(tx);
    }

    function writeFile(tx, name, data, version) {
      if (data === null) {
        tx.objectStore('copy').delete(name);
        tx.objectStore('versions').delete(name);
      } else {
        tx.objectStore('copy').put({ name, data, mtime: new Date() });
        tx.objectStore('versions').put({ name, version });
      }
    }

    async function getMeta(name) {
      const tx = (await db()).transaction(['meta']);
      return promised(tx.objectStore('meta').get(name));
    }

    async function setMeta(name, value) {
      const tx = (await db()).transaction(['meta'], 'readwrite');
      tx.objectStore('meta').put(value, name);
      await done(tx);
    }

    return { outbox, all, named, versions, add, update, removeOp, finish, settle, getMeta,
             setMeta };
  }

  // The same in this page's memory (copies in and out, as IndexedDB makes).
  function memoryFolderStore() {
    const clone = (value) => (value === undefined ? undefined : structuredClone(value));
    const copy = new Map();
    const versionOf = new Map();
    const ops = new Map();
    const meta = new Map();
    let nextKey = 1;
    const outboxNow = () => [...ops].map(([key, op]) => ({ key, op: clone(op) }));
    const writeFile = (name, data, version) => {
      if (data === null) {
        copy.delete(name);
        versionOf.delete(name);
      } else {
        copy.set(name, { name, data: clone(data), mtime: new Date() });
        versionOf.set(name, version);
      }
    };
    return {
      outbox: async () => outboxNow(),
      all: async () => ({ copy: new Map([...copy].map(([n, f]) => [n, clone(f)])),
                          outbox: outboxNow() }),
      named: async (names) => {
        const wanted = new Set(names);
        return { copy: new Map([...copy].filter(([n]) => wanted.has(n)).map(([n, f]) => [n, clone(f)])),
                 outbox: outboxNow().filter((e) => wanted.has(e.op.name)) };
      },
      versions: async () => new Map([...copy.keys()].map((name) => [name, versionOf.get(name)])),
      add: async (list) => list.forEach((op) => ops.set(nextKey++, clone(op))),
      update: async (key, op) => {
        ops.set(key, clone(op));
      },
      removeOp: async (key) => {
        ops.delete(key);
      },
      finish: async (key, files) => {
        ops.delete(key);
        for (const [name, data, version] of files) writeFile(name, data, version);
      },
      settle: async (files, kept = null) => {
        for (const [name, data, version, expected] of files) {
          if (versionOf.get(name) === expected) writeFile(name, data, version);
        }
        for (const [name, value] of Object.entries(kept || {})) meta.set(name, clone(value));
      },
      getMeta: async (name) => clone(meta.get(name)),
      setMeta: async (name, value) => {
        meta.set(name, clone(value));
      },
    };
  }

export { diff, mergeHistories, records, applyOp, freeName, isList, growsByRecords, endMarkAt, withoutEndMark,
         equalBytes, startsWith, joined, openDb, promised, done, exclusive, idbFolderStore, memoryFolderStore };
