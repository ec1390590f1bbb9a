// The page side of the web edition's speech: the speech settings of the
// address, the class's default from klovix.json and the control below the
// picture; and, only once speech is on, the engine in a worker of its own
// (speech/), whose files the page keeps in the Cache Storage itself, so they
// are there offline even when fetched before the service worker controls the
// page. The program reaches it through src/present/web/web_speech_engine.cpp.
import { page as klovixPage } from './bridge.js';
import * as KlovixSettings from './site-settings.js';

  const DIR = 'speech/';
  const CACHE_PREFIX = 'speech-engine-';
  const SETTINGS = ['speech', 'voice', 'speech-rate'];
  const FALLBACK_VOICE = 'en';
  // The last blocks of speech the page played, kept for the tests.
  const PLAYED_LIMIT = 4;

  const speech = {
    classDefaults: {},
    worker: null,
    finished: [],
    requests: new Map(),
    // For the tests and the benchmark: what the engine was asked and when
    // ({id, text, askedMs, saidMs}), the blocks played ({startsAtMs, rate,
    // samples}) and the engine's files fetched from the network.
    log: [],
    played: [],
    fetched: [],
  };

  // --- settings ---------------------------------------------------------

  // The class's default settings from klovix.json beside the page
  // (site-settings.js reads it); a missing or broken file changes nothing.

  function takeDefaults(text) {
    speech.classDefaults = {};
    let json = null;
    try {
      json = JSON.parse(text);
    } catch (err) {
      return;
    }
    if (json === null || typeof json !== 'object') return;
    for (const name of SETTINGS) {
      const value = json[name];
      if (typeof value === 'string' || typeof value === 'number') {
        speech.classDefaults[name] = String(value);
      }
    }
  }

  async function readClassDefaults() {
    const text = await KlovixSettings.text();
    if (text !== null) takeDefaults(text);
    showMode();
  }

  // A setting's value: from the address, else the class's default, else null.
  speech.setting = (name) => {
    const value = new URLSearchParams(location.search).get(name);
    if (value !== null) return value;
    return Object.prototype.hasOwnProperty.call(speech.classDefaults, name)
      ? speech.classDefaults[name]
      : null;
  };

  function status(text) {
    const line = document.getElementById('status');
    if (line) line.textContent = text;
  }

  // --- the engine's files -------------------------------------------------

  const cacheStorage = () => (typeof caches !== 'undefined' ? caches : null);

  // The page's cache of this build of the engine; none where the browser
  // keeps none (an insecure address, storage turned off).
  async function engineCache(id) {
    const store = cacheStorage();
    if (!store) return null;
    try {
      return await store.open(CACHE_PREFIX + id);
    } catch (err) {
      return null;
    }
  }

  // The voice table, from the network when it answers, else as kept.
  async function voiceTable() {
    const url = new URL(`${DIR}voices.json`, location.href).href;
    try {
      const response = await fetch(url, { cache: 'no-cache' });
      if (response.ok) {
        speech.fetched.push(url);
        const table = await response.clone().json();
        const cache = await engineCache(table.id);
        if (cache) await cache.put(url, response).catch(() => {});
        return table;
      }
    } catch (err) {
      // offline
    }
    const store = cacheStorage();
    const kept = store ? await store.match(url).catch(() => null) : null;
    if (!kept) throw new Error('the speech engine cannot be loaded');
    return kept.json();
  }

  // A file of the engine, from the page's cache or else the network, and
  // then kept.
  async function engineFile(table, name) {
    const url = new URL(DIR + name, location.href).href;
    const cache = await engineCache(table.id);
    let response = cache ? await cache.match(url) : null;
    if (!response) {
      try {
        response = await fetch(url);
      } catch (err) {
        throw new Error('the speech engine cannot be loaded');
      }
      if (!response.ok) throw new Error(`${DIR}${name} cannot be loaded`);
      speech.fetched.push(url);
      if (cache) await cache.put(url, response.clone()).catch(() => {});
    }
    return response.arrayBuffer();
  }

  // Drops the caches of the engine's earlier builds.
  async function dropOldCaches(id) {
    const store = cacheStorage();
    if (!store) return;
    for (const name of await store.keys()) {
      if (name.startsWith(CACHE_PREFIX) && name !== CACHE_PREFIX + id) await store.delete(name);
    }
  }

  // The name the voice table knows a voice by, or null.
  function shippedVoice(table, voice) {
    const name = String(voice).toLowerCase();
    return Object.prototype.hasOwnProperty.call(table.voices, name) ? name : null;
  }

  // --- the worker -------------------------------------------------------

  function onWorkerMessage(event) {
    const message = event.data;
    if (message.type !== 'said') return;
    const asked = speech.requests.get(message.id);
    speech.requests.delete(message.id);
    if (asked) asked.saidMs = performance.now();
    speech.finished.push(message);
    // The program may be waiting for exactly this: wake it.
    const page = klovixPage;
    if (page && page.waiter) page.waiter();
  }

  // Loads the engine with `voice` at `rate` words a minute. Resolves to
  // {voice, problem}: the voice in use (the fallback when the one asked for
  // is not shipped), and why speech is off when it is.
  speech.open = async (voice, rate) => {
    status('Loading the speech engine…');
    try {
      const table = await voiceTable();
      const shipped = shippedVoice(table, voice);
      const used = shipped || FALLBACK_VOICE;
      const names = [...table.common, ...table.voices[used]];
      const files = await Promise.all(
        names.map(async (name) => [name, await engineFile(table, `espeak-ng-data/${name}`)]));
      const engineCode = await engineFile(table, 'espeak-ng.js');
      const workerCode = await engineFile(table, 'speech-worker.js');
      dropOldCaches(table.id).catch(() => {});
      const blobUrl = (code) =>
        URL.createObjectURL(new Blob([code], { type: 'text/javascript' }));
      const worker = new Worker(blobUrl(workerCode), { type: 'module' });
      const problem = await new Promise((resolve) => {
        worker.onmessage = (event) => {
          if (event.data.type === 'opened') resolve(event.data.problem);
        };
        worker.onerror = (event) => resolve(event.message || 'the speech engine did not start');
        worker.postMessage({ type: 'open', engine: blobUrl(engineCode), files, voice: used,
                             rate: Number(rate) },
                           files.map(([, bytes]) => bytes));
      });
      if (problem) {
        worker.terminate();
        status('');
        return { voice: shipped ? voice : used, problem };
      }
      worker.onmessage = onWorkerMessage;
      worker.onerror = null;
      speech.worker = worker;
      status('');
      return { voice: shipped ? voice : used, problem: '' };
    } catch (err) {
      status('');
      return { voice, problem: err.message || String(err) };
    }
  };

  // Asks the worker to say `text` (UTF-8 SSML); the answer comes back
  // through finished.
  speech.request = (id, text) => {
    const entry = { id, text, askedMs: performance.now(), saidMs: null };
    speech.requests.set(id, entry);
    if (speech.log.length < 1000) speech.log.push(entry);
    speech.worker.postMessage({ type: 'say', id, text });
  };

  // --- the control below the picture ---------------------------------------

  // The control shows the mode in force and, when changed, starts the page
  // again with that mode in its address, for the rest of this visit.
  function showMode() {
    const control = document.getElementById('speech');
    const mode = speech.setting('speech');
    if (control) control.value = ['say', 'dictation'].includes(mode) ? mode : 'off';
  }

  function setUpControl() {
    const control = document.getElementById('speech');
    if (!control) return;
    showMode();
    control.addEventListener('change', async () => {
      const address = new URL(location.href);
      address.searchParams.set('speech', control.value);
      const page = klovixPage;
      if (page && page.whenSaved) await page.whenSaved();
      location.replace(address.href);
    });
  }

  // Keeps what the page played of the speech, for the tests.
  function recordPlayed() {
    const page = klovixPage;
    if (!page || !page.playSamples) return;
    const play = page.playSamples;
    page.playSamples = (samples, startsAtMs, follows, hz, ms, channel) => {
      play(samples, startsAtMs, follows, hz, ms, channel);
      if (channel !== 2 || !page.audio) return;
      if (speech.played.length >= PLAYED_LIMIT) speech.played.shift();
      speech.played.push({ startsAtMs, rate: page.audio.sampleRate, samples: samples.slice() });
    };
  }

  // The program waits for this before it reads its settings.
  speech.defaultsRead = readClassDefaults();

  // Once the page's own functions are in place (page-start.js).
  function start() {
    setUpControl();
    recordPlayed();
  }

export { speech, start };
