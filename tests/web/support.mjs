// What the page's tests share: the browsers (Debian's, driven by
// puppeteer-core), the page opened from disk with a clock the test can stop
// and move, its canvas read back at 1:1, the reference images of the Linux
// build, and the measure a reading draws at a given moment.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import puppeteer from 'puppeteer-core';
import { PNG } from 'pngjs';

const here = path.dirname(fileURLToPath(import.meta.url));
export const root = path.resolve(here, '../..');
export const pageFile = process.env.CALIBRO_WEB_PAGE || path.join(root, 'build-web/calibro.html');
export const hookedPageFile = process.env.CALIBRO_WEB_HOOKED_PAGE || path.join(root, 'build-web-tests/calibro_hooked.html');
export const outputDir = process.env.CALIBRO_WEB_OUTPUT || path.join(root, 'build-web/test-output');
export const goldenDir = path.join(root, 'tests/golden');

export const browserKinds = {
  chromium: {
    browser: 'chrome',
    executablePath: '/usr/bin/chromium',
    // As root and without a network: no sandbox, and none of the browser's own connections.
    args: ['--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync', '--disable-quic'],
  },
  // Automation turns the leave question off in Firefox unless asked.
  firefox: { browser: 'firefox', executablePath: '/usr/bin/firefox-esr', args: [],
    extraPrefsFirefox: { 'dom.disable_beforeunload': false } },
};

// The browser the tests run in: CALIBRO_WEB_BROWSER, chromium unless set.
export const browserKind = process.env.CALIBRO_WEB_BROWSER || 'chromium';

export async function launch(kind = browserKind, options = {}) {
  const settings = browserKinds[kind];
  return puppeteer.launch({
    browser: settings.browser,
    executablePath: settings.executablePath,
    headless: true,
    args: [...settings.args, ...(options.args || [])],
    userDataDir: options.userDataDir,
    extraPrefsFirefox: settings.extraPrefsFirefox,
    protocolTimeout: 120000,
  });
}

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// The wall clock reads 09:00:00 UTC when the page's own clock reads 0.
export const wallAtZero = Date.UTC(2026, 11, 14, 9, 0, 0);

// Installed before the page's script: performance.now and Date.now read a
// clock that runs with real time until the test stops it, and moves only
// when moved while it is stopped. The page's timers keep real time.
export function installClock(wallAtZero) {
  const realNow = performance.now.bind(performance);
  let offset = 0;
  let frozen = null;
  const now = () => (frozen !== null ? frozen : realNow() + offset);
  Object.defineProperty(performance, 'now', { value: now, configurable: true, writable: true });
  Date.now = () => Math.floor(wallAtZero + now());
  window.__clock = {
    now,
    realNow,
    stopAt(t) { frozen = t; },
    stop() { frozen = now(); },
    run() { if (frozen !== null) { offset = frozen - realNow(); frozen = null; } },
    advance(ms) { if (frozen !== null) frozen += ms; else offset += ms; },
  };
  // What the page asked for and did, for settle(): animation frames asked
  // for and not yet run, and when it last drew.
  window.__activity = { waiting: 0, frames: 0, last: realNow(), prints: 0, printedAt: [] };
  const askForFrame = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (callback) => {
    window.__activity.waiting += 1;
    window.__activity.frames += 1;
    return askForFrame((time) => {
      try {
        callback(time);
      } finally {
        window.__activity.waiting -= 1;
        window.__activity.last = realNow();
      }
    });
  };
  window.print = () => {
    window.__activity.prints += 1;
    window.__activity.printedAt.push(now());
  };
}

// After the page's script: notes when it draws.
export function watchPage() {
  const activity = window.__activity;
  const page = window.CalibroTab;
  // A page that could not start has nothing to watch.
  if (!page) return;
  const draw = page.draw;
  page.draw = function (...args) {
    activity.last = window.__clock.realNow();
    return draw.apply(this, args);
  };
}

// A new tab that keeps the addresses it asked for and the errors it reported,
// in UTC with `language` and the test's clock from its first script on.
export async function newWatchedPage(browser, { language = 'it-IT', viewport = { width: 800, height: 600 } } = {}) {
  const page = await browser.newPage();
  const requests = [];
  const problems = [];
  page.on('request', (request) => requests.push(request.url()));
  page.on('console', (message) => {
    if (message.type() === 'error') problems.push(`${message.type()}: ${message.text()}`);
  });
  page.on('pageerror', (error) => problems.push(`pageerror: ${error.message}`));
  await page.setViewport(viewport);
  await page.emulateTimezone('UTC');
  await page.evaluateOnNewDocument((lang) => {
    Object.defineProperty(navigator, 'language', { get: () => lang });
    Object.defineProperty(navigator, 'languages', { get: () => [lang] });
  }, language);
  await page.evaluateOnNewDocument(installClock, wallAtZero);
  return { page, requests, problems };
}

export class DrillPage {
  constructor(browser, page, requests, problems) {
    this.browser = browser;
    this.page = page;
    this.requests = requests;
    this.problems = problems;
    this.seed = 0x50000; // the drill's random seed as it starts
    // Whether the link asks for a zero error on every reading.
    this.zeroError = false;
  }

  // `before`: functions (with their arguments after them, as
  // [function, ...arguments]) that run in the page before its script, as a
  // browser of another kind would have set it up. `query`: the link's
  // ("?vernier=50").
  static async open(browser, { file = pageFile, language = 'it-IT', viewport = { width: 800, height: 600 }, before = [],
    query = '' } = {}) {
    const { page, requests, problems } = await newWatchedPage(browser, { language, viewport });
    for (const [script, ...args] of before) await page.evaluateOnNewDocument(script, ...args);
    await page.goto(pathToFileURL(file).href + query);
    await page.evaluate(watchPage);
    const drill = new DrillPage(browser, page, requests, problems);
    drill.zeroError = new URLSearchParams(query).has('zero-error');
    return drill;
  }

  // Until the page has drawn every frame it asked for and nothing happened
  // for a moment; with `since` (a time of lastDraw()), until it drew after that too.
  async settle(quiet = 120, since = -Infinity) {
    await this.page.waitForFunction((quiet, since) => {
      const a = window.__activity;
      return a.waiting === 0 && a.last > since && window.__clock.realNow() - a.last > quiet;
    }, { polling: 20, timeout: 20000 }, quiet, since);
  }

  async lastDraw() {
    return this.page.evaluate(() => window.__activity.last);
  }

  async press(key, options = {}) {
    await this.page.keyboard.press(key, options);
    await this.settle();
  }

  // Holds `modifier` while pressing `key`.
  async chord(modifier, key) {
    await this.page.keyboard.down(modifier);
    await this.page.keyboard.press(key);
    await this.page.keyboard.up(modifier);
    await this.settle();
  }

  async type(text) {
    for (const character of text) {
      await this.page.keyboard.press(character === '\r' ? 'Enter' : character);
    }
    await this.settle();
  }

  async clock() {
    return this.page.evaluate(() => window.__clock.now());
  }

  async stopClockAt(t) {
    await this.page.evaluate((t) => window.__clock.stopAt(t), t);
  }

  // Lets the stopped clock run on with real time from where it stands.
  async runClock() {
    await this.page.evaluate(() => window.__clock.run());
  }

  async advanceClock(ms) {
    await this.page.evaluate((ms) => window.__clock.advance(ms), ms);
  }

  // The canvas's pixels at 1:1 (the picture's own pixels: every scale's
  // top-left device pixel), as an RGB image.
  async picture() {
    const { width, height, scale, data } = await this.page.evaluate(() => {
      const canvas = document.getElementById('screen');
      const pixels = canvas.getContext('2d', { alpha: false }).getImageData(0, 0, canvas.width, canvas.height).data;
      const scale = Math.max(1, Math.round(canvas.width / 640));
      let text = '';
      for (let i = 0; i < pixels.length; i += 8192) text += String.fromCharCode(...pixels.subarray(i, i + 8192));
      return { width: canvas.width, height: canvas.height, scale, data: btoa(text) };
    });
    const rgba = Buffer.from(data, 'base64');
    const image = { width: width / scale, height: height / scale, pixels: Buffer.alloc((width / scale) * (height / scale) * 3) };
    for (let y = 0; y < image.height; ++y) {
      for (let x = 0; x < image.width; ++x) {
        const from = ((y * scale) * width + x * scale) * 4;
        const to = (y * image.width + x) * 3;
        rgba.copy(image.pixels, to, from, from + 3);
      }
    }
    return image;
  }

  // Waits until the canvas shows the reference image `name` (rows
  // first..last of 14-pixel text rows when given, of a whole screen's
  // reference too), or fails writing the picture it shows instead.
  async expectPicture(name, { rows, timeout = 5000 } = {}) {
    let golden = readGolden(name);
    if (rows && golden.height === 350) golden = cropRows(golden, rows[0], rows[1]);
    const deadline = Date.now() + timeout;
    let shown;
    for (;;) {
      shown = await this.picture();
      if (rows) shown = cropRows(shown, rows[0], rows[1]);
      const difference = firstDifference(golden, shown);
      if (difference === null) return;
      if (Date.now() > deadline) {
        const written = writeImage(`${name}-ACTUAL`, shown);
        throw new Error(`the canvas is not ${name}: ${difference}; it shows ${written}`);
      }
      await sleep(50);
    }
  }

  // Reading: with the closed caliper on view, stops the clock at a moment
  // whose seed draws tens × 10 + units + twentieths / 20 mm, far enough on
  // that the closed caliper's five seconds are over, and waits until the
  // opened caliper is drawn.
  // A caliper of other `divisions` (the link's vernier) draws its fraction
  // in its own counts, `counts` of them, from its own closed picture.
  // With the link's zero error the reading's error was drawn before the
  // closed caliper, from where the last reading left the generator: the
  // closed picture is waited for by its rows above the vernier (`closed`
  // and `closedRows` choose another), `atZeroView` runs while the closed
  // caliper's magnified view is up, and a key (or `goOn`) goes on from it.
  // A measure left out (no `tens`) is any; `nextZeroError` also asks that
  // the next reading's error be that many least counts. Gives the measure
  // drawn, in millimetres and counts, and this reading's zero error in counts.
  async openAt({ tens, units, twentieths, counts = twentieths, divisions = 20, zeroError = this.zeroError,
    closed = divisions === 20 ? 'drill_overview_closed' : `drill_vernier${divisions}_overview_closed`,
    closedRows = zeroError ? [1, 7] : undefined, atZeroView, nextZeroError, goOn = () => this.press(' ') }) {
    // The closed caliper's five seconds count from when it is drawn.
    await this.expectPicture(closed, { rows: closedRows, timeout: 10000 });
    const most = zeroErrorMostCounts[divisions];
    const zero = zeroError ? drawZeroError(this.seed, most) : { counts: 0, seed: this.seed };
    const wanted = tens === undefined ? undefined : tens * 10 + units;
    const from = (await this.clock()) + 6000;
    const ms = (t) => (wallAtZero + t) % 86400000;
    for (let tick = Math.ceil(ms(from) * 0.0182) + 1; ; ++tick) {
      // The timer restarts at midnight.
      assert.ok(tick < 86400 * 18.2, 'no moment before midnight draws the reading asked for');
      // The timer gives its seconds in single precision.
      const drawn = drawMeasure(zero.seed, Math.fround(tick / 18.2));
      const drawnCounts = Math.floor(Math.fround(divisions * drawn.fraction));
      if (wanted !== undefined && (drawn.units !== wanted || drawnCounts !== counts)) continue;
      if (nextZeroError !== undefined && drawZeroError(drawn.seed, most).counts !== nextZeroError) continue;
      // The middle of the tick, two milliseconds either way of the drill's
      // own reading of the time.
      const t = from + (tick / 0.0182 - ms(from));
      this.seed = drawn.seed;
      const before = await this.lastDraw();
      await this.stopClockAt(t);
      await this.settle(200, before);
      if (zeroError) {
        if (atZeroView) await atZeroView();
        await goOn();
      }
      return { millimetres: drawn.units, counts: drawn.units * divisions + drawnCounts, zeroErrorCounts: zero.counts };
    }
  }

  // Types the answer (with Enter when it is shorter than five characters) and "S".
  async answer(text) {
    await this.type(text);
    if (text.length < 5) await this.press('Enter');
    await this.press('s');
  }

  // Starts the drill for `name` from its opening animation: `plus` presses
  // of "+" choose 10 × (1 + plus) readings.
  async start(name, plus = 0) {
    await this.expectPicture('drill_animation_end', { timeout: 15000 });
    await this.press(' ');
    await this.press(' ');
    await this.type(name);
    await this.press('Enter');
    await this.press('s');
    for (let i = 0; i < plus; ++i) await this.press('+');
    await this.press('s');
  }

  // Types characters as a keyboard whose layout has them sends them: key
  // events whose key is the character (puppeteer's own keyboard knows only
  // the keys of a US layout in Chromium).
  async typeCharacters(text) {
    for (const character of text) {
      if (browserKind === 'chromium') {
        this.session ??= await this.page.createCDPSession();
        await this.session.send('Input.dispatchKeyEvent', { type: 'keyDown', key: character, text: character });
        await this.session.send('Input.dispatchKeyEvent', { type: 'keyUp', key: character });
      } else {
        await this.page.keyboard.press(character);
      }
    }
    await this.settle();
  }

  // The mixed run of the Linux tests: ten readings for MARIO, six right and
  // four wrong, each verdict dismissed; the drill ends at its statistics.
  async runMixedReadings() {
    await this.start('MARIO');
    await this.readMixedRun();
  }

  // The mixed run's readings from the count screen's "S" on.
  async readMixedRun() {
    for (const [measure, typed] of mixedRun) {
      await this.openAt(measure);
      await this.press(' ');
      await this.answer(typed);
      await this.press(' ');
    }
  }

  // Whether leaving the page (a reload) asks the browser's leave question,
  // and whether the page was left. The question is answered "stay", so the
  // page goes on as it was when it asks.
  async leave() {
    let asked = false;
    const onDialog = async (dialog) => {
      if (dialog.type() === 'beforeunload') asked = true;
      await dialog.dismiss();
    };
    this.page.on('dialog', onDialog);
    // A reload, as the browser's own button makes it, gives a fresh window
    // without this mark.
    await this.page.evaluate(() => { window.__staying = true; });
    await this.page.reload({ timeout: 4000 }).catch(() => null);
    let left;
    for (;;) {
      try {
        await this.page.waitForFunction(() => document.readyState === 'complete', { timeout: 5000 });
        left = await this.page.evaluate(() => window.__staying !== true);
        break;
      } catch (error) {
        // The page was between documents: look again.
        await sleep(200);
      }
    }
    this.page.off('dialog', onDialog);
    return { asked, left };
  }

  async close() {
    await this.page.close();
  }
}

export const mixedRun = [
  [{ tens: 0, units: 7, twentieths: 1 }, '7.05'],
  [{ tens: 0, units: 0, twentieths: 10 }, '5'],
  [{ tens: 2, units: 3, twentieths: 9 }, '23.45'],
  [{ tens: 7, units: 8, twentieths: 19 }, '78.9'],
  [{ tens: 1, units: 2, twentieths: 6 }, '12.3'],
  [{ tens: 4, units: 5, twentieths: 12 }, '45.65'],
  [{ tens: 0, units: 3, twentieths: 0 }, '3'],
  [{ tens: 6, units: 0, twentieths: 3 }, '60.15'],
  [{ tens: 3, units: 1, twentieths: 14 }, '31.07'],
  [{ tens: 5, units: 4, twentieths: 5 }, '54.25'],
];

// The drill's 24-bit generator from `state`: next() gives its next number
// in single precision, state() where it stands.
function generator(state) {
  return {
    next() {
      state = Number((BigInt(state) * 16598013n + 12820163n) & 0xFFFFFFn);
      return Math.fround(state / 16777216);
    },
    state: () => state,
  };
}

// The largest zero error of each vernier in its least counts: half a millimetre.
export const zeroErrorMostCounts = { 10: 5, 20: 10, 50: 25 };

// The drill's draw of a reading's zero error from the generator's `seed`:
// its size in least counts (1 to `most`), then its sign, left (negative) for
// a number under a half.
export function drawZeroError(seed, most) {
  const random = generator(seed);
  const size = 1 + Math.floor(Math.fround(most * random.next()));
  const counts = random.next() < 0.5 ? -size : size;
  return { counts, seed: random.state() };
}

// The drill's draw of a reading's measure from a seed whose low byte is
// `seed`'s: the seed from the time x, then two numbers of its 24-bit
// generator, in single precision as the drill computes.
export function drawMeasure(seed, x) {
  const bits = new DataView(new ArrayBuffer(8));
  bits.setFloat64(0, x);
  const high = bits.getUint32(0);
  const mixed = (high ^ (high >>> 16)) >>> 0;
  const random = generator(((seed & 0xFF) | ((mixed & 0xFFFF) << 8)) >>> 0);
  const next = () => random.next();
  const product = Math.fround(112 * Math.fround(next() * 80));
  const units = Math.floor(Math.fround(product / 114));
  const fraction = next();
  const twentieths = Math.floor(Math.fround(20 * fraction));
  return { seed: random.state(), units, twentieths, fraction };
}

export function readPng(file) {
  const png = PNG.sync.read(fs.readFileSync(file));
  const image = { width: png.width, height: png.height, pixels: Buffer.alloc(png.width * png.height * 3) };
  for (let i = 0; i < png.width * png.height; ++i) png.data.copy(image.pixels, i * 3, i * 4, i * 4 + 3);
  return image;
}

export function readGolden(name) {
  return readPng(path.join(goldenDir, `${name}.png`));
}

export function writeImage(name, image) {
  fs.mkdirSync(outputDir, { recursive: true });
  const png = new PNG({ width: image.width, height: image.height });
  for (let i = 0; i < image.width * image.height; ++i) {
    image.pixels.copy(png.data, i * 4, i * 3, i * 3 + 3);
    png.data[i * 4 + 3] = 255;
  }
  const file = path.join(outputDir, `${name}.png`);
  fs.writeFileSync(file, PNG.sync.write(png));
  return file;
}

export function cropRows(image, first, last, cellHeight = 14) {
  const top = (first - 1) * cellHeight;
  const height = (last - first + 1) * cellHeight;
  return { width: image.width, height, pixels: image.pixels.subarray(top * image.width * 3, (top + height) * image.width * 3) };
}

// Where two images first differ, or null when they are the same.
export function firstDifference(expected, actual) {
  if (expected.width !== actual.width || expected.height !== actual.height) {
    return `size ${actual.width}×${actual.height} instead of ${expected.width}×${expected.height}`;
  }
  let count = 0;
  let first = null;
  for (let i = 0; i < expected.width * expected.height; ++i) {
    if (expected.pixels[i * 3] !== actual.pixels[i * 3] || expected.pixels[i * 3 + 1] !== actual.pixels[i * 3 + 1]
      || expected.pixels[i * 3 + 2] !== actual.pixels[i * 3 + 2]) {
      if (first === null) first = i;
      ++count;
    }
  }
  if (count === 0) return null;
  return `${count} pixels differ, the first at x ${first % expected.width}, y ${Math.floor(first / expected.width)}`;
}

export function countDifferences(expected, actual) {
  let count = 0;
  for (let i = 0; i < expected.width * expected.height; ++i) {
    if (expected.pixels[i * 3] !== actual.pixels[i * 3] || expected.pixels[i * 3 + 1] !== actual.pixels[i * 3 + 1]
      || expected.pixels[i * 3 + 2] !== actual.pixels[i * 3 + 2]) ++count;
  }
  return count;
}

// The print layout as the dialog would print it: one sheet with one
// picture, the Linux build's printer page `reference` pixel for pixel.
export async function expectReportSheet(drill, name, reference = 'drill_report_page') {
  fs.mkdirSync(outputDir, { recursive: true });
  const pdf = path.join(outputDir, `${name}.pdf`);
  // The dialog's own margins, as a printer's unprintable edges would set them.
  const margin = '12mm';
  fs.writeFileSync(pdf, await drill.page.pdf({ preferCSSPageSize: true, margin: { top: margin, bottom: margin, left: margin, right: margin } }));
  const info = execFileSync('pdfinfo', [pdf], { encoding: 'utf8' });
  assert.match(info, /^Pages:\s+1$/m);
  const prefix = path.join(outputDir, `${name}-picture`);
  for (const old of fs.readdirSync(outputDir).filter((f) => f.startsWith(`${name}-picture`))) {
    fs.rmSync(path.join(outputDir, old));
  }
  execFileSync('pdfimages', ['-png', pdf, prefix]);
  const pictures = fs.readdirSync(outputDir).filter((f) => f.startsWith(`${name}-picture`));
  assert.equal(pictures.length, 1, 'one picture on the sheet');
  const printed = readPng(path.join(outputDir, pictures[0]));
  const golden = readGolden(reference);
  assert.equal(`${printed.width}×${printed.height}`, `${golden.width}×${golden.height}`);
  const differing = countDifferences(golden, printed);
  if (differing !== 0) writeImage(`${name}-ACTUAL`, printed);
  assert.equal(differing, 0, 'pixels that differ from the Linux printer page');
}
