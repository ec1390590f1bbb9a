// The keyboard: the keys and the typed text queued for the program, its
// waits for them, and the hidden field that holds the focus and takes what
// a physical or an on-screen keyboard types.
import { page } from './bridge.js';
import { startAudio } from './audio-clock.js';
import { toggleFullScreen } from './screen.js';
import { readScreenIfChanged } from './screen-text.js';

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
// Keys that edit the line being typed: their echo is no new screen.
const EDIT_KEYS = new Set(['Backspace', 'Delete', 'ArrowLeft', 'ArrowRight', 'Home', 'End',
                           'Insert']);

let input = null;

function push(event) {
  page.events.push(event);
  page.typing = event.type === 'text' || EDIT_KEYS.has(event.key);
  if (page.waiter) page.waiter();
}

export const nextEvent = () => page.events.shift() || null;

// A hidden page does not wake the program for a blink: it shows nothing,
// and showing it again wakes the program (see pageHidden and page-start.js).
let waitTimer = null;
let waitBlinkOnly = false;
export const waitEvent = (ms, blinkOnly = false) => {
  page.waits++;
  if (page.events.length) return Promise.resolve();
  readScreenIfChanged();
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

// The page has just been hidden: a wait for a blink alone waits on.
export function pageHidden() {
  if (waitBlinkOnly && waitTimer !== null) {
    clearTimeout(waitTimer);
    waitTimer = null;
  }
}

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

export function keepFocus() {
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

// Takes the keys of the field `field` and of the buttons in `bar`.
export function listenToKeys(field, bar) {
  input = field;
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
  bar.addEventListener('keydown', onBarKey);
  // In the tap's own handler: iOS opens its keyboard for a focus given
  // there, not for one given by a timer afterwards.
  document.addEventListener('pointerup', keepFocus);
  document.addEventListener('touchend', keepFocus);
}
