// The page side of the web edition: the canvas, the keyboard, the audio
// clock, the print page and the class's storage. The program reaches it
// through the small functions of src/present/web/*.cpp.
(function () {
  'use strict';

  const PICTURE_W = 640;
  const PICTURE_H = 400;
  // Keys that only modify others, and those a browser sends while composing.
  const QUIET_KEYS = new Set([
    'Shift', 'Control', 'Alt', 'AltGraph', 'Meta', 'CapsLock', 'NumLock', 'ScrollLock',
    'Dead', 'Unidentified', 'Process', 'Compose', 'OS', 'Fn', 'ContextMenu',
  ]);
  const LOG_LIMIT = 20000;

  const page = {
    events: [],
    waiter: null,
    waits: 0, // how often the program has waited, for the tests
    audio: null,
    musicEnd: 0,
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
  };
  window.klovixPage = page;

  const el = (id) => document.getElementById(id);
  let canvas, picture, input, pictureShown = false;

  function status(text) {
    el('status').textContent = text;
  }

  // --- events -----------------------------------------------------------

  function push(event) {
    page.events.push(event);
    if (page.waiter) page.waiter();
  }

  page.nextEvent = () => page.events.shift() || null;

  page.waitEvent = (ms) => {
    page.waits++;
    if (page.events.length) return Promise.resolve();
    return new Promise((resolve) => {
      let timer = null;
      page.waiter = () => {
        if (timer !== null) clearTimeout(timer);
        page.waiter = null;
        resolve();
      };
      if (ms >= 0) timer = setTimeout(page.waiter, ms);
    });
  };

  function onKeyDown(e) {
    startAudio();
    if (e.isComposing || page.hasEnded) return;
    if (e.key === 'F11' || (e.key === 'Enter' && e.altKey)) {
      e.preventDefault();
      if (!e.repeat) toggleFullScreen();
      return;
    }
    if (QUIET_KEYS.has(e.key) || e.metaKey) return;
    // A key with a character comes as text input, which knows the layout.
    if ([...e.key].length === 1 && !(e.ctrlKey && !e.altKey)) return;
    e.preventDefault();
    push({ type: 'key', key: e.key, ctrl: e.ctrlKey, alt: e.altKey });
  }

  // One event per character, so that a pasted line or a composed word never
  // outgrows what the program takes at once.
  function typed(text) {
    for (const ch of text) push({ type: 'text', data: ch });
  }

  function onBeforeInput(e) {
    if (page.hasEnded) return;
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
    if (e.data && !page.hasEnded) typed(e.data);
    input.value = '';
  }

  function keepFocus() {
    // A list being chosen from keeps the focus until it is closed.
    if (document.activeElement && document.activeElement.tagName === 'SELECT') return;
    if (document.activeElement !== input) input.focus({ preventScroll: true });
  }

  // --- picture ----------------------------------------------------------

  // Takes `rows` rows of the picture from `firstRow` on, as RGBA bytes.
  page.showPicture = (rgba, width, firstRow, rows, flash) => {
    const data = new ImageData(new Uint8ClampedArray(rgba.buffer, rgba.byteOffset, rgba.length),
                               width, rows);
    picture.getContext('2d').putImageData(data, 0, firstRow);
    // Milliseconds from the start of the page's loading to its first
    // picture, for the benchmarks.
    if (page.firstPictureMs === undefined) page.firstPictureMs = performance.now();
    const whole = flash !== page.flash || !pictureShown;
    page.flash = flash;
    pictureShown = true;
    if (whole || flash) paint();
    else paint(firstRow, rows);
  };

  // The picture, scaled sharply by whole multiples to just above the size it
  // is shown at; the browser smooths the small rest, so glyphs stay crisp
  // and every row keeps its height.
  function paint(firstRow = 0, rows = PICTURE_H) {
    if (!pictureShown) return;
    const ctx = canvas.getContext('2d');
    ctx.imageSmoothingEnabled = false;
    const scale = canvas.height / PICTURE_H;
    ctx.drawImage(picture, 0, firstRow, PICTURE_W, rows, 0, firstRow * scale, canvas.width,
                  rows * scale);
    if (page.flash) {
      ctx.fillStyle = 'rgba(255, 255, 255, 0.31)';
      ctx.fillRect(0, 0, canvas.width, canvas.height);
    }
  }

  // The largest 4:3 area of the page above the buttons.
  function layout() {
    const bar = document.fullscreenElement ? 0 : el('bar').offsetHeight;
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

  // The 640x400 picture as RGBA bytes, for the tests.
  page.pictureBytes = () =>
    Array.from(picture.getContext('2d').getImageData(0, 0, PICTURE_W, PICTURE_H).data);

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
      } catch (err) {
        page.audio = null;
      }
    }
    if (page.audio && page.audio.state === 'suspended') page.audio.resume().catch(() => {});
  }

  page.audioRate = () => (page.audio ? page.audio.sampleRate : 0);

  page.playSamples = (samples, startsAtMs, follows, hz, ms, channel) => {
    const ctx = page.audio;
    if (!ctx) return;
    const now = ctx.currentTime;
    let at = now + Math.max(0, (startsAtMs - performance.now()) / 1000);
    // Speech (channel 2) is on the music's timeline; a rest of the music is
    // silence and needs no buffer.
    const music = channel !== 1;
    if (music && follows && page.musicEnd > now) at = page.musicEnd;
    if (page.audioLog.length < LOG_LIMIT) page.audioLog.push({ hz, ms, at, lead: at - now, channel });
    if (music) page.musicEnd = at + samples.length / ctx.sampleRate;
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

  function syncfs(populate) {
    return new Promise((resolve, reject) =>
      page.fs.syncfs(populate, (err) => (err ? reject(err) : resolve())));
  }

  const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

  // The line below the picture, shown only for a class folder: where the
  // class lives and its state.
  function classLine(text) {
    const line = el('class-line');
    line.textContent = text;
    line.hidden = !text;
  }

  function folderState(event) {
    const where = `Class folder: ${KlovixClass.shownFolder(page.classFolder)}`;
    const notes = event.notes || [];
    if (notes.length) page.classNotes = notes;
    const note = page.classNotes && page.classNotes.length ? ` (${page.classNotes.join('; ')})` : '';
    page.classState = event.state;
    if (event.state === 'saved') classLine(`${where} — saved${note}`);
    else if (event.state === 'sending') return;
    else if (event.state === 'offline') {
      const waiting = event.waiting || [];
      const results = waiting.filter((op) => op.kind === 'append' && /\.RPT$/.test(op.name)).length;
      const count = results || waiting.length;
      const what = results ? (count === 1 ? 'result' : 'results') : (count === 1 ? 'change' : 'changes');
      classLine(count ? `${where} — offline — ${count} ${what} will be sent`
                      : `${where} — offline`);
    } else if (event.state === 'refused') {
      classLine(`${where} — the class folder refused the save: ${event.status} ${event.text}`.trim());
    } else classLine(`${where} — ${event.message}`);
  }

  function localState(event) {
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

  page.mountClass = async (FS, IDBFS, path) => {
    page.fs = FS;
    page.classPath = path;
    FS.mkdir(path);
    const choice = KlovixClass.chooseFolder(await KlovixClass.siteSettings(), location.href);
    if (choice.refused) status(choice.refused);
    page.classFolder = choice.folder;
    if (choice.folder) {
      FS.mount(FS.filesystems.MEMFS, {}, path);
      page.keeper = KlovixClass.folderKeeper(choice.folder, folderState);
      classLine(`Class folder: ${KlovixClass.shownFolder(choice.folder)}`);
    } else {
      FS.mount(IDBFS, {}, path);
      try {
        await syncfs(true);
      } catch (err) {
        status('This browser keeps no files for this page; export the class to keep it.');
      }
      page.keeper = KlovixClass.localKeeper(path);
    }
    if (navigator.storage && navigator.storage.persist) navigator.storage.persist().catch(() => {});
    page.klass = KlovixClass.attach(FS, path, page.keeper,
                                    { onState: choice.folder ? folderState : localState });
    await page.klass.start(!choice.folder);
    if (choice.folder) {
      // The class as the folder has it when it answers quickly, else the
      // copy kept here; the rest comes in the background. A first visit has
      // no copy to show, so it gives the folder longer.
      const firstVisit = !(await page.keeper.load()).size;
      await Promise.race([page.keeper.send().then(() => page.klass.refresh()),
                          sleep(firstVisit ? 5000 : 1500)]);
      const again = () => page.keeper.send().then(() => page.klass.refresh());
      setInterval(again, 3000);
      window.addEventListener('online', again);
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

  // Only a plain file name goes into the class directory: the last part of
  // the archive's path, never one that could climb out of it.
  function importName(name) {
    const base = name.split(/[\\/]/).pop();
    if (!base || base === '.' || base === '..' || /[\u0000-\u001f]/.test(base)) return null;
    return base;
  }

  // Imports an archive into the class as a merge: a report or log is one
  // history on two devices, merged by position; a word list, speed file or
  // switch that differs is replaced, or kept when asked and the user says so.
  page.importZip = async (bytes, confirmFirst) => {
    const files = (await KlovixZip.read(bytes))
      .map((file) => ({ name: importName(file.name), data: file.data }))
      .filter((file) => file.name);
    if (!files.length) throw new Error('the archive holds no files');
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
      const count = await page.importZip(new Uint8Array(await file.arrayBuffer()), true);
      if (count) status(`Imported ${count} files.`);
    } catch (err) {
      status(`Could not import ${file.name}: ${err.message}.`);
    }
  }

  // ?view=teacher: the class overview, as `klovix class --html` draws it,
  // in a frame that runs no scripts, and its CSV to download.
  page.teacherView = (html, csv, problems) => {
    page.hasEnded = true;
    el('stage').style.display = 'none';
    const frame = document.createElement('iframe');
    frame.id = 'teacher';
    frame.title = 'Class overview';
    // No scripts run in it; the page may read it (the tests do).
    frame.setAttribute('sandbox', 'allow-same-origin');
    frame.className = 'teacher';
    frame.srcdoc = html;
    document.body.insertBefore(frame, el('bar'));
    const link = el('class-csv');
    link.href = URL.createObjectURL(new Blob([csv], { type: 'text/csv' }));
    link.download = page.exportName().replace(/\.zip$/, '.csv');
    link.hidden = false;
    if (problems) status(problems.trim().split('\n')[0]);
    frame.onload = () => {
      page.teacherShown = true;
    };
  };

  page.ended = (message) => {
    page.hasEnded = true;
    page.silenceAudio();
    el('ended').textContent = message;
    el('ended').hidden = false;
  };

  // --- start ------------------------------------------------------------

  function start() {
    canvas = el('screen');
    input = el('keys');
    picture = document.createElement('canvas');
    picture.width = PICTURE_W;
    picture.height = PICTURE_H;
    input.addEventListener('keydown', onKeyDown);
    input.addEventListener('beforeinput', onBeforeInput);
    input.addEventListener('compositionend', onCompositionEnd);
    input.addEventListener('blur', () => setTimeout(keepFocus, 0));
    document.addEventListener('pointerup', () => setTimeout(keepFocus, 0));
    window.addEventListener('focus', keepFocus);
    window.addEventListener('resize', layout);
    document.addEventListener('fullscreenchange', () => {
      document.body.classList.toggle('full', !!document.fullscreenElement);
      layout();
    });
    el('full-screen').addEventListener('click', toggleFullScreen);
    el('export').addEventListener('click', exportClass);
    el('import').addEventListener('click', () => el('import-file').click());
    el('import-file').addEventListener('change', importChosen);
    layout();
    keepFocus();
    if ('serviceWorker' in navigator && window.isSecureContext) {
      navigator.serviceWorker.register('sw.js').catch(() => {});
    }
  }

  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', start);
  else start();
})();
