// The report as a file: beside the button that prints it again, one that
// saves the report's sheet as a one-page PDF named after the student and
// the day, and, where the browser can share files (phones), one that hands
// that PDF to the system's share sheet. Nothing is saved but by the
// student's own click, and nothing is sent.
import { pdfOfPicture } from './pdf.js';
import { reportFileName } from './file_names.js';
import { layOut } from './layout.js';

let saveButton = null;
let shareButton = null;
let sheet = null;
let studentName = '';

// The round's statistics name the student whose report follows.
export function noteStudent(name) {
  studentName = name;
}

async function reportFile() {
  const blob = await pdfOfPicture(sheet.rgba, sheet.width, sheet.height);
  return new File([blob], reportFileName(sheet.studentName, sheet.date), { type: 'application/pdf' });
}

function canShare(file) {
  try {
    return typeof navigator.canShare === 'function' && typeof navigator.share === 'function'
      && navigator.canShare({ files: [file] });
  } catch (error) {
    return false;
  }
}

async function save() {
  const file = await reportFile();
  const link = document.createElement('a');
  link.href = URL.createObjectURL(file);
  link.download = file.name;
  document.body.appendChild(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 60000);
}

async function share() {
  const file = await reportFile();
  try {
    await navigator.share({ files: [file], title: file.name });
  } catch (error) {
    // The student closed the share sheet: nothing lost.
  }
}

function button(text, action) {
  const made = document.createElement('button');
  made.type = 'button';
  made.textContent = text;
  made.hidden = true;
  made.className = 'report-file';
  made.addEventListener('click', () => {
    // The keys are the drill's again.
    made.blur();
    if (sheet) action().catch((error) => console.warn(`The report's file: ${error}`));
  });
  document.getElementById('print-again-row').appendChild(made);
  return made;
}

// The sheet the print layout shows now, kept for its file.
export function sheetShown(rgba, width, height) {
  sheet = { rgba, width, height, studentName, date: new Date(Date.now()) };
  const probe = new File([new Uint8Array(0)], 'resoconto.pdf', { type: 'application/pdf' });
  const shown = [saveButton.hidden, shareButton.hidden];
  saveButton.hidden = false;
  shareButton.hidden = !canShare(probe);
  // The buttons take their room below the picture.
  if (shown[0] !== saveButton.hidden || shown[1] !== shareButton.hidden) layOut();
}

export function watchReportFile(words) {
  saveButton = button(words.savePdf, save);
  shareButton = button(words.share, share);
}
