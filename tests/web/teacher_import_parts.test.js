// The parts of the teacher view's list from a document that need no browser:
// how an archive that is no readable document is told apart, the reading as
// the program takes it, and the name a chosen file is imported by.
'use strict';

const assert = require('node:assert/strict');
const { before, test } = require('node:test');

const { pageModule } = require('./page_modules.js');
let KlovixZip;
let TeacherImport;
before(async () => {
  KlovixZip = await pageModule('zip.js');
  TeacherImport = await pageModule('teacher-import.js');
  options.Zip = KlovixZip;
});

const archive = (files) => KlovixZip.write(Object.entries(files).map(([name, data]) =>
  ({ name, data: typeof data === 'string' ? new TextEncoder().encode(data) : data,
     mtime: new Date(2026, 0, 2) })));

// No XML is parsed in these cases: a parser asked for would fail the test.
const options = { Parser: class { parseFromString() { throw new Error('parsed'); } } };

test('an archive that is no readable document is named as the desktop names it', async () => {
  const MiB = 1024 * 1024;
  const cases = [
    [archive({ 'cat.txt': 'cat\n' }), { format: '', problem: '' }],
    [archive({ mimetype: 'application/vnd.oasis.opendocument.spreadsheet', 'content.xml': '<x/>' }),
     { format: '', problem: '' }],
    [archive({ mimetype: 'application/vnd.oasis.opendocument.text' }),
     { format: 'OpenDocument text', problem: 'no content.xml' }],
    // A part is refused by its size before it is unpacked.
    [archive({ 'word/document.xml': new Uint8Array(16 * MiB + 1) }),
     { format: 'Word document', problem: 'word/document.xml unpacks to more than 16 MiB' }],
    [archive({ mimetype: 'application/vnd.oasis.opendocument.text',
               'content.xml': new Uint8Array(16 * MiB + 1) }),
     { format: 'OpenDocument text', problem: 'content.xml unpacks to more than 16 MiB' }],
    [new Uint8Array([0x50, 0x4b, 3, 4, 1, 2, 3]), { format: 'zip archive', problem: 'not a zip archive' }],
  ];
  for (const [bytes, expected] of cases) {
    const reading = await TeacherImport.readDocument(bytes, options);
    assert.deepEqual(reading, { ...expected, paragraphs: [] });
  }
});

test('a part the document does not need is never unpacked', async () => {
  // An image packed in a way the page cannot unpack: read, it would throw.
  const bytes = archive({ 'media/a.png': 'x', mimetype: 'application/x-other' });
  // The method of its entry in the central directory, which names it last.
  const at = Buffer.from(bytes).lastIndexOf('media/a.png') - 46;
  new DataView(bytes.buffer, bytes.byteOffset).setUint16(at + 10, 99, true);
  await assert.rejects(KlovixZip.read(bytes), /cannot unpack/);
  assert.deepEqual(await TeacherImport.readDocument(bytes, options),
                   { format: '', problem: '', paragraphs: [] });
});

test('the reading gives each field its length in UTF-8 bytes', () => {
  const bytes = TeacherImport.encodeReading({
    format: 'Word document', problem: '',
    paragraphs: [{ kind: 'H', style: 'Título', text: 'Semana 3' },
                 { kind: 'L', style: '', text: 'café 1 x' }],
  });
  assert.equal(new TextDecoder().decode(bytes),
               '13 Word document0 1 H7 Título8 Semana 31 L0 9 café 1 x');
});

test('a chosen file is imported by its own name unless that could be an option', () => {
  const cases = [
    ['week.docx', 'week.docx'],
    ['(pasted text)', '(pasted text)'],
    ['-r.txt', './-r.txt'],
    ['a/b', 'a_b'],
    ['', 'document'],
    ['..', 'document'],
  ];
  for (const [name, stored] of cases) assert.equal(TeacherImport.storedName(name), stored, name);
});
