// In WebKit the page opened from disk shows, pixel for pixel, what the Linux
// program shows, fetches and stores nothing and raises no error: the title,
// the name, the count, readings right and wrong, the exit question and the end.
import { test, before, after } from 'node:test';
import { WebKit, WebKitDrillPage } from './webkit_support.mjs';
import { everyScreen } from '../scenarios.mjs';

let webkit;
before(async () => { webkit = await WebKit.start(); });
after(async () => { await webkit?.stop(); });

test('every screen of a run shows the Linux reference pictures, and the page keeps to itself', async () => {
  const drill = await WebKitDrillPage.open(webkit);
  // Its WebDriver reports no requests: the page's own resource entries say.
  await everyScreen(drill, { requestLog: 'none' });
  await drill.close();
});
