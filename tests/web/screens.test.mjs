// The page opened from disk shows, pixel for pixel, what the Linux program
// shows, asks for nothing over the network, stores nothing and logs no
// error; the exit question, the pause and the end of the program.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { DrillPage, launch, browserKind } from './support.mjs';

let browser;
before(async () => { browser = await launch(); });
after(async () => { await browser?.close(); });

test('every screen of a run shows the Linux reference pictures, and the page keeps to itself', async () => {
  const drill = await DrillPage.open(browser);
  await drill.expectPicture('drill_animation_end', { timeout: 15000 });
  await drill.press('x');
  await drill.expectPicture('drill_title');
  await drill.press('y');
  await drill.type('mario rossi');
  await drill.expectPicture('drill_name_typing');
  await drill.press('Enter');
  await drill.press('s');
  await drill.expectPicture('drill_count_start');
  await drill.press('s');
  await drill.expectPicture('drill_overview_closed');

  await drill.openAt({ tens: 2, units: 3, twentieths: 9 });
  await drill.press(' ');
  await drill.expectPicture('drill_reading_header', { rows: [1, 1] });
  await drill.answer('23.45');
  await drill.expectPicture('drill_verdict_right', { rows: [22, 24] });
  await drill.press(' ');

  await drill.openAt({ tens: 0, units: 0, twentieths: 10 });
  await drill.press(' ');
  await drill.answer('5');
  await drill.expectPicture('drill_verdict_wrong', { rows: [22, 24] });
  await drill.press(' ');

  await drill.openAt({ tens: 7, units: 8, twentieths: 0 });
  await drill.expectPicture('drill_overview_open_78');
  await drill.press(' ');
  await drill.expectPicture('drill_magnified_78mm', { rows: [2, 21] });

  await drill.press('F1');
  await drill.expectPicture('drill_exit_question');
  await drill.press('n');
  await drill.press('F1');
  await drill.press('s');
  await drill.expectPicture('drill_program_end_row', { rows: [24, 25] });
  assert.equal(await drill.page.$eval('#ended', (e) => getComputedStyle(e).display), 'none');
  await drill.press('x');
  assert.equal(await drill.page.$eval('#ended', (e) => getComputedStyle(e).display), 'block');
  assert.equal(await drill.page.$eval('#stage', (e) => getComputedStyle(e).display), 'none');

  assert.deepEqual(drill.requests.filter((url) => !url.startsWith('file:')), [], 'requests beyond the file');
  // Firefox's remote protocol does not report the file's own request.
  if (browserKind === 'chromium') assert.equal(drill.requests.length, 1, 'the file itself, once');
  const stored = await drill.page.evaluate(async () => ({
    cookies: document.cookie,
    local: localStorage.length,
    session: sessionStorage.length,
    databases: indexedDB.databases ? (await indexedDB.databases()).length : 0,
  }));
  assert.deepEqual(stored, { cookies: '', local: 0, session: 0, databases: 0 });
  assert.deepEqual(drill.problems, []);
  await drill.close();
});
