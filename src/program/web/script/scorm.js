// The school's learning platform, where the page runs as a SCORM 1.2
// package's item: the platform's API object is found up the frames, the
// learner's name is offered on the name form, each verdict becomes an
// interaction and each round's statistics the score and the status. Where
// there is no platform (the page opened from disk or served alone) nothing
// here calls anything. A platform that refuses a call, throws or has gone
// never stops the drill: its failures go to the console.
import { pressKey } from './keys.js';

// How far up the frames the platform's API object may be, as platforms place it.
const maxFrameDepth = 7;
// The drill's events, in DrillEventKind's order.
const nameAsked = 0;
const readingStarted = 1;
const verdict = 2;
const roundEnded = 3;
// The name form takes 21 characters and confirms by itself at the 21st:
// an offered name stops short of that, so the student still confirms it.
const longestName = 20;

let api = null;
let finished = false;
let startedAt = 0;
let readingStartedAt = 0;
let nextInteraction = 0;
let learnerName = '';
let masteryScore = null;
let launchData = '';
// The platform's calls wait until the drill rests again.
const pending = [];
let flushScheduled = false;

function apiIn(frame) {
  try {
    const candidate = frame.API;
    if (candidate && typeof candidate.LMSInitialize === 'function') return candidate;
  } catch (error) {
    // A frame of another origin: not the platform's API.
  }
  return null;
}

function apiUpFrom(start) {
  let frame = start;
  for (let depth = 0; frame && depth <= maxFrameDepth; ++depth) {
    const found = apiIn(frame);
    if (found) return found;
    let parent = null;
    try {
      parent = frame.parent;
    } catch (error) {
      return null;
    }
    if (!parent || parent === frame) return null;
    frame = parent;
  }
  return null;
}

export function findPlatformApi() {
  const found = apiUpFrom(window);
  if (found) return found;
  let opener = null;
  try {
    opener = window.opener;
  } catch (error) {
    return null;
  }
  return opener ? apiUpFrom(opener) : null;
}

// One call of the platform's: its result, or '' where it failed, which the
// console is told.
function platform(name, ...args) {
  if (!api) return '';
  try {
    const result = api[name](...args);
    const code = String(api.LMSGetLastError());
    if (code !== '0' && code !== '') {
      console.warn(`The learning platform refused ${name}(${args.map((a) => JSON.stringify(a)).join(', ')}): error ${code}`);
      return '';
    }
    return result === undefined || result === null ? '' : String(result);
  } catch (error) {
    console.warn(`The learning platform failed at ${name}: ${error}`);
    return '';
  }
}

function flush() {
  flushScheduled = false;
  while (pending.length > 0) pending.shift()();
}

function later(work) {
  pending.push(work);
  if (!flushScheduled) {
    flushScheduled = true;
    setTimeout(flush, 0);
  }
}

const twoDigits = (n) => String(n).padStart(2, '0');

// A time of day as the platform's interactions take it: HH:MM:SS.
export function timeOfDay(date) {
  return `${twoDigits(date.getHours())}:${twoDigits(date.getMinutes())}:${twoDigits(date.getSeconds())}`;
}

// A span of milliseconds as HHHH:MM:SS.SS.
export function timeSpan(ms) {
  const hundredths = Math.max(0, Math.round(ms / 10));
  const hours = Math.min(9999, Math.floor(hundredths / 360000));
  const minutes = Math.floor(hundredths / 6000) % 60;
  const seconds = Math.floor(hundredths / 100) % 60;
  return `${String(hours).padStart(4, '0')}:${twoDigits(minutes)}:${twoDigits(seconds)}.${twoDigits(hundredths % 100)}`;
}

// The platform's "Last, First" as the student would type it: "First Last".
export function nameAsTyped(platformName) {
  const comma = platformName.indexOf(',');
  const ordered = comma < 0 ? platformName : `${platformName.slice(comma + 1)} ${platformName.slice(0, comma)}`;
  return Array.from(ordered.replace(/\s+/g, ' ').trim()).slice(0, longestName).join('');
}

// The query whose drill options the program reads ("?vernier=50&zero-error",
// the "?" optional): the page's own link's, or else the platform's launch
// data for this item, which carries the same names.
export function launchQuery() {
  return location.search.length > 1 ? location.search : launchData;
}


function offerName() {
  for (const character of nameAsTyped(learnerName)) {
    pressKey({ code: character === ' ' ? 'Space' : '', key: character });
  }
}

function writeInteraction(typed, rightMeasure, right) {
  const now = Date.now();
  const n = `cmi.interactions.${nextInteraction}`;
  nextInteraction += 1;
  platform('LMSSetValue', `${n}.id`, `lettura-${nextInteraction}`);
  platform('LMSSetValue', `${n}.type`, 'numeric');
  platform('LMSSetValue', `${n}.student_response`, typed);
  platform('LMSSetValue', `${n}.correct_responses.0.pattern`, rightMeasure);
  platform('LMSSetValue', `${n}.result`, right ? 'correct' : 'wrong');
  platform('LMSSetValue', `${n}.time`, timeOfDay(new Date(now)));
  platform('LMSSetValue', `${n}.latency`, timeSpan(now - readingStartedAt));
}

function writeScore(rightCount, wrongCount) {
  const total = rightCount + wrongCount;
  const score = total > 0 ? Math.round((100 * rightCount) / total) : 0;
  platform('LMSSetValue', 'cmi.core.score.raw', String(score));
  platform('LMSSetValue', 'cmi.core.score.min', '0');
  platform('LMSSetValue', 'cmi.core.score.max', '100');
  const status = masteryScore === null ? 'completed' : score >= masteryScore ? 'passed' : 'failed';
  platform('LMSSetValue', 'cmi.core.lesson_status', status);
  platform('LMSCommit', '');
}

// What the program tells the tab as the drill goes (CalibroTab.drillEvent).
export function drillEvent(event) {
  if (!api) return;
  if (event.kind === nameAsked) {
    if (learnerName) later(offerName);
  } else if (event.kind === readingStarted) {
    readingStartedAt = Date.now();
  } else if (event.kind === verdict) {
    const typed = event.typed.trim();
    // The drill writes 0.5 as ".5"; a platform's reports read better with the zero.
    const rightMeasure = event.rightMeasure.trim().replace(/^(-?)\./, '$10.');
    later(() => writeInteraction(typed, rightMeasure, event.right));
  } else if (event.kind === roundEnded) {
    later(() => writeScore(event.rightCount, event.wrongCount));
  }
}

// The drill ended, or the page goes: the session's time, and the end of
// the platform's session, once.
export function finishPlatformSession() {
  if (!api || finished) return;
  flush();
  finished = true;
  platform('LMSSetValue', 'cmi.core.session_time', timeSpan(Date.now() - startedAt));
  platform('LMSFinish', '');
}

export function startPlatformSession() {
  api = findPlatformApi();
  if (!api) return;
  startedAt = Date.now();
  readingStartedAt = startedAt;
  let initialized = false;
  try {
    initialized = String(api.LMSInitialize('')) === 'true';
  } catch (error) {
    console.warn(`The learning platform failed at LMSInitialize: ${error}`);
  }
  if (!initialized) {
    console.warn('The learning platform did not start a session: the results stay here.');
    api = null;
    return;
  }
  learnerName = platform('LMSGetValue', 'cmi.core.student_name');
  const mastery = platform('LMSGetValue', 'cmi.student_data.mastery_score').trim();
  masteryScore = mastery !== '' && Number.isFinite(Number(mastery)) ? Number(mastery) : null;
  launchData = platform('LMSGetValue', 'cmi.launch_data');
  nextInteraction = Number(platform('LMSGetValue', 'cmi.interactions._count')) || 0;
  const status = platform('LMSGetValue', 'cmi.core.lesson_status');
  if (status !== 'passed' && status !== 'completed' && status !== 'failed') {
    platform('LMSSetValue', 'cmi.core.lesson_status', 'incomplete');
  }
  window.addEventListener('pagehide', (event) => {
    if (!event.persisted) finishPlatformSession();
  });
}
