// In WebKit: the mixed run's statistics as the Linux pictures, the report
// handed to window.print ten quiet seconds after its last line, and the
// leave question while it waits.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { WebKit, WebKitDrillPage } from './webkit_support.mjs';
import { sleep } from '../support.mjs';

let webkit;
before(async () => { webkit = await WebKit.start(); });
after(async () => { await webkit?.stop(); });

async function reportWaiting() {
  const drill = await WebKitDrillPage.open(webkit);
  await drill.runMixedReadings();
  await drill.expectPicture('drill_statistics_mixed');
  // The clock stands still from here until the test moves it.
  await drill.press('s');
  return drill;
}

const prints = (drill) => drill.page.evaluate(() => window.__activity.prints);

test('the mixed run\'s report goes to the print call ten quiet seconds after its last line, once', async () => {
  const drill = await reportWaiting();
  await drill.advanceClock(9999);
  await drill.press('Shift');
  await sleep(300);
  assert.equal(await prints(drill), 0, 'the report waits ten seconds');
  // The last millisecond: the page's own timer prints it, with no key.
  await drill.advanceClock(1);
  await drill.page.waitForFunction(() => window.__activity.prints > 0, { timeout: 5000 });
  await sleep(500);
  assert.equal(await prints(drill), 1, 'one page');
  assert.deepEqual(await drill.errors(), []);
  assert.deepEqual(await drill.leave(), { asked: false, shown: false, left: true }, 'the report went to the print dialog');
  await drill.close();
});

test('leaving while the report waits asks the leave question', async (t) => {
  const drill = await reportWaiting();
  const { asked, shown, left } = await drill.leave();
  assert.equal(asked, true, 'the page asks');
  // Under its WebDriver server WebKitGTK leaves without showing the question.
  t.diagnostic(`the browser showed the question: ${shown}`);
  assert.equal(left, !shown, 'the page stays when the question is answered "stay"');
  await drill.close();
});
