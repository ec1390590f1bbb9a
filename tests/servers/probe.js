// The request-level facts of a class folder that the clients learn per
// folder, measured on a running server with hidden probe files of its own
// (names starting with a dot, never class files), which it removes after.
'use strict';

const http = require('node:http');
const crypto = require('node:crypto');

// One request; resolves to {status, headers, body} once the whole answer is
// in, or rejects after `deadlineMs` for the whole of it.
function request(method, url, { headers = {}, body = null, auth = null, deadlineMs = 10000 } = {}) {
  return new Promise((resolve, reject) => {
    const all = { ...headers };
    if (auth) all.Authorization = auth;
    if (body !== null) all['Content-Length'] = Buffer.byteLength(body);
    const req = http.request(url, { method, headers: all, agent: false }, (res) => {
      const chunks = [];
      res.on('data', (chunk) => chunks.push(chunk));
      res.on('end', () => {
        clearTimeout(timer);
        resolve({ status: res.statusCode, headers: res.headers, body: Buffer.concat(chunks) });
      });
      res.on('error', reject);
    });
    const timer = setTimeout(() => req.destroy(new Error(`${method} ${url}: no whole answer in ${deadlineMs} ms`)),
      deadlineMs);
    req.on('error', (err) => {
      clearTimeout(timer);
      reject(err);
    });
    req.end(body === null ? undefined : body);
  });
}

const LOCK_BODY = '<?xml version="1.0" encoding="utf-8"?>\n'
  + '<D:lockinfo xmlns:D="DAV:"><D:lockscope><D:exclusive/></D:lockscope>'
  + '<D:locktype><D:write/></D:locktype><D:owner>klovix probe</D:owner></D:lockinfo>';

const PROPFIND_BODY = '<?xml version="1.0" encoding="utf-8"?>\n'
  + '<D:propfind xmlns:D="DAV:"><D:prop><D:getetag/><D:getlastmodified/>'
  + '<D:getcontentlength/></D:prop></D:propfind>';

function lockToken(answer) {
  const header = answer.headers['lock-token'];
  if (header) return header.trim().replace(/^<|>$/g, '');
  const inBody = /<(?:\w+:)?locktoken>\s*<(?:\w+:)?href>\s*([^<\s]+)/i.exec(answer.body.toString());
  return inBody ? inBody[1] : null;
}

// The DAV classes of an OPTIONS answer: '1,2' for `DAV: 1, 2, <...>`.
function davClasses(header) {
  if (!header) return '-';
  return header.split(',').map((c) => c.trim()).filter((c) => /^\d$/.test(c)).join(',') || '-';
}

function etagForm(etag) {
  if (!etag) return 'absent';
  return etag.startsWith('W/') ? 'weak' : 'strong';
}

// How the listing gives a file's getetag: quoted, bare (no quotes), weak or absent.
function getetagForm(listing, name) {
  const responses = listing.split(/<(?:\w+:)?response[\s>]/i).slice(1);
  const mine = responses.find((r) => r.includes(encodeURIComponent(name)) || r.includes(name));
  if (!mine) return 'no entry';
  const match = /<(?:\w+:)?getetag(?:\s[^>]*)?>([^<]*)</i.exec(mine);
  const value = match ? match[1].trim().replace(/&quot;/g, '"') : '';
  if (!value) return 'absent';
  if (value.startsWith('W/')) return 'weak';
  return value.startsWith('"') ? 'quoted' : 'bare';
}

const ok = (status) => status >= 200 && status < 300;

// What a condition on a PUT does: 'honoured' (412), 'ignored' (the PUT was
// applied) or the status otherwise.
function conditionOutcome(status) {
  if (status === 412) return 'honoured';
  return ok(status) ? 'ignored' : String(status);
}

class Prober {
  constructor(server) {
    this.server = server;
    this.folderUrl = server.folderUrl;
    this.auth = server.auth;
    this.tag = crypto.randomBytes(4).toString('hex');
    this.made = new Set();
  }

  name(what) {
    const name = `.klovix-probe-${this.tag}-${what}`;
    this.made.add(name);
    return name;
  }

  send(method, name, options = {}) {
    return request(method, this.folderUrl + encodeURIComponent(name), { ...options, auth: this.auth });
  }

  lock(name) {
    return this.send('LOCK', name, { body: LOCK_BODY, headers: { Depth: '0', Timeout: 'Second-30',
      'Content-Type': 'application/xml; charset=utf-8' } });
  }

  unlock(name, token) {
    return this.send('UNLOCK', name, { headers: { 'Lock-Token': `<${token}>` } });
  }

  tagged(name, token) {
    return { If: `<${this.folderUrl}${encodeURIComponent(name)}> (<${token}>)` };
  }

  async cleanUp() {
    for (const name of this.made) await this.send('DELETE', name).catch(() => {});
  }
}

// The locks' facts: locks ('yes' or 'no (LOCK STATUS)'), what a LOCK of a
// free name leaves (lock-null: GET 404; empty file: GET 200 with 0 bytes),
// whether a PUT with the tagged token then creates it, whether a PUT
// without the token is refused while locked, and DELETE's If forms.
async function probeLocks(p, row) {
  const fresh = p.name('lock');
  const locked = await p.lock(fresh);
  const token = lockToken(locked);
  if (!ok(locked.status) || !token) {
    Object.assign(row, { locks: `no (LOCK ${locked.status})`, lockOfFreeName: '-', putUnderLock: '-',
      putWithoutToken: '-', deleteUntagged: '-', deleteTagged: '-' });
    return;
  }
  row.locks = 'yes';
  const timeout = /Second-(\d+)/i.exec(locked.body.toString()) || /Second-(\d+)/i.exec(locked.headers.timeout || '');
  // Apache counts the time down from the moment it took the lock, so a
  // loaded machine may hear a second less than was granted.
  const seconds = timeout ? Number(timeout[1]) : null;
  row.lockTimeout = seconds === null ? 'absent' : `${seconds >= 28 && seconds < 30 ? 30 : seconds} s`;
  const seen = await p.send('GET', fresh);
  if (seen.status === 404) row.lockOfFreeName = `lock-null (${locked.status}, GET 404)`;
  else if (ok(seen.status) && seen.body.length === 0) row.lockOfFreeName = `empty file (${locked.status}, GET 200)`;
  else row.lockOfFreeName = `${locked.status}, GET ${seen.status}`;
  const put = await p.send('PUT', fresh, { body: 'one', headers: p.tagged(fresh, token) });
  const check = await p.send('GET', fresh);
  row.putUnderLock = ok(put.status) && check.body.toString() === 'one' ? `${put.status}` : `fails (${put.status})`;
  const bare = await p.send('PUT', fresh, { body: 'two' });
  if (bare.status === 423) row.putWithoutToken = 'refused (423)';
  else row.putWithoutToken = ok(bare.status) ? `applied (${bare.status})` : String(bare.status);
  await p.unlock(fresh, token);
  const untagged = p.name('untagged');
  row.deleteUntagged = await deleteUnderLock(p, untagged, (t) => ({ If: `(<${t}>)` }));
  const tagged = p.name('tagged');
  row.deleteTagged = await deleteUnderLock(p, tagged, (t) => p.tagged(tagged, t));
}

// DELETE of an existing locked file with the given If header; the lock is
// released and the file made again afterwards, whatever happened.
async function deleteUnderLock(p, name, ifHeader) {
  await p.send('PUT', name, { body: 'x' });
  const locked = await p.lock(name);
  const token = lockToken(locked);
  if (!token) return `no lock (${locked.status})`;
  let answer;
  try {
    answer = await p.send('DELETE', name, { headers: ifHeader(token) });
  } catch {
    // A server that dies of the request is started again for the rest.
    const until = Date.now() + 2000;
    while (p.server.alive() && Date.now() < until) await new Promise((resolve) => setTimeout(resolve, 20));
    if (p.server.alive()) return 'no answer';
    await p.server.start();
    return 'server exits';
  }
  if (!ok(answer.status)) await p.unlock(name, token);
  return String(answer.status);
}

// The ETag form of a file just written. Apache marks an ETag weak while the
// file is less than a second old and strong after, so a weak one is asked
// again until it turns strong or 3 s have passed; and since a loaded machine
// may take that second between the PUT and the GET, a strong one is tried
// twice more on a file written anew.
async function settledEtag(p, name) {
  let first = 'absent';
  for (let attempt = 0; attempt < 3; attempt++) {
    if (attempt > 0) await p.send('PUT', name, { body: `again ${attempt}` });
    first = etagForm((await p.send('GET', name)).headers.etag);
    if (first === 'weak') break;
  }
  if (first !== 'weak') return first;
  const until = Date.now() + 3000;
  while (Date.now() < until) {
    await new Promise((resolve) => setTimeout(resolve, 100));
    if (etagForm((await p.send('GET', name)).headers.etag) === 'strong') return 'weak, then strong';
  }
  return 'weak';
}

// Whether a lock outlives a restart of the server: a PUT without the token
// after it is refused (kept) or applied (dropped).
async function probeRestart(p, row) {
  if (row.locks !== 'yes') return;
  const name = p.name('restart');
  await p.send('PUT', name, { body: 'x' });
  const token = lockToken(await p.lock(name));
  await p.server.stop();
  await p.server.start();
  const put = await p.send('PUT', name, { body: 'y' });
  row.locksAfterRestart = put.status === 423 ? 'kept' : (ok(put.status) ? 'dropped' : String(put.status));
  await p.unlock(name, token).catch(() => {});
}

// Conditions on PUT to an existing file, and the ETag forms.
async function probeConditions(p, row) {
  const name = p.name('cond');
  await p.send('PUT', name, { body: 'one' });
  row.etag = await settledEtag(p, name);
  const noneMatch = await p.send('PUT', name, { body: 'two', headers: { 'If-None-Match': '*' } });
  row.ifNoneMatchStar = conditionOutcome(noneMatch.status);
  const wrong = await p.send('PUT', name, { body: 'three', headers: { 'If-Match': '"wrong"' } });
  row.ifMatchWrong = conditionOutcome(wrong.status);
  // Depth 0 on the file itself: nginx leaves hidden names out of a listing.
  const listing = await p.send('PROPFIND', name, { body: PROPFIND_BODY,
    headers: { Depth: '0', 'Content-Type': 'application/xml; charset=utf-8' } });
  row.getetag = getetagForm(listing.body.toString(), name);
  // Last, as it writes the file anew (Apache's ETag would be weak again).
  const etag = (await p.send('GET', name)).headers.etag;
  if (etag && !etag.startsWith('W/')) {
    const right = await p.send('PUT', name, { body: 'one', headers: { 'If-Match': etag } });
    row.ifMatchRight = ok(right.status) ? `applied (${right.status})` : String(right.status);
  } else {
    row.ifMatchRight = '-';
  }
}

// Two PUTs with If-None-Match: * of one free name at the same moment, `pairs`
// times: how many pairs both answered 2xx. Not a fact to assert (it depends
// on timing), only to record.
async function raceCreates(p, pairs = 10) {
  let both = 0;
  for (let i = 0; i < pairs; i++) {
    const name = p.name(`race${i}`);
    const put = (body) => p.send('PUT', name, { body, headers: { 'If-None-Match': '*' } });
    const answers = await Promise.all([put('a'), put('b')]);
    if (answers.every((a) => ok(a.status))) both++;
  }
  return `${both}/${pairs}`;
}

// The row of the capability table for a running server (see servers.js).
async function probeCapabilities(server) {
  const p = new Prober(server);
  try {
    const options = await request('OPTIONS', server.folderUrl, { auth: server.auth });
    const row = { server: server.kind, dav: davClasses(options.headers.dav) };
    const plain = await p.send('PUT', p.name('plain'), { body: 'x' });
    row.put = String(plain.status);
    if (!ok(plain.status)) return { row, race: '-' };
    await probeLocks(p, row);
    await probeConditions(p, row);
    const race = await raceCreates(p);
    await probeRestart(p, row);
    return { row, race };
  } finally {
    await p.cleanUp();
  }
}

// The columns of the capability table, in order, with their headings.
const COLUMNS = [
  ['server', 'Server'],
  ['dav', 'DAV'],
  ['put', 'PUT'],
  ['locks', 'Locks'],
  ['lockTimeout', 'Lock granted (30 s asked)'],
  ['lockOfFreeName', 'LOCK of a free name'],
  ['putUnderLock', 'PUT with the token'],
  ['putWithoutToken', 'PUT without it'],
  ['deleteUntagged', 'DELETE, untagged If'],
  ['deleteTagged', 'DELETE, tagged If'],
  ['ifNoneMatchStar', 'If-None-Match: * on a file'],
  ['ifMatchWrong', 'If-Match: "wrong"'],
  ['ifMatchRight', 'If-Match: its ETag'],
  ['etag', 'ETag'],
  ['getetag', 'getetag'],
  ['locksAfterRestart', 'Locks after a restart'],
];

function tableCells(row) {
  return COLUMNS.map(([key]) => row[key] ?? '-');
}

// The rows of the Markdown table between `<!-- capability-table -->` and
// `<!-- /capability-table -->` in a document: {server: [cells]}.
function documentedTable(text) {
  const at = text.indexOf('<!-- capability-table -->');
  const end = text.indexOf('<!-- /capability-table -->');
  if (at < 0 || end < at) return null;
  const rows = text.slice(at, end).split('\n').filter((line) => line.startsWith('|')).slice(2);
  const cells = rows.map((line) => line.split('|').slice(1, -1).map((c) => c.trim().replace(/^`|`$/g, '')));
  return Object.fromEntries(cells.map((c) => [c[0], c]));
}

function markdownTable(rows) {
  const line = (cells) => `| ${cells.join(' | ')} |`;
  return [line(COLUMNS.map(([, heading]) => heading)), line(COLUMNS.map(() => '---')),
    ...rows.map((row) => line(tableCells(row)))].join('\n');
}

module.exports = { request, probeCapabilities, lockToken, LOCK_BODY, tableCells, documentedTable,
  markdownTable };
