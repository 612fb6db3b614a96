// A name with accented letters, typed on the phone's own keyboard and on a
// keyboard whose layout has them, shows and prints with each letter's own
// glyph, as the Linux build's pictures; an emoji and a kanji are not typed.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { DrillPage, browserKind, expectReportSheet, launch } from './support.mjs';
import { openOn, phone, tap, key, insertText } from './touch_support.mjs';
import { accentedNameAsTyped } from './scenarios.mjs';

let browser;
before(async () => { browser = await launch(); });
after(async () => { await browser?.close(); });

// The report the print question's "S" left waiting, through the print dialog.
async function expectAccentedReport(drill, name) {
  await drill.advanceClock(10000);
  await drill.page.waitForFunction(() => window.__activity.prints > 0, { timeout: 5000 });
  await expectReportSheet(drill, name, 'drill_report_page_accents');
}

const skip = browserKind !== 'chromium' && 'a phone keyboard\'s text is Chromium\'s DevTools protocol';

test('the phone keyboard\'s accented letters show and print as themselves', { skip }, async () => {
  const drill = await openOn(browser, phone);
  await accentedNameAsTyped(drill, async (text) => {
    await tap(drill, key('Lettere'));
    await insertText(drill, text);
  });
  await expectAccentedReport(drill, 'accents-phone');
  assert.deepEqual(drill.problems, []);
  await drill.close();
});

test('a keyboard\'s accented letters show and print as themselves', async () => {
  const drill = await DrillPage.open(browser);
  await accentedNameAsTyped(drill, (text) => drill.typeCharacters(text));
  await expectAccentedReport(drill, 'accents-keyboard');
  assert.deepEqual(drill.problems, []);
  await drill.close();
});
