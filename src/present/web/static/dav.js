// The class folder on a WebDAV server: every store operation as a
// conditional request, so that two devices never silently overwrite each
// other. What the server answers is data only: names are reduced to the last
// part of their path and checked against the store's name rules, answers are
// read up to a bound, and the listing is parsed without external entities.
(function (root) {
  'use strict';

  const LISTING_LIMIT = 4 * 1024 * 1024;
  const LISTING_ENTRIES = 20000;
  const FILE_LIMIT = 64 * 1024 * 1024;
  const TIMEOUT_MS = 8000;
  const LOCK_SECONDS = 30;
  // Apache answers a weak ETag within a second of a change, and If-Match with
  // a weak ETag always fails: without a lock, the write waits for the strong
  // one for at most this long.
  const STRONG_WAIT_MS = 2500;

  const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

  // What a request ended with when no answer came (offline, a dropped
  // connection, a timeout): `offline` is true. A refusal has the status.
  class DavError extends Error {
    constructor(message, { status = 0, statusText = '', offline = false } = {}) {
      super(message);
      this.status = status;
      this.statusText = statusText;
      this.offline = offline;
    }
  }

  // The store's file names as they are on disk: 1-8 characters, a dot and up
  // to 3 more, upper case, none of the bytes the store refuses. Only such a
  // name from a listing can become a class file.
  function isStoreName(name) {
    if (typeof name !== 'string' || !name || name.length > 12) return false;
    if (/[\u0000-\u001f"+,:;<=>[\]|/\\*?a-z\u0100-\uffff]/.test(name)) return false;
    const dot = name.indexOf('.');
    const base = dot < 0 ? name : name.slice(0, dot);
    const ext = dot < 0 ? '' : name.slice(dot + 1);
    if (!base || base.length > 8 || ext.length > 3 || ext.includes('.')) return false;
    return !(dot >= 0 && !ext);
  }

  // The last part of an href's path, decoded; null when there is none.
  function lastPart(href) {
    let pathPart = String(href);
    try {
      pathPart = new URL(pathPart, 'http://x/').pathname;
    } catch (err) {
      return null;
    }
    const parts = pathPart.split('/').filter((p) => p !== '');
    if (!parts.length) return null;
    try {
      return decodeURIComponent(parts[parts.length - 1]);
    } catch (err) {
      return null;
    }
  }

  // Reads a response body, refusing more than `limit` bytes.
  async function boundedBody(response, limit) {
    const declared = Number(response.headers.get('Content-Length'));
    if (declared > limit) throw new DavError('the answer is too large', { status: response.status });
    if (!response.body) return new Uint8Array(await response.arrayBuffer());
    const reader = response.body.getReader();
    const chunks = [];
    let size = 0;
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      size += value.length;
      if (size > limit) {
        reader.cancel().catch(() => {});
        throw new DavError('the answer is too large', { status: response.status });
      }
      chunks.push(value);
    }
    const out = new Uint8Array(size);
    let at = 0;
    for (const chunk of chunks) {
      out.set(chunk, at);
      at += chunk.length;
    }
    return out;
  }

  // The files of a PROPFIND answer: [{name, etag, length}]. Anything that is
  // not a plain file of the folder with a store name is left out.
  function parseListing(text, parse) {
    const doc = parse(text);
    if (!doc || doc.getElementsByTagName('parsererror').length) {
      throw new DavError('the class folder sent a listing that is not XML');
    }
    const DAV = 'DAV:';
    const files = [];
    const responses = doc.getElementsByTagNameNS(DAV, 'response');
    if (responses.length > LISTING_ENTRIES) throw new DavError('the listing is too long');
    for (const response of Array.from(responses)) {
      const href = response.getElementsByTagNameNS(DAV, 'href')[0];
      if (!href) continue;
      const name = lastPart(href.textContent);
      if (!isStoreName(name)) continue;
      let okProps = null;
      for (const propstat of Array.from(response.getElementsByTagNameNS(DAV, 'propstat'))) {
        const status = propstat.getElementsByTagNameNS(DAV, 'status')[0];
        if (!status || / 200 /.test(` ${status.textContent.trim()} `)) {
          okProps = propstat.getElementsByTagNameNS(DAV, 'prop')[0] || null;
          break;
        }
      }
      if (!okProps) continue;
      const type = okProps.getElementsByTagNameNS(DAV, 'resourcetype')[0];
      if (type && type.getElementsByTagNameNS(DAV, 'collection').length) continue;
      const etag = okProps.getElementsByTagNameNS(DAV, 'getetag')[0];
      const length = okProps.getElementsByTagNameNS(DAV, 'getcontentlength')[0];
      if (files.some((f) => f.name === name)) continue;
      files.push({ name,
                   etag: etag ? etag.textContent.trim() : null,
                   length: length ? Number(length.textContent.trim()) : null });
    }
    return files;
  }

  const isWeak = (etag) => typeof etag === 'string' && etag.startsWith('W/');

  const equalBytes = (a, b, at = 0) => {
    if (at + b.length > a.length) return false;
    for (let i = 0; i < b.length; i++) if (a[at + i] !== b[i]) return false;
    return true;
  };

  const joined = (a, b) => {
    const out = new Uint8Array(a.length + b.length);
    out.set(a, 0);
    out.set(b, a.length);
    return out;
  };

  const LOCK_BODY = '<?xml version="1.0" encoding="utf-8"?>' +
    '<D:lockinfo xmlns:D="DAV:"><D:lockscope><D:exclusive/></D:lockscope>' +
    '<D:locktype><D:write/></D:locktype><D:owner>KLOVIX</D:owner></D:lockinfo>';
  const PROPFIND_BODY = '<?xml version="1.0" encoding="utf-8"?>' +
    '<D:propfind xmlns:D="DAV:"><D:prop><D:resourcetype/><D:getetag/>' +
    '<D:getcontentlength/></D:prop></D:propfind>';

  // A client of the folder at `folderUrl` (ending in a slash). `options`:
  // fetch (the page's), parseXml (text -> Document), timeoutMs.
  function client(folderUrl, options = {}) {
    const doFetch = options.fetch || ((...args) => root.fetch(...args));
    const parseXml = options.parseXml ||
      ((text) => new root.DOMParser().parseFromString(text, 'application/xml'));
    const timeoutMs = options.timeoutMs || TIMEOUT_MS;
    let locksWork = true;

    const urlOf = (name) => new URL(encodeURIComponent(name), folderUrl).href;

    async function request(method, url, { headers = {}, body = null, timeout = timeoutMs } = {}) {
      const abort = new AbortController();
      const timer = setTimeout(() => abort.abort(), timeout);
      try {
        // The browser's own login and the server's cookies, never one of
        // ours; a folder on another host allowed by klovix.json gets them
        // too when its CORS headers allow credentials.
        return await doFetch(url, { method, headers, body, cache: 'no-store',
                                    credentials: 'include', signal: abort.signal,
                                    redirect: 'error' });
      } catch (err) {
        throw new DavError(`no answer from the class folder (${err.message})`, { offline: true });
      } finally {
        clearTimeout(timer);
      }
    }

    const refused = (response) => new DavError(
      `${response.status} ${response.statusText || ''}`.trim(),
      { status: response.status, statusText: response.statusText });

    async function list(timeout = timeoutMs) {
      const response = await request('PROPFIND', folderUrl, {
        headers: { Depth: '1', 'Content-Type': 'application/xml; charset=utf-8' },
        body: PROPFIND_BODY, timeout });
      if (response.status !== 207) throw refused(response);
      let body;
      try {
        body = await boundedBody(response, LISTING_LIMIT);
      } catch (err) {
        if (err instanceof DavError) throw err;
        throw new DavError(`the listing broke off (${err.message})`, { offline: true });
      }
      return parseListing(new TextDecoder().decode(body), parseXml);
    }

    // {data, etag}, or null when there is no such file.
    async function get(name) {
      const response = await request('GET', urlOf(name));
      if (response.status === 404) return null;
      if (response.status !== 200) throw refused(response);
      let data;
      try {
        data = await boundedBody(response, FILE_LIMIT);
      } catch (err) {
        if (err instanceof DavError) throw err;
        throw new DavError(`the file broke off (${err.message})`, { offline: true });
      }
      return { data, etag: response.headers.get('ETag') };
    }

    // Creates a new file; false when the name is taken.
    async function putNew(name, data) {
      const response = await request('PUT', urlOf(name), {
        headers: { 'If-None-Match': '*', 'Content-Type': 'application/octet-stream' },
        body: data });
      if (response.status === 412) return false;
      if (response.status !== 201 && response.status !== 204 && response.status !== 200) {
        throw refused(response);
      }
      return true;
    }

    // An exclusive write lock on an existing file: its token, or null when
    // the server grants no locks. Waits while another device holds one.
    async function lock(name) {
      if (!locksWork) return null;
      const until = Date.now() + LOCK_SECONDS * 1000;
      for (let wait = 20; ; wait = Math.min(wait * 2, 250)) {
        const response = await request('LOCK', urlOf(name), {
          headers: { Timeout: `Second-${LOCK_SECONDS}`, Depth: '0',
                     'Content-Type': 'application/xml; charset=utf-8' },
          body: LOCK_BODY });
        if (response.status === 200 || response.status === 201) {
          const header = response.headers.get('Lock-Token');
          let token = header ? header.trim().replace(/^<|>$/g, '') : null;
          const text = new TextDecoder().decode(await boundedBody(response, 65536));
          if (!token) {
            const m = /<[^>]*locktoken[^>]*>\s*<[^>]*href[^>]*>([^<]+)</i.exec(text);
            token = m ? m[1].trim() : null;
          }
          if (!token) {
            locksWork = false;
            return null;
          }
          return token;
        }
        if (response.status === 423 && Date.now() < until) {
          await sleep(wait + Math.random() * wait);
          continue;
        }
        if ([405, 501, 403].includes(response.status) || response.status === 412) {
          locksWork = false;
          return null;
        }
        throw refused(response);
      }
    }

    async function unlock(name, token) {
      if (!token) return;
      try {
        await request('UNLOCK', urlOf(name), { headers: { 'Lock-Token': `<${token}>` } });
      } catch (err) {
        // The lock times out by itself.
      }
    }

    // Reads `name` until its ETag is strong, for a write under If-Match.
    async function getStrong(name) {
      const until = Date.now() + STRONG_WAIT_MS;
      for (;;) {
        const file = await get(name);
        if (!file || !isWeak(file.etag) || Date.now() > until) return file;
        await sleep(150);
      }
    }

    // Writes `data` over `name` under the lock `token`, or If-Match `etag`.
    // Returns false when the file changed since it was read (412).
    async function overwrite(name, data, token, etag) {
      const headers = { 'Content-Type': 'application/octet-stream' };
      if (token) headers.If = `(<${token}>)`;
      else if (etag && !isWeak(etag)) headers['If-Match'] = etag;
      const response = await request('PUT', urlOf(name), { headers, body: data });
      if (response.status === 412 || response.status === 423) return false;
      if (response.status < 200 || response.status > 299) throw refused(response);
      return true;
    }

    // Adds `tail` (whole records) to the end of `name` exactly once. `op`
    // carries `attempt` ({length, etag} of the file before an append whose
    // answer never came): saved through `remember(op)` before each PUT, so a
    // lost answer is recognised by position after a reload too.
    async function append(op, remember) {
      // A lock of an earlier try whose unlock never arrived would keep this
      // device waiting for its own lock to time out.
      if (op.lockToken) {
        await unlock(op.name, op.lockToken);
        op.lockToken = null;
      }
      for (;;) {
        const token = await lock(op.name);
        if (token) {
          op.lockToken = token;
          await remember(op);
        }
        try {
          const file = token ? await get(op.name) : await getStrong(op.name);
          if (!file) {
            if (await putNew(op.name, op.tail)) return 'created';
            continue;
          }
          if (op.attempt) {
            const { length, etag } = op.attempt;
            // The append landed when the file holds exactly its records at
            // the length it had before; an unchanged ETag says it did not.
            if (file.etag !== etag && equalBytes(file.data, op.tail, length)) return 'landed';
          }
          op.attempt = { length: file.data.length, etag: file.etag };
          await remember(op);
          let written;
          try {
            written = await overwrite(op.name, joined(file.data, op.tail), token, file.etag);
          } catch (err) {
            // No answer: the attempt stays, and the next try looks.
            if (err.offline) throw err;
            op.attempt = null;
            await remember(op);
            throw err;
          }
          if (written) return 'appended';
          op.attempt = null;
          await remember(op);
        } finally {
          await unlock(op.name, token);
        }
      }
    }

    // Deletes `name` if it still holds `expected` (what this device read);
    // false when it changed meanwhile, and nothing is deleted.
    async function remove(name, expected) {
      const token = await lock(name);
      try {
        const file = token ? await get(name) : await getStrong(name);
        if (!file) return true;
        if (expected && (file.data.length !== expected.length || !equalBytes(file.data, expected))) {
          return false;
        }
        const headers = {};
        if (token) headers.If = `(<${token}>)`;
        else if (file.etag && !isWeak(file.etag)) headers['If-Match'] = file.etag;
        const response = await request('DELETE', urlOf(name), { headers });
        if (response.status === 404) return true;
        if (response.status === 412 || response.status === 423) return false;
        if (response.status < 200 || response.status > 299) throw refused(response);
        return true;
      } finally {
        if (token) await unlock(name, token);
      }
    }

    // Replaces the whole of `name`: the new bytes under a hidden temporary
    // name first, then moved over it, so no reader sees half a file.
    async function replace(name, data) {
      const temp = `.klovix-${Date.now().toString(36)}-${Math.random().toString(36).slice(2, 8)}`;
      if (!(await putNew(temp, data))) throw new DavError('the temporary name is taken');
      const response = await request('MOVE', urlOf(temp), {
        headers: { Destination: urlOf(name), Overwrite: 'T' } });
      if (response.status < 200 || response.status > 299) {
        await request('DELETE', urlOf(temp)).catch(() => {});
        throw refused(response);
      }
    }

    return { folderUrl, list, get, putNew, append, remove, replace };
  }

  const KlovixDav = { client, parseListing, isStoreName, lastPart, DavError, isWeak };
  if (typeof module !== 'undefined' && module.exports) module.exports = KlovixDav;
  else root.KlovixDav = KlovixDav;
})(typeof self !== 'undefined' ? self : globalThis);
