// In WebKit, the page's own dialog for the error report's "Continue?" and a
// critical error, answered with the mouse, on the page whose drill a test
// can make raise an error.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { WebKit, WebKitDrillPage } from './webkit_support.mjs';
import { hookedPageFile } from '../support.mjs';

let webkit;
before(async () => { webkit = await WebKit.start(); });
after(async () => { await webkit?.stop(); });

async function box(drill) {
  return drill.page.evaluate(() => ({
    open: document.getElementById('box').open,
    caption: document.getElementById('box-caption').textContent,
    text: document.getElementById('box-text').textContent,
    buttons: [...document.querySelectorAll('#box button')].filter((b) => b.style.display !== 'none')
      .map((b) => b.textContent),
  }));
}

const ended = (drill) => drill.page.evaluate(() => getComputedStyle(document.getElementById('ended')).display === 'block');

// The hooked page at the name form.
async function nameForm(language) {
  const drill = await WebKitDrillPage.open(webkit, { file: hookedPageFile, language });
  await drill.expectPicture('drill_animation_end', { timeout: 15000 });
  await drill.press('x');
  await drill.press('y');
  await drill.expectPicture('e2e_name');
  return drill;
}

test('the error report\'s buttons by mouse: Yes drops the failing step and the drill goes on, No ends the program', async () => {
  for (const [language, button, yes, goesOn] of [['it-IT', '#box-first', 'Sì', true], ['en-US', '#box-second', 'Yes', false]]) {
    const drill = await nameForm(language);
    await drill.page.evaluate(() => {
      Module._calibro_test_raise_unhandled_error(5);
      Module._calibro_timer();
    });
    await drill.page.waitForFunction(() => document.getElementById('box').open);
    assert.deepEqual(await box(drill), {
      open: true,
      caption: 'Unhandled Error #5 - calibro_hooked.html',
      text: 'Line: 145 (in main module)\nIllegal function call\nContinue?',
      buttons: [yes, 'No'],
    });
    await drill.page.click(button);
    await drill.page.waitForFunction(() => !document.getElementById('box').open);
    if (goesOn) {
      await drill.type('mario rossi');
      await drill.expectPicture('drill_name_typing');
    } else {
      await drill.page.waitForFunction(() => getComputedStyle(document.getElementById('ended')).display === 'block');
    }
    assert.equal(await ended(drill), !goesOn, button);
    assert.deepEqual(await drill.errors(), []);
    await drill.close();
  }
});

test('a critical error shows its box, whose OK by mouse ends the program', async () => {
  const drill = await nameForm('it-IT');
  await drill.page.evaluate(() => Module._calibro_test_raise_error_at_next_step(11));
  // The letter ends the name field's step, after which the drill raises it.
  await drill.page.keyboard.press('a');
  await drill.page.waitForFunction(() => document.getElementById('box').open);
  assert.deepEqual(await box(drill), { open: true, caption: 'Critical Error', text: 'Division by zero', buttons: ['OK'] });
  assert.equal(await ended(drill), false, 'the box comes first');
  await drill.page.click('#box-first');
  await drill.page.waitForFunction(() => getComputedStyle(document.getElementById('ended')).display === 'block');
  assert.deepEqual(await drill.errors(), []);
  await drill.close();
});
