// The tab's start: its words and its watchers in place, then the program's
// runtime, which calls the program's main; the first layout follows. Where
// the program cannot start, the tab says why in place of the picture.
import { italian, words } from './words.js';
import { allowCalls, call, stopCalls, whenTrapped, isArithmeticTrap, programString } from './program.js';
import { layOut, watchLayout, hideStage, hasDrawn } from './layout.js';
import { watchKeys } from './keys.js';
import { openBox, watchDialog } from './dialog.js';
import { watchLeaving, watchPrinting } from './printing.js';
import { prepareEnded, showEnded } from './ended.js';
import { cancelTimer } from './schedule.js';
import { watchOnScreenKeys, offerViewMoves } from './onscreen_keys.js';
import { offerSettings } from './settings.js';
import { watchReportFile } from './report_file.js';

let startFailed = false;

// `cause` is one of words.startFailed's: missing, refused, error or link,
// with what the browser or the program said where it said something.
function showStartFailure(cause, detail) {
  if (startFailed) return;
  startFailed = true;
  stopCalls();
  cancelTimer();
  hideStage();
  const failure = document.getElementById('start-failure');
  const reason = detail === undefined ? words.startFailed[cause] : `${words.startFailed[cause]}: ${String(detail)}`;
  const link = cause === 'link';
  const heading = link ? words.startFailed.linkHeading : words.startFailed.heading;
  const advice = link ? words.startFailed.linkAdvice : words.startFailed.advice;
  for (const text of [heading, reason, advice]) {
    const paragraph = document.createElement('p');
    paragraph.textContent = text;
    failure.appendChild(paragraph);
  }
  failure.style.display = 'block';
}

// The module is compiled and instantiated off the page's thread, from the
// bytes the script holds: several browsers refuse to compile a module over
// 4 KB on it, and nothing may be fetched (the page's policy allows no
// connection, not even to the data: address the runtime would fetch).
// wasmBinaryFile (the module as a data: address) and tryParseAsDataURI are
// the runtime's, whose script follows.
function embeddedModule() {
  // The browser's own base64 decoder, where it has one, takes a fraction of
  // a millisecond where the runtime's takes several.
  if (typeof Uint8Array.fromBase64 === 'function') {
    return Uint8Array.fromBase64(wasmBinaryFile.slice(wasmBinaryFile.indexOf(',') + 1));
  }
  return tryParseAsDataURI(wasmBinaryFile);
}

function instantiateFromTheScript(imports, receiveInstance) {
  let bytes;
  try {
    bytes = embeddedModule();
  } catch (error) {
    showStartFailure('error', error);
    return {};
  }
  WebAssembly.instantiate(bytes, imports).then((result) => {
    // The runtime's start and the program's main run in here.
    try {
      receiveInstance(result.instance, result.module);
    } catch (error) {
      if (error !== 'unwind') showStartFailure('error', error);
    }
  }, (error) => showStartFailure('refused', error));
  // The exports come with the instance.
  return {};
}

// The program refused a parameter of the page's link (as written).
export function refuseLink(parameter) {
  showStartFailure('link', parameter);
}

// The program's box for an integer division by zero, asked for while the
// program can be called; a trap may come when it no longer can.
let trapBox = null;

function readTrapBox() {
  trapBox = {
    caption: programString(call('_calibro_trap_box_caption')),
    text: programString(call('_calibro_trap_box_text')),
    button: programString(call('_calibro_trap_box_button'))
  };
}

// A trap ends the program: an integer division by zero as the critical
// error's box, whose OK shows the end. Before the first picture the program
// did not start.
function onTrap(error) {
  if (!hasDrawn()) {
    showStartFailure('error', error);
  } else if (isArithmeticTrap(error) && trapBox) {
    openBox(trapBox.caption, trapBox.text, [trapBox.button], () => showEnded(0));
  } else {
    console.error(error);
    showEnded(1);
  }
}

// Before the runtime starts: it runs from the script that follows this one.
export function startUp() {
  document.documentElement.lang = italian ? 'it' : 'en';
  prepareEnded();
  whenTrapped(onTrap);
  watchKeys();
  watchOnScreenKeys();
  watchLayout();
  watchDialog();
  watchLeaving();
  watchPrinting(words.printAgain);
  watchReportFile(words);
  // Before the first paint: the picture at its place from the start.
  layOut();
  if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function') {
    showStartFailure('missing');
    return;
  }
  Module.instantiateWasm = instantiateFromTheScript;
  // The runtime's own end at a fault (its abort), at the start.
  Module.onAbort = (what) => {
    if (!hasDrawn()) showStartFailure('error', what);
  };
  Module.preRun = Module.preRun || [];
  Module.preRun.push(() => allowCalls());
  Module.postRun = Module.postRun || [];
  Module.postRun.push(() => {
    readTrapBox();
    offerViewMoves(call('_calibro_view_moves') === 1);
    offerSettings();
    layOut();
  });
}
