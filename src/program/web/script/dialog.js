// The program's message box as the tab's modal dialog: caption, text and
// OK or Yes/No. What the user does in it (a key, a button, a close) goes to
// the program, whose box rule says whether that answers it, and how, as on
// the desktop; the program then closes it. The tab's own box, opened when
// the program can no longer be called, is answered by whatever closes it.
import { call } from './program.js';
import { keyCodeOf } from './key_names.js';

const box = document.getElementById('box');
const boxFirst = document.getElementById('box-first');
const boxSecond = document.getElementById('box-second');

// The tab's own box's answer, which stands for the program's.
let ownAnswer = null;
// From its opening until it is answered or the program closes it.
let boxWaiting = false;

// `buttons` are the buttons' words: OK's alone, or Yes's and No's.
// `answered`: the tab's own box, which calls it once it is closed.
export function openBox(caption, text, buttons, answered = null) {
  ownAnswer = answered;
  document.getElementById('box-caption').textContent = caption;
  document.getElementById('box-text').textContent = text;
  boxFirst.textContent = buttons[0];
  boxSecond.textContent = buttons.length > 1 ? buttons[1] : '';
  boxSecond.style.display = buttons.length > 1 ? '' : 'none';
  boxWaiting = true;
  if (!box.open) box.showModal();
  boxFirst.focus();
}

export function closeBox() {
  boxWaiting = false;
  if (box.open) box.close();
  // A closed box's button may keep the focus, and with it the keys that
  // would press it: they are the drill's again.
  if (box.contains(document.activeElement)) document.activeElement.blur();
}

function answerOwnBox() {
  const then = ownAnswer;
  ownAnswer = null;
  closeBox();
  then();
}

function focusedButton() {
  return document.activeElement === boxSecond ? 1 : 0;
}

function pressButton(index) {
  if (!boxWaiting) return;
  if (ownAnswer) answerOwnBox(); else call('_calibro_box_button', index);
}

export function watchDialog() {
  boxFirst.addEventListener('click', () => pressButton(0));
  boxSecond.addEventListener('click', () => pressButton(1));
  // Escape, when no key handler took it first: as the close below.
  box.addEventListener('cancel', (event) => {
    event.preventDefault();
    if (boxWaiting) box.close();
  });
  // Closed with no answer (a phone's back gesture; a second Escape, which a
  // browser may let close the box although its cancel was refused): where
  // the program's rule leaves the box waiting, it opens again. The program
  // never waits on a closed box.
  box.addEventListener('close', () => {
    if (!boxWaiting || box.open) return;
    if (ownAnswer) {
      answerOwnBox();
    } else if (call('_calibro_box_closed') === 0 && boxWaiting) {
      box.showModal();
      boxFirst.focus();
    }
  });
  // The box's keys are its own, never the drill's behind it nor the
  // browser's, but for those the program leaves to the browser (Tab, which
  // moves between the buttons; reload, zoom): the program says which are its
  // break keys, which end it from a box too, and which answer the box.
  box.addEventListener('keydown', (event) => {
    if (!boxWaiting) return;
    event.stopPropagation();
    if (ownAnswer) return;
    const code = keyCodeOf(event, event.ctrlKey);
    if (code === 0) return;
    event.preventDefault();
    if (call('_calibro_box_key', event.ctrlKey ? 1 : 0) === 0) {
      call('_calibro_box_key_pressed', code, event.altKey ? 1 : 0, focusedButton());
    }
  });
}
