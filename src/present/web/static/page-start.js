// The page's start, and its one entry module (index.html): the program's
// entry points put on the bridge, the page's events handed to the parts
// that take them, and the service worker that keeps the page for visits
// without network. klovix.js runs after this module (index.html).
import { page, expose } from './bridge.js';
import { audioRate, playSamples, silenceAudio } from './audio-clock.js';
import { classZip, exportClass, exportName, importChosen, importZip } from './class-archive.js';
import { freeBytes, mountClass, storageQuota, whenSaved, whenSent } from './class-files.js';
import { keepFocus, listenToKeys, nextEvent, pageHidden, waitEvent } from './keyboard.js';
import * as KlovixSettings from './site-settings.js';
import * as KlovixSpeech from './klovix-speech.js';
import { answered } from './teacher-class.js';
import { ended, showDeviceNotes, status, watchForUpdates } from './notices.js';
import { printout } from './printout.js';
import { layout, openScreen, pageShown, pictureBytes, showPicture, toggleFullScreen } from './screen.js';
import { screenRows, setTextCells } from './screen-text.js';
import { makePractice, practiceMade, teacherView } from './teacher-view.js';

// What the program calls (src/present/web/*.cpp), and what the page's other
// parts and the tests call.
Object.assign(page, {
  nextEvent, waitEvent, showPicture, setTextCells, screenRows, pictureBytes, audioRate, playSamples,
  silenceAudio, printout, freeBytes, storageQuota, whenSaved, whenSent, mountClass, classZip,
  exportName, importZip, teacherView, practiceMade, makePractice, ended,
});
expose(KlovixSpeech.speech, answered);

const el = (id) => document.getElementById(id);

function onVisibility() {
  if (document.hidden) {
    pageHidden();
    return;
  }
  pageShown();
  if (page.waiter) page.waiter();
}

function start() {
  openScreen(el('screen'));
  listenToKeys(el('keys'), el('bar'));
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
  showDeviceNotes();
  KlovixSettings.onWait(status);
  layout();
  keepFocus();
  el('update-start').addEventListener('click', () => window.location.reload());
  if ('serviceWorker' in navigator && window.isSecureContext) {
    navigator.serviceWorker.register('sw.js', { updateViaCache: 'none' })
      .then(watchForUpdates)
      .catch(() => {});
  }
  KlovixSpeech.start();
}

// A module runs once the document is parsed; the check keeps the page
// right if it is ever loaded otherwise.
if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', start);
else start();
