// The page for a screen reader: axe-core's WCAG 2.2 AA and best-practice
// rules on a desktop and on a phone, the tab's title, the canvas named for
// what the drill shows, and the drill's text rows announced once, in its
// own words, through the polite live region.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import { DrillPage, launch, browserKind } from './support.mjs';
import { openOn, phone, tap, key } from './touch_support.mjs';
import { announcedScreens, announcements, recordAnnouncements } from './scenarios.mjs';

const require = createRequire(import.meta.url);
const axeSource = fs.readFileSync(require.resolve('axe-core/axe.min.js'), 'utf8');
const chromium = browserKind === 'chromium';
const axeTags = ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa', 'wcag22a', 'wcag22aa', 'best-practice'];

let browser;
before(async () => { browser = await launch(); });
after(async () => { await browser?.close(); });

// axe's violations on the page as it stands, each as its rule and the
// elements it found. The page's policy allows inline scripts, so axe goes in
// as one.
async function violations(drill) {
  if (!(await drill.page.evaluate(() => typeof window.axe === 'object'))) {
    await drill.page.addScriptTag({ content: axeSource });
  }
  const found = await drill.page.evaluate((tags) => window.axe.run(document, { runOnly: { type: 'tag', values: tags } })
    .then((result) => result.violations.map((v) => `${v.id} (${v.impact}): ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`)),
  axeTags);
  return found;
}

const canvasName = (drill) => drill.page.$eval('#screen', (canvas) => canvas.getAttribute('aria-label'));

// The drill up to its first reading's magnified view, waiting for the answer.
async function toTheAnswer(drill, measure) {
  await drill.start('MARIO');
  await drill.openAt(measure);
  await drill.press(' ');
}

test('axe finds nothing on a desktop after the start and at a verdict, and the tab is named after the drill', async () => {
  const drill = await DrillPage.open(browser, { viewport: { width: 1280, height: 900 } });
  await drill.expectPicture('drill_animation_end', { timeout: 15000 });
  assert.deepEqual(await violations(drill), [], 'after the start');
  assert.equal(await drill.page.title(), 'Calibro — esercitazione di lettura');
  await toTheAnswer(drill, { tens: 0, units: 0, twentieths: 10 });
  await drill.answer('5');
  await drill.expectPicture('drill_verdict_wrong', { rows: [22, 24] });
  assert.deepEqual(await violations(drill), [], 'at a verdict');
  assert.deepEqual(drill.problems, []);
  await drill.close();
});

test('axe finds nothing on a phone with its keys shown and with the phone keyboard\'s field open', { skip: !chromium && 'touch emulation is Chromium\'s' }, async () => {
  const drill = await openOn(browser, phone, { language: 'it-IT' });
  await drill.expectPicture('drill_animation_end', { timeout: 15000 });
  assert.equal(await drill.page.evaluate(() => document.body.classList.contains('keys-shown')), true, 'the keypad is shown');
  assert.deepEqual(await violations(drill), [], 'the keys shown');
  await tap(drill, '#screen');
  await tap(drill, '#screen');
  await drill.expectPicture('e2e_name');
  await tap(drill, key('Lettere'));
  assert.equal(await drill.page.evaluate(() => document.activeElement.id), 'letters-field');
  assert.deepEqual(await violations(drill), [], 'the phone keyboard\'s field focused');
  assert.deepEqual(drill.problems, []);
  await drill.close();
});

test('each prompt is announced once in the drill\'s words, the typed field as it grows, and each verdict', async () => {
  const drill = await DrillPage.open(browser, { before: [[recordAnnouncements]] });
  // The opening animation flips its two pages some sixteen times: its one
  // text is its last prompt.
  await drill.expectPicture('drill_animation_end', { timeout: 15000 });
  assert.deepEqual(await announcements(drill), ['PREMI UN TASTO PER CONTINUARE...']);
  await announcedScreens(drill);
  assert.deepEqual(drill.problems, []);
  await drill.close();
});

test('text that the drill wrapped at the 80th column reads as it was written, and words apart stay apart', async () => {
  const drill = await DrillPage.open(browser);
  await drill.expectPicture('drill_animation_end', { timeout: 15000 });
  // Rows 27 to 29 of a taller page than the drill's, as the program tells them.
  const told = (rows) => drill.page.evaluate((rows) => {
    let changed = 0;
    for (const row of rows.map((r) => r[0])) changed |= 1 << (row - 1);
    CalibroTab.screenTextChanged(changed, rows.map((r) => `${r[1].padEnd(80)}\n`).join(''));
    return document.getElementById('screen-text').textContent;
  }, rows);
  const cases = [
    [[[27, '***  RISPOSTA ESATT'.padStart(80)], [28, 'A !! ***']], '*** RISPOSTA ESATTA !! ***'],
    [[[27, '***  RISPOSTA ESATT '.padStart(80)], [28, 'A !! ***']], '*** RISPOSTA ESATT A !! ***'],
    [[[27, '***  RISPOSTA ESATT'.padStart(80)], [29, 'PREMI']], '*** RISPOSTA ESATT PREMI'],
  ];
  for (const [rows, expected] of cases) {
    await told([[27, ''], [28, ''], [29, '']]);
    assert.equal(await told(rows), expected, JSON.stringify(rows));
  }
  assert.deepEqual(drill.problems, []);
  await drill.close();
});

test('the canvas is named for what the drill shows', async () => {
  const drill = await DrillPage.open(browser);
  await drill.expectPicture('drill_animation_end', { timeout: 15000 });
  const names = [['the opening animation\'s end', await canvasName(drill)]];
  await drill.press('x');
  await drill.expectPicture('drill_title');
  names.push(['the title', await canvasName(drill)]);
  await drill.press('y');
  await drill.expectPicture('e2e_name');
  names.push(['the name form', await canvasName(drill)]);
  await drill.type('mario\r');
  await drill.press('s');
  await drill.expectPicture('drill_count_start');
  names.push(['the count', await canvasName(drill)]);
  await drill.press('s');
  await drill.expectPicture('drill_overview_closed');
  names.push(['the closed caliper', await canvasName(drill)]);
  await drill.openAt({ tens: 7, units: 8, twentieths: 0 });
  await drill.expectPicture('drill_overview_open_78');
  names.push(['the opened caliper', await canvasName(drill)]);
  await drill.press(' ');
  await drill.expectPicture('drill_magnified_78mm', { rows: [2, 21] });
  names.push(['the magnified view', await canvasName(drill)]);
  await drill.press('F1');
  await drill.expectPicture('drill_exit_question');
  names.push(['the exit question', await canvasName(drill)]);
  assert.deepEqual(names, [
    ['the opening animation\'s end', 'calibro chiuso'],
    ['the title', 'titolo dell\'esercitazione'],
    ['the name form', 'nome dell\'alunno'],
    ['the count', 'scelta del numero di letture'],
    ['the closed caliper', 'calibro chiuso'],
    ['the opened caliper', 'calibro aperto'],
    ['the magnified view', 'scala principale e nonio ingranditi'],
    ['the exit question', 'domanda di uscita'],
  ]);
  assert.equal(await drill.page.$eval('#screen', (canvas) => canvas.getAttribute('role')), 'img');
  assert.deepEqual(drill.problems, []);
  await drill.close();
});

test('the statistics are announced once, whole, and the canvas is named for them', async () => {
  const drill = await DrillPage.open(browser, { before: [[recordAnnouncements]] });
  await drill.runMixedReadings();
  await drill.expectPicture('drill_statistics_mixed');
  const said = await announcements(drill);
  assert.equal(said.filter((text) => text.includes('STATISTICHE')).length, 1, 'once');
  assert.equal(said.at(-1), '******************* STATISTICHE ********************* NUMERO LETTURE: 10 NUMERO ERRORI: 4 '
    + 'NOME:MARIO RISPOSTE ESATTE: 7.05» 7.05 23.45» 23.45 12.3» 12.3 3» 3 60.15» 60.15 54.25» 54.25 '
    + 'RISPOSTE ERRATE: 5» .5 78.9» 78.95 45.65» 45.6 31.07» 31.7 STAMPARE I RISULTATI? [S/N]');
  assert.equal(await canvasName(drill), 'statistiche delle letture');
  assert.deepEqual(drill.problems, []);
  await drill.close();
});

test('axe finds nothing with the settings shown, in either language, nor with the 50-division view\'s keys on a phone', async () => {
  for (const language of ['it-IT', 'en-GB']) {
    const drill = await DrillPage.open(browser, { language, viewport: { width: 1280, height: 900 } });
    await drill.expectPicture('drill_animation_end', { timeout: 15000 });
    assert.equal(await drill.page.$eval('#settings', (section) => section.hidden), false, `${language}: the settings are shown`);
    assert.deepEqual(await violations(drill), [], language);
    await drill.close();
  }
  if (!chromium) return;
  const drill = await openOn(browser, phone, { query: '?vernier=50' });
  await drill.expectPicture('drill_animation_end', { rows: [23, 25], timeout: 15000 });
  assert.equal(await drill.page.$$eval('#keys .view-left, #keys .view-right', (keys) => keys.length), 2);
  assert.deepEqual(await violations(drill), [], 'the view\'s keys');
  await drill.close();
});
