// The tab around the drill: the file name it was opened as, in a box's
// caption, and the frames' pixels going onto the canvas, once each.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { DrillPage, launch, hookedPageFile, pageFile } from './support.mjs';

let browser;
let folder;
before(async () => {
  browser = await launch();
  folder = fs.mkdtempSync(path.join(os.tmpdir(), 'calibro-tab-'));
});
after(async () => {
  await browser?.close();
  if (folder) fs.rmSync(folder, { recursive: true, force: true });
});

test('the error report\'s caption names the file as it is called, any letters too', async () => {
  for (const name of ['esercitazione-ù.html', 'perché è più.html', 'calibro (2).html', 'esercitazione-È日.html']) {
    const file = path.join(folder, name);
    fs.copyFileSync(hookedPageFile, file);
    const drill = await DrillPage.open(browser, { file });
    await drill.expectPicture('drill_animation_end', { timeout: 15000 });
    await drill.press('x');
    await drill.press('y');
    await drill.page.evaluate(() => {
      Module._calibro_test_raise_unhandled_error(5);
      Module._calibro_timer();
    });
    await drill.page.waitForSelector('#box[open]');
    const caption = await drill.page.$eval('#box-caption', (element) => element.textContent);
    assert.equal(caption, `Unhandled Error #5 - ${name}`);
    assert.deepEqual(drill.problems, []);
    await drill.close();
  }
});

test('frame after frame goes onto the canvas through one image', async () => {
  const drill = await DrillPage.open(browser, { file: pageFile });
  await drill.expectPicture('drill_animation_end', { timeout: 15000 });
  await drill.press('x');
  await drill.press('y');
  await drill.expectPicture('e2e_name');
  await drill.page.evaluate(() => {
    window.__images = 0;
    window.__frames = 0;
    const Original = window.ImageData;
    window.ImageData = new Proxy(Original, {
      construct(target, args) {
        window.__images += 1;
        return new target(...args);
      },
    });
    const draw = CalibroTab.draw;
    CalibroTab.draw = function (rgba, ...rest) {
      if (rgba) window.__frames += 1;
      return draw.call(this, rgba, ...rest);
    };
  });
  // A settled tab after each letter: each letter's frame is drawn.
  for (const letter of 'mario rossi') await drill.press(letter);
  await drill.expectPicture('drill_name_typing');
  const { images, frames } = await drill.page.evaluate(() => ({ images: window.__images, frames: window.__frames }));
  assert.ok(frames >= 11, `${frames} new frames drawn for eleven letters`);
  assert.equal(images, 0, `${images} images made for ${frames} frames`);
  await drill.close();
});

test('a frame goes onto the canvas once: a still screen and a new layout copy no pixels again', async () => {
  const drill = await DrillPage.open(browser, { file: hookedPageFile });
  await drill.expectPicture('drill_animation_end', { timeout: 15000 });
  await drill.press('x');
  await drill.press('y');
  await drill.expectPicture('e2e_name');
  await drill.page.evaluate(() => {
    window.__copies = 0;
    const put = CanvasRenderingContext2D.prototype.putImageData;
    CanvasRenderingContext2D.prototype.putImageData = function (...args) {
      window.__copies += 1;
      return put.apply(this, args);
    };
  });
  const copies = () => drill.page.evaluate(() => window.__copies);
  const canvasWidth = () => drill.page.$eval('#screen', (canvas) => canvas.width);

  // The drill waits for the name's first key through a run of display refreshes.
  await drill.page.evaluate(() => new Promise((resolve) => {
    let refreshes = 20;
    const next = () => (--refreshes === 0 ? resolve() : requestAnimationFrame(next));
    requestAnimationFrame(next);
  }));
  await drill.settle();
  assert.equal(await copies(), 0, 'pixels copied while the screen stood still');

  // Twice the picture's size and back: the canvas is cleared and drawn
  // again each time, with the same frame.
  for (const viewport of [{ width: 1400, height: 900 }, { width: 800, height: 600 }]) {
    const before = await canvasWidth();
    await drill.page.setViewport(viewport);
    await drill.page.waitForFunction((before) => document.getElementById('screen').width !== before, {}, before);
    await drill.settle();
    await drill.expectPicture('e2e_name');
  }
  assert.equal(await copies(), 0, 'pixels copied for a new layout of the same frame');

  // A changed frame is copied, as ever.
  for (const letter of 'mario rossi') await drill.press(letter);
  await drill.expectPicture('drill_name_typing');
  assert.ok(await copies() >= 1, 'the typed letters\' frames were not copied');
  assert.deepEqual(drill.problems, []);
  await drill.close();
});
