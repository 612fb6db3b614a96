// The program's message box as the tab's modal dialog: caption, text and
// OK or Yes/No. Its answer goes to the program, or to whoever opened it
// when the program can no longer take one.
import { call } from './program.js';
import { writeKeyNames, noteLockStates } from './keys.js';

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

// `yes`, `no` and `ok` are the buttons' words.
export function openBox(caption, text, yesNo, buttonWords, answered = null) {
  boxYesNo = yesNo;
  boxAnswered = answered;
  document.getElementById('box-caption').textContent = caption;
  document.getElementById('box-text').textContent = text;
  boxFirst.textContent = yesNo ? buttonWords.yes : buttonWords.ok;
  boxSecond.textContent = buttonWords.no;
  boxSecond.style.display = yesNo ? '' : 'none';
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
  box.addEventListener('keydown', (event) => {
    // The break keys end the program from a box too.
    if (event.ctrlKey && (event.code === 'Pause' || event.code === 'ScrollLock')) {
      event.preventDefault();
      writeKeyNames(event);
      const { capsLock, numLock } = noteLockStates(event);
      call('_calibro_key', 1, call('_calibro_key_code', 1), capsLock, numLock);
    }
  });
}
