// The page opened from disk shows, pixel for pixel, what the Linux program
// shows, asks for nothing over the network, stores nothing and logs no
// error; the exit question, the pause and the end of the program.
import { test, before, after } from 'node:test';
import { DrillPage, launch } from './support.mjs';
import { everyScreen, puppeteerRequestLog } from './scenarios.mjs';

let browser;
before(async () => { browser = await launch(); });
after(async () => { await browser?.close(); });

test('every screen of a run shows the Linux reference pictures, and the page keeps to itself', async () => {
  const drill = await DrillPage.open(browser);
  await everyScreen(drill, { requestLog: puppeteerRequestLog });
  await drill.close();
});
