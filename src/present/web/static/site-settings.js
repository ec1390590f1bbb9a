// The site's settings: klovix.json beside index.html, read once per page by
// everything that takes a setting from it (the class folder, the speech
// defaults). The last good copy read is kept in the browser for the visits
// without network; a missing file is forgotten; a broken one changes
// nothing.
// The browser's own objects, a window's or a worker's.
const root = globalThis;

  const KEPT = 'klovix.json';
  // The site had no klovix.json at the last visit: no first visit any more.
  const NONE = 'klovix.json none';
  const LIMIT = 65536;
  // A visit that has a copy uses it when the site is slower than this; a
  // first visit waits for the site, telling so, and gives up only after
  // the longer time.
  const KEPT_WAIT_MS = 1500;
  const FIRST_WAIT_MS = 60000;
  const ASK_TIMEOUT_MS = 10000;
  let reading = null;
  let problem = null;
  const waitListeners = new Set();

  function storage(action) {
    try {
      return action(root.localStorage);
    } catch (err) {
      return null; // no storage: kept for this visit only
    }
  }

  const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
  const told = (line) => waitListeners.forEach((fn) => fn(line));

  // A settings object from the file's text, or null when it is none.
  function parse(body) {
    try {
      const parsed = JSON.parse(body);
      return parsed && typeof parsed === 'object' && !Array.isArray(parsed) ? parsed : null;
    } catch (err) {
      return null;
    }
  }

  // The site's answer: the file's text, null when there is none; a broken
  // file gives the kept copy and a line saying so. Throws when the site
  // does not answer.
  async function ask() {
    const abort = new AbortController();
    const timer = setTimeout(() => abort.abort(), ASK_TIMEOUT_MS);
    try {
      const response = await root.fetch('klovix.json', { cache: 'no-cache', signal: abort.signal });
      // 204: the page's worker saying the site has none.
      if (response.status === 404 || response.status === 204) {
        storage((s) => {
          s.removeItem(KEPT);
          s.setItem(NONE, '1');
        });
        return null;
      }
      if (!response.ok) throw new Error(`klovix.json: ${response.status}`);
      const body = await response.text();
      if (body.length > LIMIT || parse(body) === null) {
        problem = 'klovix.json is broken (not a JSON object); the settings read before are used.';
        return storage((s) => s.getItem(KEPT));
      }
      storage((s) => {
        s.setItem(KEPT, body);
        s.removeItem(NONE);
      });
      return body;
    } finally {
      clearTimeout(timer);
    }
  }

  // A first visit: asks until the site answers, telling the page it waits.
  async function askFirst() {
    const until = Date.now() + FIRST_WAIT_MS;
    for (let wait = 1000; ; wait = Math.min(wait * 2, 8000)) {
      const slow = setTimeout(() => told('Waiting for the site\'s settings (klovix.json)…'), KEPT_WAIT_MS);
      try {
        return await ask();
      } catch (err) {
        if (Date.now() + wait > until) {
          problem = 'klovix.json could not be read; this browser\'s own class is used.';
          return null;
        }
        told('Waiting for the site\'s settings (klovix.json): no answer yet…');
        await sleep(wait);
      } finally {
        clearTimeout(slow);
      }
    }
  }

  // The file's text, or null when there is none.
  function text() {
    if (reading) return reading;
    reading = (async () => {
      const kept = storage((s) => ({ body: s.getItem(KEPT), none: s.getItem(NONE) === '1' }));
      if (!kept || (kept.body === null && !kept.none)) {
        const body = await askFirst();
        told('');
        return body;
      }
      // The site's answer still updates the copy for the next visit.
      const asked = ask().catch(() => kept.body);
      return Promise.race([asked, sleep(KEPT_WAIT_MS).then(() => kept.body)]);
    })();
    return reading;
  }

  // The settings as an object: {} when the file is missing or broken and
  // no good copy was read before.
  async function json() {
    const body = await text();
    return (body !== null && parse(body)) || {};
  }

// A line about the file when it could not be used, else null.
const fileProblem = () => problem;
// `fn(line)` hears while a first visit waits for the file ('' at the end).
const onWait = (fn) => waitListeners.add(fn);

export { text, json, fileProblem as problem, onWait };
