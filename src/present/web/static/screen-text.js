// The text screen: the program's characters row by row, and what a screen
// reader is given of them.
import { page, Module } from './bridge.js';
import { showUpdateNotice } from './notices.js';

// The screen's text goes to a live region once the program waits for a
// key, that is once a screen is complete; the echo of typing is left out,
// which a screen reader says as it is typed.
let readTimer = null;
let readText = '';
let screenChanged = false;

// Called whenever the program shows a changed screen (not for a blink).
export const setTextCells = (cells) => {
  page.textCells = cells;
  screenChanged = true;
  showUpdateNotice();
};

// The program is about to wait: a screen it changed is complete.
export function readScreenIfChanged() {
  if (screenChanged) readScreenLater();
}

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
  const rows = screenRows().map(readable);
  const text = rows.filter((row) => row !== '').join('\n');
  if (text === readText) return;
  const before = readText.split('\n');
  const after = text.split('\n');
  const changed = after.filter((row, i) => row !== before[i]).length;
  if (page.typing && before.length === after.length && changed <= 1) return;
  readText = text;
  document.getElementById('screen-text').textContent = text;
}

// The characters on the text screen, row by row (code page 437 read as
// Latin-1, which is what the tests compare).
export const screenRows = () => {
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
