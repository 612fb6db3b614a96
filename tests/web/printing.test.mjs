// A finished report goes to the browser's print dialog when the desktop
// program would send it to the printer, and the print layout is the printer
// page alone, pixel for pixel; leaving the page asks first while a report
// waits to be printed.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { DrillPage, expectReportSheet, launch, sleep } from './support.mjs';
import { printsSoFar, reportPrintsAfterTenSeconds, reportWaiting } from './scenarios.mjs';

let browser;
before(async () => { browser = await launch(); });
after(async () => { await browser?.close(); });

// The button that prints the last report again, as the student sees it.
const printAgain = (drill) => drill.page.evaluate(() => {
  const button = document.getElementById('print-again');
  if (!button || button.getClientRects().length === 0 || getComputedStyle(button).visibility === 'hidden') return null;
  const canvas = document.getElementById('screen');
  const below = canvas.getClientRects().length === 0
    || button.getBoundingClientRect().top >= canvas.getBoundingClientRect().bottom;
  return { text: button.textContent, below, disabled: button.disabled };
});

test('the mixed run\'s report prints ten quiet seconds after its last line, as the printer page of the Linux build', async () => {
  const drill = await DrillPage.open(browser);
  await reportWaiting(drill);
  assert.deepEqual(await drill.leave(), { asked: true, left: false }, 'the report waits on the printer page');
  assert.equal(await printAgain(drill), null, 'nothing to print again before the first dialog');
  await reportPrintsAfterTenSeconds(drill);
  assert.deepEqual(drill.problems, []);

  await expectReportSheet(drill, 'report');
  assert.deepEqual(await drill.leave(), { asked: false, left: true }, 'the report went to the print dialog');
  await drill.close();
});

test('after its dialog the report prints again from the button below the picture, also after the end, never over an open dialog', async () => {
  const drill = await DrillPage.open(browser);
  await reportWaiting(drill);
  await drill.advanceClock(10000);
  await drill.page.waitForFunction(() => window.__activity.prints > 0, { timeout: 5000 });
  // The stand-in's print returned at once: a dialog that was cancelled.
  await expectReportSheet(drill, 'report-first');
  assert.deepEqual(await printAgain(drill), { text: 'Stampa di nuovo il resoconto', below: true, disabled: false });

  await drill.page.click('#print-again');
  await drill.page.waitForFunction(() => window.__activity.prints === 2, { timeout: 5000 });
  await expectReportSheet(drill, 'report-again');
  // After the report the drill asks for the next name, and the click gave
  // the keyboard back to it: the space bar is the name's, and prints nothing.
  await drill.expectPicture('e2e_name');
  await drill.type('mario rossi');
  await drill.expectPicture('drill_name_typing');
  assert.equal(await printsSoFar(drill), 2);

  // A dialog that the browser keeps open after print() returned (as where
  // print() does not wait for it): the button opens none over it.
  await drill.page.evaluate(() => {
    window.print = () => {
      window.__activity.prints += 1;
      window.dispatchEvent(new Event('beforeprint'));
    };
  });
  await drill.page.click('#print-again');
  await drill.page.waitForFunction(() => window.__activity.prints === 3, { timeout: 5000 });
  assert.equal((await printAgain(drill)).disabled, true, 'while its dialog is open');
  await drill.page.evaluate(() => document.getElementById('print-again').click());
  await sleep(300);
  assert.equal(await printsSoFar(drill), 3, 'no second dialog over the first');
  await drill.page.evaluate(() => window.dispatchEvent(new Event('afterprint')));

  // The end leaves the last report to print again.
  await drill.press('F1');
  await drill.press('s');
  await drill.press('x');
  assert.equal(await drill.page.$eval('#ended', (e) => getComputedStyle(e).display), 'block');
  assert.deepEqual(await printAgain(drill), { text: 'Stampa di nuovo il resoconto', below: true, disabled: false });
  await drill.page.click('#print-again');
  await drill.page.waitForFunction(() => window.__activity.prints === 4, { timeout: 5000 });
  await expectReportSheet(drill, 'report-after-the-end');
  await drill.close();
});
