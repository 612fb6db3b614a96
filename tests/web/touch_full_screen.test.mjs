// Full screen on a phone or a tablet, asked for by touch, in Chromium's
// emulation: the keys stay on the screen, each under the finger at its
// centre, laid out as outside full screen (the keypad below the picture in
// portrait, beside it on a landscape phone, where the tab's rule gives the
// larger picture); the picture keeps its shape first, the
// drill takes the keys tapped in full screen, and five taps of the full
// screen key walk the positions back to the tab.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, browserKind, readGolden, firstDifference, writeImage, sleep } from './support.mjs';
import { openOn, phone, tablet, tap, key } from './touch_support.mjs';

let browser;
before(async () => { browser = await launch(); });
after(async () => { await browser?.close(); });

const skip = browserKind !== 'chromium' && 'touch emulation is Chromium\'s DevTools protocol';

const turned = (device) => ({ ...device, width: device.height, height: device.width, isLandscape: true });
const devices = [
  { name: 'phone, portrait', device: phone, beside: false },
  { name: 'phone, landscape', device: turned(phone), beside: true },
  { name: 'tablet, portrait', device: tablet, beside: false },
  // Its picture is larger above the keypad than beside it, in the tab too.
  { name: 'tablet, landscape', device: turned(tablet), beside: false },
];

// After the page's script: the program's last drawing on the canvas.
function recordDraws() {
  const draw = CalibroTab.draw;
  CalibroTab.draw = function (...args) {
    const [, , , fullScreen, smoothing, left, top, width, height] = args;
    window.__lastDraw = { fullScreen, smoothing, area: [left, top, width, height] };
    return draw.apply(this, args);
  };
}

// What the screen shows: whether the tab is full screen, the canvas and the
// keys, each key with the element found at its centre, and the program's
// last drawing.
function shown() {
  const box = (element) => {
    const r = element.getBoundingClientRect();
    return { left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width, height: r.height };
  };
  const canvas = document.getElementById('screen');
  const keys = Array.from(document.querySelectorAll('#keys button, #keys-row button')).map((button) => {
    const b = box(button);
    return { name: button.getAttribute('aria-label'), hit: document.elementFromPoint(b.left + b.width / 2, b.top + b.height / 2) === button };
  });
  return {
    fullScreen: document.fullscreenElement !== null,
    view: { width: window.innerWidth, height: window.innerHeight },
    ratio: window.devicePixelRatio,
    canvas: box(canvas),
    backing: [canvas.width, canvas.height],
    keypad: box(document.getElementById('keys')),
    row: box(document.getElementById('keys-row')),
    keys,
    draw: window.__lastDraw,
  };
}

// The picture the program drew in `area` of the canvas, read at the centre
// of each of its pixels.
async function pictureInArea(drill, area) {
  const data = await drill.page.evaluate(([left, top, width, height]) => {
    const canvas = document.getElementById('screen');
    const pixels = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    const out = new Uint8Array(640 * 350 * 3);
    for (let y = 0; y < 350; ++y) {
      for (let x = 0; x < 640; ++x) {
        const from = (Math.floor(top + (y + 0.5) * height / 350) * canvas.width + Math.floor(left + (x + 0.5) * width / 640)) * 4;
        out.set(pixels.subarray(from, from + 3), (y * 640 + x) * 3);
      }
    }
    let text = '';
    for (let i = 0; i < out.length; i += 8192) text += String.fromCharCode(...out.subarray(i, i + 8192));
    return btoa(text);
  }, area);
  return { width: 640, height: 350, pixels: Buffer.from(data, 'base64') };
}

// Waits until the full-screen canvas shows the reference image `name` where
// the program drew it, or fails writing what it shows.
async function expectInFullScreen(drill, name, label) {
  const golden = readGolden(name);
  const deadline = Date.now() + 5000;
  for (;;) {
    const picture = await pictureInArea(drill, (await drill.page.evaluate(shown)).draw.area);
    const difference = firstDifference(golden, picture);
    if (difference === null) return;
    if (Date.now() > deadline) {
      assert.fail(`${label}: not ${name}: ${difference}; it shows ${writeImage(`full-screen-${label}`, picture)}`);
    }
    await sleep(50);
  }
}

function assertKeysAtHand(s, { name, beside }) {
  assert.deepEqual(s.keys.filter((k) => !k.hit).map((k) => k.name), [], `${name}: keys not under the finger at their centre`);
  assert.equal(s.keys.length, 21, name);
  for (const part of ['canvas', 'keypad', 'row']) {
    const b = s[part];
    assert.ok(b.left >= -0.01 && b.top >= -0.01 && b.right <= s.view.width + 0.01 && b.bottom <= s.view.height + 0.01,
      `${name}: the ${part} ${JSON.stringify(b)} in the screen ${JSON.stringify(s.view)}`);
  }
  assert.ok(s.row.top >= s.canvas.bottom - 0.01, `${name}: the row under the picture`);
  if (beside) assert.ok(s.keypad.left >= s.canvas.right - 0.01, `${name}: the keypad beside the picture`);
  else assert.ok(s.keypad.top >= s.row.bottom - 0.01, `${name}: the keypad below the picture`);
}

// The picture's size on the screen in device pixels, as the program drew it.
function shownPictureSize(s) {
  const devicePerBacking = (s.canvas.width * s.ratio) / s.backing[0];
  return [s.draw.area[2] * devicePerBacking, s.draw.area[3] * devicePerBacking];
}

test('full screen by touch keeps every key under the finger and the picture\'s shape, and the drill takes the taps', { skip }, async () => {
  for (const { name, device, beside } of devices) {
    const drill = await openOn(browser, device);
    await drill.expectPicture('drill_animation_end', { timeout: 15000 });
    await drill.page.evaluate(recordDraws);
    const windowed = await drill.page.evaluate(shown);
    assert.equal(windowed.keypad.left >= windowed.canvas.right - 0.01, beside, `${name}: the tab's own layout`);
    await tap(drill, key('Schermo intero'));
    await drill.page.waitForFunction(() => document.fullscreenElement !== null, { timeout: 5000 });
    await drill.settle();
    const first = await drill.page.evaluate(shown);
    assertKeysAtHand(first, { name, beside });
    assert.deepEqual([first.draw.fullScreen, first.draw.smoothing], [true, false], `${name}: full screen, sharp`);
    const [width, height] = shownPictureSize(first);
    assert.ok(Math.abs(height - width * 350 / 640) <= 1, `${name}: the picture 640 : 350, ${width} × ${height} device px`);
    assert.ok(width >= 0.95 * first.canvas.width * first.ratio || height >= 0.95 * first.canvas.height * first.ratio,
      `${name}: the picture fills its room one way`);

    // Two taps in full screen reach the drill: the title, then the name.
    await expectInFullScreen(drill, 'drill_animation_end', name);
    await tap(drill, key('7'));
    await expectInFullScreen(drill, 'drill_title', name);
    await tap(drill, key('8'));
    await expectInFullScreen(drill, 'e2e_name', name);

    // The other positions by touch: smoothed, stretched over the room,
    // stretched smoothed, then the tab again.
    const positions = [];
    for (let press = 2; press <= 5; ++press) {
      await tap(drill, key('Schermo intero'));
      if (press === 5) await drill.page.waitForFunction(() => document.fullscreenElement === null, { timeout: 5000 });
      await drill.settle();
      const s = await drill.page.evaluate(shown);
      if (s.fullScreen) assertKeysAtHand(s, { name, beside });
      const stretched = s.draw.area[2] === s.backing[0] && s.draw.area[3] === s.backing[1];
      positions.push({ fullScreen: s.fullScreen, smoothing: s.draw.smoothing, stretched });
    }
    assert.deepEqual(positions, [
      { fullScreen: true, smoothing: true, stretched: false },
      { fullScreen: true, smoothing: false, stretched: true },
      { fullScreen: true, smoothing: true, stretched: true },
      { fullScreen: false, smoothing: false, stretched: true },
    ], name);
    await drill.expectPicture('e2e_name', { timeout: 0 });
    assert.deepEqual(drill.problems, [], name);
    await drill.close();
  }
});
