// A whole drill on a phone by touch alone, in Chromium emulating one: taps
// on the picture and on the on-screen keys, the name from the phone's own
// keyboard (its committed text, a composition, its delete key), the count,
// ten readings right and wrong, the statistics and the report's print. The
// picture is the Linux build's at every step, and no tap scrolls or zooms
// the page.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, browserKind, mixedRun, readGolden, cropRows, firstDifference, writeImage, sleep } from './support.mjs';
import { openOn, phone, tap, tapText, key, insertText, compose, viewportState } from './touch_support.mjs';

let browser;
before(async () => { browser = await launch(); });
after(async () => { await browser?.close(); });

// The phone keyboard's own delete or enter key: a key event the page cannot
// read (key "Unidentified", key code 229), then the editing command on the
// focused element.
async function phoneKey(drill, command) {
  await drill.session.send('Input.dispatchKeyEvent', { type: 'rawKeyDown', key: 'Unidentified', windowsVirtualKeyCode: 229,
    commands: [command] });
  await drill.session.send('Input.dispatchKeyEvent', { type: 'keyUp', key: 'Unidentified', windowsVirtualKeyCode: 229 });
  await drill.settle();
}

// The first `width` pixels of each row of `image`.
function leftPart(image, width) {
  const pixels = Buffer.alloc(width * image.height * 3);
  for (let y = 0; y < image.height; ++y) image.pixels.copy(pixels, y * width * 3, y * image.width * 3, (y * image.width + width) * 3);
  return { width, height: image.height, pixels };
}

// The verdict's last two rows (23 and 24 of the screen) as the reference
// verdict's, up to where a wrong one gives the measure.
async function expectVerdictRows(drill, name) {
  const width = name === 'drill_verdict_wrong' ? 440 : 640;
  const golden = leftPart(cropRows(readGolden(name), 2, 3), width);
  const deadline = Date.now() + 5000;
  for (;;) {
    const shown = leftPart(cropRows(await drill.picture(), 23, 24), width);
    const difference = firstDifference(golden, shown);
    if (difference === null) return;
    if (Date.now() > deadline) assert.fail(`not ${name}'s verdict: ${difference}; it shows ${writeImage(`${name}-rows-ACTUAL`, shown)}`);
    await sleep(50);
  }
}

const skip = browserKind !== 'chromium' && 'touch emulation is Chromium\'s DevTools protocol';

test('a phone runs the whole drill by touch, showing the Linux pictures, without scrolling or zooming', { skip }, async () => {
  const drill = await openOn(browser, phone);
  const still = await viewportState(drill);
  assert.equal(still.scale, 1);
  const steps = [];
  // The picture `name` (rows of it where given) and the page where it was.
  const step = async (name, options) => {
    await drill.expectPicture(name, options);
    steps.push({ name, ...(await viewportState(drill)),
      focus: await drill.page.evaluate(() => document.activeElement.tagName) });
  };
  await step('drill_animation_end', { timeout: 15000 });
  await tap(drill, '#screen');
  await step('drill_title');
  await tap(drill, '#screen');
  await step('e2e_name');

  await tap(drill, key('Lettere'));
  assert.equal(await drill.page.evaluate(() => document.activeElement.id), 'letters-field', 'Letters opens the phone keyboard');
  await insertText(drill, 'mario ');
  await compose(drill, ['r', 'ro', 'ros'], 'rossi');
  await step('drill_name_typing');
  assert.equal(await drill.page.$eval('#letters-field', (field) => field.value), 'mario rossi',
    'the field holds the name as typed, for the keyboard to correct');
  // " rossi" away again: the phone keyboard's delete twice, the on-screen
  // one four times; the name ends with the phone keyboard's enter.
  await phoneKey(drill, 'deleteBackward');
  await phoneKey(drill, 'deleteBackward');
  for (let i = 0; i < 4; ++i) await tap(drill, key('Cancella'), { settle: false });
  await drill.settle();
  await phoneKey(drill, 'insertNewline');
  await step('e2e_name_confirm');
  assert.deepEqual(await drill.page.$eval('#letters-field', (field) => [field.value, document.activeElement === field]), ['', false],
    'the name done, the field is empty and the phone keyboard closed');
  await tap(drill, key('S'));
  await step('drill_count_start');
  await tap(drill, key('+'));
  await step('e2e_count_20');
  await tap(drill, key('-'));
  await step('drill_count_start');
  await tap(drill, key('S'));
  await step('drill_overview_closed');

  for (const [index, [measure, typed]] of mixedRun.entries()) {
    await drill.openAt(measure);
    await tap(drill, '#screen');
    // The reference header is the first reading's, which it counts.
    if (index === 0) await step('drill_reading_header', { rows: [1, 1] });
    await tapText(drill, typed);
    if (typed.length < 5) await tap(drill, key('Invio'));
    await tap(drill, key('S'));
    const right = Math.abs(Number(typed) - (measure.tens * 10 + measure.units + measure.twentieths / 20)) < 1e-9;
    // The reference pictures' verdicts are those of 23.45 and of 0.50 read
    // as 5: the row with the measure is theirs alone.
    if (typed === '23.45' || typed === '5') await step(right ? 'drill_verdict_right' : 'drill_verdict_wrong', { rows: [22, 24] });
    else await expectVerdictRows(drill, right ? 'drill_verdict_right' : 'drill_verdict_wrong');
    await tap(drill, '#screen');
  }
  await step('drill_statistics_mixed');
  await tap(drill, key('S'));
  await drill.advanceClock(10000);
  await drill.page.waitForFunction(() => window.__activity.prints > 0, { timeout: 5000 });
  assert.equal(await drill.page.evaluate(() => window.__activity.prints), 1, 'the report went to the print dialog');

  for (const seen of steps) {
    assert.deepEqual({ scale: seen.scale, scrollX: seen.scrollX, scrollY: seen.scrollY }, still, seen.name);
    assert.notEqual(seen.focus, 'BUTTON', `${seen.name}: no key kept the focus`);
  }
  assert.deepEqual(drill.problems, []);
  await drill.close();
});
