// Figures of the page in headless Chromium on this machine: the file's
// size, the time from opening it to its first picture, the CPU the page's
// processes use while the drill waits for a key, how soon a key shows, and
// the memory the page holds; on an emulated phone, how soon a tap on an
// on-screen key shows and the CPU while the drill waits with the keys
// shown. A measurement, not a test: it prints figures.
//
//   node bench/web_measure.mjs [page.html]
//   node bench/web_measure.mjs --verniers [page.html]   # only each link vernier's answer field and the view's moves
//
// Needs the tests' packages (npm ci --prefix tests/web) and build-web/calibro.html.
import fs from 'node:fs';
import zlib from 'node:zlib';
import { pathToFileURL } from 'node:url';
import { launch, pageFile, sleep } from '../tests/web/support.mjs';

const verniersOnly = process.argv[2] === '--verniers';
const file = process.argv[verniersOnly ? 3 : 2] || pageFile;
const html = fs.readFileSync(file);
const clockTicks = 100; // of /proc's CPU times, a second

function percentile(values, share) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(share * sorted.length))];
}

// Before the page's script: when the canvas is first drawn on, and first
// with something other than black; when each key went down and when the
// canvas was drawn after it.
function watchCanvas() {
  window.__bench = { firstDraw: null, firstPicture: null, keys: [], draws: [] };
  const drawImage = CanvasRenderingContext2D.prototype.drawImage;
  CanvasRenderingContext2D.prototype.drawImage = function (...args) {
    const result = drawImage.apply(this, args);
    if (this.canvas.id === 'screen') {
      const now = performance.now();
      const bench = window.__bench;
      bench.draws.push(now);
      if (bench.firstDraw === null) bench.firstDraw = now;
      if (bench.firstPicture === null) {
        const pixels = this.getImageData(0, 0, this.canvas.width, this.canvas.height).data;
        for (let i = 0; i < pixels.length; i += 4) {
          if (pixels[i] !== 0 || pixels[i + 1] !== 0 || pixels[i + 2] !== 0) {
            bench.firstPicture = now;
            break;
          }
        }
      }
    }
    return result;
  };
  document.addEventListener('keydown', (event) => window.__bench.keys.push(event.timeStamp), true);
  // An on-screen key acts when its finger lifts: the lift's time stamp,
  // and when it reached the page.
  window.__bench.taps = [];
  window.__bench.lifts = [];
  document.addEventListener('pointerup', (event) => {
    window.__bench.taps.push(event.timeStamp);
    window.__bench.lifts.push(performance.now());
  }, true);
  // Every timer and animation frame the page asks for.
  window.__bench.callbacks = 0;
  for (const name of ['setTimeout', 'setInterval', 'requestAnimationFrame']) {
    const original = window[name].bind(window);
    window[name] = (...args) => {
      window.__bench.callbacks += 1;
      return original(...args);
    };
  }
}

// The browser's processes by kind, with their CPU ticks and resident memory.
function processes(rootPid) {
  const all = fs.readdirSync('/proc').filter((name) => /^\d+$/.test(name));
  const children = new Map();
  for (const pid of all) {
    try {
      const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
      const parent = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (!children.has(parent)) children.set(parent, []);
      children.get(parent).push(Number(pid));
    } catch { /* gone meanwhile */ }
  }
  const found = [];
  const visit = (pid) => {
    try {
      const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8').slice(0).split(') ')[1].split(' ');
      const command = fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8');
      // The browser's own interface has a renderer of its own.
      const kind = command.includes('--top-chrome-webui') ? 'browser-interface'
        : (command.match(/--type=([a-z-]+)/) || [null, 'browser'])[1];
      const status = fs.readFileSync(`/proc/${pid}/status`, 'utf8');
      const rss = Number((status.match(/VmRSS:\s+(\d+)/) || [0, 0])[1]);
      found.push({ pid, kind, ticks: Number(stat[11]) + Number(stat[12]), rssKiB: rss });
    } catch { /* gone meanwhile */ }
    for (const child of children.get(pid) || []) visit(child);
  };
  visit(rootPid);
  return found;
}

// The share of a core each kind of the browser's processes used over the
// next `seconds`, counting the processes that lived through them.
async function idleCpu(browser, seconds) {
  const root = browser.process().pid;
  const before = new Map(processes(root).map((p) => [p.pid, p.ticks]));
  await sleep(seconds * 1000);
  const share = {};
  for (const p of processes(root)) {
    if (!before.has(p.pid)) continue;
    share[p.kind] = (share[p.kind] || 0) + (p.ticks - before.get(p.pid)) / clockTicks / seconds;
  }
  return share;
}

// Key to picture from the first `keys` list's keys, each pressed after the
// last one's picture, with a pause between.
async function keyToPicture(page, keys) {
  const latencies = [];
  for (const key of keys) {
    const start = await page.evaluate(() => [window.__bench.keys.length, window.__bench.draws.length]);
    await page.keyboard.press(key);
    await page.waitForFunction((keys, draws) => window.__bench.keys.length > keys && window.__bench.draws.length > draws,
      { polling: 5 }, start[0], start[1]);
    latencies.push(await page.evaluate((keys, draws) => window.__bench.draws[draws] - window.__bench.keys[keys],
      start[0], start[1]));
    await sleep(60);
  }
  return latencies;
}

const figures = (latencies) => `p50 ${percentile(latencies, 0.5).toFixed(1)} ms, p95 ${percentile(latencies, 0.95).toFixed(1)} ms,`
  + ` max ${Math.max(...latencies).toFixed(1)} ms (${latencies.length} keys)`;
const showShare = (share) => Object.entries(share).map(([kind, value]) => `${kind} ${value.toFixed(4)}`).join(', ');

// Each of the link's verniers, in a browser of its own with the one page:
// waiting in the first reading's answer field, digits to picture there, and
// for the 50-division vernier ← and → moving its view, and waiting after.
if (verniersOnly) {
  for (const query of ['', '?vernier=10', '?vernier=50']) {
    const link = pathToFileURL(file).href + query;
    const browser = await launch('chromium', { args: ['--renderer-process-limit=1',
      '--disable-features=SpareRendererForSitePerProcess', link] });
    const [page] = await browser.pages();
    await page.evaluateOnNewDocument(watchCanvas);
    await page.reload();
    await sleep(4000);
    for (const key of ['x', 'y', ...'mario'.split(''), 'Enter', 's', 's']) {
      await page.keyboard.press(key);
      await sleep(300);
    }
    // The closed caliper's five seconds, the opened caliper, the answer field.
    await sleep(6000);
    await page.keyboard.press(' ');
    await sleep(1000);
    const named = query || 'the plain link';
    console.log(`${named}: CPU waiting in the answer field (share of a core over 10 s): ${showShare(await idleCpu(browser, 10))}`);
    const digits = await keyToPicture(page, Array.from({ length: 40 }, (_, i) => (i % 2 === 0 ? String(1 + ((i / 2) % 5)) : 'Backspace')));
    console.log(`${named}: key to picture in the answer field: ${figures(digits)}`);
    if (query === '?vernier=50') {
      const moves = await keyToPicture(page, Array.from({ length: 60 }, (_, i) => (Math.floor(i / 5) % 2 === 0 ? 'ArrowRight' : 'ArrowLeft')));
      console.log(`${named}: ← and → to picture, the view moved: ${figures(moves)}`);
      await sleep(1000);
      console.log(`${named}: CPU waiting after the moves: ${showShare(await idleCpu(browser, 10))}`);
    }
    await browser.close();
  }
  console.log(`calibro.html: ${html.length} bytes, ${zlib.gzipSync(html, { level: 9 }).length} gzipped`);
  process.exit(0);
}

console.log(`calibro.html: ${html.length} bytes, ${zlib.gzipSync(html, { level: 9 }).length} gzipped`);

// What the browser costs by itself with an empty page, for comparison.
// One renderer process for the page, none kept spare: its figures are the page's.
const oneRenderer = { args: ['--renderer-process-limit=1', '--disable-features=SpareRendererForSitePerProcess'] };
const empty = await launch('chromium', oneRenderer);
await sleep(5000);
const emptyCpu = await idleCpu(empty, 20);
await empty.close();

let browser = await launch('chromium');

// Opening the file: to the first drawing on the canvas and to the first
// picture that is not all black (the opening animation's first frame).
const opened = [];
for (let run = 0; run < 10; ++run) {
  const page = await browser.newPage();
  await page.evaluateOnNewDocument(watchCanvas);
  await page.goto(pathToFileURL(file).href);
  await page.waitForFunction(() => window.__bench.firstPicture !== null, { timeout: 10000 });
  opened.push(await page.evaluate(() => [window.__bench.firstDraw, window.__bench.firstPicture]));
  await page.close();
}
console.log(`opening to the first drawing: median ${percentile(opened.map((o) => o[0]), 0.5).toFixed(0)} ms`
  + `, to the first picture: median ${percentile(opened.map((o) => o[1]), 0.5).toFixed(0)} ms`
  + ` (${opened.map((o) => o[1].toFixed(0)).join(' ')})`);

// The rest in a browser of its own with the one page.
await browser.close();
// The page is the browser's first: no empty page's process stays beside it.
browser = await launch('chromium', { args: [...oneRenderer.args, pathToFileURL(file).href] });
const [page] = await browser.pages();
await page.evaluateOnNewDocument(watchCanvas);
await page.reload();
// The animation's prompt, then the title.
await sleep(4000);
await page.keyboard.press('x');
await sleep(1000);
const idleSeconds = 20;
const callbacks = () => page.evaluate(() => window.__bench.callbacks);
let asked = await callbacks();
const atTitle = await idleCpu(browser, idleSeconds);
const askedAtTitle = (await callbacks()) - asked;
await page.keyboard.press('y');
await sleep(1000);
asked = await callbacks();
const inNameField = await idleCpu(browser, idleSeconds);
const askedInNameField = (await callbacks()) - asked;
const show = (share) => Object.entries(share).map(([kind, value]) => `${kind} ${value.toFixed(4)}`).join(', ');
console.log(`CPU with an empty page (share of a core over 20 s): ${show(emptyCpu)}`);
console.log(`CPU while waiting at the title (share of a core over ${idleSeconds} s): ${show(atTitle)};`
  + ` timers and frames the page asked for meanwhile: ${askedAtTitle}`);
console.log(`CPU while waiting in the name field: ${show(inNameField)}; timers and frames asked for: ${askedInNameField}`);

// Key to picture in the name field: letters typed and rubbed out.
const latencies = [];
for (let round = 0; round < 5; ++round) {
  for (const key of [...'ABCDEFGHIJKL'.split(''), ...Array(12).fill('Backspace')]) {
    const start = await page.evaluate(() => [window.__bench.keys.length, window.__bench.draws.length]);
    await page.keyboard.press(key);
    await page.waitForFunction((keys, draws) => window.__bench.keys.length > keys && window.__bench.draws.length > draws,
      { polling: 5 }, start[0], start[1]);
    latencies.push(await page.evaluate((keys, draws) => window.__bench.draws[draws] - window.__bench.keys[keys],
      start[0], start[1]));
    await sleep(60);
  }
}
console.log(`key to picture in the name field (${latencies.length} keys): p50 ${percentile(latencies, 0.5).toFixed(1)} ms,`
  + ` p95 ${percentile(latencies, 0.95).toFixed(1)} ms, max ${Math.max(...latencies).toFixed(1)} ms`);

const memory = await page.evaluate(() => ({
  wasm: Module.HEAPU8.length,
  js: performance.memory ? performance.memory.usedJSHeapSize : null,
}));
const renderers = processes(browser.process().pid).filter((p) => p.kind === 'renderer');
console.log(`memory: WebAssembly ${(memory.wasm / 1048576).toFixed(1)} MiB, JavaScript heap`
  + ` ${(memory.js / 1048576).toFixed(1)} MiB, renderer process resident ${renderers.map((p) => (p.rssKiB / 1024).toFixed(0)).join(' + ')} MiB`);
await browser.close();

// On a phone (390 × 844 CSS pixels at scale 3, touch), in a browser of its
// own with the one page: taps on the on-screen keys, from the finger's lift
// (its pointerup's time stamp), where the key acts, to the picture drawn
// after it. DevTools sends each touch event to the page only after the
// page's next frame, and stamps it before that wait: a lift sent at once
// after its touchStart reaches the page just after the frame that the press
// itself needed, so its picture waits for the next display refresh. A
// finger held down as a student's lifts anywhere within a refresh.
browser = await launch('chromium', { args: [...oneRenderer.args, pathToFileURL(file).href] });
const [phonePage] = await browser.pages();
await phonePage.setViewport({ width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true });
await phonePage.evaluateOnNewDocument(watchCanvas);
await phonePage.reload();
const touch = await phonePage.createCDPSession();
const tapOn = async (selector, held = 0) => {
  const { x, y } = await phonePage.$eval(selector, (element) => {
    const box = element.getBoundingClientRect();
    return { x: box.left + box.width / 2, y: box.top + box.height / 2 };
  });
  await touch.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x, y }] });
  if (held > 0) await sleep(held);
  await touch.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
};
const onScreenKey = (name) => `#keys button[aria-label="${name}"]`;
const shown = await phonePage.evaluate(() => document.body.classList.contains('keys-shown'));
await sleep(4000);
// The title and the name field by taps on the picture, the name from the
// phone keyboard, then the count, where + and - each change the picture.
await tapOn('#screen');
await sleep(500);
await tapOn('#screen');
await sleep(500);
const italianKeys = await phonePage.evaluate(() => document.querySelector('#keys button[aria-label="Lettere"]') !== null);
await tapOn(onScreenKey(italianKeys ? 'Lettere' : 'Letters'));
await touch.send('Input.insertText', { text: 'mario' });
await tapOn(onScreenKey(italianKeys ? 'Invio' : 'Enter'));
await sleep(300);
await tapOn(onScreenKey('S'));
await sleep(1000);
// Taps a quarter of a second apart, as a student's on different keys, and
// then 60 ms apart, faster than fingers go, where the browser's handling of
// the last tap's gesture is still under way; lifted at once, and held
// from `held` ms to 38 ms more, so that the lifts fall all over a refresh.
// Each tap's lift to its picture, and to its reaching the page.
const tapRun = async (count, gap, held) => {
  const latencies = [];
  const delays = [];
  for (let round = 0; round < count; ++round) {
    const name = round % 2 === 0 ? '+' : '-';
    const start = await phonePage.evaluate(() => [window.__bench.taps.length, window.__bench.draws.length]);
    await tapOn(onScreenKey(name), held > 0 ? held + (round % 20) * 2 : 0);
    await phonePage.waitForFunction((taps, draws) => window.__bench.taps.length > taps && window.__bench.draws.length > draws,
      { polling: 5 }, start[0], start[1]);
    const [latency, delay] = await phonePage.evaluate((taps, draws) => {
      const { taps: stamps, lifts, draws: drawn } = window.__bench;
      return [drawn[draws] - stamps[taps], lifts[taps] - stamps[taps]];
    }, start[0], start[1]);
    latencies.push(latency);
    delays.push(delay);
    await sleep(gap);
  }
  return { latencies, delays };
};
// Two thumbs rolling over + and -, each landing 30 ms before the other
// lifts: every lift to the first picture drawn after it.
const rollingRun = async (count, gap) => {
  const centres = {};
  for (const name of ['+', '-']) {
    centres[name] = await phonePage.$eval(onScreenKey(name), (element) => {
      const box = element.getBoundingClientRect();
      return { x: box.left + box.width / 2, y: box.top + box.height / 2 };
    });
  }
  // A touchStart lists every finger down; a touchEnd, the one that lifts,
  // and with none the last.
  const down = [];
  const point = ({ x, y, id }) => ({ x, y, id });
  const lift = (finger) => touch.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [point(finger)] });
  const start = await phonePage.evaluate(() => window.__bench.taps.length);
  for (let round = 0; round < count; ++round) {
    down.push({ ...centres[round % 2 === 0 ? '+' : '-'], id: (round % 4) + 1 });
    await touch.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: down.map(point) });
    await sleep(30);
    if (down.length > 1) await lift(down.shift());
    await sleep(gap - 30);
  }
  await touch.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  await phonePage.waitForFunction((wanted) => window.__bench.taps.length >= wanted, {}, start + count);
  await sleep(500);
  return phonePage.evaluate((start) => {
    const { taps, draws } = window.__bench;
    return taps.slice(start).map((lift) => draws.find((drawn) => drawn >= lift) - lift);
  }, start);
};
console.log(`phone: the keypad ${shown ? 'shown' : 'NOT shown'} at the start`);
for (const [count, gap, held] of [[80, 250, 0], [80, 60, 0], [80, 250, 60]]) {
  const { latencies, delays } = await tapRun(count, gap, held);
  console.log(`phone: tap on a key to picture (${count} taps of + and - on the count, ${gap} ms apart,`
    + ` ${held > 0 ? `held ${held} to ${held + 38} ms` : 'lifted at once'}):`
    + ` p50 ${percentile(latencies, 0.5).toFixed(1)} ms, p95 ${percentile(latencies, 0.95).toFixed(1)} ms,`
    + ` max ${Math.max(...latencies).toFixed(1)} ms; the lift reached the page p50 ${percentile(delays, 0.5).toFixed(1)} ms,`
    + ` p95 ${percentile(delays, 0.95).toFixed(1)} ms after its time stamp`);
}
{
  const latencies = await rollingRun(80, 120);
  console.log(`phone: two thumbs rolling over + and - (80 lifts, 120 ms apart, each thumb down 30 ms before the other lifts):`
    + ` lift to picture p50 ${percentile(latencies, 0.5).toFixed(1)} ms, p95 ${percentile(latencies, 0.95).toFixed(1)} ms,`
    + ` max ${Math.max(...latencies).toFixed(1)} ms`);
}
await sleep(1000);
const phoneAsked = await phonePage.evaluate(() => window.__bench.callbacks);
const phoneIdle = await idleCpu(browser, idleSeconds);
const phoneAskedDuring = (await phonePage.evaluate(() => window.__bench.callbacks)) - phoneAsked;
const whole = Object.values(phoneIdle).reduce((sum, share) => sum + share, 0);
console.log(`phone: CPU while waiting at the count with the keys shown (share of a core over ${idleSeconds} s):`
  + ` ${show(phoneIdle)}; the whole browser ${whole.toFixed(4)}; timers and frames asked for: ${phoneAskedDuring}`);
await browser.close();
