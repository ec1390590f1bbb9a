// The site's settings: klovix.json beside index.html, read once per page by
// everything that takes a setting from it (the class folder, the speech
// defaults). The last copy read is kept in the browser for the visits
// without network; a missing file is forgotten.
(function (root) {
  'use strict';

  const KEPT = 'klovix.json';
  const LIMIT = 65536;
  let reading = null;

  function kept() {
    try {
      return root.localStorage.getItem(KEPT);
    } catch (err) {
      return null;
    }
  }

  // The file's text, or null when there is none.
  function text() {
    if (reading) return reading;
    reading = (async () => {
      const abort = new AbortController();
      const timer = setTimeout(() => abort.abort(), 1500);
      try {
        const response = await root.fetch('klovix.json', { cache: 'no-cache', signal: abort.signal });
        if (response.status === 404) {
          try {
            root.localStorage.removeItem(KEPT);
          } catch (err) {
            // no storage
          }
          return null;
        }
        if (!response.ok) return kept();
        const body = await response.text();
        if (body.length > LIMIT) return null;
        try {
          root.localStorage.setItem(KEPT, body);
        } catch (err) {
          // kept for this visit only
        }
        return body;
      } catch (err) {
        return kept();
      } finally {
        clearTimeout(timer);
      }
    })();
    return reading;
  }

  // The settings as an object: {} when the file is missing or no object.
  async function json() {
    const body = await text();
    if (body === null) return {};
    try {
      const parsed = JSON.parse(body);
      return parsed && typeof parsed === 'object' && !Array.isArray(parsed) ? parsed : {};
    } catch (err) {
      return {};
    }
  }

  root.KlovixSettings = { text, json };
})(typeof self !== 'undefined' ? self : globalThis);
