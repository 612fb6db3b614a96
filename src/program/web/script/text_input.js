// A phone's own keyboard, for the name: it sends no usable key events
// (their key is "Unidentified", key code 229) and may compose its text, so
// the text comes from an editable element's input events, and each of its
// characters goes to the program as the key that types it. Nothing typed
// stays in the element.
import { sendKey } from './keys.js';
import { words } from './words.js';

const field = document.getElementById('letters-field');
field.setAttribute('aria-label', words.keys.letters);

function press(names) {
  sendKey(names, true);
  sendKey(names, false);
}

function typeText(text) {
  for (const character of text) {
    if (character === '\n' || character === '\r') press({ code: 'Enter', key: 'Enter' });
    else press({ code: character === ' ' ? 'Space' : '', key: character });
  }
}

// What the element holds (text the browser put there, or a composition
// just ended) goes to the program, and the element is empty again.
function takeText() {
  const text = field.value;
  field.value = '';
  typeText(text);
}

export function openPhoneKeyboard() {
  field.value = '';
  // preventScroll: the page stays where it is while the keyboard opens.
  field.focus({ preventScroll: true });
}

export function watchTextInput() {
  field.addEventListener('beforeinput', (event) => {
    if (event.isComposing || event.inputType === 'insertCompositionText') return;
    if (event.inputType === 'deleteContentBackward') {
      event.preventDefault();
      press({ code: 'Backspace', key: 'Backspace' });
    } else if (event.inputType === 'insertLineBreak' || event.inputType === 'insertParagraph') {
      event.preventDefault();
      press({ code: 'Enter', key: 'Enter' });
    } else if (event.inputType === 'insertText' && event.data) {
      event.preventDefault();
      typeText(event.data);
    }
  });
  // Where the browser did not let the text be refused, and at the end of a
  // composition, the text is the element's.
  field.addEventListener('input', (event) => {
    if (!event.isComposing) takeText();
  });
  field.addEventListener('compositionend', takeText);
}
