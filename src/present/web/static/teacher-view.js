// The teacher view's page (?view=teacher): the class overview the program
// drew, its CSV, the form that makes a student's practice list, and the
// class's tools and the list from a document, from teacher-class.js and
// teacher-import.js.
import { page, Module } from './bridge.js';
import * as KlovixTeacherClass from './teacher-class.js';
import * as KlovixTeacherImport from './teacher-import.js';
import { exportName } from './class-archive.js';
import { whenSaved } from './class-files.js';
import { status } from './notices.js';
import { showWaiting } from './waiting-list.js';

const el = (id) => document.getElementById(id);

// ?view=teacher: the class overview, as `klovix class --html` draws it,
// in a frame that runs no scripts, and its CSV to download; with missed
// words kept, a form that makes a student's practice list.
export const teacherView = (html, csv, problems, students) => {
  page.hasEnded = true;
  page.inTeacherView = true;
  // The roster and this week's list, in teacher-class.js.
  KlovixTeacherClass.show(page);
  // Its keys are the page's own: none go back to a program, and no
  // word is spoken.
  el('hint').hidden = true;
  el('turn').hidden = true;
  el('speech').closest('label').hidden = true;
  el('stage').style.display = 'none';
  // A class without reports yet can have lists made all the same.
  KlovixTeacherImport.showForm(page);
  if (!html) {
    const empty = document.createElement('p');
    empty.id = 'teacher-empty';
    empty.className = 'teacher-empty';
    empty.textContent = 'This class has no student reports yet. Each student is enrolled at ' +
      'Report Log (key 5 of the menu); their tests then show here.';
    document.body.insertBefore(empty, el('practice'));
    page.teacherShown = true;
    return;
  }
  const frame = document.createElement('iframe');
  frame.id = 'teacher';
  frame.title = 'Class overview';
  // No scripts run in it; the page may read it (the tests do).
  frame.setAttribute('sandbox', 'allow-same-origin');
  frame.className = 'teacher';
  const names = students.split('\n').filter((name) => name);
  if (names.length) showPracticeForm(names);
  const link = el('class-csv');
  link.href = URL.createObjectURL(new Blob([csv], { type: 'text/csv' }));
  link.download = exportName().replace(/\.zip$/, '.csv');
  link.hidden = false;
  // The page (a Blob of its bytes) goes to the frame last: the browser's
  // calls behind it (the link's address, say) would wait for it.
  frame.src = URL.createObjectURL(html);
  document.body.insertBefore(frame, el('practice'));
  if (problems) status(problems.trim().split('\n')[0]);
  frame.onload = () => {
    page.teacherShown = true;
  };
  showWaiting();
};

// The practice list of one student's missed words, made by the program's
// own `klovix practice`; a list the class has is replaced only once the
// teacher says so. Gives the line that says what was made, or why not.
let practiceResult = null;
export const practiceMade = (code, line) => {
  practiceResult = { code, line };
};
// The program's file calls may wait for the browser: the call can end
// after ccall has returned.
async function runPractice(student, list, tests, replace) {
  practiceResult = { code: 1, line: 'the list could not be made' };
  await Module.ccall('klovix_make_practice', null, ['string', 'string', 'number', 'number'],
                     [student, list, tests, replace ? 1 : 0], { async: true });
  return practiceResult;
}
export const makePractice = async (student, list, tests, confirmFirst) => {
  let result = await runPractice(student, list, tests, false);
  if (result.code === 3) {
    const name = result.line.split(' ')[0];
    if (confirmFirst && !window.confirm(`The class has a list ${name}. Replace it?`)) {
      return `${name} is kept as it was; no list made`;
    }
    result = await runPractice(student, list, tests, true);
  }
  if (result.code === 0 && page.klass) {
    page.klass.save();
    await whenSaved();
  }
  return result.line;
};

function showPracticeForm(names) {
  const form = el('practice');
  const chooser = el('practice-student');
  for (const name of names) {
    const option = document.createElement('option');
    option.value = name;
    option.textContent = name;
    chooser.appendChild(option);
  }
  form.addEventListener('submit', async (e) => {
    e.preventDefault();
    const tests = Number(el('practice-tests').value) || 5;
    el('practice-make').disabled = true;
    try {
      el('practice-line').textContent =
        await makePractice(chooser.value, el('practice-list').value.trim(), tests, true);
    } catch (err) {
      el('practice-line').textContent = `The list could not be saved: ${err.message}`;
    } finally {
      el('practice-make').disabled = false;
    }
  });
  form.hidden = false;
}
