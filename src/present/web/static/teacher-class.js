// The class in the teacher's hands, in the teacher view: a class list
// enrolled as `klovix roster` enrols it, after the same preview as its
// --dry-run, and this week's list chosen as `klovix assign` sets it. The
// program's own commands do the work; this file gives them the teacher's
// file and choice, shows what they said, and saves the class afterwards.
import { Module } from './bridge.js';

// The browser's own objects.
const root = globalThis;

  // The class list goes to a folder beside the class, not in it, so that it
  // is never saved as a class file.
  const LIST_FOLDER = '/class-list';
  const PASTED_NAME = 'class-list.txt';
  // The command refuses a list past 1 MiB; a byte more than that is enough
  // for it to say so, and a large file is never read whole.
  const LIST_LIMIT = 1024 * 1024 + 1;
  // What a change said, kept for the view that the reload after it shows.
  const NOTE_KEY = 'klovix-teacher-class-note';

  let answer = null;
  // The program's answer to the call in progress (klovix_class_answer).
  function answered(code, text) {
    answer = { code, text };
  }

  // One of the program's class functions; its file calls may wait for the
  // browser, so the answer can come after ccall has returned.
  async function call(Module, name, types, args) {
    answer = { code: 1, text: 'the program did not answer' };
    await Module.ccall(name, null, types, args, { async: true });
    return answer;
  }

  // The assigned list's name, whether a teacher's word closes the tools
  // (`word`) or is set and was given (`given`), and the class's lists, from
  // klovix_class_lists.
  function parseLists(text) {
    const [assigned, word, ...lists] = text.split('\n');
    return { assigned, word: word === 'word', given: word === 'given',
             lists: lists.filter((name) => name) };
  }

  const lastLine = (text) => text.trim().split('\n').pop();

  // A teacher's word set since it was given here (by another device, say)
  // closes the tools until the view is opened again and it is given.
  function closeTools(doc, say) {
    for (const node of doc.querySelectorAll('#class-tools input, #class-tools textarea, ' +
                                            '#class-tools select, #class-tools button')) {
      node.disabled = true;
    }
    say('A teacher\'s word is set: open the teacher view again to give it.');
  }

  // The name the list is read under: what the browser gives as the file's
  // name (never a path), or a name of its own for pasted text.
  function listFileName(name) {
    const base = String(name || '').split('/').pop();
    return base && base !== '.' && base !== '..' ? base : PASTED_NAME;
  }

  // Puts the class list alone in LIST_FOLDER as `name`.
  function putClassList(FS, name, bytes) {
    try {
      FS.mkdir(LIST_FOLDER);
    } catch {
      // It is there from a list before.
    }
    for (const old of FS.readdir(LIST_FOLDER)) {
      if (old !== '.' && old !== '..') FS.unlink(`${LIST_FOLDER}/${old}`);
    }
    FS.writeFile(`${LIST_FOLDER}/${name}`, bytes);
  }

  function enrol(Module, FS, list, dryRun) {
    putClassList(FS, list.name, list.bytes);
    return call(Module, 'klovix_class_roster', ['string', 'string', 'number'],
                [LIST_FOLDER, list.name, dryRun ? 1 : 0]);
  }

  function assign(Module, listName) {
    return call(Module, 'klovix_class_assign', ['string'], [listName]);
  }

  // The class list the teacher gave: the file chosen or the text pasted,
  // whichever came last.
  async function chosenList(source, doc) {
    if (source === 'file') {
      const file = doc.getElementById('roster-file').files[0];
      if (!file) return null;
      return { name: listFileName(file.name),
               bytes: new Uint8Array(await file.slice(0, LIST_LIMIT).arrayBuffer()) };
    }
    const text = doc.getElementById('roster-text').value;
    if (!text.trim()) return null;
    return { name: PASTED_NAME, bytes: new TextEncoder().encode(text).slice(0, LIST_LIMIT) };
  }

  // Saves the change, then shows the view again with what the command said:
  // the overview is drawn once, from the files as they are then.
  async function keepChange(page, store, line) {
    page.klass.save();
    await page.whenSaved();
    store.setItem(NOTE_KEY, line);
    root.location.reload();
  }

  function showLists(doc, lists) {
    const chooser = doc.getElementById('assign-list');
    for (const name of lists.lists) {
      const option = doc.createElement('option');
      option.value = name;
      option.textContent = name;
      chooser.appendChild(option);
    }
    chooser.value = lists.lists.includes(lists.assigned) ? lists.assigned : '';
  }

  // The roster's form: a preview on every new list, and Enrol for the list
  // previewed once it enrols anyone.
  function wireRoster(page, Module, doc, say) {
    const preview = doc.getElementById('roster-preview');
    const enrolButton = doc.getElementById('roster-enrol');
    let source = 'file';
    let previewed = null;
    let busy = false; // one call of the program at a time
    const show = async () => {
      enrolButton.disabled = true;
      if (busy) return;
      busy = true;
      try {
        previewed = await chosenList(source, doc);
        const result = previewed ? await enrol(Module, page.fs, previewed, true) : null;
        preview.textContent = result ? result.text : '';
        preview.hidden = !result;
        enrolButton.disabled = !result || result.code !== 0;
      } finally {
        busy = false;
      }
    };
    doc.getElementById('roster-file').addEventListener('change', () => {
      source = 'file';
      show();
    });
    // Enrol takes only the list previewed, so an edit asks for a new preview.
    doc.getElementById('roster-text').addEventListener('input', () => {
      source = 'text';
      enrolButton.disabled = true;
    });
    doc.getElementById('roster-preview-button').addEventListener('click', show);
    enrolButton.addEventListener('click', async () => {
      if (busy || !previewed) return;
      busy = true;
      enrolButton.disabled = true;
      const result = await enrol(Module, page.fs, previewed, false);
      if (result.code === 0) return keepChange(page, root.sessionStorage, result.text);
      // What it did before it stopped is kept like any change.
      page.klass.save();
      busy = false;
      preview.textContent = result.text;
      say(lastLine(result.text));
    });
  }

  function wireAssign(page, Module, doc, say) {
    const form = doc.getElementById('assign');
    form.addEventListener('submit', async (e) => {
      e.preventDefault();
      const button = doc.getElementById('assign-make');
      button.disabled = true;
      const result = await assign(Module, doc.getElementById('assign-list').value);
      if (result.code === 0) return keepChange(page, root.sessionStorage, result.text);
      say(result.text);
      button.disabled = false;
    });
  }

  // The teacher's word, set, changed or cleared by the program's own
  // `klovix teacher-word`: the current word first when one is set. What was
  // typed is cleared from the form as soon as it is handed over.
  function wireWord(page, Module, doc, say, isSet) {
    const form = doc.getElementById('teacher-word');
    const [current, word, again] = ['word-current', 'word-new', 'word-again']
      .map((id) => doc.getElementById(id));
    const clear = doc.getElementById('word-clear');
    for (const node of [current, form.querySelector('label[for=word-current]'), clear]) {
      node.hidden = !isSet;
    }
    doc.getElementById('word-set').textContent = isSet ? 'Change word' : 'Set word';
    const run = async (set) => {
      const buttons = [doc.getElementById('word-set'), clear];
      for (const button of buttons) button.disabled = true;
      const words = [current.value, set ? word.value : '', set ? again.value : ''];
      for (const input of [current, word, again]) input.value = '';
      const result = await call(Module, 'klovix_class_teacher_word',
                                ['string', 'string', 'string', 'number'], [...words, set ? 1 : 0]);
      if (result.code === 0) return keepChange(page, root.sessionStorage, result.text);
      say(lastLine(result.text));
      for (const button of buttons) button.disabled = false;
    };
    form.addEventListener('submit', (e) => {
      e.preventDefault();
      run(true);
    });
    clear.addEventListener('click', () => run(false));
  }

  // What the last change said: its last line, the summary, on the status
  // line, and all of it where the roster's preview goes.
  function showNote(doc, note, say) {
    say(lastLine(note));
    if (!note.trim().includes('\n')) return;
    const preview = doc.getElementById('roster-preview');
    preview.textContent = note;
    preview.hidden = false;
  }

  // The overview follows the class folder: a visit again shows this
  // browser's copy at once, and what the folder brings in then or later
  // draws the overview again from the class's files, once for a burst of
  // changes and only after they are in the files.
  const REDRAW_MS = 300;
  let redrawnPages = null;
  // The program's overview of the class now (klovix_overview_redrawn).
  function redrawn(html, csv, students) {
    redrawnPages = { html, csv, students };
  }

  const sameNames = (doc, students) => {
    const shown = [...doc.querySelectorAll('#practice-student option')].map((o) => o.value);
    return shown.join('\n') === students.split('\n').filter((name) => name).join('\n');
  };

  // The page the frame shows, read back from its blob once.
  let shownHtml = null;
  async function frameHtml(frame) {
    if (shownHtml === null) shownHtml = await (await root.fetch(frame.src)).text();
    return shownHtml;
  }

  // The new overview in the frame, and its CSV behind the link. A view that
  // had no overview, or whose practice form would list other students, is
  // only told: drawing it again would lose what the teacher has begun there.
  async function redraw(Module, doc, say) {
    redrawnPages = null;
    await Module.ccall('klovix_class_overview', null, [], [], { async: true });
    const pages = redrawnPages;
    const frame = doc.getElementById('teacher');
    if (!pages || !pages.html || (frame && (await frameHtml(frame)) === pages.html)) return;
    if (!frame || !sameNames(doc, pages.students)) {
      say('The class folder has new results: reload the page to see them.');
      return;
    }
    const link = doc.getElementById('class-csv');
    URL.revokeObjectURL(link.href);
    link.href = URL.createObjectURL(new Blob([pages.csv], { type: 'text/csv' }));
    URL.revokeObjectURL(frame.src);
    frame.src = URL.createObjectURL(new Blob([pages.html], { type: 'text/html;charset=utf-8' }));
    shownHtml = pages.html;
    const takers = await call(Module, 'klovix_class_takers', [], []);
    const shown = doc.getElementById('assign-takers');
    shown.textContent = takers.text;
    shown.hidden = !takers.text;
  }

  // Resolves once the overview is in its frame (at once without one).
  const overviewShown = (page, doc) => new Promise((resolve) => {
    const frame = doc.getElementById('teacher');
    if (page.teacherShown || !frame) resolve();
    else frame.addEventListener('load', resolve, { once: true });
  });

  // The program answers one call at a time: the first drawing waits for
  // the tools' own calls (`toolsShown`). The folder is asked once the
  // overview of the copy is shown, which its reading would only delay.
  function follow(page, Module, doc, say, toolsShown) {
    const keeper = page.keeper;
    if (!keeper || !keeper.folder || !keeper.watch) return;
    page.overviewRedrawn = redrawn;
    let timer = null;
    let drawing = toolsShown;
    toolsShown.then(() => overviewShown(page, doc)).then(() => keeper.send());
    keeper.watch(() => {
      root.clearTimeout(timer);
      timer = root.setTimeout(() => {
        drawing = drawing.then(async () => {
          await page.whenSaved();
          await redraw(Module, doc, say);
        }).catch((err) => say(`The overview could not be drawn again: ${err.message}`));
      }, REDRAW_MS);
    });
  }

  // Shows the class's tools in the teacher view of `page`, once the program
  // that drew the view has returned.
  function show(page) {
    const doc = root.document;
    const line = doc.getElementById('class-tools-line');
    const say = (text) => {
      line.textContent = text.trim();
    };
    let toolsShown = null;
    // Followed from now, before anything else runs: no change the folder
    // brings in after the program read the class is missed.
    follow(page, Module, doc, say, new Promise((resolve) => {
      toolsShown = resolve;
    }));
    const showTools = async () => {
      const note = root.sessionStorage.getItem(NOTE_KEY);
      root.sessionStorage.removeItem(NOTE_KEY);
      if (note) showNote(doc, note, say);
      const lists = await call(Module, 'klovix_class_lists', [], []);
      const parsed = lists.code === 0 ? parseLists(lists.text) : null;
      if (parsed) showLists(doc, parsed);
      else say(`The class's lists could not be read: ${lists.text}`);
      const takers = await call(Module, 'klovix_class_takers', [], []);
      const shown = doc.getElementById('assign-takers');
      shown.textContent = takers.text;
      shown.hidden = !takers.text;
      wireRoster(page, Module, doc, say);
      wireAssign(page, Module, doc, say);
      wireWord(page, Module, doc, say, !!parsed && parsed.given);
      if (parsed && parsed.word) closeTools(doc, say);
      doc.getElementById('class-tools').hidden = false;
      page.classToolsShown = true;
    };
    root.setTimeout(() => showTools().finally(toolsShown), 0);
  }

export { show, answered, parseLists, listFileName };
