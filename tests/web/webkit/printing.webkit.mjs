// In WebKit: the mixed run's statistics as the Linux pictures, the report
// handed to window.print ten quiet seconds after its last line, and the
// leave question while it waits.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { WebKit, WebKitDrillPage } from './webkit_support.mjs';
import { problems, reportPrintsAfterTenSeconds, reportWaiting } from '../scenarios.mjs';

let webkit;
before(async () => { webkit = await WebKit.start(); });
after(async () => { await webkit?.stop(); });

test('the mixed run\'s report goes to the print call ten quiet seconds after its last line, once', async () => {
  const drill = await WebKitDrillPage.open(webkit);
  await reportWaiting(drill);
  await reportPrintsAfterTenSeconds(drill);
  assert.deepEqual(await problems(drill), []);
  assert.deepEqual(await drill.leave(), { asked: false, shown: false, left: true }, 'the report went to the print dialog');
  await drill.close();
});

test('leaving while the report waits asks the leave question', async (t) => {
  const drill = await WebKitDrillPage.open(webkit);
  await reportWaiting(drill);
  const { asked, shown, left } = await drill.leave();
  assert.equal(asked, true, 'the page asks');
  // Under its WebDriver server WebKitGTK leaves without showing the question.
  t.diagnostic(`the browser showed the question: ${shown}`);
  assert.equal(left, !shown, 'the page stays when the question is answered "stay"');
  await drill.close();
});
