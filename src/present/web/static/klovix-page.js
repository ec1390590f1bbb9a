// The page side of the web edition: the canvas, the keyboard, the audio
// clock, the print page and the class's storage. The program reaches it
// through the small functions of src/present/web/*.cpp.
(function () {
  'use strict';

  const PICTURE_W = 640;
  const PICTURE_H = 400;
  // The keys without a character that the program reads: the line input's
  // keys, the cursor keys that end a key wait, and F2 (the word again).
  // Every other key stays the browser's: reload, zoom, find, print, the
  // tabs, the Chromebook's top row, and Ctrl+C, which copies.
  const PROGRAM_KEYS = new Set([
    'Enter', 'Escape', 'Backspace', 'Tab', 'ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight',
    'Home', 'End', 'PageUp', 'PageDown', 'Insert', 'Delete', 'F2',
  ]);
  // The ones the program reads with Ctrl held: moves by words, erasing.
  const PROGRAM_CTRL_KEYS = new Set(['ArrowLeft', 'ArrowRight', 'Home', 'End']);
  const LOG_LIMIT = 20000;

  const page = {
    events: [],
    waiter: null,
    waits: 0, // how often the program has waited, for the tests
    audio: null,
    musicEnd: 0,
    soundEnd: 0, // on the audio clock: when the last sound scheduled ends
    audioRests: false, // suspended in the silence, not by the browser
    sources: new Set(),
    // What was played, for the tests: {hz, ms, at (audio clock), lead (how
    // far ahead of the audio clock it was scheduled), channel}.
    audioLog: [],
    printCount: 0,
    lastPrintout: null,
    fs: null,
    classPath: '',
    saveFailed: false,
    hasEnded: false,
    inTeacherView: false,
  };
  window.klovixPage = page;

  const el = (id) => document.getElementById(id);
  let canvas, picture, patch, input, pictureShown = false;

  function status(text) {
    el('status').textContent = text;
  }

  // --- events -----------------------------------------------------------

  // Keys that edit the line being typed: their echo is no new screen.
  const EDIT_KEYS = new Set(['Backspace', 'Delete', 'ArrowLeft', 'ArrowRight', 'Home', 'End',
                             'Insert']);

  function push(event) {
    page.events.push(event);
    page.typing = event.type === 'text' || EDIT_KEYS.has(event.key);
    if (page.waiter) page.waiter();
  }

  page.nextEvent = () => page.events.shift() || null;

  // A hidden page does not wake the program for a blink: it shows nothing,
  // and showing it again wakes the program (see onVisibility).
  let waitTimer = null;
  let waitBlinkOnly = false;
  page.waitEvent = (ms, blinkOnly = false) => {
    page.waits++;
    if (page.events.length) return Promise.resolve();
    if (screenChanged) readScreenLater();
    return new Promise((resolve) => {
      page.waiter = () => {
        if (waitTimer !== null) clearTimeout(waitTimer);
        waitTimer = null;
        page.waiter = null;
        resolve();
      };
      waitBlinkOnly = blinkOnly;
      // Rounded up: a timer cut to whole milliseconds could wake the program
      // just before the moment it waits for, only to wait again.
      if (ms >= 0 && !(blinkOnly && document.hidden)) {
        waitTimer = setTimeout(page.waiter, Math.ceil(ms));
      }
    });
  };

  // Whether a key press is the program's. Keys with a character are not:
  // they come as text input, which knows the layout. Shift+Tab is left to
  // the browser, to reach the buttons below the picture.
  function programKey(e) {
    if (e.altKey || e.metaKey) return false;
    if (e.key === 'Tab' && e.shiftKey) return false;
    return e.ctrlKey ? PROGRAM_CTRL_KEYS.has(e.key) : PROGRAM_KEYS.has(e.key);
  }

  function onKeyDown(e) {
    startAudio();
    if (e.isComposing || page.hasEnded) return;
    if (e.key === 'F11' || (e.key === 'Enter' && e.altKey && !e.ctrlKey && !e.metaKey)) {
      e.preventDefault();
      if (!e.repeat) toggleFullScreen();
      return;
    }
    if (!programKey(e)) return;
    e.preventDefault();
    push({ type: 'key', key: e.key, ctrl: e.ctrlKey, alt: false });
  }

  // One event per character, so that a pasted line or a composed word never
  // outgrows what the program takes at once.
  // A line end typed as text (an on-screen keyboard's) is Enter.
  function typed(text) {
    for (const ch of text) {
      if (ch === '\n' || ch === '\r') push({ type: 'key', key: 'Enter', ctrl: false, alt: false });
      else push({ type: 'text', data: ch });
    }
  }

  // Text being composed (an on-screen keyboard's word, an IME) is typed as
  // it grows, and taken back with Backspace as it changes, so the answer
  // line shows it before it is committed.
  let composed = [];
  function compose(text) {
    const next = [...text];
    let same = 0;
    while (same < composed.length && same < next.length && composed[same] === next[same]) same++;
    for (let i = same; i < composed.length; i++) {
      push({ type: 'key', key: 'Backspace', ctrl: false, alt: false });
    }
    typed(next.slice(same).join(''));
    composed = next;
  }

  function onCompositionUpdate(e) {
    if (!page.hasEnded) compose(e.data || '');
  }

  function onBeforeInput(e) {
    if (page.hasEnded) return;
    // A spelling answer is typed by hand: pasted or dropped text types nothing.
    if (e.inputType === 'insertFromPaste' || e.inputType === 'insertFromDrop') {
      e.preventDefault();
      return;
    }
    // On-screen keyboards send their Enter and Backspace only as input.
    if (e.inputType === 'insertText' && e.data) {
      e.preventDefault();
      typed(e.data);
    } else if (e.inputType === 'insertLineBreak' || e.inputType === 'insertParagraph') {
      e.preventDefault();
      push({ type: 'key', key: 'Enter', ctrl: false, alt: false });
    } else if (e.inputType === 'deleteContentBackward') {
      e.preventDefault();
      push({ type: 'key', key: 'Backspace', ctrl: false, alt: false });
    }
  }

  function onCompositionEnd(e) {
    if (!page.hasEnded) compose(e.data || '');
    composed = [];
    resetField();
  }

  // The keyboard field holds one blank, selected: with a selection there is
  // no caret, whose blinking would repaint the page twice a second, and an
  // on-screen keyboard always has something its Backspace can delete.
  const FIELD_TEXT = '\u00a0';
  function resetField() {
    if (input.value !== FIELD_TEXT) input.value = FIELD_TEXT;
    if (input.selectionStart !== 0 || input.selectionEnd !== FIELD_TEXT.length) {
      input.setSelectionRange(0, FIELD_TEXT.length);
    }
  }

  function takeFocus() {
    if (document.activeElement !== input) input.focus({ preventScroll: true });
    resetField();
  }

  function keepFocus() {
    // The teacher view's form keeps what it is given.
    if (page.inTeacherView) return;
    // A list being chosen from keeps the focus until it is closed.
    if (document.activeElement && document.activeElement.tagName === 'SELECT') return;
    takeFocus();
  }

  // The keys go back to the program when the focus has gone nowhere, not
  // when it went to a button (Shift+Tab).
  function focusLost() {
    setTimeout(() => {
      const at = document.activeElement;
      if (!at || at === document.body || at === document.documentElement) keepFocus();
    }, 0);
  }

  // On a button, Tab and Escape go back to the program; Shift+Tab goes on to
  // the button before.
  function onBarKey(e) {
    // The teacher view has no program to give the keys back to.
    if (page.inTeacherView) return;
    if (e.key === 'Escape' || (e.key === 'Tab' && !e.shiftKey && !e.ctrlKey && !e.altKey)) {
      e.preventDefault();
      takeFocus();
    }
  }

  // --- the screen for screen readers ---------------------------------------

  // The screen's text goes to a live region once the program waits for a
  // key, that is once a screen is complete; the echo of typing is left out,
  // which a screen reader says as it is typed.
  let readTimer = null;
  let readText = '';
  let screenChanged = false;
  function readScreenLater() {
    screenChanged = false;
    if (readTimer === null) readTimer = setTimeout(readScreen, 100);
  }

  // The upper half of code page 437 as a screen reader should read it: the
  // lines, boxes and blocks that draw frames read as blanks.
  const READ_437 = 'ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»                                                αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²  ';
  const readable = (row) => [...row].map((ch) => {
    const code = ch.charCodeAt(0);
    if (code < 32 || code === 127) return ' ';
    return code < 128 ? ch : READ_437[code - 128];
  }).join('').replace(/ +/g, ' ').trim();

  function readScreen() {
    readTimer = null;
    const rows = page.screenRows().map(readable);
    const text = rows.filter((row) => row !== '').join('\n');
    if (text === readText) return;
    const before = readText.split('\n');
    const after = text.split('\n');
    const changed = after.filter((row, i) => row !== before[i]).length;
    if (page.typing && before.length === after.length && changed <= 1) return;
    readText = text;
    el('screen-text').textContent = text;
  }

  // --- picture ----------------------------------------------------------

  // The program's whole picture stays in its memory at `pictureAt`; the
  // picture canvas takes it only when the screen is painted whole.
  let pictureAt = null;
  let pictureStale = false;

  // Takes `rows` rows of the picture from `firstRow` on, as RGBA bytes, of
  // which the `cols` columns from `firstCol` on have changed.
  page.showPicture = (rgba, width, firstRow, rows, flash, firstCol = 0, cols = width) => {
    const data = new ImageData(new Uint8ClampedArray(rgba.buffer, rgba.byteOffset, rgba.length),
                               width, rows);
    pictureAt = rgba.byteOffset - firstRow * width * 4;
    pictureStale = true;
    // The changed rectangle goes to a canvas of its own size, which the
    // screen is painted from: drawing from the whole picture would have the
    // browser take a copy of all of it at every blink.
    if (patch.width !== cols || patch.height !== rows) {
      patch.width = cols;
      patch.height = rows;
    }
    patch.getContext('2d').putImageData(data, -firstCol, 0, firstCol, 0, cols, rows);
    // Milliseconds from the start of the page's loading to its first
    // picture, for the benchmarks.
    if (page.firstPictureMs === undefined) page.firstPictureMs = performance.now();
    const whole = flash !== page.flash || !pictureShown;
    page.flash = flash;
    pictureShown = true;
    if (whole || flash) paint();
    else paintPatch(firstCol, firstRow);
  };

  function paintPatch(x, y) {
    if (document.hidden) {
      page.paintWhenShown = true;
      return;
    }
    const ctx = canvas.getContext('2d');
    ctx.imageSmoothingEnabled = false;
    const sx = canvas.width / PICTURE_W;
    const sy = canvas.height / PICTURE_H;
    ctx.drawImage(patch, 0, 0, patch.width, patch.height, x * sx, y * sy, patch.width * sx,
                  patch.height * sy);
  }

  // The picture, scaled sharply by whole multiples to just above the size it
  // is shown at; the browser smooths the small rest, so glyphs stay crisp
  // and every row keeps its height.
  function paint() {
    if (!pictureShown) return;
    // A hidden page draws nothing; it is painted whole when shown again.
    if (document.hidden) {
      page.paintWhenShown = true;
      return;
    }
    if (pictureStale) {
      const whole = new ImageData(pictureData(), PICTURE_W, PICTURE_H);
      picture.getContext('2d').putImageData(whole, 0, 0);
      pictureStale = false;
    }
    const ctx = canvas.getContext('2d');
    ctx.imageSmoothingEnabled = false;
    const sx = canvas.width / PICTURE_W;
    const sy = canvas.height / PICTURE_H;
    ctx.drawImage(picture, 0, 0, PICTURE_W, PICTURE_H, 0, 0, PICTURE_W * sx, PICTURE_H * sy);
    if (page.flash) {
      ctx.fillStyle = 'rgba(255, 255, 255, 0.31)';
      ctx.fillRect(0, 0, canvas.width, canvas.height);
    }
  }

  // The largest 4:3 area of the page above the buttons. A phone held upright
  // gets the whole width, and a word about turning it.
  function layout() {
    // A phone, not a tablet: an upright tablet shows the picture large enough.
    const phone = window.matchMedia('(pointer: coarse)').matches &&
      Math.min(window.screen.width, window.screen.height) < 600;
    const upright = window.innerHeight > window.innerWidth && phone && !page.inTeacherView;
    if (el('turn').hidden === upright) el('turn').hidden = !upright;
    const below = el('bar').offsetHeight + el('notes').offsetHeight;
    const bar = document.fullscreenElement ? 0 : below;
    const areaW = window.innerWidth;
    const areaH = Math.max(1, window.innerHeight - bar);
    const w = Math.floor(Math.min(areaW, (areaH * 4) / 3));
    const h = Math.floor((w * 3) / 4);
    const dpr = window.devicePixelRatio || 1;
    canvas.style.width = `${w}px`;
    canvas.style.height = `${h}px`;
    const width = PICTURE_W * Math.max(1, Math.ceil((w * dpr) / PICTURE_W));
    const height = PICTURE_H * Math.max(1, Math.ceil((h * dpr) / PICTURE_H));
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
    }
    paint();
  }

  // Called whenever the program shows a changed screen (not for a blink).
  page.setTextCells = (cells) => {
    page.textCells = cells;
    screenChanged = true;
    showUpdateNotice();
  };

  // A test runs on the 40-column and graphics screens; the menus and the
  // other commands on the 80-column one.
  const inTest = () =>
    !!page.textCells && (page.textCells.graphics || page.textCells.widthCols !== 80);

  // The characters on the text screen, row by row (code page 437 read as
  // Latin-1, which is what the tests compare).
  page.screenRows = () => {
    const cells = page.textCells;
    if (!cells) return [];
    const heap = Module.HEAPU8;
    const rows = [];
    for (let row = 0; row < 25; row++) {
      let text = '';
      for (let col = 0; col < cells.widthCols; col++) {
        text += String.fromCharCode(heap[cells.first + row * cells.rowStride + col * cells.colStride]);
      }
      rows.push(text);
    }
    return rows;
  };

  // The program's picture as RGBA bytes: a view of its memory, which may
  // have moved since (it grows).
  function pictureData() {
    return new Uint8ClampedArray(Module.HEAPU8.buffer, pictureAt, PICTURE_W * PICTURE_H * 4);
  }

  // The 640x400 picture as RGBA bytes, for the tests.
  page.pictureBytes = () => (pictureAt === null ? [] : Array.from(pictureData()));

  function onVisibility() {
    if (document.hidden) {
      if (waitBlinkOnly && waitTimer !== null) {
        clearTimeout(waitTimer);
        waitTimer = null;
      }
      return;
    }
    if (page.paintWhenShown) {
      page.paintWhenShown = false;
      paint();
    }
    if (page.waiter) page.waiter();
  }

  function toggleFullScreen() {
    if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
    else document.documentElement.requestFullscreen().catch(() => {});
  }

  // --- sound ------------------------------------------------------------

  // Browsers let a page sound only after a user gesture: the first key.
  function startAudio() {
    const Context = window.AudioContext || window.webkitAudioContext;
    if (!page.audio && Context) {
      try {
        page.audio = new Context();
        restAudioLater();
      } catch (err) {
        page.audio = null;
      }
    }
    // A context the browser held back until a gesture; one that rests in
    // the silence wakes with its next sound.
    if (page.audio && page.audio.state === 'suspended' && !page.audioRests) {
      page.audio.resume().catch(() => {});
    }
  }

  // A running audio output costs the machine even in silence, so the
  // context is suspended a second after the last sound ends (as the desktop
  // closes its audio device) and resumed for the next one.
  const AUDIO_REST_MS = 1000;
  let restTimer = null;
  function restAudioLater() {
    const ctx = page.audio;
    if (restTimer !== null) clearTimeout(restTimer);
    const soundLeftMs = Math.max(0, (page.soundEnd - ctx.currentTime) * 1000);
    restTimer = setTimeout(() => {
      restTimer = null;
      if (ctx.currentTime < page.soundEnd) {
        restAudioLater();
        return;
      }
      page.audioRests = true;
      ctx.suspend().catch(() => {});
    }, soundLeftMs + AUDIO_REST_MS);
  }

  function wakeAudio() {
    const ctx = page.audio;
    if (page.audioRests) {
      page.audioRests = false;
      ctx.resume().catch(() => {});
    }
  }

  page.audioRate = () => (page.audio ? page.audio.sampleRate : 0);

  page.playSamples = (samples, startsAtMs, follows, hz, ms, channel) => {
    const ctx = page.audio;
    if (!ctx) return;
    wakeAudio();
    const now = ctx.currentTime;
    let at = now + Math.max(0, (startsAtMs - performance.now()) / 1000);
    // Speech (channel 2) is on the music's timeline; a rest of the music is
    // silence and needs no buffer.
    const music = channel !== 1;
    if (music && follows && page.musicEnd > now) at = page.musicEnd;
    if (page.audioLog.length < LOG_LIMIT) page.audioLog.push({ hz, ms, at, lead: at - now, channel });
    if (music) page.musicEnd = at + samples.length / ctx.sampleRate;
    // A rest in the music is part of it: the silence begins after the tune.
    page.soundEnd = Math.max(page.soundEnd, at + samples.length / ctx.sampleRate);
    restAudioLater();
    if (samples.length === 0 || (channel === 0 && hz <= 0)) return;
    const buffer = ctx.createBuffer(1, samples.length, ctx.sampleRate);
    const data = buffer.getChannelData(0);
    for (let i = 0; i < samples.length; i++) data[i] = samples[i] / 32768;
    const source = ctx.createBufferSource();
    source.buffer = buffer;
    source.connect(ctx.destination);
    source.onended = () => page.sources.delete(source);
    page.sources.add(source);
    source.start(at);
  };

  page.silenceAudio = () => {
    for (const source of page.sources) {
      try {
        source.stop();
      } catch (err) {
        // already stopped
      }
    }
    page.sources.clear();
    page.musicEnd = 0;
    if (page.audio) {
      page.soundEnd = 0;
      restAudioLater();
    }
  };

  // --- printer ----------------------------------------------------------

  const escapeHtml = (text) =>
    text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');

  page.printout = (title, text, bytes) => {
    page.lastPrintout = { title, text, bytes: Array.from(bytes) };
    const link = el('printout');
    if (link.href) URL.revokeObjectURL(link.href);
    link.href = URL.createObjectURL(new Blob([bytes], { type: 'text/plain' }));
    link.download = `${title.replace(/[^A-Za-z0-9._-]+/g, '_') || 'printout'}.txt`;
    link.hidden = false;
    const old = el('print-frame');
    if (old) old.remove();
    const frame = document.createElement('iframe');
    frame.id = 'print-frame';
    frame.title = 'Printout';
    frame.className = 'print-frame';
    frame.srcdoc =
      '<!doctype html><html><head><meta charset="utf-8">' +
      `<title>${escapeHtml(title)}</title><style>` +
      '@page { margin: 15mm; } body { margin: 0; }' +
      'pre { font-family: "DejaVu Sans Mono", "Liberation Mono", "Courier New", monospace;' +
      ' font-size: 10pt; line-height: 1.2; white-space: pre; width: 80ch; margin: 0; }' +
      // The parser drops a line break right after <pre>, so one more goes there.
      `</style></head><body><pre>\n${escapeHtml(text)}</pre></body></html>`;
    frame.onload = () => {
      page.printCount++;
      try {
        frame.contentWindow.print();
      } catch (err) {
        status('The print dialog could not open; the printout can be downloaded.');
      }
      keepFocus();
    };
    document.body.appendChild(frame);
  };

  // --- the class's files -------------------------------------------------

  // What the browser lets the page store, and how much it uses: its own
  // estimate, or where it has none (a page served over plain HTTP) the
  // older quota query. Both null when the browser tells neither.
  let storage = { quota: null, usage: null };
  function estimateStorage() {
    let asked = null;
    if (navigator.storage && navigator.storage.estimate) {
      asked = navigator.storage.estimate();
    } else if (navigator.webkitTemporaryStorage) {
      asked = new Promise((resolve, reject) => navigator.webkitTemporaryStorage
        .queryUsageAndQuota((usage, quota) => resolve({ usage, quota }), reject));
    }
    if (!asked) return Promise.resolve();
    return asked
      .then((found) => {
        if (Number.isFinite(found.quota)) storage = { quota: found.quota, usage: found.usage || 0 };
      })
      .catch(() => {});
  }

  page.freeBytes = () =>
    (storage.quota === null ? null : Math.max(0, storage.quota - storage.usage));
  page.storageQuota = () => storage.quota;

  const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

  // The line below the picture, shown only for a class folder: where the
  // class lives and its state.
  function classLine(text) {
    const line = el('class-line');
    line.textContent = text;
    line.hidden = !text;
  }

  const where = () => `Class folder: ${KlovixClass.shownFolder(page.classFolder)}`;

  // "1 result", "3 changes": what waits to be sent.
  function waitingWords(waiting = []) {
    const results = waiting.filter((op) => op.kind === 'append' && /\.RPT$/.test(op.name)).length;
    const count = results || waiting.length;
    const what = results ? (count === 1 ? 'result' : 'results') : (count === 1 ? 'change' : 'changes');
    return { count, text: `${count} ${what}` };
  }

  function folderState(event) {
    showWaiting();
    const notes = event.notes || [];
    if (notes.length) page.classNotes = notes;
    const note = page.classNotes && page.classNotes.length ? ` (${page.classNotes.join('; ')})` : '';
    if (event.state === 'sending') return;
    page.classState = event.state;
    const waiting = waitingWords(event.waiting);
    if (event.state === 'saved') {
      // Nothing is "saved" while a change of the files is not yet kept.
      if (page.klass && page.klass.unsaved()) return;
      classLine(`${where()} — saved${note}`);
    } else if (event.state === 'offline') {
      classLine(waiting.count ? `${where()} — offline — ${waiting.text} will be sent`
                              : `${where()} — offline`);
    } else if (event.state === 'refused') {
      classLine(`${where()} — the class folder refused the save: ${event.status} ${event.text}`.trim());
    } else if (event.state === 'unsafe') {
      classLine(`${where()} — ${waiting.text} waiting — ${event.message}`);
    } else if (event.state === 'waiting') {
      classLine(`${where()} — ${waiting.text} will be sent`);
    } else classLine(`${where()} — ${event.message}`);
  }

  // The teacher view's list of what waits to go to the class folder, file
  // by file, each with a button that gives its changes up. Names and
  // reasons are text, never markup.
  async function showWaiting() {
    const keeper = page.keeper;
    if (!page.inTeacherView || !keeper || !keeper.folder) return;
    const counts = new Map();
    for (const op of await keeper.pending()) counts.set(op.name, (counts.get(op.name) || 0) + 1);
    let box = el('waiting');
    if (!box) {
      box = document.createElement('section');
      box.id = 'waiting';
      Object.assign(box.style, { padding: '4px 8px', background: '#111', borderTop: '1px solid #333' });
      document.body.insertBefore(box, el('practice'));
    }
    box.replaceChildren();
    box.hidden = !counts.size;
    if (!counts.size) return;
    const title = document.createElement('p');
    title.textContent = 'Changes of this browser waiting for the class folder:';
    const list = document.createElement('ul');
    const reasons = new Map(keeper.stuck().map((hold) => [hold.name, hold.message]));
    for (const [name, count] of counts) list.append(waitingItem(keeper, name, count, reasons.get(name)));
    box.append(title, list);
  }

  function waitingItem(keeper, name, count, reason) {
    const item = document.createElement('li');
    const what = `${count} ${count === 1 ? 'change' : 'changes'}`;
    item.textContent = `${name}: ${what}${reason ? ` (${reason})` : ''} `;
    const clear = document.createElement('button');
    clear.type = 'button';
    clear.textContent = 'Clear';
    clear.addEventListener('click', async () => {
      if (!window.confirm(`Give up the ${what} of ${name} waiting here? They will not be sent.`)) return;
      await keeper.clear(name);
      await showWaiting();
      keeper.send();
    });
    item.append(clear);
    return item;
  }

  // The program's files and this browser's storage: a change not kept
  // there is said on the line until it is.
  function folderFilesState(event) {
    if (event.state === 'failed') {
      page.classState = 'unkept';
      classLine(`${where()} — the class files could not be kept in this browser: ${event.message}`);
    } else if (event.state === 'kept' && page.keeper) page.keeper.send();
  }

  function localState(event) {
    estimateStorage();
    if (event.state === 'failed') {
      page.saveFailed = true;
      status('The class files could not be saved in this browser; export them to keep them.');
    } else if (page.saveFailed) {
      page.saveFailed = false;
      status('');
    }
  }

  // Resolves once every change so far is kept (in this browser's storage,
  // or in the outbox of the class folder), for the tests.
  page.whenSaved = async () => {
    if (page.klass) await page.klass.whenSaved();
  };

  // Resolves once the class folder has every change so far, for the tests.
  page.whenSent = async () => {
    await page.whenSaved();
    if (!page.keeper || !page.keeper.folder) return;
    for (;;) {
      await page.keeper.send();
      await page.klass.refresh();
      if (!(await page.keeper.pending()).length && page.classState === 'saved') return;
      await sleep(200);
    }
  };

  // The browser's own class, or one in memory when the browser keeps no
  // files for the page.
  async function mountLocal(FS, path) {
    let keeper = KlovixClass.localKeeper(path);
    let view;
    try {
      view = await keeper.load();
    } catch (err) {
      keeper = KlovixClass.memoryKeeper();
      view = new Map();
      status('This browser keeps no files for this page; export the class to keep it.');
    }
    page.keeper = keeper;
    page.klass = KlovixClass.attach(FS, path, keeper, { onState: localState });
    await page.klass.start(view);
  }

  // A first visit reads the whole class before the program starts, saying
  // so, and waits for a folder that does not answer yet.
  async function readFirst(keeper) {
    classLine(`${where()} — reading the class folder…`);
    for (let tries = 1; ; tries++) {
      try {
        await keeper.pull((count, total) => {
          if (total) classLine(`${where()} — reading the class folder (${count} of ${total} files)…`);
        });
        return;
      } catch (err) {
        const why = err.offline ? 'no answer'
          : err.status ? `${err.status} ${err.statusText || KlovixClass.REASONS[err.status] || ''}`.trim()
            : err.message;
        classLine(`${where()} — the class folder cannot be read yet (${why}); trying again…`);
        await sleep(Math.min(30000, 1000 * 2 ** Math.min(tries - 1, 5)));
      }
    }
  }

  // A class folder: this browser's copy and outbox, in memory only when
  // the browser keeps no files for the page. The sending starts at once
  // and looks again on focus and when the browser is back online.
  async function mountFolder(FS, path, folder) {
    classLine(where());
    let keeper = KlovixClass.folderKeeper(folder, folderState);
    let first = true;
    try {
      first = await keeper.firstVisit();
    } catch (err) {
      keeper.close();
      keeper = KlovixClass.folderKeeper(folder, folderState,
                                        { store: KlovixSync.memoryFolderStore() });
      status('This browser keeps no files for this page: the class folder is used while the page is open.');
    }
    page.keeper = keeper;
    if (first) await readFirst(keeper);
    page.klass = KlovixClass.attach(FS, path, keeper, { onState: folderFilesState });
    try {
      await page.klass.start();
    } catch (err) {
      status(`The copy of the class folder in this browser could not be read: ${err.message}`);
    }
    // A later visit runs on its copy; the folder's changes come in if it
    // answers quickly, else in the background.
    // The teacher view draws its copy first, then asks the folder and draws
    // what comes in (teacher-class.js).
    const teacher = new URLSearchParams(location.search).get('view') === 'teacher';
    const sent = teacher ? null : keeper.send();
    if (!first && !teacher) await Promise.race([sent, sleep(1500)]);
    const again = () => keeper.send();
    window.addEventListener('online', again);
    window.addEventListener('focus', again);
    document.addEventListener('visibilitychange', () => {
      if (!document.hidden) again();
    });
  }

  // The address's class folder as the page may use it: a malformed one is
  // a line, never a page that does not start.
  function folderChoice(settings) {
    try {
      return KlovixClass.chooseFolder(settings, location.href);
    } catch (err) {
      return { folder: null, refused: 'The class folder in the address is not used: it is not a web ' +
                                      'address of a folder, or it holds a login.' };
    }
  }

  page.mountClass = async (FS, path) => {
    page.fs = FS;
    page.classPath = path;
    FS.mkdir(path);
    // The files live in memory and their keeper stores them change by
    // change. A file system that stored itself whole (IDBFS does on every
    // fsync) would write over what another tab added meanwhile, and add a
    // record again that the keeper was about to append.
    FS.mount(FS.filesystems.MEMFS, {}, path);
    const choice = folderChoice(await KlovixClass.siteSettings());
    const lines = [KlovixSettings.problem(), choice.refused].filter(Boolean);
    if (lines.length) status(lines.join(' '));
    page.classFolder = choice.folder;
    if (navigator.storage && navigator.storage.persist) navigator.storage.persist().catch(() => {});
    await estimateStorage();
    try {
      if (choice.folder) await mountFolder(FS, path, choice.folder);
      else await mountLocal(FS, path);
    } catch (err) {
      // The program starts all the same, on what it has.
      status(`The class could not be read: ${err.message}`);
    }
  };

  function classFiles() {
    const FS = page.fs;
    return FS.readdir(page.classPath)
      // Names with a leading dot are the program's files in the making.
      .filter((name) => !name.startsWith('.'))
      .filter((name) => FS.isFile(FS.stat(`${page.classPath}/${name}`).mode))
      .sort()
      .map((name) => {
        const path = `${page.classPath}/${name}`;
        return { name, data: FS.readFile(path), mtime: FS.stat(path).mtime };
      });
  }

  page.classZip = () => KlovixZip.write(classFiles());

  function download(blob, name) {
    const link = document.createElement('a');
    link.href = URL.createObjectURL(blob);
    link.download = name;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 10000);
  }

  // klovix-CLASS-YYYY-MM-DD.zip: the class folder's last part ("class" for
  // this browser's own class) and today's date, so that every export says
  // whose it is.
  page.exportName = (day = new Date()) => {
    let name = 'class';
    if (page.classFolder) {
      const parts = new URL(page.classFolder).pathname.split('/').filter(Boolean);
      const last = parts.length ? decodeURIComponent(parts[parts.length - 1]) : '';
      name = last.replace(/[^A-Za-z0-9_-]+/g, '_').replace(/^_+|_+$/g, '') || 'class';
    }
    const two = (n) => String(n).padStart(2, '0');
    return `klovix-${name}-${day.getFullYear()}-${two(day.getMonth() + 1)}-${two(day.getDate())}.zip`;
  };

  function exportClass() {
    if (!page.fs) return;
    download(new Blob([page.classZip()], { type: 'application/zip' }), page.exportName());
    status(`Exported ${classFiles().length} files.`);
  }

  // "README.txt, notes/PLAN.DOC and 3 more": the archive's names that an
  // import left out, for the status line (which shows text, never markup),
  // each cut to a length that line can hold.
  function leftOutNames(names) {
    const cut = (name) => (name.length > 40 ? `${name.slice(0, 39)}…` : name);
    const shown = names.slice(0, 3).map(cut).join(', ');
    return names.length > 3 ? `${shown} and ${names.length - 3} more` : shown;
  }

  // Imports an archive into the class as a merge: a report or log is one
  // history on two devices, merged by position; a word list, speed file or
  // switch that differs is replaced, or kept when asked and the user says so.
  // Only the class's own files come in, each under the last part of its
  // path; the names of the others are added to `leftOut`.
  page.importZip = async (bytes, confirmFirst, leftOut = []) => {
    const read = await KlovixZip.read(bytes);
    const files = [];
    for (const file of read) {
      const name = KlovixZip.classFileName(file.name);
      if (name) files.push({ name, data: file.data });
      else leftOut.push(file.name);
    }
    if (!read.length) throw new Error('the archive holds no files');
    if (!files.length) {
      throw new Error(`the archive holds no class files (it holds ${leftOutNames(leftOut)})`);
    }
    const question = `Import ${files.length} files into the class? ` +
      'Reports are merged with the class\'s.';
    if (confirmFirst && !window.confirm(question)) return 0;
    for (const file of files) {
      const target = `${page.classPath}/${file.name}`;
      let have = null;
      try {
        have = page.fs.readFile(target);
      } catch (err) {
        have = null;
      }
      let data = file.data;
      if (have && KlovixSync.equalBytes(have, data)) continue;
      if (have && KlovixSync.growsByRecords(file.name)) data = KlovixSync.mergeHistories(have, data);
      else if (have && confirmFirst && !window.confirm(
        `The class has another ${file.name}. Replace it with the archive's? ` +
        '(Cancel keeps the class\'s.)')) continue;
      page.fs.writeFile(target, data);
    }
    page.klass.save();
    await page.whenSaved();
    return files.length;
  };

  async function importChosen() {
    const chooser = el('import-file');
    const file = chooser.files[0];
    chooser.value = '';
    keepFocus();
    if (!file || !page.fs) return;
    try {
      // Reading a file larger than the page can hold fails without a reason.
      if (file.size > KlovixZip.MOST_BYTES) throw KlovixZip.tooLarge('the archive is', file.size);
      const leftOut = [];
      const count = await page.importZip(new Uint8Array(await file.arrayBuffer()), true, leftOut);
      const note = leftOut.length
        ? ` Left out what is no class file: ${leftOutNames(leftOut)}.` : '';
      if (count) status(`Imported ${count} files.${note}`);
    } catch (err) {
      status(`Could not import ${file.name}: ${err.message}.`);
    }
  }

  // ?view=teacher: the class overview, as `klovix class --html` draws it,
  // in a frame that runs no scripts, and its CSV to download; with missed
  // words kept, a form that makes a student's practice list.
  page.teacherView = (html, csv, problems, students) => {
    page.hasEnded = true;
    page.inTeacherView = true;
    // The roster and this week's list, in teacher-class.js.
    if (window.KlovixTeacherClass) window.KlovixTeacherClass.show(page);
    // Its keys are the page's own: none go back to a program, and no
    // word is spoken.
    el('hint').hidden = true;
    el('turn').hidden = true;
    el('speech').closest('label').hidden = true;
    el('stage').style.display = 'none';
    // A class without reports yet can have lists made all the same.
    KlovixTeacherImport.showForm(page);
    if (!html) {
      const empty = document.createElement('p');
      empty.id = 'teacher-empty';
      empty.className = 'teacher-empty';
      empty.textContent = 'This class has no student reports yet. Each student is enrolled at ' +
        'Report Log (key 5 of the menu); their tests then show here.';
      document.body.insertBefore(empty, el('practice'));
      page.teacherShown = true;
      return;
    }
    const frame = document.createElement('iframe');
    frame.id = 'teacher';
    frame.title = 'Class overview';
    // No scripts run in it; the page may read it (the tests do).
    frame.setAttribute('sandbox', 'allow-same-origin');
    frame.className = 'teacher';
    const names = students.split('\n').filter((name) => name);
    if (names.length) showPracticeForm(names);
    const link = el('class-csv');
    link.href = URL.createObjectURL(new Blob([csv], { type: 'text/csv' }));
    link.download = page.exportName().replace(/\.zip$/, '.csv');
    link.hidden = false;
    // The page (a Blob of its bytes) goes to the frame last: the browser's
    // calls behind it (the link's address, say) would wait for it.
    frame.src = URL.createObjectURL(html);
    document.body.insertBefore(frame, el('practice'));
    if (problems) status(problems.trim().split('\n')[0]);
    frame.onload = () => {
      page.teacherShown = true;
    };
    showWaiting();
  };

  // The practice list of one student's missed words, made by the program's
  // own `klovix practice`; a list the class has is replaced only once the
  // teacher says so. Gives the line that says what was made, or why not.
  let practiceResult = null;
  page.practiceMade = (code, line) => {
    practiceResult = { code, line };
  };
  // The program's file calls may wait for the browser: the call can end
  // after ccall has returned.
  async function runPractice(student, list, tests, replace) {
    practiceResult = { code: 1, line: 'the list could not be made' };
    await Module.ccall('klovix_make_practice', null, ['string', 'string', 'number', 'number'],
                       [student, list, tests, replace ? 1 : 0], { async: true });
    return practiceResult;
  }
  page.makePractice = async (student, list, tests, confirmFirst) => {
    let result = await runPractice(student, list, tests, false);
    if (result.code === 3) {
      const name = result.line.split(' ')[0];
      if (confirmFirst && !window.confirm(`The class has a list ${name}. Replace it?`)) {
        return `${name} is kept as it was; no list made`;
      }
      result = await runPractice(student, list, tests, true);
    }
    if (result.code === 0 && page.klass) {
      page.klass.save();
      await page.whenSaved();
    }
    return result.line;
  };

  function showPracticeForm(names) {
    const form = el('practice');
    const chooser = el('practice-student');
    for (const name of names) {
      const option = document.createElement('option');
      option.value = name;
      option.textContent = name;
      chooser.appendChild(option);
    }
    form.addEventListener('submit', async (e) => {
      e.preventDefault();
      const tests = Number(el('practice-tests').value) || 5;
      el('practice-make').disabled = true;
      try {
        el('practice-line').textContent =
          await page.makePractice(chooser.value, el('practice-list').value.trim(), tests, true);
      } catch (err) {
        el('practice-line').textContent = `The list could not be saved: ${err.message}`;
      } finally {
        el('practice-make').disabled = false;
      }
    });
    form.hidden = false;
  }

  page.ended = (message) => {
    page.hasEnded = true;
    page.silenceAudio();
    el('ended').textContent = message;
    el('ended').hidden = false;
  };

  // --- updates ----------------------------------------------------------

  // The notice of a new build waits for the end of a test in progress.
  function showUpdateNotice() {
    const notice = el('update');
    const shown = !!page.updateReady && !inTest();
    if (notice.hidden === shown) notice.hidden = !shown;
  }

  // A new build's worker takes over as soon as it has cached the new files
  // (sw.js); this page goes on with the build it started with until the
  // user starts the new one. The worker that controls a first visit is no
  // new build.
  function watchForUpdates(registration) {
    const hadWorker = !!navigator.serviceWorker.controller;
    navigator.serviceWorker.addEventListener('controllerchange', () => {
      if (!hadWorker) return;
      page.updateReady = true;
      showUpdateNotice();
    });
    // A page left open for days looks again when it is shown again.
    let lastCheck = Date.now();
    document.addEventListener('visibilitychange', () => {
      if (document.hidden || Date.now() - lastCheck < 3600 * 1000) return;
      lastCheck = Date.now();
      registration.update().catch(() => {});
    });
  }

  // --- start ------------------------------------------------------------

  function start() {
    canvas = el('screen');
    input = el('keys');
    picture = document.createElement('canvas');
    picture.width = PICTURE_W;
    picture.height = PICTURE_H;
    patch = document.createElement('canvas');
    input.addEventListener('keydown', onKeyDown);
    input.addEventListener('beforeinput', onBeforeInput);
    input.addEventListener('compositionstart', () => {
      composed = [];
    });
    input.addEventListener('compositionupdate', onCompositionUpdate);
    input.addEventListener('compositionend', onCompositionEnd);
    input.addEventListener('blur', focusLost);
    input.addEventListener('input', (e) => {
      if (!e.isComposing) resetField();
    });
    // The field's blank is nothing to copy or cut.
    input.addEventListener('copy', (e) => e.preventDefault());
    input.addEventListener('cut', (e) => e.preventDefault());
    el('bar').addEventListener('keydown', onBarKey);
    // In the tap's own handler: iOS opens its keyboard for a focus given
    // there, not for one given by a timer afterwards.
    document.addEventListener('pointerup', keepFocus);
    document.addEventListener('touchend', keepFocus);
    // A press on the picture would take the focus from the keyboard field
    // (and close a tablet's keyboard) only to give it back.
    el('stage').addEventListener('mousedown', (e) => e.preventDefault());
    window.addEventListener('focus', keepFocus);
    window.addEventListener('resize', layout);
    document.addEventListener('visibilitychange', onVisibility);
    document.addEventListener('fullscreenchange', () => {
      document.body.classList.toggle('full', !!document.fullscreenElement);
      layout();
    });
    el('full-screen').addEventListener('click', toggleFullScreen);
    el('export').addEventListener('click', exportClass);
    el('import').addEventListener('click', () => el('import-file').click());
    el('import-file').addEventListener('change', importChosen);
    // The way to the buttons by keys means nothing on a touch screen with
    // no keyboard.
    if (window.matchMedia('(pointer: coarse)').matches &&
        !window.matchMedia('(any-pointer: fine)').matches) {
      el('hint').hidden = true;
    }
    // Localhost is a secure context; any other plain-HTTP address is not.
    el('insecure').hidden = window.isSecureContext;
    KlovixSettings.onWait(status);
    layout();
    keepFocus();
    el('update-start').addEventListener('click', () => window.location.reload());
    if ('serviceWorker' in navigator && window.isSecureContext) {
      navigator.serviceWorker.register('sw.js', { updateViaCache: 'none' })
        .then(watchForUpdates)
        .catch(() => {});
    }
  }

  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', start);
  else start();
})();
