// The browser tab around the drill: the canvas and its layout, the keys,
// full screen, the message box's dialog, the print layout, the ended state
// and the drill's words for a screen reader. It only reports to the program
// (the calibro_* functions) and carries out what the program asks, through
// CalibroTab; it keeps nothing, stores nothing and sends nothing.
import { setTimer, cancelTimer, askForFrame } from './schedule.js';
import { draw, enterFullScreen, leaveFullScreen } from './layout.js';
import { openBox, closeBox } from './dialog.js';
import { queuePrint } from './printing.js';
import { showEnded } from './ended.js';
import { language } from './words.js';
import { startUp, refuseLink } from './startup.js';
import { screenTextChanged, viewNamed } from './screen_text.js';

// What the program calls in the tab.
globalThis.CalibroTab = {
  setTimer,
  cancelTimer,
  askForFrame,
  draw,
  enterFullScreen,
  leaveFullScreen,
  openBox,
  closeBox,
  queuePrint,
  ended: showEnded,
  screenTextChanged,
  viewNamed,
  // The tab's language tag, in which the program labels its boxes.
  language() {
    return language;
  },
  // The link's query, whose drill options the program reads.
  linkQuery() {
    return location.search;
  },
  linkRefused: refuseLink,
  fileName() {
    const last = location.pathname.split('/').pop();
    try {
      return decodeURIComponent(last) || 'calibro.html';
    } catch (error) {
      return last || 'calibro.html';
    }
  }
};

startUp();
