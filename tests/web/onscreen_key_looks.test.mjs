// How the on-screen keys look on a phone, in Chromium's emulation: every
// key's words inside it on a screen 320 pixels wide, in either language;
// the leave key a finger's width from every other key; and a pressed key
// unlike the others in the forced colours of a high-contrast theme.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, browserKind } from './support.mjs';
import { openOn, phone, key, centreOf } from './touch_support.mjs';

let browser;
before(async () => { browser = await launch(); });
after(async () => { await browser?.close(); });

const skip = browserKind !== 'chromium' && 'touch emulation is Chromium\'s DevTools protocol';

const narrow = { ...phone, width: 320, height: 568, deviceScaleFactor: 2 };
const turned = (device) => ({ ...device, width: device.height, height: device.width, isLandscape: true });

// Each shown key: its name, whether its words overflow it (the text's own
// boxes against the key's, and the key's scrolled size), and its box.
function keysAsShown() {
  return Array.from(document.querySelectorAll('#keys button, #keys-row button'))
    .filter((button) => button.getClientRects().length > 0).map((button) => {
      const box = button.getBoundingClientRect();
      const range = document.createRange();
      range.selectNodeContents(button);
      const text = Array.from(range.getClientRects());
      const outside = text.some((r) => r.left < box.left - 0.01 || r.right > box.right + 0.01 || r.top < box.top - 0.01
        || r.bottom > box.bottom + 0.01);
      return {
        name: button.getAttribute('aria-label'),
        overflows: outside || button.scrollWidth > button.clientWidth || button.scrollHeight > button.clientHeight,
        box: { left: box.left, top: box.top, right: box.right, bottom: box.bottom },
      };
    });
}

// The gap between two boxes, edge to edge, in CSS pixels.
function gap(a, b) {
  const across = Math.max(0, b.left - a.right, a.left - b.right);
  const down = Math.max(0, b.top - a.bottom, a.top - b.bottom);
  return Math.hypot(across, down);
}

test('every key\'s words fit inside it at 320 pixels in either language, and the leave key stands a finger\'s width apart', { skip }, async () => {
  const cases = [
    ['it-IT', narrow], ['en-GB', narrow], ['it-IT', phone], ['en-GB', phone], ['it-IT', turned(phone)], ['en-GB', turned(narrow)],
  ];
  for (const [language, device] of cases) {
    const label = `${language} at ${device.width} × ${device.height}`;
    const drill = await openOn(browser, device, { language });
    await drill.expectPicture('drill_animation_end', { timeout: 15000 });
    const keys = await drill.page.evaluate(keysAsShown);
    assert.equal(keys.length, 21, label);
    assert.deepEqual(keys.filter((k) => k.overflows).map((k) => k.name), [], `${label}: keys whose words overflow them`);
    const leave = keys.find((k) => /\(F1\)$/.test(k.name));
    for (const other of keys.filter((k) => k !== leave)) {
      const apart = gap(leave.box, other.box);
      assert.ok(apart >= 20, `${label}: the leave key ${apart.toFixed(1)} CSS px from ${other.name}`);
    }
    assert.deepEqual(drill.problems, [], label);
    await drill.close();
  }
});

// A key's colours as the page shows them.
const colours = (drill, selector) => drill.page.$eval(selector, (element) => {
  const style = getComputedStyle(element);
  return { background: style.backgroundColor, text: style.color, border: style.borderTopColor };
});

test('in forced colours a key held down looks unlike the keys let go', { skip }, async () => {
  const drill = await openOn(browser, phone);
  await drill.session.send('Emulation.setEmulatedMedia', { features: [{ name: 'forced-colors', value: 'active' }] });
  await drill.expectPicture('drill_animation_end', { timeout: 15000 });
  assert.equal(await drill.page.evaluate(() => matchMedia('(forced-colors: active)').matches), true, 'forced colours emulated');
  for (const [held, other] of [['5', '6'], ['Invio', 'Cancella'], ['Pausa', 'Schermo intero']]) {
    const { x, y } = await centreOf(drill, key(held));
    await drill.session.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x, y }] });
    const pressed = await colours(drill, key(held));
    const letGo = await colours(drill, key(other));
    await drill.session.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
    await drill.settle();
    assert.notEqual(pressed.background, letGo.background, `${held} held down: ${JSON.stringify(pressed)}, ${other}: ${JSON.stringify(letGo)}`);
    assert.notEqual(pressed.text, letGo.text, `${held} held down: ${JSON.stringify(pressed)}, ${other}: ${JSON.stringify(letGo)}`);
  }
  await drill.close();
});
