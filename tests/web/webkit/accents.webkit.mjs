// In WebKit, a name with accented letters typed on a keyboard whose layout
// has them shows with each letter's own glyph on the name form and the
// statistics, as the Linux pictures, and its report goes to the print call;
// an emoji and a kanji are not typed.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { WebKit, WebKitDrillPage } from './webkit_support.mjs';
import { accentedNameAsTyped, printsSoFar, problems } from '../scenarios.mjs';

let webkit;
before(async () => { webkit = await WebKit.start(); });
after(async () => { await webkit?.stop(); });

test('a keyboard\'s accented letters show as themselves and their report is printed', async () => {
  const drill = await WebKitDrillPage.open(webkit);
  await accentedNameAsTyped(drill, (text) => drill.typeCharacters(text));
  await drill.advanceClock(10000);
  await drill.page.waitForFunction(() => window.__activity.prints > 0, { timeout: 5000 });
  assert.equal(await printsSoFar(drill), 1);
  assert.deepEqual(await problems(drill), []);
  await drill.close();
});
