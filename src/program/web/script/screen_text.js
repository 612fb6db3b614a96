// The drill's words for a screen reader: the canvas is named for what the
// screen shows, and the text rows as the drill wrote them go into a polite
// live region, once, when they appear. The program tells the tab after a
// frame which rows changed; everything new in one frame is one
// announcement (a prompt, the verdict with its "press a key", the
// statistics), so that nothing is read per frame nor per animation step,
// and a tab whose picture rests does nothing here.
const canvas = document.getElementById('screen');
const region = document.getElementById('screen-text');
// The rows as the program told them last, 80 characters each, by row number.
const rows = [];
// The program tells of this many rows at most, one bit each.
const rowsTold = 31;

const blank = (text) => text.trim() === '';

// What is new in a row that had text: from the start of the word where it
// first differs (a field's words follow its label's blank or colon, so the
// typed field is read entire, and a prompt added after it), or nothing
// where only blanks came.
function newPart(before, after) {
  if (blank(before)) return after;
  let first = 0;
  while (first < after.length && after[first] === before[first]) first += 1;
  while (first > 0 && after[first - 1] !== ' ' && after[first - 1] !== ':') first -= 1;
  return after.slice(first);
}

// `changed` has bit r - 1 set for each row r of the screen whose text
// changed, `texts` those rows' texts in order, each ending with a line
// feed. A row filled to its last column goes on in the next one: the
// drill's text wrapped there, and its words join without a break.
export function screenTextChanged(changed, texts) {
  const changedTexts = texts.split('\n');
  let next = 0;
  let announcement = '';
  let wrapped = false;
  for (let row = 1; row <= rowsTold; ++row) {
    if ((changed & (1 << (row - 1))) === 0) {
      wrapped = false;
      continue;
    }
    const text = changedTexts[next++];
    const part = newPart(rows[row] || '', text);
    rows[row] = text;
    if (blank(part)) {
      wrapped = false;
    } else if (wrapped) {
      announcement += part.trimEnd();
    } else {
      announcement += (announcement === '' ? '' : ' ') + part.trim();
    }
    wrapped = !blank(part) && !text.endsWith(' ');
  }
  announcement = announcement.replace(/ {2,}/g, ' ');
  if (announcement === '') return;
  // A fresh paragraph each time: the same words again (the same prompt
  // after the next verdict) are read again.
  const paragraph = document.createElement('p');
  paragraph.textContent = announcement;
  region.replaceChildren(paragraph);
}

export function viewNamed(name) {
  if (name) canvas.setAttribute('aria-label', name);
}
