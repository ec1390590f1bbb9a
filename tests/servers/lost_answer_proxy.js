// A proxy in front of a server that loses answers for real: a chosen request
// is forwarded whole and the server's whole answer awaited (so the server has
// applied the write), and then the client gets one byte that no HTTP answer
// starts with, and the connection is closed. Both Chromium and libcurl send
// a request again on a fresh connection when a used one closes with no byte
// of an answer, and both read a status line cut short as an answer (Chromium
// takes "HTTP/1.1 2" for status 2 and "HTTP" for 200; libcurl retries it):
// only an answer that cannot be HTTP at all makes the request fail with
// nothing resent (Chromium: "Failed to fetch"; libcurl: "Received HTTP/0.9
// when not allowed").
//
// const proxy = await startLostAnswerProxy(server.url);
// const lost = proxy.lose({ method: 'PUT', path: /\.RPT$/, nth: 1 });
// ... the client works through proxy.url ...
// await lost;              // resolves with the request once its answer is lost
//
// A rule: `method` (a string), `path` (a string the path ends with, or a
// RegExp on the path), `nth` (the nth matching request from when the rule
// was given, 1 by default), `status` (only requests the server answered
// so, e.g. 200 to pass over a first answer 401 that asks for the login), `mode`: 'garbled' (the default, as above),
// 'close' (no byte: a client may resend), 'stall' (forwarded, then no answer
// at all until the client gives up or the proxy closes).
// `proxy.hold(rule, fn)` loses nothing: it awaits fn() after the server has
// applied the matching request and before its answer goes on, e.g. to
// change a file as another device would between a client's GET and its PUT;
// it resolves once fn has run. `proxy.requests`
// lists every request seen: {method, path, headers, status, lost}, status
// being the server's.
// `startLostAnswerProxy(url, { delayMs })` holds every request that long
// before it goes on, as a slow server or a slow network would.
'use strict';

const http = require('node:http');

const HOP_BY_HOP = new Set(['connection', 'keep-alive', 'proxy-connection', 'transfer-encoding',
  'te', 'trailer', 'upgrade']);

function endToEnd(headers) {
  return Object.fromEntries(Object.entries(headers).filter(([name]) => !HOP_BY_HOP.has(name)));
}

function matches(rule, req, status) {
  if (rule.method && rule.method !== req.method) return false;
  if (rule.status && rule.status !== status) return false;
  const { pathname } = new URL(req.url, 'http://proxy');
  if (rule.path instanceof RegExp) return rule.path.test(pathname);
  return !rule.path || pathname.endsWith(rule.path);
}

// Sends the client's request on to the server; resolves to the server's
// whole answer {status, headers, body}.
function forward(target, req, body) {
  return new Promise((resolve, reject) => {
    const upstream = http.request(new URL(req.url, target), {
      method: req.method,
      headers: { ...endToEnd(req.headers), 'content-length': body.length },
      agent: false,
    }, (res) => {
      const chunks = [];
      res.on('data', (chunk) => chunks.push(chunk));
      res.on('end', () => resolve({ status: res.statusCode, headers: res.headers,
        body: Buffer.concat(chunks) }));
      res.on('error', reject);
    });
    upstream.on('error', reject);
    upstream.end(body);
  });
}

function readBody(req) {
  return new Promise((resolve, reject) => {
    const chunks = [];
    req.on('data', (chunk) => chunks.push(chunk));
    req.on('end', () => resolve(Buffer.concat(chunks)));
    req.on('error', reject);
  });
}

function loseAnswer(mode, res) {
  const socket = res.socket;
  if (mode === 'garbled') socket.end('X');
  else if (mode === 'close') socket.destroy();
  // 'stall': the socket stays open and silent.
}

// The rule of `rules` that takes this request, if any, counting its matches.
function ruleFor(rules, req, status) {
  for (const rule of rules) {
    if (rule.done || !matches(rule, req, status)) continue;
    rule.seen += 1;
    if (rule.seen === rule.nth) return rule;
  }
  return null;
}

// Answers one request: forwarded, then passed on, held or lost by its rule.
async function relay(proxy, req, res) {
  const { pathname } = new URL(req.url, 'http://proxy');
  const entry = { method: req.method, path: pathname, headers: req.headers, status: null, lost: false };
  proxy.requests.push(entry);
  try {
    const body = await readBody(req);
    if (proxy.delayMs) await new Promise((resolve) => setTimeout(resolve, proxy.delayMs));
    const answer = await forward(proxy.target, req, body);
    entry.status = answer.status;
    const rule = ruleFor(proxy.rules, req, answer.status);
    if (rule) rule.done = true;
    if (rule?.hold) {
      await rule.hold();
    } else if (rule) {
      entry.lost = true;
      if (rule.mode === 'stall') proxy.stalled.add(res.socket);
      loseAnswer(rule.mode, res);
      rule.resolve(entry);
      return;
    }
    res.writeHead(answer.status, endToEnd(answer.headers));
    res.end(answer.body);
    rule?.resolve(entry);
  } catch (err) {
    entry.status = 502;
    if (!res.headersSent) res.writeHead(502, { 'Content-Type': 'text/plain' });
    res.end(`proxy: ${err.message}\n`);
  }
}

async function startLostAnswerProxy(targetUrl, { delayMs = 0 } = {}) {
  const proxy = { target: new URL(targetUrl), rules: [], requests: [], stalled: new Set(), delayMs };
  const server = http.createServer((req, res) => relay(proxy, req, res));
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const rule = (fields) => new Promise((resolve) => {
    proxy.rules.push({ method: null, path: null, nth: 1, status: null, ...fields, seen: 0, done: false,
      resolve });
  });
  return {
    url: `http://127.0.0.1:${server.address().port}/`,
    requests: proxy.requests,
    // Gives a rule; resolves with the request whose answer it lost.
    lose: (fields = {}) => rule({ mode: 'garbled', ...fields }),
    hold: (fields, hold) => rule({ ...fields, hold }),
    close: () => new Promise((resolve) => {
      for (const socket of proxy.stalled) socket.destroy();
      server.closeAllConnections();
      server.close(resolve);
    }),
  };
}

module.exports = { startLostAnswerProxy };
