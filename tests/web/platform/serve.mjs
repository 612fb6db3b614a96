// The test learning platform on 127.0.0.1 (a port of the system's choosing):
// its page, scorm-again's SCORM 1.2 runtime, and the drill's page `page`.
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));

export async function servePlatform(page) {
  const served = {
    '/platform.html': { file: path.join(here, 'platform.html'), type: 'text/html' },
    '/scorm12.js': { file: path.join(here, '../node_modules/scorm-again/dist/scorm12.min.js'), type: 'text/javascript' },
    '/calibro.html': { file: page, type: 'text/html' },
  };
  const server = http.createServer((request, response) => {
    const entry = served[new URL(request.url, 'http://127.0.0.1').pathname];
    if (!entry) {
      // The browser's own look for an icon is no fault of the page's.
      response.writeHead(request.url === '/favicon.ico' ? 204 : 404).end();
      return;
    }
    response.writeHead(200, { 'Content-Type': entry.type }).end(fs.readFileSync(entry.file));
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return {
    origin: `http://127.0.0.1:${server.address().port}`,
    close: () => new Promise((resolve) => server.close(resolve)),
  };
}
