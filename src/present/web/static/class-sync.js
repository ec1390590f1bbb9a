// Keeps one class the same in every tab of a browser profile and, with a
// class folder, on every device. The program works on the files in memory;
// after each change the page turns the difference since the last sync into
// operations (create, append, replace, delete) and hands them to the class's
// keeper: the browser's storage, or the outbox that sends them to the class
// folder in order. Operations, not whole directories, travel, so two writers
// of one report both keep their records.
(function (root) {
  'use strict';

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

  // The operations that turn the files `before` into `after` (Maps of name
  // to bytes). A file that grew at its end is an append of what it gained.
  function diff(before, after) {
    const ops = [];
    for (const [name, data] of after) {
      const old = before.get(name);
      if (old === undefined) ops.push({ kind: 'create', name, data });
      else if (equalBytes(old, data)) continue;
      else if (data.length > old.length && startsWith(data, old)) {
        ops.push({ kind: 'append', name, tail: data.slice(old.length) });
      } else ops.push({ kind: 'replace', name, data, was: old });
    }
    for (const [name, data] of before) {
      if (!after.has(name)) ops.push({ kind: 'delete', name, was: data });
    }
    return ops;
  }

  // Word lists are made whole by their maker; the others (reports, logs) grow
  // by records.
  const isList = (name) => /\.FIL$/.test(name);
  const growsByRecords = (name) => /\.(RPT|WRD)$/.test(name);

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
        files.set(op.name, have === undefined ? op.tail : joined(have, op.tail));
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
      if (op.data.length) files.set(op.name, joined(have, op.data));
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

  const KlovixSync = { diff, mergeHistories, records, applyOp, freeName, isList, growsByRecords, equalBytes, startsWith,
                       joined, openDb, promised, done, exclusive };
  if (typeof module !== 'undefined' && module.exports) module.exports = KlovixSync;
  else root.KlovixSync = KlovixSync;
})(typeof self !== 'undefined' ? self : globalThis);
