// The keyboard: each key event's names go to the program, which says whether
// the key is its own; a key it does not take stays the browser's. While the
// program's box waits for an answer its dialog has the keys, and once the
// program ended it takes none: the program says when.
import { call } from './program.js';
import { keyCodeOf } from './key_names.js';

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

// The key named `names` (its code and key) went down or up: the program
// turns the names into its key code through its one table. Every way in
// comes here: the keyboard, the on-screen keys, a tap, a phone keyboard's
// text. Gives the key code, 0 when the key is not the program's.
function deliver(names, pressed, ctrl, lockStates) {
  const code = keyCodeOf(names, ctrl);
  if (call('_calibro_is_modifier_key', code) !== 0) {
    if (pressed) modifiersDown.add(names.code); else modifiersDown.delete(names.code);
  }
  call('_calibro_key', pressed ? 1 : 0, code, lockStates.capsLock, lockStates.numLock);
  for (const listener of deliveryListeners) listener();
  return code;
}

function takesKeys() {
  return call('_calibro_takes_keys') !== 0;
}

// `listener()` is called once the program took each key, from any way in.
export function afterEachKey(listener) {
  deliveryListeners.push(listener);
}

// A focused control of the page takes the keys that work it: a button
// (an on-screen key, the report's buttons) Space and Enter, which press it;
// a choice (the settings' vernier, zero error, explanations) those and the
// arrows. Letters and digits stay the drill's.
function controlKeeps(target, key) {
  if (target instanceof HTMLButtonElement) return key === 'Enter' || key === ' ';
  if (target instanceof HTMLInputElement && (target.type === 'radio' || target.type === 'checkbox')) {
    return /^( |Enter|Arrow(Up|Down|Left|Right))$/.test(key);
  }
  return false;
}

function onKey(event, pressed) {
  if (!takesKeys()) return;
  // The system's and the browser's own combinations with the Command or
  // Windows key stay theirs.
  if (event.metaKey) return;
  // A phone keyboard's key, or one composing text: what it typed comes
  // from the text element's input events.
  if (event.isComposing || event.keyCode === 229) return;
  if (controlKeeps(event.target, event.key)) return;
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
      call('_calibro_key', 0, keyCodeOf({ code: code, key: '' }, false), locks.capsLock, locks.numLock);
    }
    modifiersDown.clear();
  });
}
