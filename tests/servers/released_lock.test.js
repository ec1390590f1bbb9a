// The page releases a lock it never heard of on lighttpd, which shows no
// lock's owner, trusting that a device whose lock that was after all cannot
// write with it any more. This holds it to the real server: a write that
// names a released lock is refused, with or without the ETag it read.
'use strict';

const assert = require('node:assert/strict');
const { test } = require('node:test');

const { startServer, serverMissing } = require('./servers.js');

const LOCK_BODY = '<?xml version="1.0" encoding="utf-8"?><D:lockinfo xmlns:D="DAV:">' +
  '<D:lockscope><D:exclusive/></D:lockscope><D:locktype><D:write/></D:locktype>' +
  '<D:owner>another device</D:owner></D:lockinfo>';

test('on lighttpd a write naming a lock released meanwhile is refused', { skip: serverMissing('lighttpd') || false },
  async () => {
    const server = await startServer('lighttpd', { logins: { teacher: 'klovix-teacher' } });
    try {
      const headers = (more = {}) => ({ ...(server.auth ? { Authorization: server.auth } : {}), ...more });
      const url = `${server.folderUrl}ANN.RPT`;
      assert.equal((await fetch(url, { method: 'PUT', headers: headers(), body: 'one\r\n' })).status, 201);
      const read = await fetch(url, { headers: headers() });
      const etag = read.headers.get('etag');
      await read.arrayBuffer();
      const locked = await fetch(url, { method: 'LOCK', body: LOCK_BODY, headers: headers({
        Timeout: 'Second-30', Depth: '0', 'Content-Type': 'application/xml' }) });
      await locked.arrayBuffer();
      const token = (locked.headers.get('lock-token') || '').replace(/^<|>$/g, '');
      assert.ok(token, `LOCK ${locked.status} gave no token`);
      // The page found the lock by its token and released it.
      const released = await fetch(url, { method: 'UNLOCK', headers: headers({ 'Lock-Token': `<${token}>` }) });
      assert.equal(released.status, 204);
      for (const guard of [{ 'If-Match': etag }, {}]) {
        const put = await fetch(url, { method: 'PUT', body: 'one\r\ntwo\r\n',
                                       headers: headers({ If: `<${url}> (<${token}>)`, ...guard }) });
        assert.equal(put.status, 412, JSON.stringify(guard));
      }
      const after = await fetch(url, { headers: headers() });
      assert.equal(await after.text(), 'one\r\n');
    } finally {
      await server.close();
    }
  });
