// The on-screen keys: the keypad where the pointer is coarse or from the
// first touch, each key's name in the tab's language, at least 44 × 44 CSS
// pixels and shown pressed; the row of F1, Pause and full screen under the
// picture on every device, by click; a key pressed on the screen leaves the
// keyboard's keys to the drill.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { DrillPage, launch, browserKind } from './support.mjs';
import { openOn, phone, tablet, desktop, tap, key } from './touch_support.mjs';
import { rowByClick, rowByKeyboard } from './scenarios.mjs';

let browser;
before(async () => { browser = await launch(); });
after(async () => { await browser?.close(); });

const chromium = browserKind === 'chromium';

const names = {
  'it-IT': { row: ['Esci (F1)', 'Pausa', 'Schermo intero'], shown: ['Esci (F1)', 'Pausa', 'Schermo intero'],
    keypad: ['Cancella', 'Invio', 'Lettere'], tap: /tocco/ },
  'en-GB': { row: ['Leave (F1)', 'Pause', 'Full screen'], shown: ['Leave (F1)', 'Pause', 'Full screen'],
    keypad: ['Backspace', 'Enter', 'Letters'], tap: /tap/ },
};
const common = ['0', '1', '2', '3', '4', '5', '6', '7', '8', '9', '.', 'S', 'N', '+', '-'];

// The keys as the student sees them: each one's name, label and size.
const shownKeys = (drill) => drill.page.evaluate(() => {
  const describe = (selector) => [...document.querySelectorAll(selector)].filter((b) => b.getClientRects().length > 0)
    .map((b) => ({ name: b.getAttribute('aria-label'), label: b.textContent, width: b.getBoundingClientRect().width,
      height: b.getBoundingClientRect().height }));
  return { shown: document.body.classList.contains('keys-shown'), keypad: describe('#keys button'),
    row: describe('#keys-row button'), note: document.getElementById('note').textContent };
});

function expectKeys(keys, language, label) {
  const expected = names[language];
  assert.deepEqual(keys.row.map((k) => k.name), expected.row, `${label}: the row's names`);
  assert.deepEqual(keys.row.map((k) => k.label), expected.shown, `${label}: the row's labels`);
  assert.deepEqual(keys.keypad.map((k) => k.name).sort(), [...common, ...expected.keypad].sort(), `${label}: the keypad's names`);
  for (const k of [...keys.row, ...keys.keypad]) {
    assert.ok(k.width >= 44 && k.height >= 44, `${label}: ${k.name} is ${k.width} × ${k.height}`);
  }
}

// Clicks the element with the mouse, at its centre.
async function click(drill, selector) {
  await drill.page.click(selector);
  await drill.settle();
}

test('a phone shows the keypad at once, its keys named in the tab\'s language, 44 × 44 and pressed while touched', { skip: !chromium && 'touch emulation is Chromium\'s' }, async () => {
  for (const language of ['it-IT', 'en-GB']) {
    const drill = await openOn(browser, phone, { language });
    await drill.expectPicture('drill_animation_end', { timeout: 15000 });
    const keys = await shownKeys(drill);
    assert.equal(keys.shown, true, language);
    expectKeys(keys, language, language);
    assert.match(keys.note, names[language].tap, 'the note speaks of taps');
    const field = await drill.page.$eval('#letters-field', (f) => ['autocomplete', 'autocorrect', 'autocapitalize', 'spellcheck']
      .map((name) => f.getAttribute(name)));
    assert.deepEqual(field, ['off', 'off', 'off', 'false']);
    // Pressed from the finger's touch to its lifting.
    const five = key('5');
    const look = () => drill.page.$eval(five, (b) => ({ pressed: b.classList.contains('pressed'), background: getComputedStyle(b).backgroundColor }));
    const up = await look();
    const { x, y } = await drill.page.$eval(five, (b) => { const r = b.getBoundingClientRect(); return { x: r.x + r.width / 2, y: r.y + r.height / 2 }; });
    await drill.session.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x, y }] });
    const down = await look();
    await drill.session.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
    assert.deepEqual([up.pressed, down.pressed, (await look()).pressed], [false, true, false], language);
    assert.notEqual(down.background, up.background, 'a pressed key looks pressed');
    await drill.close();
  }
});

test('on a desktop the keypad waits for the first touch, and the row works by click, leaving the keyboard to the drill', async () => {
  const drill = await DrillPage.open(browser, { viewport: desktop, language: 'en-GB' });
  // The drill drawing: its first frame asked for. (Not a count of frames:
  // a busy machine joins the opening animation's steps into fewer.)
  await drill.page.waitForFunction(() => window.__activity.frames > 0, { timeout: 15000 });
  const keys = await shownKeys(drill);
  assert.equal(keys.shown, false);
  assert.deepEqual(keys.keypad, [], 'no keypad for a mouse');
  assert.deepEqual(keys.row.map((k) => k.name), names['en-GB'].row);
  assert.doesNotMatch(keys.note, names['en-GB'].tap);

  await rowByClick(drill, click);
  // Full screen by click: the picture's stage fills the screen.
  if (await drill.page.evaluate(() => document.fullscreenEnabled)) {
    await click(drill, key('Full screen'));
    await drill.page.waitForFunction(() => document.fullscreenElement && document.fullscreenElement.id === 'stage', { timeout: 5000 });
    await drill.page.evaluate(() => document.exitFullscreen());
  }
  assert.deepEqual(drill.problems, []);
  await drill.close();
});

test('on a desktop the row\'s keys take the focus from Tab in their order, shown, and Enter and Space press them', async () => {
  const drill = await DrillPage.open(browser, { viewport: desktop, language: 'it-IT' });
  await rowByKeyboard(drill);
  assert.deepEqual(drill.problems, []);
  await drill.close();
});

test('the first touch on a desktop brings the keypad, whose keys work by pointer', async (t) => {
  const drill = await DrillPage.open(browser, { viewport: desktop, language: 'it-IT' });
  await drill.expectPicture('drill_animation_end', { timeout: 15000 });
  // On the note, away from every key.
  const { x, y } = await drill.page.$eval('#note', (n) => ({ x: n.getBoundingClientRect().x + 20, y: n.getBoundingClientRect().y + 10 }));
  if (chromium) {
    const session = await drill.page.createCDPSession();
    await session.send('Emulation.setTouchEmulationEnabled', { enabled: true });
    await session.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x, y }] });
    await session.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  } else {
    await drill.page.touchscreen.tap(x, y);
  }
  await drill.page.waitForFunction(() => document.body.classList.contains('keys-shown'), { timeout: 5000 });
  // The keypad came after the touch: no key under the finger was pressed.
  await drill.settle();
  await drill.expectPicture('drill_animation_end', { timeout: 0 });
  expectKeys(await shownKeys(drill), 'it-IT', 'after a touch');
  assert.match((await shownKeys(drill)).note, names['it-IT'].tap);
  // The drill's way to the count, on the keypad by mouse: the name from the
  // keyboard, then Invio, S, + and -, S.
  await drill.press(' ');
  await drill.press(' ');
  await drill.type('mario');
  for (const [name, picture] of [['Invio', 'e2e_name_confirm'], ['S', 'drill_count_start'], ['+', 'e2e_count_20'],
    ['-', 'drill_count_start'], ['S', 'drill_overview_closed']]) {
    await click(drill, key(name));
    await drill.expectPicture(picture);
  }
  assert.deepEqual(drill.problems, []);
  await drill.close();
});

test('a tablet shows the keypad at once, its row works by click and by tap, and the end takes the keys away', { skip: !chromium && 'touch emulation is Chromium\'s' }, async () => {
  const drill = await openOn(browser, tablet, { language: 'it-IT' });
  await drill.expectPicture('drill_animation_end', { timeout: 15000 });
  expectKeys(await shownKeys(drill), 'it-IT', 'tablet');
  await tap(drill, '#screen');
  await drill.expectPicture('drill_title');
  await click(drill, key('Esci (F1)'));
  await drill.expectPicture('drill_exit_question');
  await tap(drill, key('N'));
  await tap(drill, '#screen');
  await drill.expectPicture('e2e_name');
  await tap(drill, key('Esci (F1)'));
  await drill.expectPicture('drill_exit_question');
  // S ends the drill, and a tap closes it: no key is left to press.
  await tap(drill, key('S'));
  await drill.expectPicture('drill_program_end_row', { rows: [24, 25] });
  await tap(drill, '#screen');
  const left = await drill.page.evaluate(() => ({
    ended: getComputedStyle(document.getElementById('ended')).display,
    keys: [...document.querySelectorAll('#keys button, #keys-row button')].filter((b) => b.getClientRects().length > 0).length,
  }));
  assert.deepEqual(left, { ended: 'block', keys: 0 });
  assert.deepEqual(drill.problems, []);
  await drill.close();
});
