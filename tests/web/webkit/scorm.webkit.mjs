// In WebKit: the page in the frame of the test learning platform, through a
// round: the platform's name offered on the name form, ten interactions, the
// score and the status at the statistics with one commit, one finish at the end.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { By } from 'selenium-webdriver';
import { SessionPage, WebKit, WebKitDrillPage, pageWithClock } from './webkit_support.mjs';
import { mixedRun, pageFile, watchPage } from '../support.mjs';
import { servePlatform } from '../platform/serve.mjs';

let webkit;
let platform;
before(async () => {
  webkit = await WebKit.start();
  platform = await servePlatform(pageWithClock(pageFile, 'it-IT', webkit.home));
});
after(async () => {
  await webkit?.stop();
  await platform?.close();
});

const learner = { core: { student_id: '42', student_name: 'Rossi, Mario' }, student_data: { mastery_score: '50' } };

test('a round in the platform\'s frame: the name offered, ten interactions, the score and the status, one commit, one finish', async () => {
  const session = webkit.session;
  await session.get(`${platform.origin}/platform.html#${encodeURIComponent(JSON.stringify({ record: learner }))}`);
  await session.switchTo().frame(await session.findElement(By.id('item')));
  const page = new SessionPage(session);
  await page.waitForFunction(() => typeof window.CalibroTab === 'object' && document.readyState === 'complete');
  await page.evaluate(watchPage);
  await page.evaluate(() => {
    window.__namesAsked = 0;
    const tell = CalibroTab.drillEvent;
    CalibroTab.drillEvent = (event) => {
      if (event.kind === 0) window.__namesAsked += 1;
      tell(event);
    };
    window.parent.document.getElementById('item').focus();
    window.focus();
  });
  const drill = new WebKitDrillPage(webkit, page, [], []);
  const calls = () => page.evaluate(() => window.parent.platformCalls.filter((c) => c.name !== 'LMSGetLastError')
    .map((c) => ({ name: c.name, args: c.args, result: c.result })));

  await drill.expectPicture('drill_animation_end', { timeout: 15000 });
  await drill.press(' ');
  await drill.press(' ');
  await page.waitForFunction(() => window.__namesAsked === 1);
  await new Promise((resolve) => setTimeout(resolve, 50));
  await drill.settle();
  const offered = await drill.picture();
  for (let i = 0; i < 'MARIO ROSSI'.length; ++i) await drill.press('Backspace');
  await drill.type('MARIO ROSSI');
  assert.ok((await drill.picture()).pixels.equals(offered.pixels), 'the offered name is MARIO ROSSI as typed');
  for (let i = 0; i < 'MARIO ROSSI'.length; ++i) await drill.press('Backspace');
  await drill.type('MARIO');
  await drill.press('Enter');
  await drill.press('s');
  await drill.press('s');
  await drill.readMixedRun();
  await drill.expectPicture('drill_statistics_mixed');
  await page.waitForFunction(() => window.parent.platformCalls.some((c) => c.name === 'LMSCommit'));
  let made = await calls();
  const interactions = made.filter((c) => c.name === 'LMSSetValue' && /^cmi\.interactions\.\d+\.result$/.test(c.args[0]));
  const right = ({ tens, units, twentieths }) => tens * 10 + units + twentieths / 20;
  assert.deepEqual(interactions.map((c) => c.args[1]),
    mixedRun.map(([measure, typed]) => (Math.abs(Number(typed) - right(measure)) < 0.01 ? 'correct' : 'wrong')));
  const scored = made.slice(made.findIndex((c) => c.args[0] === 'cmi.core.score.raw'));
  assert.deepEqual(scored.map((c) => [c.name, ...c.args]), [
    ['LMSSetValue', 'cmi.core.score.raw', '60'],
    ['LMSSetValue', 'cmi.core.score.min', '0'],
    ['LMSSetValue', 'cmi.core.score.max', '100'],
    ['LMSSetValue', 'cmi.core.lesson_status', 'passed'],
    ['LMSCommit', ''],
  ]);
  await drill.press('F1');
  await drill.press('s');
  await drill.press('Enter');
  await page.waitForFunction(() => window.parent.platformCalls.some((c) => c.name === 'LMSFinish'));
  made = await calls();
  assert.deepEqual(made.slice(-2).map((c) => [c.name, c.args[0]]), [['LMSSetValue', 'cmi.core.session_time'], ['LMSFinish', '']]);
  assert.ok(made.every((c) => c.result === 'true' || c.name === 'LMSGetValue'), JSON.stringify(made.filter((c) => c.result !== 'true')));
  assert.deepEqual(await page.evaluate(() => window.__problems), []);
  await session.switchTo().defaultContent();
  await session.get('about:blank');
});
