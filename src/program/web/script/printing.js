// The report's pages: each one the program hands over becomes the print
// layout's one picture, and the browser's print dialog prints it, one
// dialog at a time. The last page stays on the sheet after its dialog, for
// the button that prints it again, until the next page replaces it or the
// tab is left: a dialog cancelled, or closed by the next student's key,
// loses nothing.
import { call } from './program.js';
import { layOut } from './layout.js';
import { sheetShown } from './report_file.js';

const sheet = document.getElementById('sheet');
const printAgainButton = document.getElementById('print-again');
const pages = [];
let printScheduled = false;
// Between the browser's beforeprint and afterprint. Where print() waits
// for its dialog this is over when it returns; where it does not, the page
// waits for afterprint before it opens another.
let dialogOpen = false;

function printing() {
  return dialogOpen || printScheduled || pages.length > 0;
}

function showPrintAgain() {
  printAgainButton.disabled = printing();
  if (printAgainButton.hidden && sheet.src) {
    printAgainButton.hidden = false;
    // The button takes its room below the picture.
    layOut();
  }
}

function openDialog() {
  window.print();
  showPrintAgain();
}

function printNext() {
  printScheduled = false;
  const next = pages[0];
  if (!next || dialogOpen) return;
  const picture = document.createElement('canvas');
  picture.width = next.width;
  picture.height = next.height;
  picture.getContext('2d').putImageData(new ImageData(new Uint8ClampedArray(next.rgba.buffer), next.width,
    next.height), 0, 0);
  sheet.width = next.width;
  sheet.height = next.height;
  sheet.src = picture.toDataURL('image/png');
  sheetShown(next.rgba, next.width, next.height);
  const show = () => {
    pages.shift();
    openDialog();
    schedulePrint();
  };
  sheet.decode().then(show, show);
}

function schedulePrint() {
  if (pages.length > 0 && !printScheduled && !dialogOpen) {
    printScheduled = true;
    setTimeout(printNext, 0);
  }
  printAgainButton.disabled = printing();
}

export function queuePrint(rgba, width, height) {
  pages.push({ rgba: rgba, width: width, height: height });
  schedulePrint();
}

// Leaving the tab now would lose a page of the report: one not yet printed,
// or lines the program has not yet handed over.
export function reportWouldBeLost() {
  return pages.length > 0 || call('_calibro_report_unsent') !== 0;
}

export function watchLeaving() {
  window.addEventListener('beforeunload', (event) => {
    if (reportWouldBeLost()) {
      event.preventDefault();
      event.returnValue = '';
    }
  });
}

export function watchPrinting(buttonWords) {
  printAgainButton.textContent = buttonWords;
  window.addEventListener('beforeprint', () => {
    dialogOpen = true;
    printAgainButton.disabled = true;
  });
  window.addEventListener('afterprint', () => {
    dialogOpen = false;
    schedulePrint();
  });
  printAgainButton.addEventListener('click', () => {
    // The keys are the drill's again.
    printAgainButton.blur();
    if (!printing() && sheet.src) openDialog();
  });
}
