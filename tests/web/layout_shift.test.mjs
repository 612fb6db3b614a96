// Nothing moves when the program starts: the picture, the keys and the note
// are at their laid-out places from the first paint, on phones and tablets
// (Chromium's emulation), with the processor slowed so that the browser
// paints before the program's runtime is ready, as a slow phone does.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { DrillPage, launch, browserKind, watchPage } from './support.mjs';
import { phone, tablet } from './touch_support.mjs';

let browser;
before(async () => { browser = await launch(); });
after(async () => { await browser?.close(); });

const skip = browserKind !== 'chromium' && 'layout shifts and device emulation are Chromium\'s';

// Before the page's script: every layout shift of the load, with the
// elements that moved (those the browser marks as after an input too: it
// marks so the shifts of a load the protocol reloaded).
function watchLayoutShifts() {
  window.__shifts = [];
  new PerformanceObserver((list) => {
    for (const entry of list.getEntries()) {
      window.__shifts.push({ value: entry.value, moved: entry.sources.map((source) => source.node?.id || source.node?.nodeName || '?') });
    }
  }).observe({ type: 'layout-shift', buffered: true });
}

// The page loaded on `device` with the processor `slowdown` times slower:
// the layout shifts until its first picture has settled.
async function shiftsOfALoad(device, slowdown) {
  const drill = await DrillPage.open(browser, { viewport: device, before: [[watchLayoutShifts]] });
  const cdp = await drill.page.createCDPSession();
  await cdp.send('Emulation.setCPUThrottlingRate', { rate: slowdown });
  await drill.page.reload();
  await drill.page.evaluate(watchPage);
  await drill.expectPicture('drill_animation_end', { timeout: 60000 });
  await drill.settle();
  const shifts = await drill.page.evaluate(() => window.__shifts);
  await cdp.send('Emulation.setCPUThrottlingRate', { rate: 1 });
  await drill.close();
  return shifts;
}

const turned = (device) => ({ ...device, width: device.height, height: device.width, isLandscape: true });

test('a phone or a tablet loading the page on a slow processor sees no layout shift', { skip }, async () => {
  for (const [name, device] of [['phone', phone], ['phone, landscape', turned(phone)], ['tablet', tablet]]) {
    assert.deepEqual(await shiftsOfALoad(device, 10), [], name);
  }
});
