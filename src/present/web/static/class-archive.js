// The class as a .zip archive: exported with every file of the class, and
// imported as a merge into the class's files.
import { page } from './bridge.js';
import * as KlovixSync from './class-sync.js';
import * as KlovixZip from './zip.js';
import { whenSaved } from './class-files.js';
import { keepFocus } from './keyboard.js';
import { status } from './notices.js';

const el = (id) => document.getElementById(id);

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

export const classZip = () => KlovixZip.write(classFiles());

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
export const exportName = (day = new Date()) => {
  let name = 'class';
  if (page.classFolder) {
    const parts = new URL(page.classFolder).pathname.split('/').filter(Boolean);
    const last = parts.length ? decodeURIComponent(parts[parts.length - 1]) : '';
    name = last.replace(/[^A-Za-z0-9_-]+/g, '_').replace(/^_+|_+$/g, '') || 'class';
  }
  const two = (n) => String(n).padStart(2, '0');
  return `klovix-${name}-${day.getFullYear()}-${two(day.getMonth() + 1)}-${two(day.getDate())}.zip`;
};

export async function exportClass() {
  if (!page.fs) return;
  if (page.klass) await page.klass.whole();
  download(new Blob([classZip()], { type: 'application/zip' }), exportName());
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
export const importZip = async (bytes, confirmFirst, leftOut = []) => {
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
  // A report still to come from the class folder is merged, not added.
  if (page.klass) await page.klass.whole();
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
  await whenSaved();
  return files.length;
};

export async function importChosen() {
  const chooser = el('import-file');
  const file = chooser.files[0];
  chooser.value = '';
  keepFocus();
  if (!file || !page.fs) return;
  try {
    // Reading a file larger than the page can hold fails without a reason.
    if (file.size > KlovixZip.MOST_BYTES) throw KlovixZip.tooLarge('the archive is', file.size);
    const leftOut = [];
    const count = await importZip(new Uint8Array(await file.arrayBuffer()), true, leftOut);
    const note = leftOut.length
      ? ` Left out what is no class file: ${leftOutNames(leftOut)}.` : '';
    if (count) status(`Imported ${count} files.${note}`);
  } catch (err) {
    status(`Could not import ${file.name}: ${err.message}.`);
  }
}
