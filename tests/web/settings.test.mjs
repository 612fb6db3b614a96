// The settings below the picture: for practice where the link fixes no
// option, the vernier, the zero error and the explanations, labelled,
// inside a landmark and worked by the keyboard as well as the pointer; the
// choice starts the drill anew with those options. A link that names the
// drill's options keeps them the teacher's: no settings.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { DrillPage, launch } from './support.mjs';
import { fromTheStartToTheClosedCaliper } from './scenarios.mjs';

let browser;
before(async () => { browser = await launch(); });
after(async () => { await browser?.close(); });

// The settings as the page offers them: shown or not, their landmark, and
// each control's accessible name and state.
const settings = (drill) => drill.page.evaluate(() => {
  const section = document.getElementById('settings');
  const landmark = section.closest('main, section[aria-labelledby], [role=region], [role=main]');
  const name = (element) => (element.labels && element.labels.length > 0 ? element.labels[0].textContent
    : element.getAttribute('aria-label') || element.textContent).trim();
  return {
    shown: section.getClientRects().length > 0 && getComputedStyle(section).display !== 'none',
    landmark: landmark ? document.getElementById(landmark.getAttribute('aria-labelledby'))?.textContent ?? landmark.tagName : null,
    group: section.querySelector('fieldset legend')?.textContent ?? null,
    controls: [...section.querySelectorAll('input, button')].map((element) => ({
      name: name(element), checked: element.type === 'submit' ? null : element.checked,
      size: [element.closest('label, button').getBoundingClientRect().height >= 44],
    })),
    belowPicture: section.getBoundingClientRect().top >= document.getElementById('screen').getBoundingClientRect().bottom,
  };
});

const italian = (checked) => [
  { name: 'decimale (10 divisioni, 0,1 mm)', checked: checked.vernier === 10, size: [true] },
  { name: 'ventesimale (20 divisioni, 0,05 mm)', checked: checked.vernier === 20, size: [true] },
  { name: 'cinquantesimale (50 divisioni, 0,02 mm)', checked: checked.vernier === 50, size: [true] },
  { name: 'Errore di zero', checked: checked.zeroError, size: [true] },
  { name: 'Spiegazione dopo una risposta sbagliata', checked: checked.explain, size: [true] },
  { name: 'Ricomincia con queste impostazioni', checked: null, size: [true] },
];

async function shownSettings(drill) {
  await drill.expectPicture('drill_animation_end', { rows: [23, 25], timeout: 15000 });
  return settings(drill);
}

test('without options in the link the settings are offered, labelled in a landmark, and start the drill with the choice', async () => {
  const drill = await DrillPage.open(browser, { query: '?course=7' });
  assert.deepEqual(await shownSettings(drill), { shown: true, landmark: 'Impostazioni per esercitarsi', group: 'Nonio',
    controls: italian({ vernier: 20, zeroError: false, explain: false }), belowPicture: true });
  // By the pointer: the 50 divisions; by the keyboard: the explanations (a
  // space on the focused box is the box's, not the drill's).
  await drill.page.click('#settings input[value="50"]');
  await drill.page.focus('#settings input[name="explain"]');
  await drill.page.keyboard.press(' ');
  await Promise.all([drill.page.waitForNavigation(), drill.page.click('#settings button')]);
  assert.equal(await drill.page.evaluate(() => location.search), '?course=7&vernier=50&explain&settings');
  assert.deepEqual(await shownSettings(drill), { shown: true, landmark: 'Impostazioni per esercitarsi', group: 'Nonio',
    controls: italian({ vernier: 50, zeroError: false, explain: true }), belowPicture: true });
  // The drill anew with the 50-division vernier.
  await drill.page.evaluate(() => document.activeElement.blur());
  await fromTheStartToTheClosedCaliper(drill, 'drill_vernier50_overview_closed');
  assert.deepEqual(drill.problems, []);
  await drill.close();
});

test('a link that names the drill\'s options fixes them: no settings; in English the settings\' words are English', async () => {
  for (const query of ['?vernier=20', '?explain&course=7', '?zero-error']) {
    const drill = await DrillPage.open(browser, { query });
    assert.equal((await shownSettings(drill)).shown, false, query);
    await drill.close();
  }
  const drill = await DrillPage.open(browser, { language: 'en-GB' });
  const shown = await shownSettings(drill);
  assert.deepEqual([shown.landmark, shown.group, ...shown.controls.map((c) => c.name)], ['Settings for practice', 'Vernier',
    '10 divisions (0.1 mm)', '20 divisions (0.05 mm)', '50 divisions (0.02 mm)', 'Zero error', 'Explanation after a wrong answer',
    'Start again with these settings']);
  await drill.close();
});
