// The settings below the picture, for practice at home: the vernier, the
// zero error and the explanations, which start the drill anew at its
// opening with those options (the page reloaded with them in its link).
// Where the link named the drill's options, they are the teacher's: the
// settings are not shown. The settings' own reload marks its link with
// `settings`, a parameter the drill passes over, so they stay shown.
import { words } from './words.js';
import { call } from './program.js';

const section = document.getElementById('settings');
const form = document.getElementById('settings-form');
const marker = 'settings';
const drillNames = ['vernier', 'zero-error', 'explain', marker];

function control(type, name, value, text, checked) {
  const label = document.createElement('label');
  const input = document.createElement('input');
  input.type = type;
  input.name = name;
  input.value = value;
  input.checked = checked;
  label.append(input, text);
  return label;
}

// The link with the chosen options in place of its own, any other
// parameter (a platform's) kept as it was written.
function linkWith(vernier, zeroError, explain) {
  const parts = location.search.replace(/^\?/, '').split('&')
    .filter((part) => part !== '' && !drillNames.includes(part.split('=')[0]));
  if (vernier !== '20') parts.push(`vernier=${vernier}`);
  if (zeroError) parts.push('zero-error');
  if (explain) parts.push('explain');
  parts.push(marker);
  return `?${parts.join('&')}`;
}

// Once the program runs: its options, and whether the link fixed them.
export function offerSettings() {
  const options = call('_calibro_options');
  const fixed = (options & 1024) !== 0 && !location.search.replace(/^\?/, '').split('&').includes(marker);
  if (options === 0 || fixed) return;
  const w = words.settings;
  document.getElementById('settings-heading').textContent = w.heading;
  const verniers = document.createElement('fieldset');
  const legend = document.createElement('legend');
  legend.textContent = w.vernier;
  verniers.append(legend, ...['10', '20', '50'].map((d) => control('radio', 'vernier', d, w.verniers[d],
    Number(d) === (options & 255))));
  const restart = document.createElement('button');
  restart.type = 'submit';
  restart.textContent = w.restart;
  form.replaceChildren(verniers, control('checkbox', 'zero-error', '1', w.zeroError, (options & 256) !== 0),
    control('checkbox', 'explain', '1', w.explain, (options & 512) !== 0), restart);
  form.addEventListener('submit', (event) => {
    event.preventDefault();
    const chosen = new FormData(form);
    location.search = linkWith(chosen.get('vernier'), chosen.has('zero-error'), chosen.has('explain'));
  });
  section.hidden = false;
}
