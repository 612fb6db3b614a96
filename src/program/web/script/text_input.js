// A phone's own keyboard, for the name: it sends no usable key events
// (their key is "Unidentified", key code 229) and may compose its text, so
// the text comes from an editable element, whose text is the truth: after
// each change (a letter, a composition's update, a correction that
// replaces a word) the drill's name is brought to it with Backspaces and
// the keys that type the rest. The letters of a change of more than one (a
// paste, a whole word) go only while the drill's name field takes them; one
// letter alone goes as a key would, ahead of the field. The element is
// emptied and gives up the focus when the name is done, so that the phone
// keyboard leaves the picture to the count and the readings.
import { call } from './program.js';
import { afterEachKey, pressKey } from './keys.js';
import { words } from './words.js';

const field = document.getElementById('letters-field');
field.setAttribute('aria-label', words.keys.letters);

// The element's text as the drill has it.
let sent = '';
// The element's own keys are going to the drill.
let typing = false;
// The drill's name field took keys after the last key, and whether it
// stopped taking them since.
let inNameField = false;
let nameDone = false;

const enter = { code: 'Enter', key: 'Enter' };
const backspace = { code: 'Backspace', key: 'Backspace' };


function pressCharacter(character) {
  if (character === '\n' || character === '\r') pressKey(enter);
  else pressKey({ code: character === ' ' ? 'Space' : '', key: character });
}

function fieldOpen() {
  return document.activeElement === field;
}

// The element empty, without the focus: nothing of a name stays for the
// next field.
function closeField() {
  sent = '';
  field.value = '';
  if (fieldOpen()) field.blur();
}

// `keys()` sends the element's keys; the name done meanwhile closes it.
function asTheField(keys) {
  typing = true;
  try {
    keys();
  } finally {
    typing = false;
  }
  if (nameDone) closeField();
}

// The drill's name brought to the element's text: Backspaces back to
// where the two part, then the rest of the element's text.
function follow() {
  const now = [...field.value];
  const before = [...sent];
  let common = 0;
  while (common < now.length && common < before.length && now[common] === before[common]) ++common;
  asTheField(() => {
    const kept = before.slice(0, common);
    for (let i = common; i < before.length; ++i) pressKey(backspace);
    sent = kept.join('');
    const added = now.slice(common);
    for (const character of added) {
      if (added.length > 1 && call('_calibro_name_room') === 0) break;
      pressCharacter(character);
      kept.push(character);
      sent = kept.join('');
    }
  });
  // What the name field had no room for is dropped, not kept for later.
  if (fieldOpen() && sent.length < field.value.length && field.value.startsWith(sent)) field.value = sent;
}

// The keyboard's enter ends the word being composed and the name.
function finish() {
  follow();
  asTheField(() => pressKey(enter));
  closeField();
}

export function openPhoneKeyboard() {
  sent = '';
  field.value = '';
  nameDone = false;
  // preventScroll: the page stays where it is while the keyboard opens.
  field.focus({ preventScroll: true });
}

export function watchTextInput() {
  afterEachKey(() => {
    const was = inNameField;
    inNameField = call('_calibro_name_room') > 0;
    if (was && !inNameField) nameDone = true;
    if (typing) return;
    // A key from elsewhere (the keypad, the keyboard) changed the name:
    // the element starts again from empty.
    sent = '';
    field.value = '';
    if (nameDone) closeField();
  });
  field.addEventListener('focus', () => {
    nameDone = false;
  });
  field.addEventListener('keydown', (event) => {
    if (event.key !== 'Enter') return;
    event.preventDefault();
    event.stopPropagation();
    finish();
  });
  field.addEventListener('beforeinput', (event) => {
    if (event.inputType === 'insertLineBreak' || event.inputType === 'insertParagraph') {
      event.preventDefault();
      finish();
    } else if (event.inputType === 'deleteContentBackward' && field.value === '') {
      // Nothing of the element's to delete: the name's letters typed before.
      event.preventDefault();
      asTheField(() => pressKey(backspace));
    }
  });
  field.addEventListener('input', () => {
    if (fieldOpen()) follow();
  });
}
