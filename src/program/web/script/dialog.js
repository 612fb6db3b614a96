// The program's message box as the tab's modal dialog: caption, text and
// OK or Yes/No. Its answer goes to the program, or to whoever opened it
// when the program can no longer take one.
import { call } from './program.js';
import { writeKeyNames } from './keys.js';

const box = document.getElementById('box');
const boxFirst = document.getElementById('box-first');
const boxSecond = document.getElementById('box-second');

let boxYesNo = false;
// Takes the answer instead of the program.
let boxAnswered = null;
// From its opening until it is answered or the program closes it.
let boxWaiting = false;

export function boxOpen() {
  return box.open;
}

// `buttons` are the buttons' words: OK's alone, or Yes's and No's.
export function openBox(caption, text, buttons, answered = null) {
  boxYesNo = buttons.length > 1;
  boxAnswered = answered;
  document.getElementById('box-caption').textContent = caption;
  document.getElementById('box-text').textContent = text;
  boxFirst.textContent = buttons[0];
  boxSecond.textContent = boxYesNo ? buttons[1] : '';
  boxSecond.style.display = boxYesNo ? '' : 'none';
  boxWaiting = true;
  if (!box.open) box.showModal();
  boxFirst.focus();
}

export function closeBox() {
  boxWaiting = false;
  if (box.open) box.close();
}

function answerBox(answer) {
  if (!boxWaiting) return;
  boxWaiting = false;
  if (box.open) box.close();
  if (boxAnswered) {
    const then = boxAnswered;
    boxAnswered = null;
    then();
    return;
  }
  call('_calibro_box_answered', answer);
}

export function watchDialog() {
  boxFirst.addEventListener('click', () => answerBox(boxYesNo ? 1 : 0));
  boxSecond.addEventListener('click', () => answerBox(2));
  // Escape closes an OK box as its button does; a Yes/No box has no answer for it.
  box.addEventListener('cancel', (event) => {
    event.preventDefault();
    if (!boxYesNo) answerBox(0);
  });
  // Closed with no answer (a phone's back gesture; a second Escape, which a
  // browser may let close the box although its cancel was refused): a
  // Yes/No box asks again, an OK box takes OK, as Escape does. The program
  // never waits on a closed box.
  box.addEventListener('close', () => {
    if (!boxWaiting || box.open) return;
    if (boxYesNo) {
      box.showModal();
      boxFirst.focus();
    } else {
      answerBox(0);
    }
  });
  // The program says which keys are its break keys, which end it from a box too.
  box.addEventListener('keydown', (event) => {
    writeKeyNames(event);
    if (call('_calibro_box_key', event.ctrlKey ? 1 : 0) !== 0) event.preventDefault();
  });
}
