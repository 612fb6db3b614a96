// The page's link sets the drill's options as the desktop's command line
// does (calibro.html?vernier=50&zero-error&explain), read by the program's
// own rules; a malformed one keeps the drill from starting and names the
// parameter, and a learning platform's own parameters are passed over.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { DrillPage, launch } from './support.mjs';
import { toTheClosedCaliper, vernierRound, vernierRounds, zeroErrorRound, zeroErrorRounds } from './scenarios.mjs';

let browser;
before(async () => { browser = await launch(); });
after(async () => { await browser?.close(); });

// Whether the start-failure note is shown, and its lines.
async function startFailure(drill) {
  const shown = await drill.page.waitForFunction(() => {
    const failure = document.getElementById('start-failure');
    return getComputedStyle(failure).display !== 'none' && failure.textContent !== '' ? failure : null;
  }, { timeout: 10000 }).catch(() => null);
  if (!shown) return null;
  return drill.page.evaluate(() => [...document.getElementById('start-failure').querySelectorAll('p')].map((p) => p.textContent));
}

test('the link\'s options start the drill with their caliper and their explanations', async () => {
  const cases = [
    { query: '?vernier=50', closed: 'drill_vernier50_overview_closed' },
    { query: '?lms_user=17&vernier=10&return=https%3A%2F%2Fexample.org', closed: 'drill_vernier10_overview_closed' },
    { query: '?explain', closed: 'drill_overview_closed', explained: true },
  ];
  for (const { query, closed, explained } of cases) {
    const drill = await DrillPage.open(browser, { query });
    // The opening animation draws the link's caliper: its last row only.
    await toTheClosedCaliper(drill, closed);
    if (explained) {
      await drill.openAt({ tens: 2, units: 3, twentieths: 9 });
      await drill.press(' ');
      await drill.answer('23.9');
      await drill.press(' ');
      await drill.expectPicture('drill_explanation_23_45');
    }
    assert.deepEqual(drill.problems, [], query);
    await drill.close();
  }
});

test('the link\'s verniers draw the opened caliper and its magnified views as the Linux drill does', async () => {
  for (const { divisions, readings } of vernierRounds) {
    const drill = await DrillPage.open(browser, { query: `?vernier=${divisions}` });
    await vernierRound(drill, divisions, readings);
    await drill.close();
  }
});

test('the link\'s zero error draws the closed caliper, its magnified view and the reading as the Linux drill does', async () => {
  for (const round of zeroErrorRounds) {
    const drill = await DrillPage.open(browser, { query: round.query });
    await zeroErrorRound(drill, round);
    await drill.close();
  }
});

test('a malformed parameter of the link is refused in place of the picture, named, in the browser\'s language', async () => {
  const words = {
    it: { heading: 'L\'esercitazione non può partire con questo collegamento.', cause: 'Il collegamento ha un parametro non valido',
      advice: 'Il collegamento accetta vernier=10, vernier=20 o vernier=50, zero-error ed explain, ciascuno una volta sola: chiedi all\'insegnante il collegamento giusto.' },
    en: { heading: 'The drill cannot start with this link.', cause: 'The link has a parameter that is not valid',
      advice: 'The link takes vernier=10, vernier=20 or vernier=50, zero-error and explain, each once only: ask the teacher for the right link.' },
  };
  const cases = [
    { query: '?vernier=abc', refused: 'vernier=abc' },
    { query: '?vernier=15&explain', refused: 'vernier=15' },
    { query: '?explain&course=4&explain', refused: 'explain' },
    { query: '?zero-error=1', refused: 'zero-error=1' },
  ];
  for (const { query, refused } of cases) {
    for (const [language, lang] of [['it-IT', 'it'], ['en-US', 'en']]) {
      const drill = await DrillPage.open(browser, { language, query });
      const lines = await startFailure(drill);
      const canvasShown = await drill.page.evaluate(() => {
        const canvas = document.getElementById('screen');
        return canvas.getClientRects().length > 0 && getComputedStyle(canvas).visibility !== 'hidden';
      });
      const w = words[lang];
      assert.deepEqual({ lines, canvasShown }, { lines: [w.heading, `${w.cause}: ${refused}`, w.advice], canvasShown: false },
        `${query}, ${language}`);
      assert.deepEqual(drill.problems, [], query);
      await drill.close();
    }
  }
});
