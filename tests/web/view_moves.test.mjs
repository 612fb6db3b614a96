// The 50-division vernier's magnified view on a touch screen: the keypad's
// arrows and a horizontal swipe on the picture move it as ← and → do, a tap
// is still the space bar, and the answer being typed stays as it was.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, browserKind, firstDifference } from './support.mjs';
import { openOn, phone, tap, key, centreOf } from './touch_support.mjs';

let browser;
before(async () => { browser = await launch(); });
after(async () => { await browser?.close(); });

// A finger drawn sideways across the picture by `dx` CSS pixels, in steps.
async function swipe(drill, dx) {
  const { x, y } = await centreOf(drill, '#screen');
  await drill.session.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x, y }] });
  for (let step = 1; step <= 8; ++step) {
    await drill.session.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: [{ x: x + (dx * step) / 8, y: y + step }] });
  }
  await drill.session.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  await drill.settle();
}

const same = (a, b) => firstDifference(a, b) === null;

test('the keypad\'s arrows and a swipe move the 50-division view; the answer typed stays', { skip: browserKind !== 'chromium' && 'touch emulation is Chromium\'s' }, async () => {
  const drill = await openOn(browser, phone, { query: '?vernier=50' });
  await drill.expectPicture('drill_animation_end', { rows: [23, 25], timeout: 15000 });
  // Taps on the picture are the space bar: on through the animation's end and the title.
  await tap(drill, '#screen');
  await tap(drill, '#screen');
  await drill.type('MARIO');
  await drill.press('Enter');
  await drill.press('s');
  await drill.press('s');
  await drill.expectPicture('drill_vernier50_overview_closed', { timeout: 10000 });
  // The closed caliper's five seconds, then the opened one waits for a key: a tap.
  await drill.advanceClock(6000);
  await drill.settle(300);
  const opened = await drill.picture();
  await tap(drill, '#screen');
  await tap(drill, key('2'));
  const first = await drill.picture();
  assert.ok(!same(first, opened), 'the tap showed the magnified view');

  await swipe(drill, -120);
  const second = await drill.picture();
  assert.ok(!same(second, first), 'a swipe to the left shows the next view');
  await tap(drill, key('Vista a sinistra'));
  assert.ok(same(await drill.picture(), first), 'the left arrow goes back to the first view, the answer as typed');
  await tap(drill, key('Vista a destra'));
  assert.ok(same(await drill.picture(), second), 'the right arrow shows the next view again');
  await swipe(drill, 120);
  assert.ok(same(await drill.picture(), first), 'a swipe to the right goes back');
  // A short slide is a tap on the picture (a space, which the answer does
  // not take), not a move.
  const before = await drill.picture();
  await swipe(drill, 8);
  assert.ok(same(await drill.picture(), before), 'a short slide moves nothing');
  assert.deepEqual(drill.problems, []);
  await drill.close();
});
