// The web edition's speech in the shared headless Chromium: the word heard
// from the flash on and matching the desktop engine's synthesis, dictation's
// blank band, F2, the spelling after a wrong answer, the settings, a visit
// without speech that fetches none of the engine, and speech offline.
'use strict';

const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { describe, test } = require('node:test');

const harness = require('./harness.js');
const { site, startServer } = harness;
const { WebDriver } = require('./drivers.js');
const steps = require('./session.js');

const root = path.resolve(__dirname, '../..');
// The desktop engine's synthesis of a word (tests/web/speech_sample.cpp).
const sampleTool = path.resolve(process.env.KLOVIX_SPEECH_SAMPLE ||
                                path.join(root, 'build', 'tests', 'klovix_speech_sample'));

const rig = harness.siteAndBrowser({ needs: path.join('speech', 'voices.json'), missing: 'holds no speech engine' });

// Records, from the page's start, each of the program's waits of 400 ms or
// more (the flash among them) with whether the band across the circles of
// the graphics screen (its rows 96 to 103) had anything lit.
function recordLongWaits() {
  window.longWaits = [];
  const watch = () => {
    const page = window.klovixPage;
    if (!page) return;
    const wait = page.waitEvent;
    page.waitEvent = (ms) => {
      if (ms >= 400) {
        const atMs = performance.now();
        // The band as the canvas shows it, scaled by a whole factor.
        const canvas = document.getElementById('screen');
        const scale = canvas.height / 400;
        const band = canvas.getContext('2d')
          .getImageData(0, 192 * scale, canvas.width, 16 * scale).data;
        let lit = 0;
        for (let i = 0; i < band.length; i += 4) {
          if (band[i] || band[i + 1] || band[i + 2]) lit++;
        }
        window.longWaits.push({ atMs, ms, lit });
      }
      return wait(ms);
    };
  };
  document.addEventListener('DOMContentLoaded', watch);
}

// A page in a browser context of its own; `messages` collects the console's
// lines, `requests` every URL fetched.
function openPage(url, { context = null } = {}) {
  return harness.openPage(rig.browser, url, {
    context,
    beforeLoad: async (page) => {
      page.messages = [];
      page.requests = [];
      page.on('console', (message) => page.messages.push(message.text()));
      page.on('request', (request) => page.requests.push(request.url()));
      await page.evaluateOnNewDocument(recordLongWaits);
    },
  });
}

// The one-word list CAT made, a report for ann, her test started and the flash waited for.
async function startTest(d) {
  await steps.firstStart(d);
  await steps.makeFile(d, 'cat', ['CAT']);
  await steps.reportLog(d, 'ann');
  await d.press('6');
  await d.waitFor('Please Enter Your ( NAME ) ? ');
  await steps.line(d, 'ann');
  await d.waitFor('Enter NAME of File you want to ( USE ) ? ');
  await steps.line(d, 'cat');
  await d.waitFor('Hit Key to Start');
  await d.press('x');
  await d.waitUntil((rows) => rows.some((row) => row.includes('SPELL THE WORD')),
                    'the answer screen', 30000);
}

const played = (page) => page.evaluate(() => window.klovixSpeech.played.map((block) => ({
  ...block, samples: Array.from(block.samples) })));

async function waitForBlocks(page, count) {
  await page.waitForFunction((n) => window.klovixSpeech.played.length >= n, { timeout: 10000 }, count)
    .catch(() => {
      throw new Error(`fewer than ${count} blocks of speech were played`);
    });
  return played(page);
}

// --- comparing sounds ----------------------------------------------------

// For every 20 ms frame of `samples` (at `rate`), the magnitudes at
// frequencies from 200 Hz to 5 kHz, a quarter apart, as the desktop's
// speech test takes them.
function spectra(samples, rate, from = 0, count = samples.length) {
  const frame = Math.round(rate / 50);
  const out = [];
  for (let at = from; at + frame <= from + count && at + frame <= samples.length; at += frame) {
    const bands = [];
    for (let hz = 200; hz < 5000; hz *= 1.25) {
      let re = 0;
      let im = 0;
      for (let k = 0; k < frame; k++) {
        const w = 0.5 - 0.5 * Math.cos((2 * Math.PI * k) / frame);
        const phase = (2 * Math.PI * hz * k) / rate;
        re += w * samples[at + k] * Math.cos(phase);
        im += w * samples[at + k] * Math.sin(phase);
      }
      bands.push(Math.hypot(re, im));
    }
    out.push(bands);
  }
  return out;
}

// The largest normalised cross-correlation over shifts of up to three frames.
function crossCorrelation(heard, expected) {
  let best = 0;
  for (let shift = -3; shift <= 3; shift++) {
    let sum = 0;
    let heardEnergy = 0;
    let expectedEnergy = 0;
    expected.forEach((bands, i) => {
      const j = i + shift;
      bands.forEach((e, band) => {
        const h = j >= 0 && j < heard.length ? heard[j][band] : 0;
        sum += h * e;
        heardEnergy += h * h;
        expectedEnergy += e * e;
      });
    });
    if (heardEnergy > 0 && expectedEnergy > 0) {
      best = Math.max(best, sum / Math.sqrt(heardEnergy * expectedEnergy));
    }
  }
  return best;
}

// Bursts of sound from `from` on separated by at least `quietMs` of silence.
function bursts(samples, rate, from, quietMs) {
  const quiet = Math.round((quietMs * rate) / 1000);
  let count = 0;
  let silent = quiet;
  for (let i = from; i < samples.length; i++) {
    if (Math.abs(samples[i]) < 300) {
      silent++;
      continue;
    }
    if (silent >= quiet) count++;
    silent = 0;
  }
  return count;
}

function desktopSynthesis(word) {
  return JSON.parse(execFileSync(sampleTool, [word], { encoding: 'utf8', maxBuffer: 1 << 24 }));
}

// --- the tests -----------------------------------------------------------

// The flash at 33 MHz, the speed the first start chooses.
const FLASH_MS = 1000;

describe('spoken words', () => {
  // The test of one word answered wrongly once, as the desktop's speech test
  // takes it, in each mode.
  for (const mode of ['say', 'dictation']) {
    test(`${mode}: the word from the flash on, F2, the spelling after a wrong answer`,
         async (t) => {
      if (rig.noBrowser) return t.skip(rig.noBrowser);
      const page = await openPage(`${rig.server.url}?speech=${mode}`);
      const d = new WebDriver(page);
      try {
        await startTest(d);
        // The flash is the last long pause before the answer screen; the
        // page may wake the program during it, and every wait of the pause
        // has the same deadline.
        const waits = await page.evaluate(() => window.longWaits);
        assert.ok(waits.length, 'the flash was waited for');
        const end = waits[waits.length - 1].atMs + waits[waits.length - 1].ms;
        const flash = waits.find((w) => Math.abs(w.atMs + w.ms - end) < 3);
        assert.equal(flash.lit > 0, mode === 'say', `${flash.lit} pixels lit during the flash`);
        // The flash, a second at 33 MHz, starts where the last circle's
        // pause ended: a second before its deadline.
        const flashStartMs = flash.atMs + flash.ms - FLASH_MS;
        const [word] = await waitForBlocks(page, 1);
        // It is said during the flash; how close to the flash's start is
        // the diagnostic's figure, not a deadline a loaded machine could
        // miss.
        const late = word.startsAtMs - flashStartMs;
        t.diagnostic(`the word was scheduled ${late.toFixed(1)} ms from the flash`);
        assert.ok(late > -3 && late < FLASH_MS, `the word was scheduled ${late.toFixed(1)} ms from the flash`);

        await d.press('F2');
        await waitForBlocks(page, 2);
        await d.type('X');
        await d.press('Enter');
        // The wrong-answer screen shows the word in either mode.
        await d.waitUntil((rows) => rows.some((row) => row.includes('W R O N G')) &&
                            rows.some((row) => row.trim() === 'CAT'), 'the word shown');
        const blocks = await waitForBlocks(page, 3);
        const [, again, spelled] = blocks;
        assert.equal(again.samples.length, word.samples.length, 'F2 said the same word');

        if (!fs.existsSync(sampleTool)) {
          t.diagnostic(`no comparison with the desktop's synthesis: ${sampleTool} is not built`);
        } else {
          // Two syntheses of one word correlate at about 0.99, "CAT" and "DOG"
          // at 0.8.
          const cat = desktopSynthesis('CAT');
          const dog = desktopSynthesis('DOG');
          const heard = spectra(word.samples, word.rate);
          const withCat = crossCorrelation(heard, spectra(cat.samples, cat.rate));
          const withDog = crossCorrelation(heard, spectra(dog.samples, dog.rate));
          t.diagnostic(`correlation with the desktop's CAT ${withCat.toFixed(3)}, DOG ` +
                       withDog.toFixed(3));
          assert.ok(withCat > 0.95);
          assert.ok(withDog < 0.9);
          const head = spectra(spelled.samples, spelled.rate, 0, word.samples.length);
          assert.ok(crossCorrelation(head, spectra(cat.samples, cat.rate)) > 0.95);
        }
        // The word, a pause, then its three letters.
        assert.equal(bursts(spelled.samples, spelled.rate, word.samples.length, 150), 3);
        assert.deepEqual(page.problems, []);
      } finally {
        await page.close();
      }
    });
  }
});

describe('speech settings', () => {
  test('a visit without speech fetches none of the engine\'s files', async (t) => {
    if (rig.noBrowser) return t.skip(rig.noBrowser);
    const page = await openPage(rig.server.url);
    const d = new WebDriver(page);
    try {
      await steps.firstStart(d);
      // The program opens the engine as it starts, before its title, when
      // the setting asks for speech; what was asked for is all in once the
      // network is idle.
      await page.evaluate(() => navigator.serviceWorker.ready);
      await page.waitForNetworkIdle({ idleTime: 0 });
      assert.equal(await page.evaluate(() => !!window.klovixSpeech.worker), false);
      const engine = page.requests.filter((url) => url.includes('/speech/'));
      assert.deepEqual(engine, []);
      assert.equal(await page.$eval('#speech', (control) => control.value), 'off');
    } finally {
      await page.close();
    }
  });

  // Values that cannot be used give the desktop's lines and its fallbacks.
  const cases = [
    { query: '?speech=loud', lines: ['klovix: KLOVIX_SPEECH: unknown setting loud, using off'],
      speaks: false },
    { query: '?speech=say&voice=xx',
      lines: ['klovix: KLOVIX_VOICE: the speech engine has no voice xx, using en'], speaks: true },
    { query: '?speech=say&voice=EN-US', lines: [], speaks: true },
    { query: '?speech=say&speech-rate=fast',
      lines: ['klovix: KLOVIX_SPEECH_RATE: fast is not a whole number of words a minute ' +
              'from 80 to 450, using 140'],
      speaks: true },
  ];
  for (const { query, lines, speaks } of cases) {
    test(`${query} gives the desktop's lines`, async (t) => {
      if (rig.noBrowser) return t.skip(rig.noBrowser);
      const page = await openPage(`${rig.server.url}${query}`);
      const d = new WebDriver(page);
      try {
        await d.waitFor('Ver. - 1.0');
        assert.deepEqual(page.messages.filter((m) => m.startsWith('klovix: ')), lines);
        assert.equal(await page.evaluate(() => window.klovixSpeech.worker !== null), speaks);
      } finally {
        await page.close();
      }
    });
  }

  // The site as built, but for the files left out, with `extra` files of
  // its own, on a server of its own.
  async function ownSite(leftOut, extra) {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'klovix-site-'));
    for (const name of fs.readdirSync(site)) {
      if (!leftOut.includes(name)) fs.symlinkSync(path.join(site, name), path.join(dir, name));
    }
    for (const [name, text] of Object.entries(extra)) fs.writeFileSync(path.join(dir, name), text);
    const own = await startServer(dir);
    const close = own.close;
    own.close = async () => {
      await close();
      fs.rmSync(dir, { recursive: true, force: true });
    };
    return own;
  }

  test('a site without the engine gives one line and runs with speech off', async (t) => {
    if (rig.noBrowser) return t.skip(rig.noBrowser);
    const own = await ownSite(['speech'], {});
    try {
      const page = await openPage(`${own.url}?speech=say&voice=en-US`);
      try {
        await new WebDriver(page).waitFor('Ver. - 1.0');
        assert.deepEqual(page.messages.filter((m) => m.startsWith('klovix: ')),
                         ['klovix: speech is off: the speech engine cannot be loaded']);
        assert.equal(await page.evaluate(() => window.klovixSpeech.worker), null);
      } finally {
        await page.close();
      }
    } finally {
      await own.close();
    }
  });

  test('klovix.json beside the page sets the class default, the address wins', async (t) => {
    if (rig.noBrowser) return t.skip(rig.noBrowser);
    const own = await ownSite([], { 'klovix.json': '{"speech": "dictation", "voice": "fr"}\n' });
    try {
      for (const { query, mode, voice } of [{ query: '', mode: 'dictation', voice: 'fr' },
                                             { query: '?speech=off', mode: 'off', voice: null }]) {
        const page = await openPage(`${own.url}${query}`);
        try {
          await new WebDriver(page).waitFor('Ver. - 1.0');
          assert.equal(await page.$eval('#speech', (control) => control.value), mode);
          const fetched = await page.evaluate(() => window.klovixSpeech.fetched);
          assert.equal(fetched.some((url) => url.endsWith('/fr_dict')), voice === 'fr');
          assert.equal(await page.evaluate(() => window.klovixSpeech.worker !== null),
                       voice !== null);
          assert.deepEqual(page.messages.filter((m) => m.startsWith('klovix: ')), []);
          // Each voice's data only when it is chosen.
          assert.ok(!fetched.some((url) => url.endsWith('/en_dict')));
        } finally {
          await page.close();
        }
      }
    } finally {
      await own.close();
    }
  });

  test('the control below the picture turns speech on for the visit', async (t) => {
    if (rig.noBrowser) return t.skip(rig.noBrowser);
    const page = await openPage(rig.server.url);
    try {
      await new WebDriver(page).waitFor('Ver. - 1.0');
      await Promise.all([page.waitForNavigation(), page.select('#speech', 'say')]);
      assert.match(page.url(), /[?&]speech=say/);
      await new WebDriver(page).waitFor('Ver. - 1.0');
      assert.equal(await page.evaluate(() => window.klovixSpeech.worker !== null), true);
    } finally {
      await page.close();
    }
  });
});

describe('speech offline', () => {
  // A dictation as a new user takes it: one visit with speech, then the
  // server stopped, and the test of the next visit spoken and scored.
  test('after one visit with speech, a dictation works with the server stopped', async (t) => {
    if (rig.noBrowser) return t.skip(rig.noBrowser);
    const own = await startServer(site);
    const context = await rig.browser.createBrowserContext();
    let stopped = false;
    try {
      const first = await openPage(`${own.url}?speech=dictation`, { context });
      await new WebDriver(first).waitFor('Ver. - 1.0');
      await first.evaluate(() => navigator.serviceWorker.ready);
      await first.close();
      await own.close();
      stopped = true;

      const page = await openPage(`${own.url}?speech=dictation`, { context });
      const d = new WebDriver(page);
      try {
        await steps.firstStart(d);
        await steps.makeFile(d, 'cat', ['CAT']);
        await steps.reportLog(d, 'ann');
        const results = await steps.takeTest(d, 'ann', 'cat', ['CAT']);
        // Each of the two turns said the word.
        const blocks = await waitForBlocks(page, 2);
        for (const block of blocks) {
          assert.ok(block.samples.some((s) => Math.abs(s) > 3000), 'the word is heard');
        }
        assert.ok(results.some((row) => /Correct =\s+2\b/.test(row)), results.join('\n'));
        assert.ok(results.some((row) => /Score {3}=\s+100 %/.test(row)), results.join('\n'));
        assert.deepEqual(page.problems, []);
      } finally {
        await page.close();
      }
    } finally {
      if (!stopped) await own.close();
      await context.close();
    }
  });
});
