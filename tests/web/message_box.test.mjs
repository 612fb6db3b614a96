// The error report's "Continue?" as the page's modal dialog, on a page
// whose drill a test can make raise an error that its handler does not take.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { DrillPage, launch, hookedPageFile, sleep, browserKind } from './support.mjs';
import { box, ended, raiseACriticalError, raiseTheReport, toTheNameForm } from './scenarios.mjs';

let browser;
before(async () => { browser = await launch(); });
after(async () => { await browser?.close(); });

// Opens the hooked page at the name form and raises `number` there.
async function reportOnTheNameForm(language = 'it-IT') {
  const drill = await DrillPage.open(browser, { file: hookedPageFile, language });
  await toTheNameForm(drill);
  await raiseTheReport(drill);
  return drill;
}

test('the report shows its caption, text and buttons in the browser\'s language; Escape leaves it open', async () => {
  for (const [language, buttons] of [['it-IT', ['Sì', 'No']], ['en-US', ['Yes', 'No']]]) {
    const drill = await reportOnTheNameForm(language);
    assert.deepEqual(await box(drill), {
      open: true,
      caption: 'Unhandled Error #5 - calibro_hooked.html',
      text: 'Line: 145 (in main module)\nIllegal function call\nContinue?',
      buttons,
      focused: 'box-first',
    });
    await drill.page.keyboard.press('Escape');
    await sleep(200);
    assert.equal((await box(drill)).open, true, 'a Yes/No box has no answer for Escape');
    // Keys meanwhile are the box's, not the drill's.
    await drill.page.keyboard.press('a');
    await drill.close();
  }
});

test('Yes (Enter) drops the failing step and the drill goes on; No ends the program', async () => {
  const yes = await reportOnTheNameForm();
  await yes.press('Enter');
  assert.equal((await box(yes)).open, false);
  await yes.type('mario rossi');
  await yes.expectPicture('drill_name_typing');
  assert.equal(await ended(yes), false);
  await yes.close();

  const no = await reportOnTheNameForm();
  await no.page.click('#box-second');
  await no.page.waitForFunction(() => getComputedStyle(document.getElementById('ended')).display === 'block');
  assert.equal((await box(no)).open, false);
  await no.close();
});

test('a shutdown while the report is open closes it unanswered and ends the program', async () => {
  // The break keys end the program from a box too. (Firefox's remote
  // protocol has no Scroll Lock key to send.)
  for (const key of browserKind === 'firefox' ? ['Pause'] : ['Pause', 'ScrollLock']) {
    const drill = await reportOnTheNameForm();
    await drill.page.keyboard.down('Control');
    await drill.page.keyboard.press(key);
    await drill.page.keyboard.up('Control');
    await drill.page.waitForFunction(() => getComputedStyle(document.getElementById('ended')).display === 'block');
    assert.equal((await box(drill)).open, false, key);
    assert.deepEqual(drill.problems, []);
    await drill.close();
  }
});

test('a critical error shows its box, whose OK ends the program', async () => {
  const drill = await DrillPage.open(browser, { file: hookedPageFile });
  await toTheNameForm(drill);
  await raiseACriticalError(drill);
  const shown = await box(drill);
  assert.deepEqual({ caption: shown.caption, text: shown.text, buttons: shown.buttons },
    { caption: 'Critical Error', text: 'Division by zero', buttons: ['OK'] });
  assert.equal(await ended(drill), false, 'the box comes first');
  await drill.page.keyboard.press('Enter');
  await drill.page.waitForFunction(() => getComputedStyle(document.getElementById('ended')).display === 'block');
  assert.deepEqual(drill.problems, []);
  await drill.close();
});

// As Android's back gesture, or a second Escape that the browser lets close
// the dialog: the dialog closes, and no button was pressed.
test('a dialog closed without an answer opens again when it asks Yes or No, and takes OK when that is its one answer', async () => {
  const closeUnanswered = (drill) => drill.page.evaluate(() => document.getElementById('box').close());

  const report = await reportOnTheNameForm();
  await closeUnanswered(report);
  await report.page.waitForFunction(() => document.getElementById('box').open, { timeout: 5000 });
  const shown = await box(report);
  assert.deepEqual({ caption: shown.caption, buttons: shown.buttons, focused: shown.focused },
    { caption: 'Unhandled Error #5 - calibro_hooked.html', buttons: ['Sì', 'No'], focused: 'box-first' });
  // Its answer still reaches the drill.
  await report.press('Enter');
  assert.equal((await box(report)).open, false);
  await report.type('mario rossi');
  await report.expectPicture('drill_name_typing');
  assert.equal(await ended(report), false);
  await report.close();

  const critical = await DrillPage.open(browser, { file: hookedPageFile });
  await toTheNameForm(critical);
  await raiseACriticalError(critical);
  await closeUnanswered(critical);
  await critical.page.waitForFunction(() => getComputedStyle(document.getElementById('ended')).display === 'block',
    { timeout: 5000 });
  assert.equal((await box(critical)).open, false);
  await critical.close();
});

// What the student does in a box, by real key events but for the close,
// which no key makes (a phone's back gesture).
const doings = {
  Escape: (drill) => drill.press('Escape'),
  Enter: (drill) => drill.press('Enter'),
  Space: (drill) => drill.press(' '),
  'Tab, Enter': async (drill) => {
    await drill.press('Tab');
    await drill.press('Enter');
  },
  'Alt+F4': (drill) => drill.chord('Alt', 'F4'),
  // Until the page's own close handler has run.
  close: async (drill) => {
    await drill.page.evaluate(() => new Promise((resolve) => {
      const dialog = document.getElementById('box');
      dialog.addEventListener('close', () => setTimeout(resolve, 0), { once: true });
      dialog.close();
    }));
    await drill.settle();
  },
  s: (drill) => drill.press('s'),
  S: (drill) => drill.chord('Shift', 'S'),
  n: (drill) => drill.press('n'),
  N: (drill) => drill.chord('Shift', 'N'),
};

// The box of each kind on the hooked page at the name form: a critical
// error's OK box, the error report's Yes/No box.
async function boxOfKind(kind) {
  const drill = await DrillPage.open(browser, { file: hookedPageFile });
  await toTheNameForm(drill);
  if (kind === 'OK') await raiseACriticalError(drill); else await raiseTheReport(drill);
  return drill;
}

test('each key, and the close, answers an OK box and a Yes/No box as on the desktop', async () => {
  // open: the box still waits, and its Enter answers it. OK and No end the
  // program, Yes lets the drill go on.
  const cases = [
    ['OK', 'Escape', 'OK'],
    ['OK', 'Enter', 'OK'],
    ['OK', 'Space', 'OK'],
    ['OK', 'Alt+F4', 'OK'],
    ['OK', 'close', 'OK'],
    ['OK', 's', 'open'],
    ['OK', 'S', 'open'],
    ['OK', 'n', 'open'],
    ['OK', 'N', 'open'],
    ['Yes/No', 'Escape', 'open'],
    ['Yes/No', 'Enter', 'Yes'],
    ['Yes/No', 'Space', 'Yes'],
    ['Yes/No', 'Tab, Enter', 'No'],
    ['Yes/No', 'Alt+F4', 'open'],
    ['Yes/No', 'close', 'open'],
    ['Yes/No', 's', 'Yes'],
    ['Yes/No', 'S', 'Yes'],
    ['Yes/No', 'n', 'No'],
    ['Yes/No', 'N', 'No'],
  ];
  // The answer the box took, as the page shows it.
  const answerOf = async (drill, kind, label) => {
    if ((await box(drill)).open) {
      await drill.press('Enter');
      assert.equal((await box(drill)).open, false, `${label}: then Enter`);
      return 'open';
    }
    if (await ended(drill)) return kind === 'OK' ? 'OK' : 'No';
    await drill.type('mario rossi');
    try {
      await drill.expectPicture('drill_name_typing');
    } catch (error) {
      return `the drill went on, but ${error.message}`;
    }
    return 'Yes';
  };
  const answers = [];
  for (const [kind, doing] of cases) {
    const label = `${kind} box, ${doing}`;
    const drill = await boxOfKind(kind);
    await doings[doing](drill);
    answers.push([kind, doing, await answerOf(drill, kind, label)]);
    assert.deepEqual(drill.problems, [], label);
    await drill.close();
  }
  assert.deepEqual(answers, cases);
});
