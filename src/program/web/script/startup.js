// The tab's start: its words and its watchers in place, then the program's
// runtime, which calls the program's main; the first layout follows.
import { italian, words } from './words.js';
import { allowCalls, whenTrapped, isArithmeticTrap } from './program.js';
import { layOut, watchLayout } from './layout.js';
import { watchKeys } from './keys.js';
import { openBox, watchDialog } from './dialog.js';
import { watchLeaving } from './printing.js';
import { prepareEnded, showEnded } from './ended.js';

function writeNote() {
  const note = document.getElementById('note');
  for (const text of words.note) {
    const paragraph = document.createElement('p');
    paragraph.textContent = text;
    note.appendChild(paragraph);
  }
  document.documentElement.lang = italian ? 'it' : 'en';
}

// A trap ends the program: an integer division by zero as the critical
// error's box, whose OK shows the end.
function onTrap(error) {
  if (isArithmeticTrap(error)) {
    openBox('Critical Error', 'Division by zero', false, words.buttons, () => showEnded(0));
  } else {
    console.error(error);
    showEnded(1);
  }
}

// Before the runtime starts: it runs from the script that follows this one.
export function startUp() {
  writeNote();
  prepareEnded();
  whenTrapped(onTrap);
  watchKeys();
  watchLayout();
  watchDialog();
  watchLeaving();
  Module.preRun = Module.preRun || [];
  Module.preRun.push(() => allowCalls());
  Module.postRun = Module.postRun || [];
  Module.postRun.push(() => layOut());
}
