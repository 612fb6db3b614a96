// A finished report goes to the browser's print dialog when the desktop
// program would send it to the printer, and the print layout is the printer
// page alone, pixel for pixel; leaving the page asks first while a report
// waits to be printed.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { DrillPage, launch, outputDir, readGolden, readPng, countDifferences, writeImage, sleep } from './support.mjs';

let browser;
before(async () => { browser = await launch(); });
after(async () => { await browser?.close(); });

test('the mixed run\'s report prints ten quiet seconds after its last line, as the printer page of the Linux build', async () => {
  const drill = await DrillPage.open(browser);
  await drill.runMixedReadings();
  await drill.expectPicture('drill_statistics_mixed');

  // The clock stands still from here until the test moves it.
  await drill.press('s');
  assert.deepEqual(await drill.leave(), { asked: true, left: false }, 'the report waits on the printer page');
  const prints = () => drill.page.evaluate(() => window.__activity.prints);
  await drill.advanceClock(9999);
  await drill.press('Shift');
  await sleep(300);
  assert.equal(await prints(), 0, 'the report waits ten seconds');
  // The last millisecond: the page's own timer prints it, with no key.
  await drill.advanceClock(1);
  await drill.page.waitForFunction(() => window.__activity.prints > 0, { timeout: 5000 });
  await sleep(500);
  assert.equal(await prints(), 1, 'one page');

  fs.mkdirSync(outputDir, { recursive: true });
  const pdf = path.join(outputDir, 'report.pdf');
  // The dialog's own margins, as a printer's unprintable edges would set them.
  const margin = '12mm';
  fs.writeFileSync(pdf, await drill.page.pdf({ preferCSSPageSize: true, margin: { top: margin, bottom: margin, left: margin, right: margin } }));
  const info = execFileSync('pdfinfo', [pdf], { encoding: 'utf8' });
  assert.match(info, /^Pages:\s+1$/m);
  const prefix = path.join(outputDir, 'report-picture');
  for (const old of fs.readdirSync(outputDir).filter((f) => f.startsWith('report-picture'))) {
    fs.rmSync(path.join(outputDir, old));
  }
  execFileSync('pdfimages', ['-png', pdf, prefix]);
  const pictures = fs.readdirSync(outputDir).filter((f) => f.startsWith('report-picture'));
  assert.equal(pictures.length, 1, 'one picture on the sheet');
  const printed = readPng(path.join(outputDir, pictures[0]));
  const golden = readGolden('drill_report_page');
  assert.equal(`${printed.width}×${printed.height}`, `${golden.width}×${golden.height}`);
  const differing = countDifferences(golden, printed);
  if (differing !== 0) writeImage('drill_report_page-ACTUAL', printed);
  assert.equal(differing, 0, 'pixels that differ from the Linux printer page');

  assert.deepEqual(await drill.leave(), { asked: false, left: true }, 'the report went to the print dialog');
  await drill.close();
});
