// In WebKit, the drill's words for a screen reader: each prompt, each key
// typed in a field and each verdict announced once through the live region.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { WebKit, WebKitDrillPage } from './webkit_support.mjs';
import { announcedScreens, recordAnnouncements } from '../scenarios.mjs';

let webkit;
before(async () => { webkit = await WebKit.start(); });
after(async () => { await webkit?.stop(); });

test('each prompt, each key typed in a field and each verdict is announced once, in the drill\'s words', async () => {
  const drill = await WebKitDrillPage.open(webkit);
  await drill.page.evaluate(recordAnnouncements);
  await drill.expectPicture('drill_animation_end', { timeout: 15000 });
  await announcedScreens(drill);
  assert.deepEqual(await drill.errors(), []);
  await drill.close();
});
