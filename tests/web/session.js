// The keys of one class session, from a first start to a listed report, as
// a new user would type them; run by both drivers (drivers.js).
'use strict';

const MENU = 'Enter Number ( 1 - 9  or  0 ) ?';

async function line(d, text) {
  await d.type(text);
  await d.press('Enter');
}

async function firstStart(d) {
  await d.waitFor('Ver. - 1.0');
  await d.press('x');
  await d.waitFor('Enter Speed of Computer');
  await d.press('5');
  await d.waitFor(MENU);
}

async function makeFile(d, name, words) {
  await d.press('1');
  await d.waitFor('Enter NAME of File you want to ( MAKE ) ? ');
  await line(d, name);
  await d.waitFor('How many Words do you want in File');
  await line(d, String(words.length));
  for (let i = 0; i < words.length; i++) {
    await d.waitFor(`Please Enter Word ( # ${i + 1} ) ? `);
    await line(d, words[i]);
  }
  await d.waitFor(MENU);
}

async function reportLog(d, name) {
  await d.press('5');
  await d.waitFor('Enter NAME of Report you want to ( LOG ) ? ');
  await line(d, name);
  await d.waitFor('Is Created');
  await d.press('x');
  await d.waitFor(MENU);
}

// The answer screen with its answer line still empty.
const emptyAnswer = (rows) =>
  rows.some((row) => row.includes('SPELL THE WORD . . . .')) &&
  rows.some((row) => row.trim() === '?');

// Up to the key that starts the test of `student` on `list`: the report is
// open from here to the results.
async function startTest(d, student, list) {
  await d.press('6');
  await d.waitFor('Please Enter Your ( NAME ) ? ');
  await line(d, student);
  await d.waitFor('Enter NAME of File you want to ( USE ) ? ');
  await line(d, list);
  await d.waitFor('Hit Key to Start');
}

// The test of `student` on `list`, every word answered right twice; returns
// the results screen's rows.
async function takeTest(d, student, list, words) {
  await startTest(d, student, list);
  return answerTest(d, words);
}

// From the key that starts a test to its results: every word answered right
// twice; returns the results screen's rows.
async function answerTest(d, words) {
  await d.press('x');
  for (let turn = 0; turn < 2 * words.length; turn++) {
    const rows = await d.waitUntil(emptyAnswer, 'the answer screen', 30000);
    // One word only: it is the one asked.
    const word = words.length === 1 ? words[0] : null;
    if (!word) throw new Error(`cannot tell the word on:\n${rows.join('\n')}`);
    await d.type(word);
    await d.waitUntil((r) => r.some((row) => row.includes(`? ${word}`)), 'the typed answer');
    await d.press('Enter');
  }
  const results = await d.waitFor('Hit  Key  to  Continue', 60000);
  return results;
}

async function continueToMenu(d) {
  await d.press('x');
  await d.waitFor(MENU);
}

// Lists the report; returns the listing's rows.
async function listReport(d, name) {
  await d.press('7');
  await d.waitFor('Enter NAME of Report you want to ( LIST ) ? ');
  await line(d, name);
  const rows = await d.waitFor('End of Report, Hit Key to Continue !');
  await continueToMenu(d);
  return rows;
}

// The whole session: returns what its screens showed, and what
// `atResults(d)`, when given, found at the results screen.
async function classSession(d, atResults = null) {
  await firstStart(d);
  await makeFile(d, 'cat', ['CAT']);
  await reportLog(d, 'ann');
  const results = await takeTest(d, 'ann', 'cat', ['CAT']);
  const found = atResults ? await atResults(d) : null;
  await continueToMenu(d);
  const listing = await listReport(d, 'ann');
  return { results, listing, found };
}

module.exports = { MENU, line, firstStart, makeFile, reportLog, emptyAnswer, startTest, takeTest,
                   answerTest, continueToMenu, listReport, classSession };
