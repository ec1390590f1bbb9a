// The class's files: the class directory in the program's memory, joined
// at the start to its keeper (this browser's storage, or a class folder's
// copy and outbox), and the class folder's state on its line.
import { page } from './bridge.js';
import * as KlovixClass from './class-store.js';
import * as KlovixSync from './class-sync.js';
import * as KlovixSettings from './site-settings.js';
import { classLine, status } from './notices.js';
import { showWaiting } from './waiting-list.js';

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

export const freeBytes = () =>
  (storage.quota === null ? null : Math.max(0, storage.quota - storage.usage));
export const storageQuota = () => storage.quota;

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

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
export const whenSaved = async () => {
  if (page.klass) await page.klass.whenSaved();
};

// Resolves once the class folder has every change so far, for the tests.
export const whenSent = async () => {
  await whenSaved();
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

// A reading of the class folder before the program starts (`read`, told
// of its progress), saying so, waiting for a folder that does not answer
// yet.
async function readFirst(read) {
  classLine(`${where()} — reading the class folder…`);
  for (let tries = 1; ; tries++) {
    try {
      await read((count, total) => {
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
  // A first visit starts once the lists, speed file and settings are in;
  // the reports follow, each at once when the program needs it. The
  // teacher view reads every report, so it waits for them all.
  if (first) await readFirst((progress) => keeper.firstRead(progress));
  else await keeper.resume();
  if (new URLSearchParams(location.search).get('view') === 'teacher' && keeper.laterNames().length) {
    await readFirst((progress) => keeper.whole(progress));
  }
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

export const mountClass = async (FS, path) => {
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
