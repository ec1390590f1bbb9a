// A directory of files in memory with the calls of emscripten's file system
// that the page's hooks and the program make (writeFile goes through open,
// write and close, as there), for the keeper's tests and its simulation.
// `reads` lists the files read, without the class directory's prefix.
'use strict';

const joined = (a, b) => {
  const out = new Uint8Array(a.length + b.length);
  out.set(a, 0);
  out.set(b, a.length);
  return out;
};

function memoryFS() {
  const files = new Map();
  const FS = {
    files, reads: [],
    stat(p) {
      if (files.has(p)) return { mode: 0o100666 };
      if (p === '/klovix') return { mode: 0o40777 };
      throw new Error('ENOENT');
    },
    isFile: (mode) => (mode & 0o170000) === 0o100000,
    readdir: (dir) => ['.', '..', ...[...files.keys()].filter((p) => p.startsWith(`${dir}/`))
      .map((p) => p.slice(dir.length + 1))],
    readFile(p) {
      if (!files.has(p)) throw new Error('ENOENT');
      FS.reads.push(p.slice(8));
      return files.get(p).slice();
    },
    open(p, flags) {
      const f = typeof flags === 'number' ? flags : 577;
      if ((f & 512) || ((f & 64) && !files.has(p))) files.set(p, new Uint8Array());
      return { path: p, flags: f };
    },
    write(stream, data) {
      files.set(stream.path, joined(files.get(stream.path), data));
    },
    close() {},
    writeFile(p, data) {
      const stream = FS.open(p, 577);
      FS.write(stream, typeof data === 'string' ? new Uint8Array(Buffer.from(data, 'latin1')) : data);
      FS.close(stream);
    },
    unlink(p) {
      files.delete(p);
    },
    rename(from, to) {
      files.set(to, files.get(from));
      files.delete(from);
    },
    utime() {},
  };
  return FS;
}

module.exports = { memoryFS };
