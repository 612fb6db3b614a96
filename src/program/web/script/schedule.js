// The program's one timer and its animation frames: the browser's event
// loop calls the program when something is due, and nothing polls.
import { call } from './program.js';

let timer = null;

export function setTimer(milliseconds) {
  if (timer !== null) clearTimeout(timer);
  timer = setTimeout(() => {
    timer = null;
    call('_calibro_timer');
  }, Math.max(0, Math.ceil(milliseconds)));
}

export function cancelTimer() {
  if (timer !== null) clearTimeout(timer);
  timer = null;
}

export function askForFrame() {
  requestAnimationFrame(() => call('_calibro_animation_frame'));
}
