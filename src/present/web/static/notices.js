// The notices: the status line below the picture, the class folder's line,
// the notes about the device, the notice that the program has ended, and
// the offer to start a new build.
import { page } from './bridge.js';
import { silenceAudio } from './audio-clock.js';

const el = (id) => document.getElementById(id);

export function status(text) {
  el('status').textContent = text;
}

// The line below the picture, shown only for a class folder: where the
// class lives and its state.
export function classLine(text) {
  const line = el('class-line');
  line.textContent = text;
  line.hidden = !text;
}

// The notes that depend on the device and the address.
export function showDeviceNotes() {
  // The way to the buttons by keys means nothing on a touch screen with
  // no keyboard.
  if (window.matchMedia('(pointer: coarse)').matches &&
      !window.matchMedia('(any-pointer: fine)').matches) {
    el('hint').hidden = true;
  }
  // Localhost is a secure context; any other plain-HTTP address is not.
  el('insecure').hidden = window.isSecureContext;
}

export const ended = (message) => {
  page.hasEnded = true;
  silenceAudio();
  el('ended').textContent = message;
  el('ended').hidden = false;
};

// A test runs on the 40-column and graphics screens; the menus and the
// other commands on the 80-column one.
const inTest = () =>
  !!page.textCells && (page.textCells.graphics || page.textCells.widthCols !== 80);

// The notice of a new build waits for the end of a test in progress.
export function showUpdateNotice() {
  const notice = el('update');
  const shown = !!page.updateReady && !inTest();
  if (notice.hidden === shown) notice.hidden = !shown;
}

// A new build's worker takes over as soon as it has cached the new files
// (sw.js); this page goes on with the build it started with until the
// user starts the new one. The worker that controls a first visit is no
// new build.
export function watchForUpdates(registration) {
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
