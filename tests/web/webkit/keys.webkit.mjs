// In WebKit, the keys around the drill: the pause, F1's question and the
// end with its button that starts again, the break key, and the keys the
// page takes away from the browser.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { WebKit, WebKitDrillPage } from './webkit_support.mjs';
import { sleep, firstDifference, watchPage } from '../support.mjs';

let webkit;
before(async () => { webkit = await WebKit.start(); });
after(async () => { await webkit?.stop(); });

const display = (drill, id) => drill.page.evaluate((id) => getComputedStyle(document.getElementById(id)).display, id);

test('Pause freezes the opening animation and the next key only resumes it', async () => {
  const drill = await WebKitDrillPage.open(webkit);
  await drill.page.waitForFunction(() => window.__activity.frames > 4, { timeout: 10000 });
  await drill.page.keyboard.press('Pause');
  await drill.settle();
  const frozen = await drill.picture();
  await sleep(1500);
  assert.equal(firstDifference(frozen, await drill.picture()), null, 'the picture held while paused');
  await drill.press('x');
  await drill.expectPicture('drill_animation_end', { timeout: 15000 });
  await sleep(300);
  await drill.expectPicture('drill_animation_end', { timeout: 0 });
  await drill.press('y');
  await drill.expectPicture('drill_title');
  await drill.close();
});

test('F1 and N go on where the drill was; F1, S and a key end it, and its button starts again by key or mouse', async () => {
  const cases = [['it-IT', 'Ricomincia', 'mouse'], ['en-GB', 'Start again', 'Enter']];
  for (const [language, again, how] of cases) {
    const drill = await WebKitDrillPage.open(webkit, { language });
    await drill.expectPicture('drill_animation_end', { timeout: 15000 });
    await drill.press('x');
    await drill.expectPicture('drill_title');
    await drill.press('F1');
    await drill.expectPicture('drill_exit_question');
    await drill.press('n');
    // Back in the title's wait for a key, which the next key ends.
    await drill.press('y');
    await drill.expectPicture('e2e_name');
    await drill.press('F1');
    await drill.press('s');
    await drill.expectPicture('drill_program_end_row', { rows: [24, 25] });
    await drill.press('Enter');
    const ended = await drill.page.evaluate(() => ({
      stage: getComputedStyle(document.getElementById('stage')).display,
      ended: getComputedStyle(document.getElementById('ended')).display,
      button: document.getElementById('again').textContent,
      focused: document.activeElement.id,
    }));
    assert.deepEqual(ended, { stage: 'none', ended: 'block', button: again, focused: 'again' }, language);
    // Nothing of the drill's runs on: no frame, no timer.
    const frames = await drill.page.evaluate(() => window.__activity.frames);
    await drill.page.keyboard.press('x');
    await sleep(300);
    assert.equal(await drill.page.evaluate(() => window.__activity.frames), frames);

    await drill.page.evaluate(() => { window.__staying = true; });
    if (how === 'mouse') await drill.page.click('#again');
    else await drill.page.keyboard.press('Enter');
    await drill.page.waitForFunction(() => window.__staying !== true && document.readyState === 'complete', { timeout: 10000 });
    await drill.page.evaluate(watchPage);
    await drill.expectPicture('drill_animation_end', { timeout: 15000 });
    assert.equal(await display(drill, 'stage'), 'block', how);
    assert.equal(await display(drill, 'ended'), 'none', how);
    assert.deepEqual(await drill.errors(), []);
    await drill.close();
  }
});

test('Ctrl+Pause ends the drill at once, in the animation and in the name form', async () => {
  for (const keys of [[], ['x', 'y']]) {
    const drill = await WebKitDrillPage.open(webkit);
    await drill.expectPicture('drill_animation_end', { timeout: 15000 });
    for (const key of keys) await drill.press(key);
    assert.equal(await display(drill, 'ended'), 'none');
    await drill.chord('Control', 'Pause');
    assert.equal(await display(drill, 'ended'), 'block', keys.join(''));
    await drill.close();
  }
});

test('keys the drill takes do not also scroll, navigate or open the browser\'s help', async () => {
  const drill = await WebKitDrillPage.open(webkit, { viewport: { width: 700, height: 300 } });
  await drill.expectPicture('drill_animation_end', { timeout: 15000 });
  await drill.page.evaluate(() => {
    window.__prevented = {};
    window.addEventListener('keydown', (event) => { window.__prevented[event.key] = [event.code, event.defaultPrevented]; });
  });
  const keys = [
    ['F1', true], [' ', true], ['Backspace', true], ['ArrowDown', true], ['PageDown', true], ['End', true],
    ['Tab', true], ['Enter', true], ['a', true], ['5', true], ['Shift', true],
    // Not the drill's: left to the browser. (Under Xvfb, WebKitGTK's driver
    // sends the W3C Meta key as Alt, so the Command key cannot be tried here.)
    ['Help', false],
  ];
  for (const [key] of keys) await drill.page.keyboard.press(key);
  const prevented = await drill.page.evaluate(() => window.__prevented);
  for (const [key, taken] of keys) assert.equal(prevented[key]?.[1], taken, key);
  assert.equal(await drill.page.evaluate(() => window.scrollY), 0, 'the page did not scroll');
  assert.equal(await drill.page.evaluate(() => document.activeElement === document.body), true, 'Tab kept the focus');
  await drill.close();
});
