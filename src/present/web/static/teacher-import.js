// The teacher view's list from a document: a text, a .docx or an .odt chosen
// or pasted, read in the page, and made into a list by the program's own
// `klovix import` (klovix_import_list in web_teacher_view.cpp), so that the
// words kept and every line left out or refused are the desktop's. The page
// reads only what the browser alone can: the archive (zip.js) and its XML
// (DOMParser), into the paragraphs with their list and heading marks that
// the desktop's document reader gives the import. Nothing leaves the device
// but the list, saved into the class like any change.
import { Module } from './bridge.js';
import * as KlovixZip from './zip.js';

// The browser's own objects.
const root = globalThis;

  const W = 'http://schemas.openxmlformats.org/wordprocessingml/2006/main';
  const MARKUP = 'http://schemas.openxmlformats.org/markup-compatibility/2006';
  const OFFICE = 'urn:oasis:names:tc:opendocument:xmlns:office:1.0';
  const TEXT = 'urn:oasis:names:tc:opendocument:xmlns:text:1.0';
  const STYLE = 'urn:oasis:names:tc:opendocument:xmlns:style:1.0';
  const DRAW = 'urn:oasis:names:tc:opendocument:xmlns:drawing:1.0';
  const ODT_TYPE = 'application/vnd.oasis.opendocument.text';
  // How far a chain of styles based on one another is followed.
  const MOST_STYLE_DEPTH = 16;
  // What a part may unpack to, as on the desktop, so that a small archive
  // cannot fill memory; the mimetype is a few bytes.
  const MOST_PART_BYTES = 16 * 1024 * 1024;
  const PART_LIMITS = new Map([
    ['word/document.xml', MOST_PART_BYTES], ['word/styles.xml', MOST_PART_BYTES],
    ['mimetype', 256], ['content.xml', MOST_PART_BYTES], ['styles.xml', MOST_PART_BYTES],
  ]);
  // Where the document waits in the program's memory while it is imported.
  const FOLDER = '/tmp/klovix-import';
  const READING = '/tmp/klovix-import.reading';
  const PASTED_NAME = '(pasted text)';

  const isElement = (node, ns, name) => !!node && node.nodeType === 1 &&
    node.namespaceURI === ns && node.localName === name;
  const attribute = (node, ns, name) => (node && node.getAttributeNS(ns, name)) || '';
  function childElement(node, ns, name) {
    for (let child = node ? node.firstChild : null; child; child = child.nextSibling) {
      if (isElement(child, ns, name)) return child;
    }
    return null;
  }

  // Whether a style's name is a heading's: "Heading 1", "heading1",
  // "Heading_20_2", "Title", "Subtitle", in any case.
  function isHeadingStyleName(name) {
    // OpenDocument writes a blank in a style's name as _20_.
    const plain = name.replace(/_20_/g, '').replace(/[ _-]/g, '').replace(/[A-Z]/g,
      (c) => c.toLowerCase());
    return plain.startsWith('heading') || plain === 'title' || plain === 'subtitle';
  }

  // A paragraph's lines: a line break inside it starts another of the same
  // kind, and an empty one is none.
  function lineCollector(paragraphs, kind, style) {
    let text = '';
    return {
      add: (more) => { text += more; },
      end: () => {
        if (text) paragraphs.push({ kind, style, text });
        text = '';
      },
    };
  }

  // --- WordprocessingML ----------------------------------------------------

  function numbered(properties) {
    const numbering = childElement(properties, W, 'numPr');
    if (!numbering) return false;
    const id = childElement(numbering, W, 'numId');
    // numId 0 takes a style's numbering away.
    return !id || attribute(id, W, 'val') !== '0';
  }

  function outlined(properties) {
    const level = childElement(properties, W, 'outlineLvl');
    // Level 9 is body text.
    return !!level && attribute(level, W, 'val') !== '9';
  }

  function wordStyles(styles) {
    const found = new Map();
    const top = styles ? styles.documentElement : null;
    for (let node = top ? top.firstChild : null; node; node = node.nextSibling) {
      if (!isElement(node, W, 'style') || attribute(node, W, 'type') !== 'paragraph') continue;
      const properties = childElement(node, W, 'pPr');
      found.set(attribute(node, W, 'styleId'), {
        name: attribute(childElement(node, W, 'name'), W, 'val'),
        basedOn: attribute(childElement(node, W, 'basedOn'), W, 'val'),
        list: numbered(properties),
        outline: outlined(properties),
      });
    }
    return found;
  }

  function wordStyleFacts(styles, id) {
    const facts = { name: id, heading: isHeadingStyleName(id), list: false };
    let at = id;
    for (let depth = 0; depth < MOST_STYLE_DEPTH && at; ++depth) {
      const style = styles.get(at);
      if (!style) break;
      if (depth === 0 && style.name) facts.name = style.name;
      facts.heading = facts.heading || style.outline || isHeadingStyleName(style.name);
      facts.list = facts.list || style.list;
      at = style.basedOn;
    }
    return facts;
  }

  function wordVisit(node, styles, paragraphs) {
    for (let child = node ? node.firstChild : null; child; child = child.nextSibling) {
      if (isElement(child, W, 'p')) wordParagraph(child, styles, paragraphs);
      // The fallback repeats what its choice holds.
      else if (isElement(child, MARKUP, 'Fallback') || isElement(child, W, 'sectPr')) continue;
      else if (child.nodeType === 1) wordVisit(child, styles, paragraphs);
    }
  }

  function wordParagraph(p, styles, paragraphs) {
    const properties = childElement(p, W, 'pPr');
    const style = wordStyleFacts(styles, attribute(childElement(properties, W, 'pStyle'), W, 'val'));
    let kind = 'T';
    if (style.heading || outlined(properties)) kind = 'H';
    // The paragraph's own numbering, numId 0 for none, wins over its style's.
    else if (childElement(properties, W, 'numPr') ? numbered(properties) : style.list) kind = 'L';
    const line = lineCollector(paragraphs, kind, kind === 'H' ? style.name : '');
    const boxes = [];
    wordCollect(p, line, boxes);
    line.end();
    // The paragraphs of a text box come after the one that holds it.
    for (const box of boxes) wordVisit(box, styles, paragraphs);
  }

  function wordCollect(node, line, boxes) {
    for (let child = node.firstChild; child; child = child.nextSibling) {
      if (child.nodeType !== 1) continue;
      if (isElement(child, W, 't')) {
        for (let text = child.firstChild; text; text = text.nextSibling) {
          if (text.nodeType === 3) line.add(text.data);
        }
      } else if (isElement(child, W, 'tab')) line.add('\t');
      else if (isElement(child, W, 'br') || isElement(child, W, 'cr')) line.end();
      else if (isElement(child, W, 'noBreakHyphen')) line.add('-');
      else if (isElement(child, W, 'txbxContent')) boxes.push(child);
      else if (!isElement(child, W, 'pPr') && !isElement(child, W, 'rPr') &&
               !isElement(child, MARKUP, 'Fallback')) wordCollect(child, line, boxes);
    }
  }

  // The reading of a .docx's document part and its style part (null when
  // it has none).
  function readWordDocument(document, styles) {
    const reading = { format: 'Word document', problem: '', paragraphs: [] };
    if (!document) return { ...reading, problem: 'not well-formed XML' };
    const top = document.documentElement;
    const body = childElement(top, W, 'body');
    if (!isElement(top, W, 'document') || !body) return { ...reading, problem: 'no document body' };
    wordVisit(body, wordStyles(styles), reading.paragraphs);
    return reading;
  }

  // --- OpenDocument text ------------------------------------------------------

  // The paragraph styles of a style part or of a content part's automatic
  // styles, by name.
  function addOdfStyles(container, styles) {
    for (let node = container ? container.firstChild : null; node; node = node.nextSibling) {
      if (!isElement(node, STYLE, 'style')) continue;
      const name = attribute(node, STYLE, 'name');
      styles.set(name, { shown: attribute(node, STYLE, 'display-name') || name,
                         parent: attribute(node, STYLE, 'parent-style-name') });
    }
  }

  // The heading style among a style and those it is based on, or ''.
  function odfHeadingStyle(styles, name) {
    for (let depth = 0; depth < MOST_STYLE_DEPTH && name; ++depth) {
      const style = styles.get(name);
      const shown = style ? style.shown : name;
      if (isHeadingStyleName(shown) || isHeadingStyleName(name)) return shown;
      if (!style) break;
      name = style.parent;
    }
    return '';
  }

  function odfVisit(node, inList, styles, paragraphs) {
    for (let child = node ? node.firstChild : null; child; child = child.nextSibling) {
      if (isElement(child, TEXT, 'p') || isElement(child, TEXT, 'h')) {
        odfParagraph(child, inList, styles, paragraphs);
      } else if (isElement(child, TEXT, 'list')) odfVisit(child, true, styles, paragraphs);
      // Not the document's own text.
      else if (isElement(child, TEXT, 'tracked-changes') || isElement(child, OFFICE, 'annotation') ||
               isElement(child, TEXT, 'note')) continue;
      else if (child.nodeType === 1) odfVisit(child, inList, styles, paragraphs);
    }
  }

  function odfParagraph(p, inList, styles, paragraphs) {
    const style = attribute(p, TEXT, 'style-name');
    const heading = odfHeadingStyle(styles, style);
    let kind = inList ? 'L' : 'T';
    if (isElement(p, TEXT, 'h') || heading) kind = 'H';
    const line = lineCollector(paragraphs, kind, kind === 'H' ? heading || style || 'Heading' : '');
    const boxes = [];
    odfCollect(p, line, boxes);
    line.end();
    for (const box of boxes) odfVisit(box, false, styles, paragraphs);
  }

  function odfBlanks(count) {
    const n = count ? Math.min(parseInt(count, 10) || 0, 64) : 1;
    return ' '.repeat(Math.max(n, 1));
  }

  function odfCollect(node, line, boxes) {
    for (let child = node.firstChild; child; child = child.nextSibling) {
      if (child.nodeType === 3) line.add(child.data);
      else if (isElement(child, TEXT, 's')) line.add(odfBlanks(attribute(child, TEXT, 'c')));
      else if (isElement(child, TEXT, 'tab')) line.add('\t');
      else if (isElement(child, TEXT, 'line-break')) line.end();
      else if (isElement(child, DRAW, 'text-box')) boxes.push(child);
      // A footnote or a comment is not the paragraph's text.
      else if (isElement(child, TEXT, 'note') || isElement(child, OFFICE, 'annotation')) continue;
      else if (child.nodeType === 1) odfCollect(child, line, boxes);
    }
  }

  // The reading of an .odt's content part and its style part (null when it
  // has none).
  function readOpenDocument(content, styles) {
    const reading = { format: 'OpenDocument text', problem: '', paragraphs: [] };
    if (!content) return { ...reading, problem: 'not well-formed XML' };
    const top = content.documentElement;
    const text = childElement(childElement(top, OFFICE, 'body'), OFFICE, 'text');
    if (!isElement(top, OFFICE, 'document-content') || !text) {
      return { ...reading, problem: 'no text body' };
    }
    const found = new Map();
    if (styles) addOdfStyles(childElement(styles.documentElement, OFFICE, 'styles'), found);
    addOdfStyles(childElement(top, OFFICE, 'automatic-styles'), found);
    odfVisit(text, false, found, reading.paragraphs);
    return reading;
  }

  // --- the archive ---------------------------------------------------------

  // Whether the bytes begin as a zip archive does (a .docx or .odt is one).
  const isZip = (bytes) => bytes.length >= 4 && bytes[0] === 0x50 && bytes[1] === 0x4b &&
    bytes[2] === 3 && bytes[3] === 4;

  // The XML of a part, or null for what is not well formed.
  function parseXml(text, Parser) {
    const document = new Parser().parseFromString(text, 'application/xml');
    const broken = document.getElementsByTagNameNS('http://www.w3.org/1999/xhtml', 'parsererror');
    return broken.length ? null : document;
  }

  // What a zip archive holds as the import reads it: {format, problem,
  // paragraphs}, the format '' for an archive that is neither document, as
  // the desktop's reader tells them apart.
  async function readDocument(bytes, { Zip = KlovixZip, Parser = root.DOMParser } = {}) {
    const tooLarge = new Map();
    let files;
    try {
      files = await Zip.read(bytes, (name, size) => {
        if (!PART_LIMITS.has(name)) return false;
        if (size <= PART_LIMITS.get(name)) return true;
        tooLarge.set(name, `${name} unpacks to more than ${MOST_PART_BYTES / (1024 * 1024)} MiB`);
        return false;
      });
    } catch (err) {
      return { format: 'zip archive', problem: err.message, paragraphs: [] };
    }
    const parts = new Map(files.map((file) => [file.name, new TextDecoder().decode(file.data)]));
    const xml = (name) => (parts.has(name) ? parseXml(parts.get(name), Parser) : null);
    const refused = (format, name) => ({ format, problem: tooLarge.get(name), paragraphs: [] });
    if (parts.has('word/document.xml')) {
      return readWordDocument(xml('word/document.xml'), xml('word/styles.xml'));
    }
    if (tooLarge.has('word/document.xml')) return refused('Word document', 'word/document.xml');
    if (parts.get('mimetype') !== ODT_TYPE) return { format: '', problem: '', paragraphs: [] };
    if (tooLarge.has('content.xml')) return refused('OpenDocument text', 'content.xml');
    if (!parts.has('content.xml')) {
      return { format: 'OpenDocument text', problem: 'no content.xml', paragraphs: [] };
    }
    return readOpenDocument(xml('content.xml'), xml('styles.xml'));
  }

  // The reading as the program's reader takes it: each field its length in
  // UTF-8 bytes, a blank and the bytes; the format and the problem, then
  // each paragraph's kind, style and text.
  function encodeReading(reading) {
    const encoder = new TextEncoder();
    const pieces = [];
    const field = (text) => {
      const bytes = encoder.encode(text);
      pieces.push(encoder.encode(`${bytes.length} `), bytes);
    };
    field(reading.format);
    field(reading.problem);
    for (const { kind, style, text } of reading.paragraphs) {
      field(kind);
      field(style);
      field(text);
    }
    const out = new Uint8Array(pieces.reduce((sum, piece) => sum + piece.length, 0));
    let at = 0;
    for (const piece of pieces) {
      out.set(piece, at);
      at += piece.length;
    }
    return out;
  }

  // The name the file is imported by, as the lines name it: the chosen
  // file's own, unless it could be taken for an option or is no file name.
  function storedName(name) {
    const plain = String(name).replace(/[/\0]/g, '_');
    if (plain === '' || plain === '.' || plain === '..') return 'document';
    return plain.startsWith('-') ? `./${plain}` : plain;
  }

  // The first line of the import's output that says what became of the
  // list, without the command's name.
  function lastLine(text) {
    const lines = text.split('\n').filter((line) => line);
    const line = lines.length ? lines[lines.length - 1] : '';
    return line.startsWith('klovix import: ') ? line.slice('klovix import: '.length) : line;
  }

  // --- the import in the program -------------------------------------------

  // Puts the source in the program's memory, the reading of a document
  // beside it, in place of those of an import before.
  async function stage(fs, source) {
    try {
      for (const name of fs.readdir(FOLDER)) {
        if (name !== '.' && name !== '..') fs.unlink(`${FOLDER}/${name}`);
      }
    } catch (err) {
      fs.mkdir(FOLDER);
    }
    try {
      fs.unlink(READING);
    } catch (err) {
      // A text has no reading.
    }
    const name = storedName(source.name);
    fs.writeFile(`${FOLDER}/${name.replace(/^\.\//, '')}`, source.bytes);
    if (isZip(source.bytes)) fs.writeFile(READING, encodeReading(await readDocument(source.bytes)));
    return name;
  }

  // Runs `klovix import` on the source: {code, words, lines}, code 3 for a
  // list of that name that is left alone.
  async function runImport(page, source, list, { dryRun = false, replace = false } = {}) {
    const name = await stage(page.fs, source);
    let result = { code: 1, words: '', lines: 'klovix import: the list could not be made\n' };
    page.listImported = (code, words, lines) => {
      result = { code, words, lines };
    };
    // The program's file calls may wait for the browser: the call can end
    // after ccall has returned.
    await Module.ccall('klovix_import_list', null,
      ['string', 'string', 'string', 'string', 'number', 'number'],
      [FOLDER, name, READING, list, dryRun ? 1 : 0, replace ? 1 : 0], { async: true });
    return result;
  }

  // Saves the list into the class; a list of that name is replaced only once
  // the teacher says so. Gives the line that says what was made, or why not.
  async function saveList(page, source, list, confirmFirst) {
    let result = await runImport(page, source, list);
    if (result.code === 3) {
      const name = lastLine(result.lines).split(' ')[0];
      if (confirmFirst && !root.confirm(`The class has a list ${name}. Replace it?`)) {
        return `${name} is kept as it was; no list made`;
      }
      result = await runImport(page, source, list, { replace: true });
    }
    if (result.code === 0 && page.klass) {
      page.klass.save();
      await page.whenSaved();
    }
    return lastLine(result.code === 0 ? result.words : result.lines);
  }

  // --- the form ---------------------------------------------------------------

  // The text or document the form holds: the file chosen last, or the text
  // pasted, whichever came last; null for none.
  async function formSource(form) {
    const file = form.file.files[0];
    if (file) {
      if (file.size > KlovixZip.MOST_BYTES) {
        throw KlovixZip.tooLarge(`${file.name} is`, file.size);
      }
      return { name: file.name, bytes: new Uint8Array(await file.arrayBuffer()) };
    }
    const text = form.text.value;
    return text.trim() ? { name: PASTED_NAME, bytes: new TextEncoder().encode(text) } : null;
  }

  function formParts(document) {
    const el = (id) => document.getElementById(id);
    return {
      form: el('list-import'), file: el('list-import-file'), text: el('list-import-text'),
      name: el('list-import-name'), preview: el('list-import-preview'),
      save: el('list-import-save'), line: el('list-import-line'),
      shown: el('list-import-shown'), words: el('list-import-words'),
      notes: el('list-import-notes'),
    };
  }

  // Runs one step of the form with its buttons held, its line saying what
  // came of it.
  async function step(parts, work) {
    parts.preview.disabled = parts.save.disabled = true;
    parts.line.textContent = '';
    try {
      const source = await formSource(parts);
      const list = parts.name.value.trim();
      if (!source) parts.line.textContent = 'Choose a file or paste the words first.';
      else if (!list) parts.line.textContent = 'Type the list\'s name first.';
      else parts.line.textContent = await work(source, list);
    } catch (err) {
      parts.line.textContent = `The list could not be made: ${err.message}`;
    } finally {
      parts.preview.disabled = parts.save.disabled = false;
    }
  }

  // Shows the form under the teacher view. Everything from the document is
  // shown as text, never as markup.
  function showForm(page, document = root.document) {
    const parts = formParts(document);
    parts.file.addEventListener('change', () => {
      if (parts.file.files.length) parts.text.value = '';
    });
    parts.text.addEventListener('input', () => {
      parts.file.value = '';
    });
    parts.preview.addEventListener('click', () => step(parts, async (source, list) => {
      const result = await runImport(page, source, list, { dryRun: true });
      parts.words.textContent = result.words;
      parts.notes.textContent = result.lines;
      parts.shown.hidden = false;
      return '';
    }));
    parts.form.addEventListener('submit', (e) => {
      e.preventDefault();
      step(parts, (source, list) => saveList(page, source, list, true));
    });
    parts.form.hidden = false;
  }

export {
  readDocument, encodeReading, storedName, lastLine, isZip, isHeadingStyleName, runImport,
  saveList, showForm, PASTED_NAME,
};
