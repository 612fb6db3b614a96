// Touch and a phone's keyboard as they really arrive, in Chromium emulating
// a phone and a tablet: thumbs rolling over the keypad, a swipe that starts
// on a key, a pasted name longer than the field, a keyboard that composes
// and corrects its words, its enter mid-word, and the decimal comma. Each
// result is read from the picture: the same picture the keyboard makes.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { DrillPage, launch, browserKind, firstDifference, writeImage, sleep } from './support.mjs';
import { openOn, phone, tablet, desktop, centreOf, tap, key, insertText } from './touch_support.mjs';
import { toTheNameForm } from './scenarios.mjs';

let browser;
before(async () => { browser = await launch(); });
after(async () => { await browser?.close(); });

const skip = browserKind !== 'chromium' && 'touch emulation is Chromium\'s DevTools protocol';

// The pictures of the name form after the keyboard typed each of `texts`
// ("\r" is Enter), made before the test's own page opens: a page opened
// later would take the focus from it, and with it the phone keyboard's.
const references = new Map();
async function typedPictures(texts) {
  for (const typed of texts) {
    const drill = await DrillPage.open(browser, { viewport: desktop });
    await toTheNameForm(drill);
    await drill.type(typed);
    await sleep(200);
    references.set(typed, await drill.picture());
    await drill.close();
  }
}

// Waits until the canvas shows what the keyboard shows after `typed`.
async function expectAsTyped(drill, typed, label) {
  const expected = references.get(typed);
  const deadline = Date.now() + 5000;
  for (;;) {
    const shown = await drill.picture();
    const difference = firstDifference(expected, shown);
    if (difference === null) return;
    if (Date.now() > deadline) {
      assert.fail(`${label}: not the picture of ${JSON.stringify(typed)} typed: ${difference}; it shows ${writeImage('phone-input-ACTUAL', shown)}`);
    }
    await sleep(50);
  }
}

// Fingers on the elements `selectors` in turn, each landing before the one
// two ahead of it lifts: while a thumb is down the next lands, and a third
// touch is down before the first lifts. A touchStart lists every finger
// down; a touchEnd, the one that lifts, and with none the last.
async function rollingTouches(drill, selectors) {
  const down = [];
  const point = ({ x, y, id }) => ({ x, y, id });
  const lift = (finger) => drill.session.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [point(finger)] });
  let id = 0;
  for (const selector of selectors) {
    down.push({ ...(await centreOf(drill, selector)), id: ++id });
    await drill.session.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: down.map(point) });
    if (down.length === 3) await lift(down.shift());
  }
  while (down.length > 1) await lift(down.shift());
  // The last finger: the touches end.
  await drill.session.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  await drill.settle();
}

// The phone keyboard's own key: a key event the page cannot read (key
// "Unidentified", key code 229), then the editing command on the focused element.
async function phoneKey(drill, command) {
  await drill.session.send('Input.dispatchKeyEvent', { type: 'rawKeyDown', key: 'Unidentified', windowsVirtualKeyCode: 229,
    commands: [command] });
  await drill.session.send('Input.dispatchKeyEvent', { type: 'keyUp', key: 'Unidentified', windowsVirtualKeyCode: 229 });
  await drill.settle();
}

async function composing(drill, text) {
  await drill.session.send('Input.imeSetComposition', { text, selectionStart: text.length, selectionEnd: text.length });
  await drill.settle();
}

const fieldState = (drill) => drill.page.$eval('#letters-field', (field) => ({ value: field.value, focused: document.activeElement === field }));

for (const [deviceName, device] of [['phone', phone], ['tablet', tablet]]) {
  test(`on a ${deviceName}, thumbs rolling over the keypad type every key: a name of ten, then 23.45, right`, { skip }, async () => {
    const name = 'SNNSNSSNNS';
    await typedPictures([name]);
    const drill = await openOn(browser, device);
    await toTheNameForm(drill);
    await rollingTouches(drill, [...name].map((letter) => key(letter)));
    await expectAsTyped(drill, name, 'the name');
    await tap(drill, key('Invio'));
    await tap(drill, key('S'));
    await tap(drill, key('S'));
    await drill.openAt({ tens: 2, units: 3, twentieths: 9 });
    await tap(drill, '#screen');
    await rollingTouches(drill, [...'23.45'].map((character) => key(character)));
    await tap(drill, key('S'));
    await drill.expectPicture('drill_verdict_right', { rows: [22, 24] });
    assert.deepEqual(drill.problems, []);
    await drill.close();
  });
}

test('a swipe that starts on a key types nothing; a tap on the key after it types it', { skip }, async () => {
  await typedPictures(['5']);
  const drill = await openOn(browser, phone);
  await toTheNameForm(drill);
  const start = await centreOf(drill, key('5'));
  const send = (type, points) => drill.session.send('Input.dispatchTouchEvent', { type, touchPoints: points });
  await send('touchStart', [start]);
  for (let step = 1; step <= 10; ++step) await send('touchMove', [{ x: start.x, y: start.y - step * 30 }]);
  await send('touchEnd', []);
  await drill.settle();
  await sleep(200);
  await drill.expectPicture('e2e_name');
  await tap(drill, key('5'));
  await expectAsTyped(drill, '5', 'the tap after the swipe');
  assert.deepEqual(drill.problems, []);
  await drill.close();
});

test('a pasted name longer than the field fills it and stops at its confirmation; the keyboard closes', { skip }, async () => {
  await typedPictures(['GIOVANNI BATTISTA ROS', 'GIOVANNI BATTISTA ROSN']);
  const drill = await openOn(browser, phone);
  await toTheNameForm(drill);
  await tap(drill, key('Lettere'));
  await insertText(drill, 'Giovanni Battista Rossi Sanseverino');
  await expectAsTyped(drill, 'GIOVANNI BATTISTA ROS', 'the first 21 letters, asking for the confirmation');
  assert.deepEqual(await fieldState(drill), { value: '', focused: false });
  // The question is still open: N takes the name again, as after the keyboard's.
  await tap(drill, key('N'));
  await expectAsTyped(drill, 'GIOVANNI BATTISTA ROSN', 'N at the confirmation');
  assert.deepEqual(drill.problems, []);
  await drill.close();
});

test('a composing keyboard: its word shown as it grows, a correction replacing the word, its enter ending word and name', { skip }, async () => {
  await typedPictures(['M', 'MR', 'MRA', 'MRAIO', 'MARIO', 'MARIO RO', 'MARIO R', 'MARIO ROS\r']);
  const drill = await openOn(browser, phone);
  await toTheNameForm(drill);
  await tap(drill, key('Lettere'));
  for (const part of ['m', 'mr', 'mra']) {
    await composing(drill, part);
    await expectAsTyped(drill, part.toUpperCase(), `composing "${part}"`);
  }
  await insertText(drill, 'mraio');
  await expectAsTyped(drill, 'MRAIO', 'the word committed');
  // The keyboard's correction: the word selected and its replacement committed.
  await drill.page.$eval('#letters-field', (field) => field.setSelectionRange(0, 5));
  await insertText(drill, 'mario');
  await expectAsTyped(drill, 'MARIO', 'the word corrected');
  await insertText(drill, ' ');
  await composing(drill, 'r');
  await composing(drill, 'ro');
  await expectAsTyped(drill, 'MARIO RO', 'the next word composing');
  // A correction of the word being composed takes letters back.
  await composing(drill, 'r');
  await expectAsTyped(drill, 'MARIO R', 'the composition shortened');
  await composing(drill, 'ros');
  await phoneKey(drill, 'insertNewline');
  await expectAsTyped(drill, 'MARIO ROS\r', 'enter mid-word ends the word and the name');
  assert.deepEqual(await fieldState(drill), { value: '', focused: false }, 'the field empty, the keyboard closed');
  await tap(drill, key('S'));
  await drill.expectPicture('drill_count_start');
  assert.deepEqual(drill.problems, []);
  await drill.close();
});

test('the keypad\'s Invio ends a name from the phone keyboard, which closes before the count', { skip }, async () => {
  await typedPictures(['MARIO\r']);
  const drill = await openOn(browser, phone);
  await toTheNameForm(drill);
  await tap(drill, key('Lettere'));
  await insertText(drill, 'mario');
  assert.equal((await fieldState(drill)).focused, true, 'the keypad leaves the focus to the field');
  await tap(drill, key('Invio'));
  await expectAsTyped(drill, 'MARIO\r', 'the name at its confirmation');
  assert.deepEqual(await fieldState(drill), { value: '', focused: false });
  assert.deepEqual(drill.problems, []);
  await drill.close();
});

// At the count's first reading 23.45 (2 tens, 3 units, 9 twentieths), answered with a comma.
const commaCases = [
  ['the keyboard', (drill) => drill.type('23,45')],
  ['the keypad\'s decimal key of a comma layout', async (drill) => {
    for (const character of '23,45') {
      const names = character === ',' ? { code: 'NumpadDecimal', key: ',', windowsVirtualKeyCode: 110 }
        : { code: `Digit${character}`, key: character, windowsVirtualKeyCode: character.charCodeAt(0) };
      await drill.session.send('Input.dispatchKeyEvent', { type: 'keyDown', ...names, text: character });
      await drill.session.send('Input.dispatchKeyEvent', { type: 'keyUp', ...names });
    }
    await drill.settle();
  }],
  ['the phone keyboard', async (drill) => {
    await tap(drill, key('Lettere'));
    for (const character of '23,45') await insertText(drill, character);
  }],
];

test('a decimal comma in the measure is its point, from the keyboard, a comma layout\'s keypad and the phone keyboard', { skip }, async () => {
  for (const [way, typeIt] of commaCases) {
    const drill = await openOn(browser, phone);
    await drill.start('MARIO');
    await drill.openAt({ tens: 2, units: 3, twentieths: 9 });
    await tap(drill, '#screen');
    await typeIt(drill);
    await tap(drill, key('S'));
    await drill.expectPicture('drill_verdict_right', { rows: [22, 24] }).catch((error) => assert.fail(`${way}: ${error.message}`));
    assert.deepEqual(drill.problems, [], way);
    await drill.close();
  }
});
