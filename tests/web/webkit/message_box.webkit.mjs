// In WebKit, the page's own dialog for the error report's "Continue?" and a
// critical error, answered with the mouse, on the page whose drill a test
// can make raise an error.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { WebKit, WebKitDrillPage } from './webkit_support.mjs';
import { hookedPageFile } from '../support.mjs';
import { box, ended, problems, raiseACriticalError, raiseTheReport, toTheNameForm } from '../scenarios.mjs';

let webkit;
before(async () => { webkit = await WebKit.start(); });
after(async () => { await webkit?.stop(); });

// The hooked page at the name form.
async function nameForm(language) {
  const drill = await WebKitDrillPage.open(webkit, { file: hookedPageFile, language });
  await toTheNameForm(drill);
  return drill;
}

test('the error report\'s buttons by mouse: Yes drops the failing step and the drill goes on, No ends the program', async () => {
  for (const [language, button, yes, goesOn] of [['it-IT', '#box-first', 'Sì', true], ['en-US', '#box-second', 'Yes', false]]) {
    const drill = await nameForm(language);
    await raiseTheReport(drill);
    assert.deepEqual(await box(drill), {
      open: true,
      caption: 'Unhandled Error #5 - calibro_hooked.html',
      text: 'Line: 145 (in main module)\nIllegal function call\nContinue?',
      buttons: [yes, 'No'],
      focused: 'box-first',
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
    assert.deepEqual(await problems(drill), []);
    await drill.close();
  }
});

test('a critical error shows its box, whose OK by mouse ends the program', async () => {
  const drill = await nameForm('it-IT');
  await raiseACriticalError(drill);
  assert.deepEqual(await box(drill), { open: true, caption: 'Critical Error', text: 'Division by zero', buttons: ['OK'],
    focused: 'box-first' });
  assert.equal(await ended(drill), false, 'the box comes first');
  await drill.page.click('#box-first');
  await drill.page.waitForFunction(() => getComputedStyle(document.getElementById('ended')).display === 'block');
  assert.deepEqual(await problems(drill), []);
  await drill.close();
});
