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

// Every change of the live region, as the text it then held: installed
// before the page's script, so that nothing it announces is missed.
function recordAnnouncements() {
  window.__announcements = [];
  document.addEventListener('DOMContentLoaded', () => {
    const region = document.getElementById('screen-text');
    if (!region) return;
    new MutationObserver((records) => {
      for (let i = 0; i < records.length; ++i) window.__announcements.push(region.textContent);
    }).observe(region, { childList: true, subtree: true, characterData: true });
  });
}

const announcements = (drill) => drill.page.evaluate(() => window.__announcements);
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
  assert.equal(await drill.page.title(), 'Calibro — esercitazione di lettura');
  assert.deepEqual(await violations(drill), [], 'after the start');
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

// Key after key, each one's picture drawn before the next: one frame, one announcement.
async function pressEach(drill, keys) {
  for (const k of keys) await drill.press(k);
}

test('each prompt is announced once in the drill\'s words, the typed field as it grows, and each verdict', async () => {
  const drill = await DrillPage.open(browser, { before: [[recordAnnouncements]] });
  const since = async (count) => (await announcements(drill)).slice(count);
  // The opening animation flips its two pages some sixteen times: its one
  // text is its last prompt.
  await drill.expectPicture('drill_animation_end', { timeout: 15000 });
  assert.deepEqual(await announcements(drill), ['PREMI UN TASTO PER CONTINUARE...']);
  await drill.press('x');
  await drill.expectPicture('drill_title');
  assert.deepEqual(await since(1), ['PROGRAMMA ESERITAZIONI LETTURE CALIBRO VENTESIMALE '
    + 'by Tarvenolistra VERSIONE 06/01/96 PER TERMINARE PREMERE F1']);
  await drill.press('y');
  await drill.expectPicture('e2e_name');
  await pressEach(drill, ['m', 'a', 'Backspace', 'a', 'Enter']);
  assert.deepEqual(await since(2), ['NOME ALUNNO:', 'M', 'MA', 'M', 'MA', 'CONFERMI ? [S/N]']);
  await drill.press('s');
  await drill.expectPicture('drill_count_start');
  await drill.press('s');

  // The closed caliper's five seconds, the opened caliper's, then the
  // magnified view with its header, its numbers and the prompt at once.
  const counted = (await announcements(drill)).length;
  await drill.openAt({ tens: 0, units: 0, twentieths: 10 });
  await drill.press(' ');
  // The main scale's centimetres and the vernier's numbers are rows of the screen too.
  assert.deepEqual(await since(counted), ['LETT. IMPOSTATE: 10 ---> LETTURA nº 1 ERRORI >> 0 << 0 1 2 3 '
    + '0 1 2 3 4 5 6 7 8 9 10 ***** INSERIRE RISPOSTA ***** MISURA:']);

  await pressEach(drill, ['5', 'Enter', 's']);
  await drill.expectPicture('drill_verdict_wrong', { rows: [22, 24] });
  assert.deepEqual(await since(counted + 1), ['5', 'CONFERMI ? [S/N]',
    '*** RISPOSTA ERRATA *** : LA MISURA E\' .5 PREMI UN TASTO PER CONTINUARE...']);
  assert.equal(await drill.page.$eval('#screen-text', (region) => region.getAttribute('aria-live')), 'polite');

  await drill.press(' ');
  await drill.openAt({ tens: 2, units: 3, twentieths: 9 });
  await drill.press(' ');
  await pressEach(drill, [...'23.45', 's']);
  await drill.expectPicture('drill_verdict_right', { rows: [22, 24] });
  assert.equal(await drill.page.$eval('#screen-text', (region) => region.textContent),
    '*** RISPOSTA ESATTA !! *** PREMI UN TASTO PER CONTINUARE...', 'the blanks between the words read as one');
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
