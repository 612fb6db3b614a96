// The layout shift of the page's start on an emulated phone and tablet in
// headless Chromium: each load's cumulative shift (the browser's own
// layout-shift entries) from opening the file to its first picture, over
// ten loads, with the processor at full speed and slowed ten times (a slow
// phone, where the browser paints before the program's runtime is ready).
// A measurement, not a test: it prints figures; the goal is 0.
//
//   node bench/web_layout_shift.mjs [page.html]
//
// Needs the tests' packages (npm ci --prefix tests/web) and build-web/calibro.html.
import { pathToFileURL } from 'node:url';
import { launch, pageFile, sleep } from '../tests/web/support.mjs';

const file = process.argv[2] || pageFile;
const loads = 10;

// Before the page's script: the sum of its layout shifts and what moved.
// Every shift counts: the browser marks those after the reload below as
// following an input, which a student's opening of the file is not.
function watchShifts() {
  window.__shift = { total: 0, moved: new Set(), firstPicture: false };
  new PerformanceObserver((list) => {
    for (const entry of list.getEntries()) {
      window.__shift.total += entry.value;
      for (const source of entry.sources) window.__shift.moved.add(source.node?.id || source.node?.nodeName || '?');
    }
  }).observe({ type: 'layout-shift', buffered: true });
  const drawImage = CanvasRenderingContext2D.prototype.drawImage;
  CanvasRenderingContext2D.prototype.drawImage = function (...args) {
    window.__shift.firstPicture = true;
    return drawImage.apply(this, args);
  };
}

const devices = {
  phone: { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true },
  tablet: { width: 820, height: 1180, deviceScaleFactor: 2, isMobile: true, hasTouch: true },
};

const browser = await launch('chromium');
for (const [name, viewport] of Object.entries(devices)) {
  for (const slowdown of [1, 10]) {
    const shifts = [];
    const moved = new Set();
    for (let load = 0; load < loads; ++load) {
      const page = await browser.newPage();
      await page.setViewport(viewport);
      await page.evaluateOnNewDocument(watchShifts);
      await page.goto(pathToFileURL(file).href);
      // The slowdown holds in the page's own process, which the file's
      // first load chose: the measured load is a reload.
      const cdp = await page.createCDPSession();
      await cdp.send('Emulation.setCPUThrottlingRate', { rate: slowdown });
      await page.reload();
      await page.waitForFunction(() => window.__shift.firstPicture, { timeout: 60000 });
      // The browser reports a shift some frames after the paint that showed it.
      await sleep(1000);
      const { total, sources } = await page.evaluate(() => ({ total: window.__shift.total, sources: [...window.__shift.moved] }));
      shifts.push(total);
      for (const source of sources) moved.add(source);
      await page.close();
    }
    const shifted = shifts.filter((value) => value > 0).length;
    console.log(`${name}, processor ${slowdown === 1 ? 'at full speed' : `slowed ${slowdown} times`}: layout shift at the start`
      + ` over ${loads} loads: ${shifted} loads shifted, largest ${Math.max(...shifts).toFixed(3)}`
      + ` (${shifts.map((value) => value.toFixed(3)).join(' ')})${moved.size ? `; moved: ${[...moved].join(', ')}` : ''}`);
  }
}
await browser.close();
