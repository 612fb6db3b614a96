// The page as a SCORM 1.2 item inside a learning platform: a test platform
// page served on 127.0.0.1 whose API is scorm-again's SCORM 1.2 runtime, the
// page in its frame. The name comes from the platform, each verdict becomes
// an interaction, each round's statistics the score and the status, the
// session ends once; a platform that fails does not stop the drill, and the
// page alone calls nothing.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { DrillPage, launch, mixedRun, newWatchedPage, pageFile, watchPage } from './support.mjs';
import { servePlatform } from './platform/serve.mjs';

let browser;
let platform;
let origin;
before(async () => {
  platform = await servePlatform(pageFile);
  origin = platform.origin;
  browser = await launch();
});
after(async () => {
  await browser?.close();
  await platform?.close();
});

// The platform page with `settings` (its record of the learner, the item's
// launch parameters, whether it fails), and the drill in its frame, driven
// as DrillPage drives the page alone.
async function openInPlatform(settings) {
  const { page, requests, problems } = await newWatchedPage(browser);
  await page.goto(`${origin}/platform.html#${encodeURIComponent(JSON.stringify(settings))}`);
  const frame = await page.waitForFrame((f) => f.url().includes('/calibro.html'));
  await frame.waitForFunction(() => window.CalibroTab && window.__activity && document.readyState === 'complete');
  await frame.evaluate(watchPage);
  // Firefox runs the test's clock in a frame with the browser's own
  // performance.now still in place: the frame's clock is the test's from here.
  await frame.evaluate(() => {
    if (performance.now !== window.__clock.now) {
      Object.defineProperty(performance, 'now', { value: window.__clock.now, configurable: true, writable: true });
    }
  });
  await frame.evaluate(() => {
    window.__namesAsked = 0;
    const tell = CalibroTab.drillEvent;
    CalibroTab.drillEvent = (event) => {
      if (event.kind === 0) window.__namesAsked += 1;
      if (event.kind === 3) window.__statisticsAt = performance.timeOrigin + window.__clock.realNow();
      tell(event);
    };
  });
  await page.focus('#item');
  const view = {
    evaluate: (...args) => frame.evaluate(...args),
    waitForFunction: (...args) => frame.waitForFunction(...args),
    keyboard: page.keyboard,
    createCDPSession: () => page.createCDPSession(),
  };
  const drill = new DrillPage(browser, view, requests, problems);
  // The calls the item made, in order, without the error look-ups after each.
  drill.calls = () => page.evaluate(() => window.platformCalls.filter((call) => call.name !== 'LMSGetLastError'));
  drill.record = () => page.evaluate(() => JSON.parse(JSON.stringify(window.platformRuntime.cmi)));
  // The interactions as the platform keeps them (the SCORM 1.2 API cannot read them back).
  drill.interactions = () => page.evaluate(() => Object.values(JSON.parse(JSON.stringify(window.platformRuntime.cmi.interactions))));
  drill.platformPage = page;
  drill.frame = frame;
  return drill;
}

const learner = { core: { student_id: '42', student_name: 'Rossi, Mario' }, student_data: { mastery_score: '70' } };
const set = (calls, element) => calls.filter((c) => c.name === 'LMSSetValue' && c.args[0] === element).map((c) => c.args[1]);
const named = (calls, name) => calls.filter((c) => c.name === name);

// Every reading of mixedRun answered right.
const allRight = mixedRun.map(([measure]) => [measure, String(Number((measure.tens * 10 + measure.units + measure.twentieths / 20).toFixed(2)))]);
const rightMeasure = ([{ tens, units, twentieths }]) => String(Number((tens * 10 + units + twentieths / 20).toFixed(2)));

// `keys` lead to the name form, where the platform's name is offered; it is
// then the student's to correct.
async function toTheOfferedName(drill, keys) {
  const asked = await drill.frame.evaluate(() => window.__namesAsked);
  for (const key of keys) await drill.press(key);
  await drill.frame.waitForFunction((asked) => window.__namesAsked > asked, {}, asked);
  // The name's keys follow once the drill rests on the form.
  await new Promise((resolve) => setTimeout(resolve, 50));
  await drill.settle();
}

async function readRun(drill, run) {
  for (const [measure, typed] of run) {
    await drill.openAt(measure);
    await drill.press(' ');
    await drill.answer(typed);
    await drill.press(' ');
  }
}

// The name form, cleared of what the platform offered and typed anew as MARIO.
async function retypeName(drill, offered) {
  for (let i = 0; i < offered.length; ++i) await drill.press('Backspace');
  await drill.type('MARIO');
  await drill.press('Enter');
  await drill.press('s');
  await drill.press('s');
}

test('a round in the platform: the name offered as typed, ten interactions, the score against the mastery score, a commit; a second round replaces them; one finish at the end', async (t) => {
  const drill = await openInPlatform({ record: learner });
  await drill.expectPicture('drill_animation_end', { timeout: 15000 });
  await toTheOfferedName(drill, [' ', ' ']);
  const offered = await drill.picture();
  // The same name typed on the keyboard shows the same form.
  for (let i = 0; i < 'MARIO ROSSI'.length; ++i) await drill.press('Backspace');
  const cleared = await drill.picture();
  await drill.type('MARIO ROSSI');
  assert.ok((await drill.picture()).pixels.equals(offered.pixels), 'the offered name is the name typed as MARIO ROSSI');
  assert.ok(!cleared.pixels.equals(offered.pixels), 'the offered name can be taken back');
  let calls = await drill.calls();
  assert.deepEqual(named(calls, 'LMSInitialize').map((c) => c.result), ['true']);
  assert.deepEqual(set(calls, 'cmi.core.lesson_status'), ['incomplete']);

  await retypeName(drill, 'MARIO ROSSI');
  await readRun(drill, mixedRun.slice(0, 9));
  calls = await drill.calls();
  assert.equal(set(calls, 'cmi.core.score.raw').length, 0, 'no score before the round ends');
  assert.deepEqual(set(calls, 'cmi.core.lesson_status'), ['incomplete']);
  await readRun(drill, mixedRun.slice(9));
  await drill.expectPicture('drill_statistics_mixed');
  await drill.platformPage.waitForFunction(() => window.platformCalls.some((c) => c.name === 'LMSCommit'));
  calls = await drill.calls();
  const written = calls.filter((c) => c.name === 'LMSSetValue' && c.args[0].startsWith('cmi.interactions.'));
  assert.ok(written.every((c) => c.result === 'true'), 'the platform took every interaction');
  const interactions = await drill.interactions();
  assert.equal(interactions.length, 10);
  assert.deepEqual(interactions.map((i) => i.id), Array.from({ length: 10 }, (_, n) => `lettura-${n + 1}`));
  assert.deepEqual(interactions.map((i) => [i.type, i.student_response, Object.values(i.correct_responses)[0]?.pattern, i.result]),
    mixedRun.map((reading) => ['numeric', reading[1], rightMeasure(reading), Number(reading[1]) === Number(rightMeasure(reading)) ? 'correct' : 'wrong']));
  // As written (the platform keeps its own form of a span).
  const times = written.filter((c) => /\.time$/.test(c.args[0])).map((c) => c.args[1]);
  const latencies = written.filter((c) => /\.latency$/.test(c.args[0])).map((c) => c.args[1]);
  assert.equal(times.length, 10);
  assert.equal(latencies.length, 10);
  assert.ok(times.every((t) => /^\d\d:\d\d:\d\d$/.test(t)) && latencies.every((t) => /^\d{4}:\d\d:\d\d\.\d\d$/.test(t)),
    JSON.stringify([times, latencies]));
  const afterStatistics = calls.slice(calls.findIndex((c) => c.args[0] === 'cmi.core.score.raw'));
  assert.deepEqual(afterStatistics.map((c) => [c.name, ...c.args]), [
    ['LMSSetValue', 'cmi.core.score.raw', '60'],
    ['LMSSetValue', 'cmi.core.score.min', '0'],
    ['LMSSetValue', 'cmi.core.score.max', '100'],
    ['LMSSetValue', 'cmi.core.lesson_status', 'failed'],
    ['LMSCommit', ''],
  ]);
  assert.equal(named(calls, 'LMSFinish').length, 0);
  const statisticsAt = await drill.frame.evaluate(() => window.__statisticsAt);
  t.diagnostic(`from the statistics to the commit: ${(named(calls, 'LMSCommit')[0].at - statisticsAt).toFixed(2)} ms`);

  // The second round, all right: its own score and status, its readings added.
  // The readings stopped the clock; the title waits half a second of it.
  await drill.runClock();
  await toTheOfferedName(drill, ['n', ' ']);
  await retypeName(drill, 'MARIO ROSSI');
  await readRun(drill, allRight);
  await drill.platformPage.waitForFunction(() => window.platformCalls.filter((c) => c.name === 'LMSCommit').length === 2);
  const second = await drill.record();
  assert.equal(second.core.score.raw, '100');
  assert.equal(second.core.lesson_status, 'passed');
  const all = await drill.interactions();
  assert.equal(all.length, 20);
  assert.deepEqual(all.slice(10).map((i) => i.result), Array(10).fill('correct'));

  // The end (F1, S, a key): the session's time, then one finish; leaving adds none.
  await drill.press('F1');
  await drill.press('s');
  await drill.press('Enter');
  await drill.frame.waitForFunction(() => getComputedStyle(document.getElementById('ended')).display === 'block');
  await drill.frame.evaluate(() => { location.href = 'about:blank'; });
  await drill.platformPage.waitForFunction(() => document.getElementById('item').contentWindow.location.href === 'about:blank');
  calls = await drill.calls();
  assert.deepEqual(calls.slice(-2).map((c) => c.name), ['LMSSetValue', 'LMSFinish']);
  assert.match(calls.at(-2).args[1], /^\d{4}:\d\d:\d\d\.\d\d$/);
  assert.equal(calls.at(-2).args[0], 'cmi.core.session_time');
  assert.equal(named(calls, 'LMSFinish').length, 1);
  assert.equal(named(calls, 'LMSInitialize').length, 1);
  assert.ok(calls.every((c) => c.result !== 'false'), JSON.stringify(calls.filter((c) => c.result === 'false')));
  assert.deepEqual(drill.problems, []);
  assert.deepEqual(drill.requests.filter((url) => !url.startsWith(origin)), []);
  await drill.platformPage.close();
});

test('an activity opened and left untouched stays incomplete, with no score, and finishes once when left', async () => {
  const drill = await openInPlatform({ record: learner });
  await drill.expectPicture('drill_animation_end', { timeout: 15000 });
  await drill.frame.evaluate(() => { location.href = 'about:blank'; });
  await drill.platformPage.waitForFunction(() => window.platformCalls.some((c) => c.name === 'LMSFinish'));
  const calls = await drill.calls();
  const record = await drill.record();
  assert.equal(record.core.lesson_status, 'incomplete');
  assert.equal(record.core.score.raw, '');
  assert.equal(set(calls, 'cmi.core.score.raw').length, 0);
  assert.equal(named(calls, 'LMSFinish').length, 1);
  assert.deepEqual(drill.problems, []);
  await drill.platformPage.close();
});

// The options the drill runs with, as the program reports them to the tab:
// the vernier's divisions, 256 with a zero error, 512 with explanations,
// 1024 when the link (or the launch data) named them.
const optionsCode = ({ vernier, zeroError = false, explain = false }) =>
  vernier + (zeroError ? 256 : 0) + (explain ? 512 : 0) + 1024;

test('the drill runs with the options of the item\'s launch parameters, or else of the launch data', async () => {
  for (const [settings, expected] of [
    [{ record: learner, parameters: '?vernier=50&explain' }, optionsCode({ vernier: 50, explain: true })],
    [{ record: { ...learner, launch_data: 'vernier=10&zero-error' } }, optionsCode({ vernier: 10, zeroError: true })],
    [{ record: { ...learner, launch_data: 'vernier=10' }, parameters: '?zero-error&&vernier=20' },
      optionsCode({ vernier: 20, zeroError: true })],
  ]) {
    const drill = await openInPlatform(settings);
    await drill.frame.waitForFunction(() => typeof Module !== 'undefined' && Module._calibro_options
      && Module._calibro_options() !== 0, { timeout: 15000 });
    assert.equal(await drill.frame.evaluate(() => Module._calibro_options()), expected, JSON.stringify(settings));
    await drill.platformPage.close();
  }
});

test('a platform whose every call fails after the start does not stop the drill: the round goes to its statistics', async () => {
  const drill = await openInPlatform({ record: learner, failing: true });
  const warnings = [];
  drill.platformPage.on('console', (message) => {
    if (message.type() === 'warn' || message.type() === 'warning') warnings.push(message.text());
  });
  await drill.runMixedReadings();
  await drill.expectPicture('drill_statistics_mixed');
  const calls = await drill.platformPage.evaluate(() => window.platformCalls);
  assert.ok(calls.some((c) => c.name === 'LMSCommit'), 'the commit was tried');
  assert.ok(warnings.some((w) => /learning platform/.test(w)), 'the console is told');
  assert.deepEqual(drill.problems, []);
  await drill.platformPage.close();
});

test('the page alone, from disk or served, calls nothing and shows no error through a round', async () => {
  for (const file of [pageFile, null]) {
    let drill;
    if (file) {
      drill = await DrillPage.open(browser, { file });
    } else {
      drill = await DrillPage.open(browser);
      await drill.page.goto(`${origin}/calibro.html`);
      await drill.page.evaluate(watchPage);
    }
    await drill.runMixedReadings();
    await drill.expectPicture('drill_statistics_mixed');
    // Firefox's own look for the served page's icon, which the page's policy refuses.
    assert.deepEqual(drill.problems.filter((problem) => !/favicon\.ico/.test(problem)), []);
    await drill.close();
  }
});
