// In WebKit, the page opened with each other vernier in its link: the
// closed and opened caliper and the magnified views, the 50-division one
// moved by →, as the Linux drill's pictures.
import { test, before, after } from 'node:test';
import { WebKit, WebKitDrillPage } from './webkit_support.mjs';
import { vernierRound, vernierRounds } from '../scenarios.mjs';

let webkit;
before(async () => { webkit = await WebKit.start(); });
after(async () => { await webkit?.stop(); });

test('each vernier of the link draws its caliper and its views as the Linux drill does', async () => {
  for (const { divisions, readings } of vernierRounds) {
    const drill = await WebKitDrillPage.open(webkit, { query: `?vernier=${divisions}` });
    await vernierRound(drill, divisions, readings);
    await drill.close();
  }
});
