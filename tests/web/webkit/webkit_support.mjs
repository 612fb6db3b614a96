// The page in Debian's WebKitGTK: an Xvfb of its own (the display number
// it picks), WebKitWebDriver on a free loopback port driving its MiniBrowser,
// and the drill page of ../support.mjs on top of that session, so that the
// tests read as the Chromium and Firefox ones do and share their pictures,
// clock and steps.
//
// The clock has to be in place before the page's script runs. This
// WebKitWebDriver has no WebDriver BiDi (a session that asks for
// `webSocketUrl` is refused), so nothing can run before a document's own
// scripts; the test opens instead a copy of the built page that differs from
// it only by one inline script (the clock, the browser's language, a record
// of the page's errors) placed just before </head>, ahead of the page's
// script and under its Content-Security-Policy, which allows inline scripts.
// A reload (the page's "start again") loads that copy again, clock included.
//
// Files here are named *.webkit.mjs: the Chromium and Firefox runs search
// tests/web/ for *.test.mjs and pass them by; scripts/test-web names them.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { Builder, Key } from 'selenium-webdriver';
import { DrillPage, installClock, watchPage, pageFile, sleep, wallAtZero } from '../support.mjs';

export const miniBrowser = process.env.CALIBRO_WEBKIT_BROWSER || '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';

// Starts Xvfb with `-displayfd`, which writes the display number it took.
async function startXvfb() {
  const xvfb = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1280x1024x24', '-nolisten', 'tcp'],
    { stdio: ['ignore', 'ignore', 'pipe', 'pipe'] });
  let errors = '';
  xvfb.stderr.on('data', (data) => { errors += data; });
  const display = await new Promise((resolve, reject) => {
    let written = '';
    xvfb.stdio[3].on('data', (data) => {
      written += data;
      if (written.includes('\n')) resolve(`:${written.trim()}`);
    });
    xvfb.on('exit', (status) => reject(new Error(`Xvfb ended (${status}) before it had a display: ${errors}`)));
  });
  return { xvfb, display };
}

async function freePort() {
  const server = net.createServer();
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const { port } = server.address();
  await new Promise((resolve) => server.close(resolve));
  return port;
}

// Whether process `pid` listens on the TCP port `port`: one of its file
// descriptors is a listening socket (state 0A) of that local port.
function listensOn(pid, port) {
  const sockets = new Set();
  for (const table of ['/proc/net/tcp', '/proc/net/tcp6']) {
    let lines = [];
    try {
      lines = fs.readFileSync(table, 'utf8').trim().split('\n').slice(1);
    } catch {
      continue;
    }
    for (const line of lines) {
      const fields = line.trim().split(/\s+/);
      if (parseInt(fields[1].split(':')[1], 16) === port && fields[3] === '0A') sockets.add(`socket:[${fields[9]}]`);
    }
  }
  try {
    return fs.readdirSync(`/proc/${pid}/fd`).some((fd) => {
      try {
        return sockets.has(fs.readlinkSync(`/proc/${pid}/fd/${fd}`));
      } catch {
        return false;
      }
    });
  } catch {
    return false;
  }
}

// Starts WebKitWebDriver on a free port. Another program (another test's
// driver, say) may take the port between the look and the start: the
// driver counts as started only once it is the one listening there, and
// one that ends is started again on another port.
async function startDriver(environment) {
  for (let attempt = 0; attempt < 5; ++attempt) {
    const port = await freePort();
    const driver = spawn('WebKitWebDriver', [`--port=${port}`, '--host=local'],
      { env: environment, stdio: ['ignore', 'ignore', 'pipe'] });
    let errors = '';
    driver.stderr.on('data', (data) => { errors += data; });
    let ended = false;
    driver.on('exit', () => { ended = true; });
    const url = `http://127.0.0.1:${port}`;
    for (let i = 0; i < 100 && !ended; ++i) {
      try {
        if (listensOn(driver.pid, port) && (await fetch(`${url}/status`)).ok) return { driver, url };
      } catch {
        // Not listening yet.
      }
      await sleep(50);
    }
    driver.kill();
    if (attempt === 4) throw new Error(`WebKitWebDriver did not start: ${errors}`);
  }
}

// One Xvfb, one driver and one MiniBrowser session for a test file.
export class WebKit {
  static async start() {
    const home = fs.mkdtempSync(path.join(os.tmpdir(), 'calibro-webkit-'));
    fs.chmodSync(home, 0o700);
    const { xvfb, display } = await startXvfb();
    // The browser's caches and runtime files in a folder of its own; no
    // accessibility bus to wait for; the drill's time of day in UTC.
    const environment = {
      ...process.env, DISPLAY: display, TZ: 'UTC', NO_AT_BRIDGE: '1',
      XDG_RUNTIME_DIR: home, XDG_CACHE_HOME: path.join(home, 'cache'), XDG_DATA_HOME: path.join(home, 'data'),
      XDG_CONFIG_HOME: path.join(home, 'config'),
    };
    delete environment.WAYLAND_DISPLAY;
    let driver;
    let url;
    try {
      ({ driver, url } = await startDriver(environment));
    } catch (error) {
      xvfb.kill();
      fs.rmSync(home, { recursive: true, force: true });
      throw error;
    }
    const webkit = new WebKit(xvfb, driver, home);
    // A test file that ends without its after() (a crash, a timeout of the
    // runner) leaves no server behind; the driver ends its browser.
    process.once('exit', () => {
      for (const child of [driver, xvfb]) if (child.exitCode === null) child.kill();
    });
    try {
      webkit.session = await new Builder()
        .usingServer(url)
        .withCapabilities({
          browserName: 'MiniBrowser',
          'webkitgtk:browserOptions': { binary: miniBrowser, args: ['--automation'] },
          unhandledPromptBehavior: 'ignore',
        })
        .build();
    } catch (error) {
      await webkit.stop();
      throw error;
    }
    return webkit;
  }

  constructor(xvfb, driver, home) {
    this.xvfb = xvfb;
    this.driver = driver;
    this.home = home;
    this.session = null;
  }

  // Ends the session, then waits for the browser's processes (the
  // MiniBrowser and its web and network processes, which write their caches
  // into the folder until they end) before the servers go and the folder is
  // removed.
  async stop() {
    const browser = descendants(this.driver.pid);
    try {
      await this.session?.quit();
    } finally {
      const deadline = Date.now() + 10000;
      while (browser.some(running) && Date.now() < deadline) await sleep(50);
      for (const pid of browser.filter(running)) process.kill(pid, 'SIGKILL');
      for (const child of [this.driver, this.xvfb]) {
        if (child.exitCode === null && child.signalCode === null) {
          const ended = new Promise((resolve) => child.once('exit', resolve));
          child.kill();
          await ended;
        }
      }
      fs.rmSync(this.home, { recursive: true, force: true });
    }
  }
}

// The processes below `pid`, from /proc.
function descendants(pid) {
  const parents = new Map();
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      // The parent's pid is the second field after the command's closing parenthesis.
      const stat = fs.readFileSync(`/proc/${entry}/stat`, 'utf8');
      parents.set(Number(entry), Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]));
    } catch {
      // Ended meanwhile.
    }
  }
  const found = [];
  for (let i = -1; i < found.length; ++i) {
    const parent = i < 0 ? pid : found[i];
    for (const [child, itsParent] of parents) if (itsParent === parent) found.push(child);
  }
  return found;
}

// Whether `pid` runs: a process that ended and waits for its parent to
// collect it (state Z) does not.
function running(pid) {
  try {
    const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
    return stat[stat.lastIndexOf(')') + 2] !== 'Z';
  } catch {
    return false;
  }
}

// The W3C key values of the keys the tests press by puppeteer's names.
const keyValues = {
  Enter: Key.ENTER, Backspace: Key.BACK_SPACE, Escape: Key.ESCAPE, Tab: Key.TAB, Pause: Key.PAUSE,
  F1: Key.F1, Help: Key.HELP, Shift: Key.SHIFT, Control: Key.CONTROL, Alt: Key.ALT, Meta: Key.META,
  ArrowDown: Key.ARROW_DOWN, ArrowLeft: Key.ARROW_LEFT, ArrowRight: Key.ARROW_RIGHT, PageDown: Key.PAGE_DOWN, End: Key.END,
};

function keyValue(name) {
  if (name in keyValues) return keyValues[name];
  if ([...name].length === 1) return name;
  throw new Error(`no W3C key value for ${name}`);
}

// The part of a puppeteer page that DrillPage uses, over a WebDriver
// session: scripts run as `executeScript` (whose promise the driver awaits),
// keys as W3C actions.
export class SessionPage {
  constructor(session) {
    this.session = session;
    this.keyboard = {
      press: (key) => this.session.actions().keyDown(keyValue(key)).keyUp(keyValue(key)).perform(),
      down: (key) => this.session.actions().keyDown(keyValue(key)).perform(),
      up: (key) => this.session.actions().keyUp(keyValue(key)).perform(),
    };
  }

  async evaluate(fn, ...args) {
    return this.session.executeScript(`return (${fn}).apply(null, arguments);`, ...args);
  }

  async waitForFunction(fn, { polling = 20, timeout = 20000 } = {}, ...args) {
    const deadline = Date.now() + timeout;
    for (;;) {
      if (await this.evaluate(fn, ...args)) return;
      if (Date.now() > deadline) throw new Error(`timed out after ${timeout} ms waiting for ${fn}`);
      await sleep(polling);
    }
  }

  async $eval(selector, fn) {
    return this.session.executeScript(`return (${fn})(document.querySelector(arguments[0]));`, selector);
  }

  // Clicks the element's centre with the mouse, as W3C pointer actions.
  async click(selector) {
    const element = await this.session.executeScript('return document.querySelector(arguments[0]);', selector);
    await this.session.actions().move({ origin: element }).press().release().perform();
  }
}

// The built page with the clock, the browser's language and a record of
// the page's errors before the page's script, written into `folder` (the
// browser's own: two runs at once would otherwise write one copy while the
// other's browser reads it, and load half a page or none).
export function pageWithClock(file, language, folder) {
  const page = fs.readFileSync(file, 'utf8');
  const head = page.indexOf('</head>');
  if (head < 0 || page.indexOf('</head>', head + 1) >= 0) throw new Error(`${file} has not one </head>`);
  const script = `<script>
window.__problems = [];
window.addEventListener('error', (event) => window.__problems.push(\`pageerror: \${event.message}\`));
window.addEventListener('unhandledrejection', (event) => window.__problems.push(\`rejection: \${event.reason}\`));
{
  const report = console.error.bind(console);
  console.error = (...args) => { window.__problems.push(\`error: \${args.join(' ')}\`); report(...args); };
}
Object.defineProperty(navigator, 'language', { get: () => ${JSON.stringify(language)} });
Object.defineProperty(navigator, 'languages', { get: () => [${JSON.stringify(language)}] });
(${installClock})(${wallAtZero});
</script>
`;
  // Under the page's own name, which its dialogs' captions show.
  const pages = path.join(folder, 'pages', language);
  fs.mkdirSync(pages, { recursive: true });
  const copy = path.join(pages, path.basename(file));
  fs.writeFileSync(copy, page.slice(0, head) + script + page.slice(head));
  return copy;
}

export class WebKitDrillPage extends DrillPage {
  // Opens the page in the session's window, sized so that the page has
  // `viewport` CSS pixels, as the other browsers' viewport.
  static async open(webkit, { file = pageFile, language = 'it-IT', viewport = { width: 800, height: 600 }, query = '' } = {}) {
    const session = webkit.session;
    const page = new SessionPage(session);
    await session.get('about:blank');
    await setPageSize(session, viewport);
    const url = pathToFileURL(pageWithClock(file, language, webkit.home)).href + query;
    await session.get(url);
    const state = await page.evaluate(() => ({ url: document.URL, page: typeof window.CalibroTab, problems: window.__problems }));
    if (state.url !== url || state.page !== 'object') throw new Error(`the page did not load: ${JSON.stringify(state)}`);
    await page.evaluate(watchPage);
    return new WebKitDrillPage(webkit, page, [], []);
  }

  // The driver's key actions type any character as its key.
  async typeCharacters(text) {
    for (const character of text) await this.page.keyboard.press(character);
    await this.settle();
  }

  // The page's errors and console errors since it loaded.
  async errors() {
    return this.page.evaluate(() => window.__problems);
  }

  // Leaving the page by a reload: whether the page asks for the leave
  // question (its beforeunload handler cancels the event, which a handler
  // after it reports while the document is still there), whether the browser
  // shows the question (answered "stay"), and whether the page was left.
  async leave() {
    const session = this.page.session;
    const asked = await session.executeAsyncScript(`
      const report = arguments[arguments.length - 1];
      window.__staying = true;
      window.addEventListener('beforeunload', (event) => report(event.defaultPrevented));
      // A script's reload, as the browser's button: the driver's own refresh
      // would wait for the next document.
      setTimeout(() => location.reload(), 0);`);
    let shown = false;
    const deadline = Date.now() + 5000;
    for (;;) {
      try {
        await session.switchTo().alert().dismiss();
        shown = true;
      } catch {
        // No question open.
      }
      try {
        const state = await this.page.evaluate(() => ({ complete: document.readyState === 'complete', left: window.__staying !== true }));
        if (state.complete && (state.left || Date.now() > deadline)) return { asked, shown, left: state.left };
      } catch {
        // Between documents.
      }
      await sleep(100);
    }
  }

  async close() {
    await this.page.session.get('about:blank');
  }
}

// Sizes the window so that the page's viewport is `width` × `height` CSS
// pixels: the window's frame and toolbars are what the first size leaves over.
// The page learns of a new window size a moment after the driver sets it.
async function setPageSize(session, { width, height }) {
  const window = session.manage().window();
  const inner = () => session.executeScript('return [innerWidth, innerHeight];');
  let seen = await inner();
  for (let attempt = 0; attempt < 3; ++attempt) {
    if (seen[0] === width && seen[1] === height) return;
    const outer = await window.getRect();
    await window.setRect({ x: 0, y: 0, width: outer.width + width - seen[0], height: outer.height + height - seen[1] });
    const deadline = Date.now() + 3000;
    do {
      await sleep(20);
      seen = await inner();
    } while ((seen[0] !== width || seen[1] !== height) && Date.now() < deadline);
  }
  if (seen[0] !== width || seen[1] !== height) throw new Error(`the page is ${seen[0]}×${seen[1]}, not ${width}×${height}`);
}
