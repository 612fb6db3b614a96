// The keys around the drill in the browser: the pause, the full-screen
// cycle, keys the page takes away from the browser, the end and the
// page's language.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { DrillPage, launch, sleep, firstDifference, browserKind, readGolden } from './support.mjs';
import { breakKeyEnds, endAndStartAgain, keysTakenFromTheBrowser, pauseHoldsTheAnimation, startAgainCases } from './scenarios.mjs';

let browser;
before(async () => { browser = await launch(); });
after(async () => { await browser?.close(); });

test('Pause freezes the opening animation and the next key only resumes it', async () => {
  const drill = await DrillPage.open(browser);
  await pauseHoldsTheAnimation(drill);
  await drill.close();
});

test('F1 and N go on where the drill was; F1, S and a key end it, and its button starts again by key or mouse', async () => {
  for (const how of startAgainCases) {
    const drill = await DrillPage.open(browser, { language: how.language });
    await endAndStartAgain(drill, how);
    await drill.close();
  }
});

test('Ctrl+Pause and Ctrl+Scroll Lock end the drill at once', async () => {
  // Firefox's remote protocol has no Scroll Lock key to send.
  for (const key of browserKind === 'firefox' ? ['Pause'] : ['Pause', 'ScrollLock']) {
    const drill = await DrillPage.open(browser);
    await breakKeyEnds(drill, { key });
    await drill.close();
  }
});

test('keys the drill takes do not also scroll, navigate or open the browser\'s help', async () => {
  const drill = await DrillPage.open(browser, { viewport: { width: 700, height: 300 } });
  await keysTakenFromTheBrowser(drill, [
    ['F1', true], [' ', true], ['Backspace', true], ['ArrowDown', true], ['PageDown', true], ['End', true],
    ['Enter', true], ['KeyA', true], ['Digit5', true], ['Shift', true],
    // Not the drill's: left to the browser and the system.
    ['Meta', false],
    // Firefox's remote protocol has no Caps Lock key to send.
    ...(browserKind === 'firefox' ? [] : [['CapsLock', false]]),
  ], { KeyA: 'a', Digit5: '5' });
  await drill.close();
});

test('the browser keeps Tab, reload, its full screen, its tools and zoom; the drill sees none of them', async () => {
  const drill = await DrillPage.open(browser);
  await drill.expectPicture('drill_animation_end', { timeout: 15000 });
  await drill.press('x');
  await drill.press('y');
  await drill.expectPicture('e2e_name');
  // Sent by the page's script, so that the browser does not act on them
  // here: whether the page left each to the browser.
  const keys = [
    { key: 'Tab', code: 'Tab' },
    { key: 'Tab', code: 'Tab', shiftKey: true },
    { key: 'F5', code: 'F5' },
    { key: 'r', code: 'KeyR', ctrlKey: true },
    { key: 'R', code: 'KeyR', ctrlKey: true, shiftKey: true },
    { key: 'F11', code: 'F11' },
    { key: 'F12', code: 'F12' },
    { key: '+', code: 'BracketRight', ctrlKey: true },
    { key: '=', code: 'Equal', ctrlKey: true },
    { key: '-', code: 'Minus', ctrlKey: true },
    { key: '0', code: 'Digit0', ctrlKey: true },
    { key: '+', code: 'NumpadAdd', ctrlKey: true },
    { key: '+', code: 'Equal', metaKey: true },
  ];
  const taken = await drill.page.evaluate((keys) => keys.map((init) => {
    const down = new KeyboardEvent('keydown', { ...init, bubbles: true, cancelable: true });
    document.body.dispatchEvent(down);
    document.body.dispatchEvent(new KeyboardEvent('keyup', { ...init, bubbles: true, cancelable: true }));
    return down.defaultPrevented;
  }), keys);
  assert.deepEqual(taken.map((prevented, i) => [JSON.stringify(keys[i]), prevented]),
    keys.map((key) => [JSON.stringify(key), false]));
  await drill.settle();
  // None reached the drill: the name field is as it was, and takes letters.
  await drill.expectPicture('e2e_name', { timeout: 0 });
  await drill.type('mario rossi');
  await drill.expectPicture('drill_name_typing');
  await drill.close();
});

test('Tab and Shift+Tab move the focus out of the page, and the drill takes the keys again after', async () => {
  const drill = await DrillPage.open(browser);
  await drill.expectPicture('drill_animation_end', { timeout: 15000 });
  await drill.press('x');
  await drill.press('y');
  await drill.expectPicture('e2e_name');
  await drill.page.evaluate(() => {
    window.__focus = [];
    window.addEventListener('blur', () => window.__focus.push('blur'));
    window.addEventListener('focus', () => window.__focus.push('focus'));
  });
  const blurs = () => drill.page.evaluate(() => window.__focus.filter((event) => event === 'blur').length);
  // Through whatever the page holds that takes the focus, and out, either way.
  // Firefox's headless browser keeps the focus away once it left, and
  // nothing its protocol sends brings it back: there only Tab is tried.
  // One press more than the page has controls to stop at.
  const stops = await drill.page.evaluate(() => [...document.querySelectorAll('button, input, select, [tabindex]')]
    .filter((element) => element.tabIndex >= 0 && element.getClientRects().length > 0).length);
  for (const shift of browserKind === 'firefox' ? [false] : [false, true]) {
    const before = await blurs();
    let presses = 0;
    while ((await blurs()) === before && presses <= stops) {
      if (shift) await drill.page.keyboard.down('Shift');
      await drill.page.keyboard.press('Tab');
      if (shift) await drill.page.keyboard.up('Shift');
      await sleep(100);
      ++presses;
    }
    assert.ok((await blurs()) > before, `the page lost the focus after ${presses} ${shift ? 'Shift+Tab' : 'Tab'}`);
  }
  // Back, the drill takes the keys again. (A headless browser has no
  // controls of its own to take the focus: where it went is the browser's
  // affair, and the protocol sends the keys to the page either way.)
  await drill.settle();
  await drill.expectPicture('e2e_name', { timeout: 0 });
  // Wherever the focus came back, letters are the drill's; Space and Enter
  // would press an on-screen key that has it, so a click on the picture
  // gives it to the page before the space.
  await drill.type('mario');
  await drill.page.click('#screen');
  await drill.type(' rossi');
  await drill.expectPicture('drill_name_typing');
  await drill.close();
});

test('a drill paused with Num Lock on stays paused across Alt+Tab away and back', async () => {
  const drill = await DrillPage.open(browser);
  // The drill drawing: its first frame asked for. (Not a count of frames:
  // a busy machine joins the opening animation's steps into fewer.)
  await drill.page.waitForFunction(() => window.__activity.frames > 0, { timeout: 15000 });
  // Events as a keyboard with Num Lock on sends them; the page can only
  // learn the lock states from its events.
  const send = (type, key, code, extra = {}) => drill.page.evaluate((type, key, code, extra) => {
    document.body.dispatchEvent(new KeyboardEvent(type, { key, code, modifierNumLock: true, bubbles: true, cancelable: true,
      ...extra }));
  }, type, key, code, extra);
  // Alt held from before the pause, and Tab to the system: the window loses
  // the focus with Alt down, and Alt comes up when the student is back.
  await send('keydown', 'Alt', 'AltLeft', { altKey: true });
  await send('keydown', 'Pause', 'Pause', { altKey: true });
  await send('keyup', 'Pause', 'Pause', { altKey: true });
  await drill.settle();
  const frozen = await drill.picture();
  assert.notEqual(firstDifference(readGolden('drill_animation_end'), frozen), null, 'paused before the animation\'s end');
  await drill.page.evaluate(() => window.dispatchEvent(new Event('blur')));
  await sleep(700);
  assert.equal(firstDifference(frozen, await drill.picture()), null, 'held while away');
  await drill.page.evaluate(() => window.dispatchEvent(new Event('focus')));
  await send('keyup', 'Alt', 'AltLeft');
  await sleep(1500);
  assert.equal(firstDifference(frozen, await drill.picture()), null, 'held after coming back');
  // The next key resumes it, as before.
  await send('keydown', 'x', 'KeyX');
  await send('keyup', 'x', 'KeyX');
  await drill.expectPicture('drill_animation_end', { timeout: 15000 });
  await drill.close();
});

test('Alt+Enter walks the full-screen positions and back; leaving full screen by the browser starts the cycle anew', async () => {
  const drill = await DrillPage.open(browser, { viewport: { width: 1000, height: 700 } });
  await drill.expectPicture('drill_animation_end', { timeout: 15000 });
  await drill.page.evaluate(() => {
    const draw = CalibroTab.draw;
    CalibroTab.draw = function (...args) {
      window.__lastDraw = args.slice(1);
      return draw.apply(this, args);
    };
  });
  const position = async () => {
    await drill.page.evaluate(() => window.dispatchEvent(new Event('resize')));
    await drill.settle();
    return drill.page.evaluate(() => {
      const canvas = document.getElementById('screen');
      const [width, height, fullScreen, smoothing, left, top, areaWidth, areaHeight] = window.__lastDraw;
      return {
        fullScreen: document.fullscreenElement !== null,
        canvas: `${canvas.width}×${canvas.height}`,
        drawn: { fullScreen, smoothing, area: [left, top, areaWidth, areaHeight] },
        window: `${window.innerWidth}×${window.innerHeight}`,
      };
    });
  };
  const windowed = await position();
  // 1000 × 700 holds the picture once, beside the note below it.
  assert.equal(windowed.canvas, '640×350');
  assert.deepEqual(windowed.drawn, { fullScreen: false, smoothing: false, area: [0, 0, 640, 350] });

  const expected = [
    { smoothing: false, aspect: false },
    { smoothing: true, aspect: false },
    { smoothing: false, aspect: true },
    { smoothing: true, aspect: true },
  ];
  for (const step of expected) {
    await drill.chord('Alt', 'Enter');
    const now = await position();
    assert.equal(now.fullScreen, true, JSON.stringify(step));
    const [width, height] = now.window.split('×').map(Number);
    assert.equal(now.canvas, `${width}×${height}`, 'the canvas fills the screen');
    assert.equal(now.drawn.smoothing, step.smoothing);
    if (step.aspect) {
      // The screen is squarer than 640 × 350: the picture's full width,
      // centred between black bars above and below.
      assert.ok(width / height < 640 / 350);
      const pictureHeight = Math.trunc(width / (640 / 350));
      assert.deepEqual(now.drawn.area,
        [0, Math.trunc(height / 2) - Math.trunc(pictureHeight / 2), width, pictureHeight]);
      const corner = await drill.page.evaluate(() =>
        Array.from(document.getElementById('screen').getContext('2d').getImageData(0, 0, 1, 1).data));
      assert.deepEqual(corner, [0, 0, 0, 255], 'a black bar');
    } else {
      assert.deepEqual(now.drawn.area, [0, 0, width, height]);
    }
  }
  await drill.chord('Alt', 'Enter');
  const back = await position();
  assert.equal(back.fullScreen, false);
  assert.deepEqual(back.drawn, windowed.drawn);
  await drill.expectPicture('drill_animation_end', { timeout: 0 });

  // Into full screen and out by the browser's own control: windowed again,
  // and the next Alt+Enter is the cycle's first position.
  await drill.chord('Alt', 'Enter');
  await drill.chord('Alt', 'Enter');
  assert.equal((await position()).drawn.smoothing, true);
  await drill.page.evaluate(() => document.exitFullscreen());
  const left = await position();
  assert.equal(left.fullScreen, false);
  assert.deepEqual(left.drawn, windowed.drawn);
  await drill.chord('Alt', 'Enter');
  const again = await position();
  assert.equal(again.fullScreen, true);
  assert.equal(again.drawn.smoothing, false);
  assert.deepEqual(again.drawn.area.slice(0, 2), [0, 0]);
  await drill.close();
});

test('on a high-resolution screen the picture is the largest whole multiple that fits, drawn sharp', async () => {
  const drill = await DrillPage.open(browser, { viewport: { width: 800, height: 600, deviceScaleFactor: 2 } });
  await drill.expectPicture('drill_animation_end', { timeout: 15000 });
  const layout = await drill.page.evaluate(() => {
    const canvas = document.getElementById('screen');
    const box = canvas.getBoundingClientRect();
    const style = getComputedStyle(canvas);
    return { backing: `${canvas.width}×${canvas.height}`, css: `${box.width}×${box.height}`,
      leftDevicePixels: box.left * devicePixelRatio, border: style.borderWidth, padding: style.padding };
  });
  assert.equal(layout.backing, '1280×700');
  assert.equal(layout.css, '640×350');
  assert.equal(layout.leftDevicePixels, Math.round(layout.leftDevicePixels), 'on a whole device pixel');
  assert.equal(layout.border, '0px');
  assert.equal(layout.padding, '0px');
  await drill.close();
});
