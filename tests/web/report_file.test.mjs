// The report as a file: beside "print again", a button saves the report's
// sheet as a one-page A4 PDF whose one picture is the printed sheet pixel for
// pixel, named after the student and the day; where the browser can share
// files, another hands that PDF to the share sheet.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { DrillPage, countDifferences, launch, outputDir, readGolden, readPng, writeImage } from './support.mjs';
import { accentedNameAsTyped, reportPrintsAfterTenSeconds, reportWaiting } from './scenarios.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));

let browser;
before(async () => { browser = await launch(); });
after(async () => { await browser?.close(); });

// Before the page's script: the files the page hands to a download link or
// to the share sheet are kept, with their names, instead of leaving the page.
function keepFiles(canShare) {
  window.__files = [];
  const made = new Map();
  const createObjectURL = URL.createObjectURL.bind(URL);
  URL.createObjectURL = (blob) => {
    const url = createObjectURL(blob);
    made.set(url, blob);
    return url;
  };
  HTMLAnchorElement.prototype.click = function () {
    if (this.download) window.__files.push({ how: 'saved', name: this.download, blob: made.get(this.href) });
  };
  if (canShare) {
    navigator.canShare = (data) => Array.isArray(data.files) && data.files.every((f) => f instanceof File);
    navigator.share = async (data) => {
      for (const file of data.files) window.__files.push({ how: 'shared', name: file.name, type: file.type, blob: file });
    };
  } else {
    delete Navigator.prototype.canShare;
    delete Navigator.prototype.share;
  }
}

const files = (drill) => drill.page.evaluate(async () => Promise.all(window.__files.map(async (f) => {
  const bytes = new Uint8Array(await f.blob.arrayBuffer());
  let text = '';
  for (let i = 0; i < bytes.length; i += 8192) text += String.fromCharCode(...bytes.subarray(i, i + 8192));
  return { how: f.how, name: f.name, type: f.type || f.blob.type, data: btoa(text) };
})));

const reportButtons = (drill) => drill.page.evaluate(() => Array.from(document.querySelectorAll('#print-again-row button'))
  .filter((b) => !b.hidden && b.getClientRects().length > 0).map((b) => b.textContent));

async function clickButton(drill, text) {
  const handles = await drill.page.$$('#print-again-row button');
  for (const handle of handles) {
    if ((await handle.evaluate((b) => b.textContent)) === text) {
      await handle.click();
      return;
    }
  }
  throw new Error(`no button ${text}`);
}

// The PDF's one page and its one picture, which must be the Linux printer page.
function expectSheetPdf(name, bytes) {
  fs.mkdirSync(outputDir, { recursive: true });
  const pdf = path.join(outputDir, `${name}.pdf`);
  fs.writeFileSync(pdf, bytes);
  const info = execFileSync('pdfinfo', [pdf], { encoding: 'utf8' });
  assert.match(info, /^Pages:\s+1$/m);
  assert.match(info, /^Page size:\s+595\.2\d? x 841\.8\d? pts \(A4\)/m);
  const prefix = path.join(outputDir, `${name}-picture`);
  for (const old of fs.readdirSync(outputDir).filter((f) => f.startsWith(`${name}-picture`))) fs.rmSync(path.join(outputDir, old));
  execFileSync('pdfimages', ['-png', pdf, prefix]);
  const pictures = fs.readdirSync(outputDir).filter((f) => f.startsWith(`${name}-picture`));
  assert.equal(pictures.length, 1, 'one picture on the page');
  const picture = readPng(path.join(outputDir, pictures[0]));
  const golden = readGolden('drill_report_page');
  assert.equal(`${picture.width}×${picture.height}`, `${golden.width}×${golden.height}`);
  const differing = countDifferences(golden, picture);
  if (differing !== 0) writeImage(`${name}-ACTUAL`, picture);
  assert.equal(differing, 0, 'pixels that differ from the printed sheet');
}

test('the report saved as a PDF holds the printed sheet and is named after the student and the day; sharing hands over the same file', async () => {
  for (const canShare of [false, true]) {
    const drill = await DrillPage.open(browser, { before: [[keepFiles, canShare]] });
    await reportWaiting(drill);
    await reportPrintsAfterTenSeconds(drill);
    await drill.page.waitForFunction(() => !document.getElementById('print-again').hidden);
    const shown = canShare ? ['Stampa di nuovo il resoconto', 'Salva il resoconto (PDF)', 'Condividi il resoconto']
      : ['Stampa di nuovo il resoconto', 'Salva il resoconto (PDF)'];
    assert.deepEqual(await reportButtons(drill), shown);
    await clickButton(drill, 'Salva il resoconto (PDF)');
    if (canShare) await clickButton(drill, 'Condividi il resoconto');
    await drill.page.waitForFunction((n) => window.__files.length === n, {}, canShare ? 2 : 1);
    const kept = await files(drill);
    // The page's clock stands at 14 December 2026 (UTC).
    assert.deepEqual(kept.map((f) => [f.how, f.name, f.type]), [['saved', 'resoconto-mario-2026-12-14.pdf', 'application/pdf'],
      ...(canShare ? [['shared', 'resoconto-mario-2026-12-14.pdf', 'application/pdf']] : [])]);
    expectSheetPdf(`report-file-${canShare ? 'shared' : 'saved'}`, Buffer.from(kept.at(-1).data, 'base64'));
    if (canShare) assert.equal(kept[0].data, kept[1].data, 'the shared file is the saved one');
    // The keys are the drill's again after a click.
    assert.equal(await drill.page.evaluate(() => document.activeElement.tagName), 'BODY');
    assert.deepEqual(drill.problems, []);
    await drill.close();
  }
});

test('the file\'s name for a name of accented letters comes from the name the drill shows', async () => {
  const drill = await DrillPage.open(browser, { before: [[keepFiles, false]] });
  await accentedNameAsTyped(drill, (text) => drill.typeCharacters(text));
  await reportPrintsAfterTenSeconds(drill);
  await clickButton(drill, 'Salva il resoconto (PDF)');
  await drill.page.waitForFunction(() => window.__files.length === 1);
  assert.equal((await files(drill))[0].name, 'resoconto-niccolo-zoe-jose-2026-12-14.pdf');
  await drill.close();
});

test('a file\'s name: accents folded, blanks to "-", slashes and other signs dropped, the local day', async () => {
  const source = fs.readFileSync(path.join(here, '../../src/program/web/script/file_names.js'), 'utf8');
  const { reportFileName } = await import(`data:text/javascript,${encodeURIComponent(source)}`);
  const day = new Date(2027, 0, 3, 23, 59);
  for (const [name, expected] of [
    ['MARIO ROSSI', 'resoconto-mario-rossi-2027-01-03.pdf'],
    ['NICCOLò ZOë JOSé', 'resoconto-niccolo-zoe-jose-2027-01-03.pdf'],
    ['  ANNA   MARIA  ', 'resoconto-anna-maria-2027-01-03.pdf'],
    ['A/B\\C..D:E*F?', 'resoconto-abcdef-2027-01-03.pdf'],
    ['D\'ANGELO - ÇAĞLAR', 'resoconto-dangelo-caglar-2027-01-03.pdf'],
    ['ÑÄÖÜ 3B', 'resoconto-naou-3b-2027-01-03.pdf'],
    ['/..', 'resoconto-2027-01-03.pdf'],
    ['', 'resoconto-2027-01-03.pdf'],
  ]) {
    assert.equal(reportFileName(name, day), expected, name);
  }
});
