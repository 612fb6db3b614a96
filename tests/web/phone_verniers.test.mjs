// A whole round with the 50-division vernier on a phone by touch alone,
// each measure read off the picture as a student reads it: the scales'
// white ticks, the view's first millimetre, the vernier line standing on a
// main-scale line, the view moved on with the keypad's right arrow while
// none does. One answer a least count too high is the round's one error.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, browserKind } from './support.mjs';
import { openOn, phone, tap, tapText, key, insertText } from './touch_support.mjs';

let browser;
before(async () => { browser = await launch(); });
after(async () => { await browser?.close(); });

// The x of each white pixel of picture row `y`.
function whiteColumns(image, y) {
  const xs = [];
  for (let x = 0; x < image.width; ++x) {
    const i = (y * image.width + x) * 3;
    if (image.pixels[i] === 255 && image.pixels[i + 1] === 255 && image.pixels[i + 2] === 255) xs.push(x);
  }
  return xs;
}

// The first millimetre of the view on the screen, as its heading names it.
async function viewStart(drill) {
  const text = await drill.page.$eval('#screen-text', (region) => region.textContent);
  const named = [...text.matchAll(/SCALA DA (\d+)/g)];
  assert.ok(named.length > 0, `no view named in ${text}`);
  return Number(named.at(-1)[1]);
}

// The reading in least counts, and one least count in hundredths of a
// millimetre, from the magnified view: the main scale's ticks on row 200,
// the vernier's on row 230, the plate's left edge (its zero) on row 281.
async function readOffPicture(drill) {
  let image = await drill.picture();
  let main = whiteColumns(image, 200);
  let vernier = whiteColumns(image, 230);
  const mainPx = main[1] - main[0];
  const vernierPx = vernier[1] - vernier[0];
  const divisions = mainPx / (mainPx - vernierPx);
  const zeroX = whiteColumns(image, 281)[0];
  const firstView = await viewStart(drill);
  const whole = firstView + Math.floor((zeroX - main[0]) / mainPx);
  for (let moves = 0; ; ++moves) {
    const zeroHere = zeroX - ((await viewStart(drill)) - firstView) * mainPx;
    const on = vernier.find((x) => main.includes(x));
    if (on !== undefined) {
      const line = Math.round((on - zeroHere) / vernierPx);
      return { counts: whole * divisions + (line === divisions ? 0 : line), hundredths: ((mainPx - vernierPx) * 100) / mainPx };
    }
    assert.ok(moves < 6, 'no vernier line on a main-scale line in any view');
    await tap(drill, key('Vista a destra'));
    image = await drill.picture();
    main = whiteColumns(image, 200);
    vernier = whiteColumns(image, 230);
  }
}

// Least counts as typed: "23.14", "7.2", "0".
function typed(counts, hundredths) {
  const all = counts * hundredths;
  const rest = all % 100;
  const text = rest === 0 ? String(all / 100) : `${Math.floor(all / 100)}.${String(rest).padStart(2, '0').replace(/0$/, '')}`;
  return text.startsWith('0.') ? text.slice(1) : text;
}

const measures = [[0, 0, 0], [2, 3, 7], [7, 8, 49], [0, 9, 1], [4, 5, 25], [1, 0, 48], [6, 1, 3], [3, 3, 10], [5, 7, 46], [0, 0, 1]];

test('a phone plays a round with the 50-division vernier by touch, reading each measure off the picture', { skip: browserKind !== 'chromium' && 'touch emulation is Chromium\'s' }, async () => {
  const drill = await openOn(browser, phone, { query: '?vernier=50' });
  await drill.expectPicture('drill_animation_end', { rows: [23, 25], timeout: 15000 });
  await tap(drill, '#screen');
  await drill.expectPicture('drill_title');
  await tap(drill, '#screen');
  await drill.expectPicture('e2e_name');
  await tap(drill, key('Lettere'));
  await insertText(drill, 'giulia');
  await tap(drill, key('Invio'));
  await tap(drill, key('S'));
  await tap(drill, key('S'));
  const wrongAt = 2;
  for (const [index, [tens, units, steps]] of measures.entries()) {
    await drill.openAt({ tens, units, twentieths: steps, divisions: 50 });
    await tap(drill, '#screen');
    const { counts, hundredths } = await readOffPicture(drill);
    assert.equal(counts, (tens * 10 + units) * 50 + steps, `reading ${index + 1}`);
    const answer = typed(index === wrongAt ? counts + 1 : counts, hundredths);
    await tapText(drill, answer);
    if (answer.length < 5) await tap(drill, key('Invio'));
    await tap(drill, key('S'));
    await tap(drill, '#screen');
  }
  const text = await drill.page.$eval('#screen-text', (region) => region.textContent);
  assert.match(text, /NUMERO LETTURE: 10 NUMERO ERRORI: 1(?!\d)/);
  assert.deepEqual(drill.problems, []);
  await drill.close();
});
