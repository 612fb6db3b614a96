// In WebKit, the keys around the drill: the pause, F1's question and the
// end with its button that starts again, the break key, and the keys the
// page takes away from the browser.
import { test, before, after } from 'node:test';
import { WebKit, WebKitDrillPage } from './webkit_support.mjs';
import { breakKeyEnds, endAndStartAgain, keysTakenFromTheBrowser, pauseHoldsTheAnimation, startAgainCases } from '../scenarios.mjs';

let webkit;
before(async () => { webkit = await WebKit.start(); });
after(async () => { await webkit?.stop(); });

test('Pause freezes the opening animation and the next key only resumes it', async () => {
  const drill = await WebKitDrillPage.open(webkit);
  await pauseHoldsTheAnimation(drill);
  await drill.close();
});

test('F1 and N go on where the drill was; F1, S and a key end it, and its button starts again by key or mouse', async () => {
  for (const how of startAgainCases) {
    const drill = await WebKitDrillPage.open(webkit, { language: how.language });
    await endAndStartAgain(drill, how);
    await drill.close();
  }
});

test('Ctrl+Pause ends the drill at once, in the animation and in the name form', async () => {
  for (const keys of [[], ['x', 'y']]) {
    const drill = await WebKitDrillPage.open(webkit);
    await breakKeyEnds(drill, { key: 'Pause', keys });
    await drill.close();
  }
});

test('keys the drill takes do not also scroll, navigate or open the browser\'s help', async () => {
  const drill = await WebKitDrillPage.open(webkit, { viewport: { width: 700, height: 300 } });
  await keysTakenFromTheBrowser(drill, [
    ['F1', true], [' ', true], ['Backspace', true], ['ArrowDown', true], ['PageDown', true], ['End', true],
    ['Enter', true], ['a', true], ['5', true], ['Shift', true],
    // Not the drill's: left to the browser. (Under Xvfb, WebKitGTK's driver
    // sends the W3C Meta key as Alt, so the Command key cannot be tried here.)
    ['Help', false],
    // The browser's too, and last: it may take the focus away from the page.
    ['Tab', false],
  ]);
  await drill.close();
});
