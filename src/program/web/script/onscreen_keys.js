// The on-screen keys: a keypad for touch screens, shown where the primary
// pointer is coarse and from the first touch on any device, and the row
// under the picture of the keys that keyboards may lack (F1, Pause, full
// screen), shown everywhere. A key on the screen is pressed and let go as
// a keyboard's key, through the same names; a tap on the picture is the
// space bar. The note below the picture speaks of taps where the keypad
// is shown.
import { words } from './words.js';
import { sendKey } from './keys.js';
import { fullScreenAvailable, layOut } from './layout.js';
import { openPhoneKeyboard, watchTextInput } from './text_input.js';

const keypad = document.getElementById('keys');
const row = document.getElementById('keys-row');
const canvas = document.getElementById('screen');
const note = document.getElementById('note');

const digit = (d) => ({ label: d, keys: [{ code: `Digit${d}`, key: d }] });
const character = (c, code) => ({ label: c, keys: [{ code, key: c }] });

// Each key's label, shown and read out, and the key names it sends (a
// chord: held down in order, let go in reverse). `open` is a key that does
// something of the page's instead.
function keypadKeys() {
  const k = words.keys;
  return [
    digit('7'), digit('8'), digit('9'), { label: k.backspaceShown, name: k.backspace, keys: [{ code: 'Backspace', key: 'Backspace' }] },
    character('S', 'KeyS'),
    digit('4'), digit('5'), digit('6'), { label: k.enter, keys: [{ code: 'Enter', key: 'Enter' }] },
    character('N', 'KeyN'),
    digit('1'), digit('2'), digit('3'), character('.', 'Period'), character('+', 'NumpadAdd'),
    digit('0'), { label: k.letters, open: openPhoneKeyboard, wide: true }, character('-', 'NumpadSubtract'),
  ];
}

// The magnified view's arrows, for a caliper whose view moves.
function viewKeys() {
  const k = words.keys;
  return [
    { label: '\u25C4', name: k.viewLeft, keys: [{ code: 'ArrowLeft', key: 'ArrowLeft' }], className: 'view-left' },
    { label: '\u25BA', name: k.viewRight, keys: [{ code: 'ArrowRight', key: 'ArrowRight' }], className: 'view-right' },
  ];
}

function rowKeys() {
  const k = words.keys;
  // Leaving stands apart from the keys beside it, out of a slipping finger's way.
  const keys = [
    { label: k.leave, keys: [{ code: 'F1', key: 'F1' }], apart: true },
    { label: k.pause, keys: [{ code: 'Pause', key: 'Pause' }] },
  ];
  // Full screen needs the browser's user activation, which a touch gives
  // only when it ends: the chord goes at the click.
  if (fullScreenAvailable()) {
    keys.push({ label: k.fullScreen, keys: [{ code: 'AltLeft', key: 'Alt' }, { code: 'Enter', key: 'Enter' }],
      atClick: true });
  }
  return keys;
}

function pressChord(keys) {
  for (const names of keys) sendKey(names, true);
}

function releaseChord(keys) {
  for (const names of [...keys].reverse()) sendKey(names, false);
}

// Where the page stands in the viewport: a key lifted after it moved was
// under a scroll, not a press.
function pagePosition() {
  const view = window.visualViewport;
  return view ? `${view.pageLeft},${view.pageTop}` : `${window.scrollX},${window.scrollY}`;
}

function inside(button, event) {
  const box = button.getBoundingClientRect();
  return event.clientX >= box.left && event.clientX <= box.right && event.clientY >= box.top && event.clientY <= box.bottom;
}

// A button for `key`. A pointer presses it (down and up at once) when it
// lifts inside it with the page where it was: once for each finger, none
// for a swipe that started on it. The keys take their own touches
// (touch-action: none), so a thumb landing while two are down is no pinch
// that cancels them. A click with no pointer (the keyboard's Enter or
// Space on the focused key, a screen reader's activation) presses it too.
// A pointer never gives it the focus, so that the keyboard's keys stay the
// drill's.
function makeKey(key) {
  const button = document.createElement('button');
  button.type = 'button';
  // A soft hyphen in a label marks where the word may break on a narrow
  // key: a break without a character, so that the key's text is its words
  // whole, as its name is.
  key.label.split('\u00AD').forEach((part, index) => {
    if (index > 0) button.append(document.createElement('wbr'));
    button.append(part);
  });
  // The name is the words on the key, as a voice command says them.
  button.setAttribute('aria-label', key.name || key.label);
  if (key.wide) button.className = 'wide';
  if (key.className) button.className = key.className;
  const act = () => {
    if (key.open) {
      key.open();
    } else {
      pressChord(key.keys);
      releaseChord(key.keys);
    }
  };
  // The pointers down on the key, each with where the page stood then.
  const pointers = new Map();
  // A pointer lifted on a key that acts at its click, whose click is due.
  let clickDue = false;
  const forget = (event) => {
    if (!pointers.delete(event.pointerId)) return false;
    if (pointers.size === 0) button.classList.remove('pressed');
    return true;
  };
  button.addEventListener('pointerdown', (event) => {
    if (event.button !== 0) return;
    // No focus, no text selection, no mouse events after a touch.
    event.preventDefault();
    pointers.set(event.pointerId, pagePosition());
    if (button.setPointerCapture) button.setPointerCapture(event.pointerId);
    button.classList.add('pressed');
  });
  button.addEventListener('pointerup', (event) => {
    const downAt = pointers.get(event.pointerId);
    if (!forget(event) || !inside(button, event) || downAt !== pagePosition()) return;
    if (key.atClick) clickDue = true; else act();
  });
  button.addEventListener('pointercancel', forget);
  button.addEventListener('lostpointercapture', forget);
  button.addEventListener('click', (event) => {
    const due = clickDue;
    clickDue = false;
    if (event.detail === 0) {
      act();
      return;
    }
    if (document.activeElement === button) button.blur();
    if (due) act();
  });
  return button;
}

// The note's paragraphs: the keys paragraph speaks of taps where the
// keypad is shown.
function writeNote(touch) {
  note.replaceChildren();
  // (No destructuring in the loop's head: the runtime's minifier drops it.)
  words.note.forEach((text, index) => {
    const paragraph = document.createElement('p');
    paragraph.textContent = touch && index === 1 ? words.noteTouch : text;
    note.appendChild(paragraph);
  });
}

function showKeypad() {
  if (document.body.classList.contains('keys-shown')) return;
  document.body.classList.add('keys-shown');
  writeNote(true);
  layOut();
}

export function watchOnScreenKeys() {
  keypad.setAttribute('aria-label', words.keys.keypad);
  row.setAttribute('aria-label', words.keys.row);
  keypad.replaceChildren(...keypadKeys().map(makeKey));
  row.replaceChildren(...rowKeys().map((key) => {
    const button = makeKey(key);
    if (key.apart) button.classList.add('apart');
    return button;
  }));
  watchTextInput();
  writeNote(false);
  if (window.matchMedia && window.matchMedia('(pointer: coarse)').matches) showKeypad();
  // The keypad comes after the first touch's click, or its cancel, so that
  // nothing moves under the finger while it is down.
  let touched = false;
  const touchBegins = (event) => {
    if (event.type === 'touchstart' || event.pointerType === 'touch') touched = true;
  };
  const touchEnds = (event) => {
    if (!touched) return;
    if (event.type === 'click') setTimeout(showKeypad, 0); else showKeypad();
  };
  window.addEventListener('touchstart', touchBegins, { capture: true, passive: true });
  window.addEventListener('pointerdown', touchBegins, { capture: true, passive: true });
  window.addEventListener('click', touchEnds, { capture: true, passive: true });
  window.addEventListener('pointercancel', touchEnds, { capture: true, passive: true });
  window.addEventListener('touchcancel', touchEnds, { capture: true, passive: true });
  // A tap on the picture is the space bar, pressed while the finger is
  // down; where the view moves, a horizontal swipe moves it instead, so the
  // tap's space waits for the finger to lift without swiping.
  let tap = null;
  let swipe = null;
  const space = { code: 'Space', key: ' ' };
  canvas.addEventListener('pointerdown', (event) => {
    if (event.pointerType === 'mouse' || tap !== null) return;
    tap = event.pointerId;
    if (viewMoves) {
      swipe = { x: event.clientX, y: event.clientY, moved: false };
    } else {
      sendKey(space, true);
    }
  });
  canvas.addEventListener('pointermove', (event) => {
    if (event.pointerId !== tap || swipe === null || swipe.moved) return;
    const dx = event.clientX - swipe.x;
    if (Math.abs(dx) < swipeDistance || Math.abs(dx) < Math.abs(event.clientY - swipe.y)) return;
    swipe.moved = true;
    // The finger drags the scales: to the left shows what lies to the right.
    const arrow = dx < 0 ? { code: 'ArrowRight', key: 'ArrowRight' } : { code: 'ArrowLeft', key: 'ArrowLeft' };
    sendKey(arrow, true);
    sendKey(arrow, false);
  });
  const lift = (event) => {
    if (event.pointerId !== tap) return;
    tap = null;
    if (swipe === null) {
      sendKey(space, false);
      return;
    }
    const tapped = !swipe.moved && event.type === 'pointerup';
    swipe = null;
    if (tapped) {
      sendKey(space, true);
      sendKey(space, false);
    }
  };
  canvas.addEventListener('pointerup', lift);
  canvas.addEventListener('pointercancel', lift);
}

// CSS pixels a finger travels sideways before it is a swipe, not a tap.
const swipeDistance = 30;
let viewMoves = false;

// Once the program runs with its options: a caliper whose magnified view
// moves gets the arrows' row on the keypad and the swipe on the picture.
export function offerViewMoves(moves) {
  viewMoves = moves;
  document.body.classList.toggle('view-moves', moves);
  if (moves && !keypad.querySelector('.view-left')) {
    keypad.append(...viewKeys().map(makeKey));
    layOut();
  }
}
