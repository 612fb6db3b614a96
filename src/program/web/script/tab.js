// The browser tab around the drill: the canvas and its layout, the keys,
// full screen, the message box's dialog, the print layout, the ended state
// and the drill's words for a screen reader. It only reports to the program
// (the calibro_* functions) and carries out what the program asks, through
// CalibroTab; it keeps nothing, stores nothing and sends nothing, but to the
// school's learning platform where it runs inside one.
import { setTimer, cancelTimer, askForFrame } from './schedule.js';
import { draw, enterFullScreen, leaveFullScreen } from './layout.js';
import { openBox, closeBox } from './dialog.js';
import { queuePrint } from './printing.js';
import { showEnded } from './ended.js';
import { language } from './words.js';
import { startUp, refuseLink } from './startup.js';
import { screenTextChanged, viewNamed } from './screen_text.js';
import { noteStudent } from './report_file.js';
import { drillEvent as tellPlatform, finishPlatformSession, launchQuery, startPlatformSession } from './scorm.js';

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
  ended(status) {
    showEnded(status);
    finishPlatformSession();
  },
  screenTextChanged,
  viewNamed,
  // What the drill tells as it goes: for the platform, and the report's file's name.
  drillEvent(event) {
    if (event.kind === 3) noteStudent(event.studentName);
    tellPlatform(event);
  },
  // The tab's language tag, in which the program labels its boxes.
  language() {
    return language;
  },
  // The link's query, whose drill options the program reads: the page's
  // own, or else the learning platform's launch data for this item.
  linkQuery() {
    return launchQuery();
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
startPlatformSession();
