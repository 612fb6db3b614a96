// Whole rounds on a phone by touch alone, each measure read off the
// picture as a student reads it: the scales' white ticks, the view's first
// millimetre, the vernier line standing on a main-scale line, the view
// moved on with the keypad's right arrow while none does. With a zero
// error the error is read so off the closed caliper's magnified view first,
// and the answer is the reading less it. One wrong answer is the round's
// one error.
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

// The first millimetre of the view on the screen, as its heading names it,
// or where the view is not named, the main scale's first centimetre: the
// first of the numbers read over the scales.
async function viewStart(drill) {
  const text = await drill.page.$eval('#screen-text', (region) => region.textContent);
  const named = [...text.matchAll(/SCALA DA (-?\d+)/g)];
  if (named.length > 0) return Number(named.at(-1)[1]);
  const numbers = text.match(/(?:^| )(-?\d+)(?: -?\d+){2,}(?: |$)/);
  assert.ok(numbers, `no view named and no scale numbered in ${text}`);
  return 10 * Number(numbers[1]);
}

// The reading in least counts (below 0 where the vernier's zero stands left
// of the main scale's), and one least count in hundredths of a millimetre,
// from the magnified view: the main scale's ticks on row 200, the
// vernier's on row 230, the plate's left edge (its zero) on row 281.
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

// The rounds: the link, the measures drawn, with a zero error the errors
// (each reading's moment chosen to leave the next its error; the first
// comes from the drill's starting seed, and with a measure asked for, only
// some errors follow from a seed's low byte, which is the same whatever the
// moment), and the one wrong answer, in least counts, from the measure and
// the reading read off the picture.
const rounds = [
  { link: '?vernier=50', divisions: 50,
    measures: [[0, 0, 0], [2, 3, 7], [7, 8, 49], [0, 9, 1], [4, 5, 25], [1, 0, 48], [6, 1, 3], [3, 3, 10], [5, 7, 46], [0, 0, 1]],
    wrongAt: 2, wrong: 'a least count too high', wrongAnswer: ({ measure }) => measure + 1 },
  { link: '?vernier=10&zero-error', divisions: 10,
    measures: [[0, 0, 0], [2, 3, 7], [7, 8, 9], [0, 9, 1], [4, 5, 5], [1, 0, 8], [6, 1, 3], [3, 3, 2], [5, 7, 6], [0, 0, 1]],
    zeroErrors: [4, -5, 2, -5, 1, -1, 5, -2, 3, -4],
    wrongAt: 2, wrong: 'the reading with its zero error', wrongAnswer: ({ reading }) => reading },
];

for (const { link, divisions, measures, zeroErrors = [], wrongAt, wrong, wrongAnswer } of rounds) {
  test(`a phone plays a round of ${link} by touch, reading each measure off the picture, one answer ${wrong}`, { skip: browserKind !== 'chromium' && 'touch emulation is Chromium\'s' }, async () => {
    const drill = await openOn(browser, phone, { query: link });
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
    for (const [index, [tens, units, steps]] of measures.entries()) {
      const reading = `reading ${index + 1}`;
      let zero = 0;
      await drill.openAt({ tens, units, counts: steps, divisions, nextZeroError: zeroErrors[index + 1],
        atZeroView: async () => { zero = (await readOffPicture(drill)).counts; }, goOn: () => tap(drill, '#screen') });
      assert.equal(zero, zeroErrors[index] ?? 0, `${reading}: the zero error read off the closed caliper`);
      await tap(drill, '#screen');
      const { counts, hundredths } = await readOffPicture(drill);
      const measure = counts - zero;
      assert.equal(measure, (tens * 10 + units) * divisions + steps, reading);
      const answer = typed(index === wrongAt ? wrongAnswer({ measure, reading: counts }) : measure, hundredths);
      await tapText(drill, answer);
      if (answer.length < 5) await tap(drill, key('Invio'));
      await tap(drill, key('S'));
      const verdict = await drill.page.$eval('#screen-text', (region) => region.textContent);
      if (index === wrongAt) assert.match(verdict, new RegExp(`RISPOSTA ERRATA \\*\\*\\* : LA MISURA E' ${typed(measure, hundredths)} `), reading);
      else assert.match(verdict, /RISPOSTA ESATTA/, reading);
      await tap(drill, '#screen');
    }
    const text = await drill.page.$eval('#screen-text', (region) => region.textContent);
    assert.match(text, /NUMERO LETTURE: 10 NUMERO ERRORI: 1(?!\d)/);
    assert.match(text, new RegExp(`CALIBRO: NONIO 1/${divisions}${drill.zeroError ? ', ERRORE DI ZERO' : ''} `));
    assert.deepEqual(drill.problems, []);
    await drill.close();
  });
}
