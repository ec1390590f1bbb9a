// The teacher view's list of the changes that wait to go to the class
// folder, each file's with a button that gives them up.
import { page } from './bridge.js';

const el = (id) => document.getElementById(id);

// The teacher view's list of what waits to go to the class folder, file
// by file, each with a button that gives its changes up. Names and
// reasons are text, never markup.
export async function showWaiting() {
  const keeper = page.keeper;
  if (!page.inTeacherView || !keeper || !keeper.folder) return;
  const counts = new Map();
  for (const op of await keeper.pending()) counts.set(op.name, (counts.get(op.name) || 0) + 1);
  let box = el('waiting');
  if (!box) {
    box = document.createElement('section');
    box.id = 'waiting';
    Object.assign(box.style, { padding: '4px 8px', background: '#111', borderTop: '1px solid #333' });
    document.body.insertBefore(box, el('practice'));
  }
  box.replaceChildren();
  box.hidden = !counts.size;
  if (!counts.size) return;
  const title = document.createElement('p');
  title.textContent = 'Changes of this browser waiting for the class folder:';
  const list = document.createElement('ul');
  const reasons = new Map(keeper.stuck().map((hold) => [hold.name, hold.message]));
  for (const [name, count] of counts) list.append(waitingItem(keeper, name, count, reasons.get(name)));
  box.append(title, list);
}

function waitingItem(keeper, name, count, reason) {
  const item = document.createElement('li');
  const what = `${count} ${count === 1 ? 'change' : 'changes'}`;
  item.textContent = `${name}: ${what}${reason ? ` (${reason})` : ''} `;
  const clear = document.createElement('button');
  clear.type = 'button';
  clear.textContent = 'Clear';
  clear.addEventListener('click', async () => {
    if (!window.confirm(`Give up the ${what} of ${name} waiting here? They will not be sent.`)) return;
    await keeper.clear(name);
    await showWaiting();
    keeper.send();
  });
  item.append(clear);
  return item;
}
