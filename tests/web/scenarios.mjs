// The page's scenarios that every browser runs: each takes a drill (a
// DrillPage of support.mjs, or the WebKitDrillPage of webkit/ over a
// WebDriver session), drives it and makes its checks, so that the Chromium,
// Firefox and WebKit test files say each scenario once and differ only where
// their browsers do, through the options named here.
//
// Not named *.test.mjs: the runs pick it up only through the files that
// import it.
import assert from 'node:assert/strict';
import { browserKind, firstDifference, sleep, watchPage } from './support.mjs';

// How element `id` is displayed.
export const display = (drill, id) => drill.page.evaluate((id) => getComputedStyle(document.getElementById(id)).display, id);

export const ended = async (drill) => (await display(drill, 'ended')) === 'block';

// The page's errors and console errors since it opened: the browser's own
// protocol reports them for a DrillPage; under WebKit's WebDriver the page
// keeps its own record.
export const problems = (drill) => (typeof drill.errors === 'function' ? drill.errors() : drill.problems);

// From the opening animation through the title, the name (corrected once),
// the count and its rows, to the first reading's verdict, as the Linux
// reference pictures.
export async function toTheFirstVerdict(drill) {
  await drill.expectPicture('drill_animation_end', { timeout: 15000 });
  await drill.press('x');
  await drill.expectPicture('drill_title');
  await drill.press('y');
  await drill.type('mario rossi');
  await drill.expectPicture('drill_name_typing');
  await drill.press('Backspace');
  await drill.type('i');
  await drill.expectPicture('drill_name_typing');
  await drill.press('Enter');
  await drill.press('s');
  await drill.expectPicture('drill_count_start');
  // Each row goes on from the one before it.
  for (const [keys, picture] of [['-', 'drill_count_minus_wrap'], ['+', 'drill_count_plus_wrap'],
    ['++', 'drill_count_plus'], ['-', 'e2e_count_20'], ['-', 'drill_count_start']]) {
    await drill.type(keys);
    await drill.expectPicture(picture);
  }
  await drill.press('s');
  await drill.expectPicture('drill_overview_closed');

  await drill.openAt({ tens: 2, units: 3, twentieths: 9 });
  await drill.press(' ');
  await drill.expectPicture('drill_reading_header', { rows: [1, 1] });
  await drill.answer('23.45');
  await drill.expectPicture('drill_verdict_right', { rows: [22, 24] });
}

// What the browser's driver reports of the page's requests: 'all' of them
// (Chromium's protocol, the file's own included), 'beyond the file'
// (Firefox's, which leaves the file's own out), or 'none' (WebKit's
// WebDriver). The page's own resource entries are checked in every browser.
// That of the browser the puppeteer runs drive: Firefox's remote protocol
// does not report the file's own request.
export const puppeteerRequestLog = browserKind === 'chromium' ? 'all' : 'beyond the file';

export async function expectNoRequests(drill, { requestLog }) {
  if (requestLog !== 'none') {
    assert.deepEqual(drill.requests.filter((url) => !url.startsWith('file:')), [], 'requests beyond the file');
  }
  if (requestLog === 'all') assert.equal(drill.requests.length, 1, 'the file itself, once');
  assert.deepEqual(await drill.page.evaluate(() => performance.getEntriesByType('resource').map((entry) => entry.name)), [],
    'resources the page fetched');
}

// A whole run: every screen as the Linux reference pictures, the exit
// question, the end; and the page fetched and stored nothing and raised no
// error.
export async function everyScreen(drill, { requestLog }) {
  await toTheFirstVerdict(drill);
  await drill.press(' ');

  await drill.openAt({ tens: 0, units: 0, twentieths: 10 });
  await drill.press(' ');
  await drill.answer('5');
  await drill.expectPicture('drill_verdict_wrong', { rows: [22, 24] });
  await drill.press(' ');

  await drill.openAt({ tens: 7, units: 8, twentieths: 0 });
  await drill.expectPicture('drill_overview_open_78');
  await drill.press(' ');
  await drill.expectPicture('drill_magnified_78mm', { rows: [2, 21] });

  await drill.press('F1');
  await drill.expectPicture('drill_exit_question');
  await drill.press('n');
  await drill.press('F1');
  await drill.press('s');
  await drill.expectPicture('drill_program_end_row', { rows: [24, 25] });
  assert.equal(await display(drill, 'ended'), 'none');
  await drill.press('x');
  assert.equal(await display(drill, 'ended'), 'block');
  assert.equal(await display(drill, 'stage'), 'none');

  await expectNoRequests(drill, { requestLog });
  const stored = await drill.page.evaluate(async () => ({
    cookies: document.cookie,
    local: localStorage.length,
    session: sessionStorage.length,
    databases: indexedDB.databases ? (await indexedDB.databases()).length : 0,
  }));
  assert.deepEqual(stored, { cookies: '', local: 0, session: 0, databases: 0 });
  assert.deepEqual(await problems(drill), []);
}

// Pause holds the opening animation; the next key only resumes it.
export async function pauseHoldsTheAnimation(drill) {
  // The drill drawing: its first frame asked for. (Not a count of frames:
  // a busy machine joins the opening animation's steps into fewer.)
  await drill.page.waitForFunction(() => window.__activity.frames > 0, { timeout: 15000 });
  await drill.page.keyboard.press('Pause');
  await drill.settle();
  const frozen = await drill.picture();
  await sleep(1500);
  assert.equal(firstDifference(frozen, await drill.picture()), null, 'the picture held while paused');
  await drill.press('x');
  await drill.expectPicture('drill_animation_end', { timeout: 15000 });
  await sleep(300);
  await drill.expectPicture('drill_animation_end', { timeout: 0 });
  await drill.press('y');
  await drill.expectPicture('drill_title');
}

// The ways to start again from the end's button, with the button's text in
// the page's language.
export const startAgainCases = [
  { language: 'it-IT', again: 'Ricomincia', how: 'mouse' },
  { language: 'en-GB', again: 'Start again', how: 'Enter' },
];

// F1 and N go on where the drill was; F1, S and a key end it, with nothing
// of the drill's running on; the end's button (focused) starts the page
// again, by `how`: 'mouse' or 'Enter'.
export async function endAndStartAgain(drill, { language, again, how }) {
  await drill.expectPicture('drill_animation_end', { timeout: 15000 });
  await drill.press('x');
  await drill.expectPicture('drill_title');
  await drill.press('F1');
  await drill.expectPicture('drill_exit_question');
  await drill.press('n');
  // Back in the title's wait for a key, which the next key ends.
  await drill.press('y');
  await drill.expectPicture('e2e_name');
  await drill.press('F1');
  await drill.press('s');
  await drill.expectPicture('drill_program_end_row', { rows: [24, 25] });
  await drill.press('Enter');
  const shown = await drill.page.evaluate(() => ({
    stage: getComputedStyle(document.getElementById('stage')).display,
    ended: getComputedStyle(document.getElementById('ended')).display,
    button: document.getElementById('again').textContent,
    focused: document.activeElement.id,
  }));
  assert.deepEqual(shown, { stage: 'none', ended: 'block', button: again, focused: 'again' }, language);
  // Nothing of the drill's runs on: no frame, no timer.
  const frames = await drill.page.evaluate(() => window.__activity.frames);
  await drill.page.keyboard.press('x');
  await sleep(300);
  assert.equal(await drill.page.evaluate(() => window.__activity.frames), frames);

  // A fresh document has no such mark.
  await drill.page.evaluate(() => { window.__staying = true; });
  if (how === 'mouse') await drill.page.click('#again');
  else await drill.page.keyboard.press('Enter');
  await drill.page.waitForFunction(() => window.__staying !== true && document.readyState === 'complete', { timeout: 10000 });
  await drill.page.evaluate(watchPage);
  await drill.expectPicture('drill_animation_end', { timeout: 15000 });
  assert.equal(await display(drill, 'stage'), 'block', how);
  assert.equal(await display(drill, 'ended'), 'none', how);
  assert.deepEqual(await problems(drill), []);
}

// Ctrl with the break key `key` ends the drill at once, after `keys` (none:
// in the opening animation).
export async function breakKeyEnds(drill, { key, keys = [] }) {
  await drill.expectPicture('drill_animation_end', { timeout: 15000 });
  for (const pressed of keys) await drill.press(pressed);
  assert.equal(await display(drill, 'ended'), 'none');
  await drill.chord('Control', key);
  assert.equal(await display(drill, 'ended'), 'block', [...keys, key].join(' '));
}

// Presses each of `keys` ([the driver's name, whether the drill takes it])
// and checks which ones the drill kept from the browser (by the event's
// key, `names` where it is not the driver's name), and that the page did
// not scroll.
export async function keysTakenFromTheBrowser(drill, keys, names = {}) {
  await drill.expectPicture('drill_animation_end', { timeout: 15000 });
  await drill.page.evaluate(() => {
    window.__prevented = {};
    window.addEventListener('keydown', (event) => { window.__prevented[event.key] = event.defaultPrevented; });
  });
  for (const [key] of keys) await drill.page.keyboard.press(key);
  const prevented = await drill.page.evaluate(() => window.__prevented);
  for (const [key, taken] of keys) assert.equal(prevented[names[key] || key], taken, key);
  assert.equal(await drill.page.evaluate(() => window.scrollY), 0, 'the page did not scroll');
}

// The name form, from the opening animation.
export async function toTheNameForm(drill) {
  await drill.expectPicture('drill_animation_end', { timeout: 15000 });
  await drill.press('x');
  await drill.press('y');
  await drill.expectPicture('e2e_name');
}

// A name of accented letters with an emoji and a kanji among them, typed by
// `typeName` on the name form, through the mixed run to its statistics and
// the print question's "S". Each letter shows with its own glyph of the
// screen's code page, as the Linux build's pictures; what that code page
// lacks is not typed at all. The drill makes only ASCII letters capitals.
export const accentedName = 'Niccolò😀 Zoë漢 José';

export async function accentedNameAsTyped(drill, typeName) {
  await toTheNameForm(drill);
  await typeName(accentedName);
  await drill.press('Enter');
  await drill.expectPicture('drill_name_question_accents');
  await drill.press('s');
  await drill.press('s');
  await drill.readMixedRun();
  await drill.expectPicture('drill_statistics_accents');
  await drill.press('s');
}

// The page's dialog as the student sees it.
export const box = (drill) => drill.page.evaluate(() => ({
  open: document.getElementById('box').open,
  caption: document.getElementById('box-caption').textContent,
  text: document.getElementById('box-text').textContent,
  buttons: [...document.querySelectorAll('#box button')].filter((b) => b.style.display !== 'none')
    .map((b) => b.textContent),
  focused: document.activeElement.id,
}));

const boxOpen = (drill) => drill.page.waitForFunction(() => document.getElementById('box').open);

// On the hooked page: an error that the drill's handler does not take, raised
// at the next timer step, and its report open.
export async function raiseTheReport(drill) {
  await drill.page.evaluate(() => {
    Module._calibro_test_raise_unhandled_error(5);
    Module._calibro_timer();
  });
  await boxOpen(drill);
}

// On the hooked page at the name form: a critical error at the end of the
// name field's step, which a letter ends, and its box open.
export async function raiseACriticalError(drill) {
  await drill.page.evaluate(() => Module._calibro_test_raise_error_at_next_step(11));
  await drill.page.keyboard.press('a');
  await boxOpen(drill);
}

export const printsSoFar = (drill) => drill.page.evaluate(() => window.__activity.prints);

// The mixed run to its report, which waits to be printed; the clock stands
// still from here until the test moves it.
export async function reportWaiting(drill) {
  await drill.runMixedReadings();
  await drill.expectPicture('drill_statistics_mixed');
  await drill.press('s');
}

// The waiting report goes to the print call ten quiet seconds after its
// last line, by the page's own timer (a key meanwhile does not hurry it), once.
export async function reportPrintsAfterTenSeconds(drill) {
  await drill.advanceClock(9999);
  await drill.press('Shift');
  await sleep(300);
  assert.equal(await printsSoFar(drill), 0, 'the report waits ten seconds');
  // The last millisecond: the page's own timer prints it, with no key.
  await drill.advanceClock(1);
  await drill.page.waitForFunction(() => window.__activity.prints > 0, { timeout: 5000 });
  await sleep(500);
  assert.equal(await printsSoFar(drill), 1, 'one page');
}

// The on-screen key whose accessible name is `name`, in the keypad or in
// the row under the picture.
export const onScreenKey = (name) => `#keys button[aria-label="${name}"], #keys-row button[aria-label="${name}"]`;

// The row under the picture by `click` (each browser's click at a key):
// Pause holds the opening animation, and the keyboard's next key goes to the
// drill, not to the button, and only resumes it; F1 asks, and the
// keyboard's N (and Enter, which would press a focused button again) are
// the drill's.
export async function rowByClick(drill, click) {
  await click(drill, onScreenKey('Pause'));
  const frozen = await drill.picture();
  await sleep(1500);
  assert.equal(firstDifference(frozen, await drill.picture()), null, 'the picture held while paused');
  assert.notEqual(await drill.page.evaluate(() => document.activeElement.tagName), 'BUTTON', 'no button kept the focus');
  await drill.press('Enter');
  await drill.expectPicture('drill_animation_end', { timeout: 15000 });
  await drill.press(' ');
  await drill.expectPicture('drill_title');
  await click(drill, onScreenKey('Leave (F1)'));
  await drill.expectPicture('drill_exit_question');
  await drill.press('n');
  await drill.press('Enter');
  await drill.expectPicture('e2e_name');
}

// The row under the picture from the keyboard alone, at the title: Tab
// reaches its keys in their order with the focus shown, and Enter and
// Space on a focused key do what its click does, the drill not getting
// them (either would leave the title): F1 asks, Pause takes the next key
// (which would leave the title), full screen fills the screen; Space on F1
// asks too, and "S" ends the drill.
export async function rowByKeyboard(drill) {
  await drill.expectPicture('drill_animation_end', { timeout: 15000 });
  await drill.press(' ');
  await drill.expectPicture('drill_title');
  const row = await drill.page.evaluate(() => [...document.querySelectorAll('#keys-row button')].map((b) => b.getAttribute('aria-label')));
  const focused = () => drill.page.evaluate(() => {
    const element = document.activeElement;
    return { name: element.getAttribute('aria-label'),
      shown: element.matches(':focus-visible') && getComputedStyle(element).outlineStyle !== 'none' };
  });
  const fullScreen = await drill.page.evaluate(() => Boolean(document.fullscreenEnabled));
  const presses = { 'Esci (F1)': ['Enter'], 'Leave (F1)': ['Enter'], Pause: ['Enter', ' '], Pausa: ['Enter', ' '], 'Full screen': ['Enter', ' '],
    'Schermo intero': ['Enter', ' '] };
  for (const [index, name] of row.entries()) {
    await drill.press('Tab');
    assert.deepEqual(await focused(), { name, shown: true }, `Tab to the row's key ${index + 1}`);
    for (const press of presses[name]) {
      const label = `${press === ' ' ? 'Space' : press} on ${name}`;
      await drill.press(press);
      if (index === 0) {
        await drill.expectPicture('drill_exit_question');
        await drill.press('n');
      } else if (index === 1) {
        await drill.press('x');
      } else if (fullScreen) {
        await drill.page.waitForFunction(() => document.fullscreenElement && document.fullscreenElement.id === 'stage', { timeout: 5000 });
        await drill.page.evaluate(() => document.exitFullscreen());
        await drill.page.waitForFunction(() => !document.fullscreenElement, { timeout: 5000 });
      }
      await sleep(300);
      await drill.settle();
      // Still the title's wait for a key, under the question's picture.
      await drill.expectPicture('drill_exit_question').catch((error) => assert.fail(`${label}: ${error.message}`));
      // Full screen hides the row, and the browser takes the focus from it.
      if (index < 2) assert.equal((await focused()).name, name, `${label}: the key keeps the focus`);
      else await drill.page.evaluate((index) => document.querySelectorAll('#keys-row button')[index].focus(), index);
    }
  }
  await drill.page.evaluate(() => document.querySelector('#keys-row button').focus());
  await drill.press(' ');
  await drill.expectPicture('drill_exit_question');
  await drill.press('s');
  await drill.expectPicture('drill_program_end_row', { rows: [24, 25] });
}

// Every change of the page's live region, as the text it then held; before
// the page's script or after it.
export function recordAnnouncements() {
  window.__announcements = [];
  const watch = () => {
    const region = document.getElementById('screen-text');
    if (!region) return;
    new MutationObserver((records) => {
      for (let i = 0; i < records.length; ++i) window.__announcements.push(region.textContent);
    }).observe(region, { childList: true, subtree: true, characterData: true });
  };
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', watch);
  else watch();
}

export const announcements = (drill) => drill.page.evaluate(() => window.__announcements);

// From the opening animation's end, the live region's announcements screen
// by screen, with recordAnnouncements in place: one for each prompt, one
// for each key typed in a field (each key's picture drawn before the next
// key), one for the magnified view after the caliper's two pauses, one for
// each verdict with its "press a key".
export async function announcedScreens(drill) {
  const start = (await announcements(drill)).length;
  const since = async (count) => (await announcements(drill)).slice(start + count);
  const pressEach = async (keys) => {
    for (const k of keys) await drill.press(k);
  };
  await drill.press('x');
  await drill.expectPicture('drill_title');
  assert.deepEqual(await since(0), ['PROGRAMMA ESERITAZIONI LETTURE CALIBRO VENTESIMALE '
    + 'by Tarvenolistra VERSIONE 06/01/96 PER TERMINARE PREMERE F1']);
  await drill.press('y');
  await drill.expectPicture('e2e_name');
  await pressEach(['m', 'a', 'Backspace', 'a', 'Enter']);
  assert.deepEqual(await since(1), ['NOME ALUNNO:', 'M', 'MA', 'M', 'MA', 'CONFERMI ? [S/N]']);
  await drill.press('s');
  await drill.expectPicture('drill_count_start');
  await drill.press('s');
  await drill.expectPicture('drill_overview_closed');

  const counted = (await since(0)).length;
  await drill.openAt({ tens: 0, units: 0, twentieths: 10 });
  await drill.press(' ');
  // The main scale's centimetres and the vernier's numbers are rows of the screen too.
  assert.deepEqual(await since(counted), ['LETT. IMPOSTATE: 10 ---> LETTURA nº 1 ERRORI >> 0 << 0 1 2 3 '
    + '0 1 2 3 4 5 6 7 8 9 10 ***** INSERIRE RISPOSTA ***** MISURA:']);
  await pressEach(['5', 'Enter', 's']);
  await drill.expectPicture('drill_verdict_wrong', { rows: [22, 24] });
  assert.deepEqual(await since(counted + 1), ['5', 'CONFERMI ? [S/N]',
    '*** RISPOSTA ERRATA *** : LA MISURA E\' .5 PREMI UN TASTO PER CONTINUARE...']);
  assert.equal(await drill.page.$eval('#screen-text', (region) => region.getAttribute('aria-live')), 'polite');

  await drill.press(' ');
  await drill.openAt({ tens: 2, units: 3, twentieths: 9 });
  await drill.press(' ');
  await pressEach([...'23.45', 's']);
  await drill.expectPicture('drill_verdict_right', { rows: [22, 24] });
  assert.equal(await drill.page.$eval('#screen-text', (region) => region.textContent),
    '*** RISPOSTA ESATTA !! *** PREMI UN TASTO PER CONTINUARE...', 'the blanks between the words read as one');
}

// From the opening animation to the first reading's closed caliper (its
// picture's `rows` when given).
export async function toTheClosedCaliper(drill, closed, rows) {
  await drill.expectPicture('drill_animation_end', { rows: [23, 25], timeout: 15000 });
  await fromTheStartToTheClosedCaliper(drill, closed, rows);
}

// From the prompt under the animation, as "MARIO", to the first reading's closed caliper.
export async function fromTheStartToTheClosedCaliper(drill, closed, rows) {
  await drill.press(' ');
  await drill.press(' ');
  await drill.type('MARIO');
  await drill.press('Enter');
  await drill.press('s');
  await drill.press('s');
  await drill.expectPicture(closed, { rows, timeout: 10000 });
}

// A round of the page opened with ?vernier=N: readings at 23 mm and
// `counts` of the vernier's least counts, each view of the magnified
// caliper (moved there by →) as the Linux drill's picture.
export const vernierRounds = [
  { divisions: 10, readings: [{ counts: 6, views: [[0, 'drill_vernier10_magnified_first_view']] }] },
  { divisions: 50, readings: [
    { counts: 26, views: [[0, 'drill_vernier50_magnified_first_view']] },
    // The sixth view, five moves on; more moves stay there.
    { counts: 37, views: [[5, 'drill_vernier50_magnified_last_view'], [7, 'drill_vernier50_magnified_last_view']] },
  ] },
];

export async function vernierRound(drill, divisions, readings) {
  await toTheClosedCaliper(drill, `drill_vernier${divisions}_overview_closed`);
  for (const { counts, views } of readings) {
    await drill.openAt({ tens: 2, units: 3, counts, divisions });
    await drill.expectPicture(`drill_vernier${divisions}_overview_open_23`);
    await drill.press(' ');
    let moved = 0;
    for (const [view, picture] of views) {
      for (; moved < view; ++moved) await drill.press('ArrowRight');
      await drill.expectPicture(picture, { rows: [2, 21] });
    }
    // A wrong answer, and on to the next reading's closed caliper.
    await drill.answer('1');
    await drill.press(' ');
  }
  assert.deepEqual(await problems(drill), [], `${divisions} divisions`);
}

// The page opened with a zero error (`query`): a reading whose moment
// leaves the next one `zeroError` least counts, then that reading at 23 mm
// and `counts` least counts as the Linux drill's pictures of `name`: the
// closed caliper, its magnified view, the opened caliper and the magnified
// view (moved on `moves` views by → too), and the measure, the reading
// less the error, is right.
export const zeroErrorRounds = [
  { query: '?zero-error', divisions: 20, zeroError: 5, counts: 9, name: 'drill_zero_error_plus', measure: '23.45' },
  { query: '?zero-error', divisions: 20, zeroError: -3, counts: 9, name: 'drill_zero_error_minus', measure: '23.45' },
  { query: '?vernier=10&zero-error', divisions: 10, zeroError: 3, counts: 6, name: 'drill_vernier10_zero_error_plus',
    measure: '23.6' },
  { query: '?vernier=50&zero-error', divisions: 50, zeroError: -7, counts: 37, name: 'drill_vernier50_zero_error_minus',
    measure: '23.74', moves: 3 },
];

export async function zeroErrorRound(drill, { divisions, zeroError, counts, name, measure, moves = 0 }) {
  const plainClosed = divisions === 20 ? 'drill_overview_closed' : `drill_vernier${divisions}_overview_closed`;
  // Above the vernier every closed caliper is the same.
  await toTheClosedCaliper(drill, plainClosed, [1, 7]);
  const first = await drill.openAt({ divisions, nextZeroError: zeroError });
  // 99 mm is no measure of the caliper's.
  await drill.press(' ');
  await drill.answer('99');
  await drill.press(' ');
  const pictures = `${name}_magnified_${measure.replace('.', '_')}`;
  const reading = await drill.openAt({ tens: 2, units: 3, counts, divisions, closed: `${name}_overview_closed`,
    closedRows: null, atZeroView: () => drill.expectPicture(`${name}_closed_magnified`) });
  assert.deepEqual([first.zeroErrorCounts !== 0, reading.zeroErrorCounts], [true, zeroError], name);
  await drill.expectPicture(`${name}_overview_open_23`);
  await drill.press(' ');
  await drill.expectPicture(pictures, { rows: [2, 21] });
  for (let moved = 0; moved < moves; ++moved) await drill.press('ArrowRight');
  if (moves > 0) await drill.expectPicture(`${pictures}_view_${moves + 1}`, { rows: [2, 21] });
  await drill.answer(measure);
  // The 1/20 mm caliper's rows are those of its verdict without an error.
  if (divisions === 20) await drill.expectPicture('drill_verdict_right', { rows: [22, 24] });
  const verdict = await drill.page.$eval('#screen-text', (region) => region.textContent);
  assert.match(verdict, /RISPOSTA ESATTA/, name);
  assert.deepEqual(await problems(drill), [], name);
}
