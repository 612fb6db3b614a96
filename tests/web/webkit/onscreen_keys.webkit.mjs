// In WebKit, the on-screen keys by pointer. This WebKitGTK has no touch:
// W3C pointer actions of the touch kind arrive as the mouse's, and its
// pointer is fine. So the row of F1, Pause and full screen is tried by the
// mouse on the page as built, and the keypad on a copy of the page that
// answers "(pointer: coarse)" as an iPad's browser does, by the mouse.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { WebKit, WebKitDrillPage } from './webkit_support.mjs';
import { pageFile } from '../support.mjs';
import { onScreenKey as key, rowByClick, rowByKeyboard } from '../scenarios.mjs';

let webkit;
before(async () => { webkit = await WebKit.start(); });
after(async () => { await webkit?.stop(); });


// The mouse's click at the element's centre (W3C pointer actions).
async function click(drill, selector) {
  await drill.page.click(selector);
  await drill.settle();
}

// The built page, whose matchMedia says the primary pointer is coarse,
// under its own name in a folder of the browser's.
function coarsePage() {
  const page = fs.readFileSync(pageFile, 'utf8');
  const head = page.indexOf('</head>');
  const script = `<script>
{
  const matchMedia = window.matchMedia.bind(window);
  window.matchMedia = (query) => (/pointer:\\s*coarse/.test(query) ? { matches: true, media: query,
    addEventListener() {}, removeEventListener() {} } : matchMedia(query));
}
</script>
`;
  const folder = path.join(webkit.home, 'coarse');
  fs.mkdirSync(folder, { recursive: true });
  const copy = path.join(folder, path.basename(pageFile));
  fs.writeFileSync(copy, page.slice(0, head) + script + page.slice(head));
  return copy;
}

test('the row of F1, Pause and full screen under the picture takes the mouse, and leaves the keyboard to the drill', async () => {
  const drill = await WebKitDrillPage.open(webkit, { language: 'en-GB' });
  // The drill under way: its opening animation's last picture. (Not a count
  // of frames: a busy machine joins the animation's steps into fewer.)
  await drill.expectPicture('drill_animation_end', { timeout: 15000 });
  assert.equal(await drill.page.evaluate(() => document.body.classList.contains('keys-shown')), false, 'no keypad for a mouse');
  const row = await drill.page.evaluate(() => [...document.querySelectorAll('#keys-row button')].map((b) => b.getAttribute('aria-label')));
  const fullScreen = await drill.page.evaluate(() => Boolean(document.fullscreenEnabled || document.webkitFullscreenEnabled));
  assert.deepEqual(row, ['Leave (F1)', 'Pause', ...(fullScreen ? ['Full screen'] : [])]);
  await rowByClick(drill, click);
  assert.deepEqual(await drill.errors(), []);
  await drill.close();
});

test('the row\'s keys take the focus from Tab in their order, shown, and Enter and Space press them', async () => {
  const drill = await WebKitDrillPage.open(webkit, { language: 'it-IT' });
  await rowByKeyboard(drill);
  assert.deepEqual(await drill.errors(), []);
  await drill.close();
});

test('where the pointer is coarse the keypad is shown, 44 × 44, and its keys take the mouse', async () => {
  const drill = await WebKitDrillPage.open(webkit, { file: coarsePage(), language: 'it-IT' });
  await drill.expectPicture('drill_animation_end', { timeout: 15000 });
  assert.equal(await drill.page.evaluate(() => document.body.classList.contains('keys-shown')), true);
  const sizes = await drill.page.evaluate(() => [...document.querySelectorAll('#keys button, #keys-row button')]
    .map((b) => [b.getAttribute('aria-label'), b.getBoundingClientRect().width >= 44 && b.getBoundingClientRect().height >= 44]));
  assert.equal(sizes.length >= 20, true, 'the keypad and the row');
  for (const [name, big] of sizes) assert.ok(big, `${name} is 44 × 44 at least`);
  await drill.press(' ');
  await drill.expectPicture('drill_title');
  // F1 asks, N goes back to the title's wait for a key.
  await click(drill, key('Esci (F1)'));
  await drill.expectPicture('drill_exit_question');
  await click(drill, key('N'));
  await drill.press(' ');
  await drill.expectPicture('e2e_name');
  await drill.type('mario');
  for (const [name, picture] of [['Invio', 'e2e_name_confirm'], ['S', 'drill_count_start'], ['+', 'e2e_count_20'],
    ['-', 'drill_count_start'], ['S', 'drill_overview_closed']]) {
    await click(drill, key(name));
    await drill.expectPicture(picture);
  }
  assert.notEqual(await drill.page.evaluate(() => document.activeElement.tagName), 'BUTTON', 'no key kept the focus');
  assert.deepEqual(await drill.errors(), []);
  await drill.close();
});
