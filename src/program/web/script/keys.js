// The keyboard: each key event's names go to the program, which says whether
// the key is its own; a key it does not take stays the browser's.
import { call, callsAllowed } from './program.js';
import { boxOpen } from './dialog.js';
import { hasEnded } from './ended.js';
import { printAgainButton } from './printing.js';
import { inSettings } from './settings.js';

const modifiersDown = new Set();
const deliveryListeners = [];
// Caps Lock and Num Lock as the last key event had them. The tab learns the
// lock states from key events only, and sends no others: a state it made up
// would reach the program as a lock key pressed.
let locks = { capsLock: 0, numLock: 0 };

// The event's lock states, which become the last ones seen.
function noteLockStates(event) {
  if (event.getModifierState) {
    locks = { capsLock: event.getModifierState('CapsLock') ? 1 : 0, numLock: event.getModifierState('NumLock') ? 1 : 0 };
  }
  return locks;
}

// The event's two names, written where the program reads them.
export function writeKeyNames(event) {
  const size = Module._calibro_key_buffer_size();
  stringToUTF8(event.code || '', Module._calibro_key_code_buffer(), size);
  stringToUTF8(event.key || '', Module._calibro_key_name_buffer(), size);
}

// The key named `names` (its code and key) went down or up: the program
// turns the names into its key code through its one table. Every way in
// comes here: the keyboard, the on-screen keys, a tap, a phone keyboard's
// text. Gives the key code, 0 when the key is not the program's.
function deliver(names, pressed, ctrl, lockStates) {
  writeKeyNames(names);
  const code = call('_calibro_key_code', ctrl ? 1 : 0);
  if (/^(Shift|Control|Alt)(Left|Right)$/.test(names.code)) {
    if (pressed) modifiersDown.add(names.code); else modifiersDown.delete(names.code);
  }
  call('_calibro_key', pressed ? 1 : 0, code, lockStates.capsLock, lockStates.numLock);
  for (const listener of deliveryListeners) listener();
  return code;
}

// `listener()` is called once the program took each key, from any way in.
export function afterEachKey(listener) {
  deliveryListeners.push(listener);
}

function takesKeys() {
  return callsAllowed() && !hasEnded() && !boxOpen();
}

function onKey(event, pressed) {
  if (!takesKeys()) return;
  // The system's and the browser's own combinations with the Command or
  // Windows key stay theirs.
  if (event.metaKey) return;
  // A phone keyboard's key, or one composing text: what it typed comes
  // from the text element's input events.
  if (event.isComposing || event.keyCode === 229) return;
  // An on-screen key or a button of the report (print again, save, share),
  // when it has the focus, takes the keys that press it.
  if ((event.key === 'Enter' || event.key === ' ') && (event.target === printAgainButton
    || (event.target.classList && event.target.classList.contains('report-file'))
    || (event.target instanceof HTMLButtonElement && event.target.closest('#keys, #keys-row')))) return;
  // A settings' control, when it has the focus, takes the keys that work
  // it; letters and digits stay the drill's.
  if (inSettings(event.target) && /^( |Enter|Arrow(Up|Down|Left|Right))$/.test(event.key)) return;
  // Where the program does not take the key, the browser does.
  if (deliver(event, pressed, event.ctrlKey, noteLockStates(event)) !== 0) event.preventDefault();
}

// A key that is not the keyboard's (an on-screen key, a tap, a character
// of a phone keyboard's text): `names` as a keyboard's event would name it,
// with the lock states as the last key event had them.
export function sendKey(names, pressed) {
  if (!takesKeys()) return;
  deliver(names, pressed, false, locks);
}

// A key that is not the keyboard's, pressed and let go at once.
export function pressKey(names) {
  sendKey(names, true);
  sendKey(names, false);
}

export function watchKeys() {
  document.addEventListener('keydown', (event) => onKey(event, true));
  document.addEventListener('keyup', (event) => onKey(event, false));
  // A modifier let go while the tab had no focus would stay held. The lock
  // states stay as last seen: whatever changes meanwhile, the next key
  // event tells.
  window.addEventListener('blur', () => {
    for (const code of modifiersDown) {
      writeKeyNames({ code: code, key: '' });
      call('_calibro_key', 0, call('_calibro_key_code', 0), locks.capsLock, locks.numLock);
    }
    modifiersDown.clear();
  });
}
