// The picture's layout on phones, tablets and desktops: the canvas shown at
// a fractional size where a whole multiple would leave it small, its own
// pixels still the picture at a whole multiple, the keys below or beside it
// and all of it in view; a new layout on every change of the screen; full
// screen through Safari's prefixed calls, and no full screen on an iPhone.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { PNG } from 'pngjs';
import { DrillPage, launch, browserKind, watchPage, readGolden, writeImage, sleep } from './support.mjs';

let browser;
before(async () => { browser = await launch(); });
// The devices are Chromium's emulation (its DevTools protocol).
const emulated = { skip: browserKind !== 'chromium' && 'only Chromium emulates a device' };
after(async () => { await browser?.close(); });

const devices = {
  phonePortrait: { width: 390, height: 844, scale: 3, mobile: true, touch: true, landscape: false },
  phoneLandscape: { width: 844, height: 390, scale: 3, mobile: true, touch: true, landscape: true },
  tablet: { width: 820, height: 1180, scale: 2, mobile: true, touch: true, landscape: false },
  desktop: { width: 1280, height: 900, scale: 1, mobile: false, touch: false, landscape: true },
  smallWindow: { width: 420, height: 320, scale: 1, mobile: false, touch: false, landscape: true },
};

async function emulate(cdp, device) {
  await cdp.send('Emulation.setDeviceMetricsOverride', {
    width: device.width, height: device.height, deviceScaleFactor: device.scale, mobile: device.mobile,
    screenOrientation: device.landscape ? { type: 'landscapePrimary', angle: 90 } : { type: 'portraitPrimary', angle: 0 },
  });
  await cdp.send('Emulation.setTouchEmulationEnabled', { enabled: device.touch, maxTouchPoints: device.touch ? 5 : 1 });
}

// The page opened as `device` shows it from the start, with the row of keys
// under the picture; with touch the keypad is shown too, as on a device
// whose pointer is coarse (the on-screen keys show it themselves then; the
// class set again and a resize are as a first touch does).
async function openOn(device, options = {}) {
  const drill = await DrillPage.open(browser, options);
  const cdp = await drill.page.createCDPSession();
  await emulate(cdp, device);
  await drill.page.reload();
  await drill.page.evaluate(watchPage);
  // A link's caliper draws the opening animation with its own vernier: its last row only.
  await drill.expectPicture('drill_animation_end', { timeout: 15000, rows: options.query ? [23, 25] : undefined });
  await showKeys(drill, device.touch);
  return { drill, cdp };
}

// As the on-screen keys do: the class on the body, then a new layout (here
// through the resize the layout listens to).
async function showKeys(drill, shown) {
  await drill.page.evaluate((shown) => {
    document.body.classList.toggle('keys-shown', shown);
    window.dispatchEvent(new Event('resize'));
  }, shown);
  await drill.settle();
}

// Before the page's script: the queries of the resolution it asks, to tell it of a
// change the emulation does not report.
function recordMediaQueries() {
  const matchMedia = window.matchMedia.bind(window);
  window.__mediaQueries = [];
  window.matchMedia = (query) => {
    const list = matchMedia(query);
    // The on-screen keys ask of the pointer, once, at start.
    if (query.startsWith('(resolution')) window.__mediaQueries.push(list);
    return list;
  };
}

// The geometry once the page has laid itself out for an emulation just
// changed: its resize event comes after the emulation's answer, and may
// come after settle() returned. The canvas's own pixels follow only then.
async function geometryLaidOut(drill) {
  for (let tries = 0; ; ++tries) {
    const g = await geometry(drill.page);
    const whole = Math.max(1, Math.floor(Math.round(g.canvas.width * g.ratio) / 640));
    if ((g.backing[0] === 640 * whole && g.backing[1] === 350 * whole) || tries === 100) return g;
    await sleep(50);
  }
}

async function geometry(page) {
  return page.evaluate(() => {
    const box = (id) => {
      const r = document.getElementById(id).getBoundingClientRect();
      return { left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width, height: r.height };
    };
    const canvas = document.getElementById('screen');
    return {
      view: { width: window.innerWidth, height: window.innerHeight },
      ratio: window.devicePixelRatio,
      canvas: box('screen'), row: box('keys-row'), keys: box('keys'),
      backing: [canvas.width, canvas.height],
      rendering: getComputedStyle(canvas).imageRendering,
      scroll: [window.scrollX, window.scrollY],
      zoom: window.visualViewport.scale,
      tooWide: document.documentElement.scrollWidth > window.innerWidth,
      // The smallest shown key, width and height, in CSS pixels.
      smallestKey: Array.from(document.querySelectorAll('#keys button, #keys-row button'))
        .map((button) => button.getBoundingClientRect()).filter((r) => r.width > 0)
        .reduce((least, r) => [Math.min(least[0], r.width), Math.min(least[1], r.height)], [Infinity, Infinity]),
    };
  });
}

function assertInView(g, name) {
  const b = g[name];
  assert.ok(b.left >= 0 && b.top >= 0 && b.right <= g.view.width + 0.01 && b.bottom <= g.view.height + 0.01,
    `${name} ${JSON.stringify(b)} in the view ${JSON.stringify(g.view)}`);
}

// The canvas holds the picture at the whole multiple under its displayed
// size, shaped 640 : 350, on whole device pixels, with nothing scrolled or zoomed.
function assertPicture(g) {
  // Layout rounds to 1/64 of a CSS pixel.
  const deviceWidth = Math.round(g.canvas.width * g.ratio);
  const deviceHeight = Math.round(g.canvas.height * g.ratio);
  assert.ok(Math.abs(g.canvas.width * g.ratio - deviceWidth) < 0.05, `whole device pixels: ${g.canvas.width * g.ratio}`);
  for (const edge of [g.canvas.left, g.canvas.top]) {
    assert.ok(Math.abs(edge * g.ratio - Math.round(edge * g.ratio)) < 0.05, `on a whole device pixel: ${edge} CSS px`);
  }
  assert.ok(Math.abs(deviceHeight - deviceWidth * 350 / 640) <= 1, `640 : 350: ${deviceWidth} × ${deviceHeight}`);
  const whole = Math.max(1, Math.floor(deviceWidth / 640));
  assert.deepEqual(g.backing, [640 * whole, 350 * whole], `the canvas's own pixels for ${deviceWidth} device pixels`);
  assert.equal(g.rendering, deviceWidth >= 640 ? 'pixelated' : 'auto');
  assert.deepEqual(g.scroll, [0, 0]);
  assert.equal(g.zoom, 1);
  assert.equal(g.tooWide, false, 'nothing wider than the view');
  assertInView(g, 'canvas');
  assertInView(g, 'row');
  assert.ok(g.smallestKey[0] >= 44 - 0.01 && g.smallestKey[1] >= 44 - 0.01, `keys of 44 × 44 CSS px at least: ${g.smallestKey}`);
}

// The keypad in view below the row under the picture.
function assertKeysBelow(g) {
  assertPicture(g);
  assertInView(g, 'keys');
  assert.ok(g.row.top >= g.canvas.bottom - 0.01 && g.keys.top >= g.row.bottom - 0.01, 'row, then keypad, below the picture');
  assert.ok(g.row.width <= g.canvas.width + 0.01, 'the row as wide as the picture at most');
}

function assertPortrait(g) {
  assert.ok(g.canvas.width >= 0.95 * g.view.width, `picture ${g.canvas.width} of ${g.view.width} CSS pixels wide`);
  assertKeysBelow(g);
}

function assertLandscape(g) {
  assert.ok(g.canvas.height >= 0.75 * g.view.height, `picture ${g.canvas.height} of ${g.view.height} CSS pixels high`);
  assertPicture(g);
  assertInView(g, 'keys');
  assert.ok(g.keys.left >= g.canvas.right - 0.01, 'the keypad beside the picture, on its right');
  assert.ok(g.row.top >= g.canvas.bottom - 0.01 && g.row.width <= g.canvas.width + 0.01, 'the row under the picture');
}

const figure = (g) => `${g.canvas.width.toFixed(1)} × ${g.canvas.height.toFixed(1)} CSS px, `
  + `${(g.canvas.width * g.ratio / 640).toFixed(3)} device px per picture px, backing ${g.backing.join(' × ')}`;

test('a phone shows the picture across its width in portrait and beside the keys in landscape, turning laid out anew', emulated, async () => {
  const { drill, cdp } = await openOn(devices.phonePortrait);
  const portrait = await geometry(drill.page);
  assertPortrait(portrait);
  await drill.expectPicture('drill_animation_end', { timeout: 0 });
  const meta = await drill.page.$eval('meta[name=viewport]', (element) => element.content);
  assert.doesNotMatch(meta, /maximum-scale|user-scalable/, 'pinch-zoom stays possible');
  const touchAction = await drill.page.evaluate(() => ['screen', 'keys-row', 'keys'].map((id) =>
    getComputedStyle(document.getElementById(id)).touchAction));
  assert.deepEqual(touchAction, ['manipulation', 'manipulation', 'manipulation']);

  await emulate(cdp, devices.phoneLandscape);
  await drill.settle();
  const landscape = await geometry(drill.page);
  assertLandscape(landscape);
  await drill.expectPicture('drill_animation_end', { timeout: 0 });

  await emulate(cdp, devices.phonePortrait);
  await drill.settle();
  assert.deepEqual(await geometry(drill.page), portrait, 'turned back, laid out as before');
  console.log(`phone portrait: ${figure(portrait)}; landscape: ${figure(landscape)}`);
  assert.deepEqual(drill.problems, []);
  await drill.close();
});

test('a phone opened in landscape lays the keys beside the picture from the start', emulated, async () => {
  const { drill } = await openOn(devices.phoneLandscape);
  assertLandscape(await geometry(drill.page));
  await drill.close();
});

test('where the view moves, its arrows join the keypad, in view and 44 × 44, turned either way; the picture leaves a swipe to the page', emulated, async () => {
  const arrows = (page) => page.evaluate(() => [...document.querySelectorAll('#keys button')]
    .filter((b) => b.getClientRects().length > 0).map((b) => b.getAttribute('aria-label')).slice(-2));
  for (const device of [devices.phonePortrait, devices.phoneLandscape, devices.tablet]) {
    const { drill } = await openOn(device, { query: '?vernier=50' });
    const g = await geometry(drill.page);
    if (device.landscape) assertLandscape(g); else assertKeysBelow(g);
    assert.deepEqual(await arrows(drill.page), ['Vista a sinistra', 'Vista a destra'], `${device.width} × ${device.height}`);
    assert.equal(await drill.page.$eval('#screen', (c) => getComputedStyle(c).touchAction), 'pan-y pinch-zoom');
    await drill.close();
  }
  // The plain drill's keypad has no arrows.
  const { drill } = await openOn(devices.phonePortrait);
  assert.notDeepEqual(await arrows(drill.page), ['Vista a sinistra', 'Vista a destra']);
  assert.equal(await drill.page.$eval('#screen', (c) => getComputedStyle(c).touchAction), 'manipulation');
  await drill.close();
});

test('a tablet and a desktop keep the whole multiple, sharp; a small window and a new density are laid out anew', emulated, async () => {
  const { drill: tablet } = await openOn(devices.tablet);
  const onTablet = await geometry(tablet.page);
  assertKeysBelow(onTablet);
  // Twice the picture is most of the width: kept whole, sharp and even.
  assert.deepEqual([onTablet.canvas.width, onTablet.canvas.height, ...onTablet.backing], [640, 350, 1280, 700]);
  await tablet.close();

  const { drill, cdp } = await openOn(devices.desktop, { before: [[recordMediaQueries]] });
  const onDesktop = await geometry(drill.page);
  assertPicture(onDesktop);
  // As the page has always shown it: twice the picture, device pixel for device pixel.
  assert.deepEqual([onDesktop.canvas.width, onDesktop.canvas.height, ...onDesktop.backing], [1280, 700, 1280, 700]);
  assert.equal(onDesktop.rendering, 'pixelated');

  // A screen of twice the density, the window as large: a resolution change
  // alone, which the emulation reports to no query; the page's own query
  // tells it, and it asks for the new resolution next.
  await emulate(cdp, { ...devices.desktop, scale: 2 });
  assert.deepEqual(await drill.page.evaluate(() => window.__mediaQueries.map((list) => list.media)),
    ['(resolution: 1dppx)']);
  await drill.page.evaluate(() => window.__mediaQueries.at(-1).dispatchEvent(new Event('change')));
  await drill.settle();
  assert.deepEqual(await drill.page.evaluate(() => window.__mediaQueries.map((list) => list.media)),
    ['(resolution: 1dppx)', '(resolution: 2dppx)']);
  const denser = await geometryLaidOut(drill);
  assertPicture(denser);
  assert.deepEqual([denser.canvas.width, ...denser.backing], [1280, 2560, 1400]);
  await drill.expectPicture('drill_animation_end', { timeout: 0 });

  await emulate(cdp, devices.smallWindow);
  await drill.settle();
  const small = await geometryLaidOut(drill);
  assertPicture(small);
  assert.ok(small.canvas.width >= 0.95 * small.view.width || small.canvas.height >= 0.6 * small.view.height,
    `the small window's picture: ${figure(small)}`);
  assert.equal(small.rendering, 'auto', 'smoothed below a device pixel per picture pixel');
  await drill.expectPicture('drill_animation_end', { timeout: 0 });
  console.log(`tablet: ${figure(onTablet)}; desktop: ${figure(onDesktop)}; at scale 2: ${figure(denser)}; `
    + `small window: ${figure(small)}`);
  await drill.close();
});

// The displayed canvas as the screen shows it, in device pixels.
async function shownPicture(page, cdp) {
  const g = await geometry(page);
  const { data } = await cdp.send('Page.captureScreenshot', { format: 'png', captureBeyondViewport: false });
  const screen = PNG.sync.read(Buffer.from(data, 'base64'));
  const left = Math.round(g.canvas.left * g.ratio);
  const top = Math.round(g.canvas.top * g.ratio);
  const png = new PNG({ width: Math.round(g.canvas.width * g.ratio), height: Math.round(g.canvas.height * g.ratio) });
  PNG.bitblt(screen, png, left, top, png.width, png.height, 0, 0);
  return { g, png, screenWidth: screen.width };
}

// Every pixel of the picture, the ticks of both scales among them, covers
// at least one device pixel of its own colour, and no device pixel has a
// colour the picture lacks (no blur).
function vanished(golden, png, name) {
  const rx = png.width / golden.width;
  const ry = png.height / golden.height;
  assert.ok(rx >= 1 && ry >= 1, `${png.width} × ${png.height} device pixels`);
  const colours = new Set();
  for (let i = 0; i < golden.width * golden.height; ++i) {
    colours.add((golden.pixels[i * 3] << 16) | (golden.pixels[i * 3 + 1] << 8) | golden.pixels[i * 3 + 2]);
  }
  const at = (x, y) => {
    const i = (y * png.width + x) * 4;
    return (png.data[i] << 16) | (png.data[i + 1] << 8) | png.data[i + 2];
  };
  for (let y = 0; y < png.height; ++y) {
    for (let x = 0; x < png.width; ++x) {
      if (!colours.has(at(x, y))) {
        writeImage(`${name}-SHOWN`, toImage(png));
        return `device pixel ${x}, ${y} has ${at(x, y).toString(16)}, not a colour of the picture`;
      }
    }
  }
  for (let y = 0; y < golden.height; ++y) {
    for (let x = 0; x < golden.width; ++x) {
      const i = (y * golden.width + x) * 3;
      const wanted = (golden.pixels[i] << 16) | (golden.pixels[i + 1] << 8) | golden.pixels[i + 2];
      let found = false;
      for (let dy = Math.floor(y * ry); !found && dy < Math.min(png.height, Math.ceil((y + 1) * ry)); ++dy) {
        for (let dx = Math.floor(x * rx); !found && dx < Math.min(png.width, Math.ceil((x + 1) * rx)); ++dx) {
          found = at(dx, dy) === wanted;
        }
      }
      if (!found) {
        writeImage(`${name}-SHOWN`, toImage(png));
        return `picture pixel ${x}, ${y} shows on no device pixel`;
      }
    }
  }
  return null;
}

function toImage(png) {
  const image = { width: png.width, height: png.height, pixels: Buffer.alloc(png.width * png.height * 3) };
  for (let i = 0; i < png.width * png.height; ++i) png.data.copy(image.pixels, i * 3, i * 4, i * 4 + 3);
  return image;
}

test('at a fractional size every tick of both scales stays on the screen, sharp', emulated, async () => {
  const { drill, cdp } = await openOn(devices.phonePortrait);
  await drill.start('MARIO');
  await drill.openAt({ tens: 7, units: 8, twentieths: 0 });
  await drill.expectPicture('drill_overview_open_78');
  const golden = readGolden('drill_overview_open_78');
  for (const device of [devices.phonePortrait, devices.phoneLandscape]) {
    await emulate(cdp, device);
    await drill.settle();
    const { g, png, screenWidth } = await shownPicture(drill.page, cdp);
    assert.notEqual(png.width % 640, 0, `a fractional size: ${figure(g)}`);
    assert.equal(screenWidth, device.width * device.scale, 'the screenshot in device pixels');
    assert.equal(vanished(golden, png, `phone-${device.landscape ? 'landscape' : 'portrait'}`), null);
  }
  await drill.expectPicture('drill_overview_open_78', { timeout: 0 });
  await drill.close();
});

// Safari before 16.4, before the page's script: only the prefixed calls,
// properties and events, the stand-in's full screen recorded and reported
// as Safari reports it (calls that return nothing, then the event).
function safariFullScreen(withElementFullScreen) {
  for (const name of ['requestFullscreen', 'onfullscreenchange', 'onfullscreenerror', 'webkitRequestFullscreen',
    'webkitRequestFullScreen']) {
    delete Element.prototype[name];
  }
  for (const name of ['exitFullscreen', 'fullscreenElement', 'fullscreenEnabled', 'onfullscreenchange',
    'onfullscreenerror', 'webkitExitFullscreen', 'webkitFullscreenElement', 'webkitFullscreenEnabled']) {
    delete Document.prototype[name];
  }
  window.__fullScreenCalls = [];
  let element = null;
  const changed = () => setTimeout(() => document.dispatchEvent(new Event('webkitfullscreenchange')), 0);
  Object.defineProperty(Document.prototype, 'webkitFullscreenElement', { get: () => element, configurable: true });
  Object.defineProperty(Document.prototype, 'webkitFullscreenEnabled', { get: () => withElementFullScreen, configurable: true });
  if (!withElementFullScreen) return;
  Element.prototype.webkitRequestFullscreen = function () {
    window.__fullScreenCalls.push(`request ${this.id}`);
    element = this;
    changed();
  };
  Document.prototype.webkitExitFullscreen = function () {
    window.__fullScreenCalls.push('exit');
    element = null;
    changed();
  };
  // The browser's own way out (Escape, its control).
  window.__leaveFullScreen = () => {
    element = null;
    changed();
  };
}

test('Safari\'s prefixed full screen: Alt+Enter asks for it, the page follows its events in and out', async () => {
  const drill = await DrillPage.open(browser, { viewport: { width: 1000, height: 700 }, before: [[safariFullScreen, true]] });
  await drill.expectPicture('drill_animation_end', { timeout: 15000 });
  const state = () => drill.page.evaluate(() => ({
    calls: window.__fullScreenCalls.slice(),
    backing: `${document.getElementById('screen').width}×${document.getElementById('screen').height}`,
    missing: document.body.classList.contains('full-screen-missing'),
  }));
  assert.equal(await drill.page.evaluate(() => 'requestFullscreen' in document.body), false,
    'the stand-in took the unprefixed call away');
  assert.deepEqual(await state(), { calls: [], backing: '640×350', missing: false });

  await drill.chord('Alt', 'Enter');
  await drill.page.waitForFunction(() => document.getElementById('screen').width === 1000, { timeout: 5000 });
  assert.deepEqual(await state(), { calls: ['request stage'], backing: '1000×700', missing: false });
  // Three more positions of full screen, then back to the window.
  for (let i = 0; i < 4; ++i) await drill.chord('Alt', 'Enter');
  await drill.page.waitForFunction(() => document.getElementById('screen').width === 640, { timeout: 5000 });
  assert.deepEqual(await state(), { calls: ['request stage', 'exit'], backing: '640×350', missing: false });
  await drill.expectPicture('drill_animation_end');

  // In, then out by the browser: windowed, and the next Alt+Enter asks anew.
  await drill.chord('Alt', 'Enter');
  await drill.page.waitForFunction(() => document.getElementById('screen').width === 1000, { timeout: 5000 });
  await drill.page.evaluate(() => window.__leaveFullScreen());
  await drill.page.waitForFunction(() => document.getElementById('screen').width === 640, { timeout: 5000 });
  await drill.settle();
  await drill.expectPicture('drill_animation_end');
  await drill.chord('Alt', 'Enter');
  await drill.page.waitForFunction(() => document.getElementById('screen').width === 1000, { timeout: 5000 });
  assert.deepEqual((await state()).calls, ['request stage', 'exit', 'request stage', 'request stage']);
  // The canvas over the whole screen in Safari's full screen too, where the
  // browser knows the selector (a browser that does not drops the rule alone).
  const rules = await drill.page.evaluate(() => Array.from(document.styleSheets)
    .flatMap((sheet) => Array.from(sheet.cssRules)).map((rule) => rule.selectorText || '')
    .filter((text) => text.includes('-webkit-full-screen')));
  const known = await drill.page.evaluate(() => CSS.supports('selector(:-webkit-full-screen)'));
  if (known) assert.ok(rules.some((text) => text.includes('#stage') && text.includes('#screen')), `Safari's selector: ${rules}`);
  assert.deepEqual(drill.problems, []);
  await drill.close();
});

test('where the browser has no element full screen (an iPhone), the page says so and Alt+Enter leaves the picture', async () => {
  const drill = await DrillPage.open(browser, { viewport: { width: 1000, height: 700 }, before: [[safariFullScreen, false]] });
  await drill.expectPicture('drill_animation_end', { timeout: 15000 });
  assert.equal(await drill.page.evaluate(() => document.body.classList.contains('full-screen-missing')), true);
  await drill.chord('Alt', 'Enter');
  await drill.chord('Alt', 'Enter');
  assert.equal(await drill.page.evaluate(() => document.getElementById('screen').width), 640);
  await drill.expectPicture('drill_animation_end', { timeout: 0 });
  assert.deepEqual(drill.problems, []);
  await drill.close();
});
