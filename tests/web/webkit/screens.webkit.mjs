// In WebKit the page opened from disk shows, pixel for pixel, what the Linux
// program shows, fetches and stores nothing and raises no error: the title,
// the name, the count, readings right and wrong, the exit question and the end.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { WebKit, WebKitDrillPage } from './webkit_support.mjs';

let webkit;
before(async () => { webkit = await WebKit.start(); });
after(async () => { await webkit?.stop(); });

test('every screen of a run shows the Linux reference pictures, and the page keeps to itself', async () => {
  const drill = await WebKitDrillPage.open(webkit);
  await drill.expectPicture('drill_animation_end', { timeout: 15000 });
  await drill.press('x');
  await drill.expectPicture('drill_title');
  await drill.press('y');
  await drill.type('mario rossi');
  await drill.expectPicture('drill_name_typing');
  await drill.press('Backspace');
  await drill.type('i');
  await drill.expectPicture('drill_name_typing');
  await drill.press('Enter');
  await drill.press('s');
  await drill.expectPicture('drill_count_start');
  // Each row goes on from the one before it.
  for (const [keys, picture] of [['-', 'drill_count_minus_wrap'], ['+', 'drill_count_plus_wrap'],
    ['++', 'drill_count_plus'], ['-', 'e2e_count_20'], ['-', 'drill_count_start']]) {
    await drill.type(keys);
    await drill.expectPicture(picture);
  }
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
  const shown = (id) => drill.page.evaluate((id) => getComputedStyle(document.getElementById(id)).display, id);
  assert.equal(await shown('ended'), 'none');
  await drill.press('x');
  assert.equal(await shown('ended'), 'block');
  assert.equal(await shown('stage'), 'none');

  const kept = await drill.page.evaluate(async () => ({
    fetched: performance.getEntriesByType('resource').map((entry) => entry.name),
    cookies: document.cookie,
    local: localStorage.length,
    session: sessionStorage.length,
    databases: indexedDB.databases ? (await indexedDB.databases()).length : 0,
  }));
  assert.deepEqual(kept, { fetched: [], cookies: '', local: 0, session: 0, databases: 0 });
  assert.deepEqual(await drill.errors(), []);
  await drill.close();
});
