// Touch for the page's tests in Chromium: a phone or tablet emulated
// through the DevTools protocol, taps at an element's centre, and a phone
// keyboard's text and compositions, as the browser gets them from a
// touch screen and a phone's own keyboard.
import { DrillPage } from './support.mjs';
import { onScreenKey } from './scenarios.mjs';

export const phone = { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
export const tablet = { width: 820, height: 1180, deviceScaleFactor: 2, isMobile: true, hasTouch: true };
export const desktop = { width: 1280, height: 900 };

// The page on an emulated device. The viewport's isMobile and hasTouch are
// Emulation.setDeviceMetricsOverride's mobile and
// Emulation.setTouchEmulationEnabled.
export async function openOn(browser, device, options = {}) {
  const drill = await DrillPage.open(browser, { ...options, viewport: device });
  drill.session = await drill.page.createCDPSession();
  return drill;
}

// The centre of the element `selector` in the viewport's CSS pixels.
export async function centreOf(drill, selector) {
  const centre = await drill.page.$eval(selector, (element) => {
    const box = element.getBoundingClientRect();
    return { x: box.left + box.width / 2, y: box.top + box.height / 2 };
  });
  return centre;
}

// A finger down and up at the element's centre.
export async function tap(drill, selector, { settle = true } = {}) {
  const { x, y } = await centreOf(drill, selector);
  await drill.session.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x, y }] });
  await drill.session.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  if (settle) await drill.settle();
}

// The on-screen key whose accessible name is `name`.
export const key = onScreenKey;

// Taps the keys for `text`, one a character (the keypad's letters are
// capitals); "\n" is Enter ("Invio" in Italian).
export async function tapText(drill, text, enter = 'Invio') {
  for (const character of text) await tap(drill, key(character === '\n' ? enter : character.toUpperCase()), { settle: false });
  await drill.settle();
}

// Text as a phone keyboard commits it to the focused element.
export async function insertText(drill, text) {
  await drill.session.send('Input.insertText', { text });
  await drill.settle();
}

// A composition of `parts` (each what the keyboard shows composed so far),
// committed as `committed`.
export async function compose(drill, parts, committed) {
  for (const text of parts) {
    await drill.session.send('Input.imeSetComposition', { text, selectionStart: text.length, selectionEnd: text.length });
  }
  await drill.session.send('Input.insertText', { text: committed });
  await drill.settle();
}

// Where the page stands and how far it is zoomed.
export async function viewportState(drill) {
  return drill.page.evaluate(() => ({
    scale: window.visualViewport ? window.visualViewport.scale : 1,
    scrollX: window.scrollX,
    scrollY: window.scrollY,
  }));
}
