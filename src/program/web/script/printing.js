// The report's pages: each one the program hands over becomes the print
// layout's one picture, and the browser's print dialog prints it, one
// dialog at a time.
import { call } from './program.js';

const sheet = document.getElementById('sheet');
const pages = [];
let printScheduled = false;

function printNext() {
  printScheduled = false;
  const next = pages[0];
  if (!next) return;
  const picture = document.createElement('canvas');
  picture.width = next.width;
  picture.height = next.height;
  picture.getContext('2d').putImageData(new ImageData(new Uint8ClampedArray(next.rgba.buffer), next.width,
    next.height), 0, 0);
  sheet.width = next.width;
  sheet.height = next.height;
  sheet.src = picture.toDataURL('image/png');
  const show = () => {
    window.print();
    pages.shift();
    schedulePrint();
  };
  sheet.decode().then(show, show);
}

function schedulePrint() {
  if (pages.length > 0 && !printScheduled) {
    printScheduled = true;
    setTimeout(printNext, 0);
  }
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
