// The printer: a printout shown in the browser's print dialog, from a frame
// of its own, and offered as a .txt download.
import { page } from './bridge.js';
import { keepFocus } from './keyboard.js';
import { status } from './notices.js';

const el = (id) => document.getElementById(id);

const escapeHtml = (text) =>
  text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');

export const printout = (title, text, bytes) => {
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
