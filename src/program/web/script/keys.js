// The keyboard: each key event's names go to the program, which says whether
// the key is its own; a key it does not take stays the browser's.
import { call, callsAllowed } from './program.js';
import { boxOpen } from './dialog.js';
import { hasEnded } from './ended.js';
import { printAgainButton } from './printing.js';

const modifiersDown = new Set();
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

function onKey(event, pressed) {
  if (!callsAllowed() || hasEnded() || boxOpen()) return;
  // The system's and the browser's own combinations with the Command or
  // Windows key stay theirs.
  if (event.metaKey) return;
  // The button that prints the report again, when it has the focus, takes
  // the keys that press it.
  if (event.target === printAgainButton && (event.key === 'Enter' || event.key === ' ')) return;
  writeKeyNames(event);
  const code = call('_calibro_key_code', event.ctrlKey ? 1 : 0);
  if (code !== 0) event.preventDefault();
  if (/^(Shift|Control|Alt)(Left|Right)$/.test(event.code)) {
    if (pressed) modifiersDown.add(event.code); else modifiersDown.delete(event.code);
  }
  const { capsLock, numLock } = noteLockStates(event);
  call('_calibro_key', pressed ? 1 : 0, code, capsLock, numLock);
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
