// The page's start: it compiles its WebAssembly off the page's thread, so it
// starts in browsers that refuse to compile a module of more than 4 KB on
// it, and where it cannot start at all it says why in place of the picture.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { DrillPage, launch } from './support.mjs';
import { expectNoRequests, puppeteerRequestLog, toTheFirstVerdict } from './scenarios.mjs';

let browser;
before(async () => { browser = await launch(); });
after(async () => { await browser?.close(); });

// As Chrome and Edge before about version 115, Samsung Internet 22 to 24 and
// Android's WebViews do: the synchronous constructors refuse a module of more
// than 4 KB on the page's thread; WebAssembly.instantiate is never refused.
function refuseSynchronousCompilation() {
  const limit = 4096;
  const RealModule = WebAssembly.Module;
  const RealInstance = WebAssembly.Instance;
  const small = new WeakSet();
  const refusal = (what) => new RangeError(`${what} is disallowed on the main thread, if the buffer size is larger than 4KB.`
    + ` Use WebAssembly.${what === 'WebAssembly.Compile' ? 'compile' : 'instantiate'}.`);
  function Module(bytes) {
    if ((bytes.byteLength ?? bytes.length) > limit) throw refusal('WebAssembly.Compile');
    const module = new RealModule(bytes);
    small.add(module);
    return module;
  }
  Module.prototype = RealModule.prototype;
  Object.assign(Module, { exports: RealModule.exports, imports: RealModule.imports, customSections: RealModule.customSections });
  // A module that did not come through the constructor above came from the
  // asynchronous compilation, which is the one left for a large module.
  function Instance(module, imports) {
    if (!small.has(module)) throw refusal('WebAssembly.Instance');
    return new RealInstance(module, imports);
  }
  Instance.prototype = RealInstance.prototype;
  WebAssembly.Module = Module;
  WebAssembly.Instance = Instance;
  // Nor had those browsers a base64 decoder of their own.
  delete Uint8Array.fromBase64;
}

function removeWebAssembly() {
  delete window.WebAssembly;
}

// A browser (or a policy) that rejects the module whichever way it is asked.
function refuseTheModule() {
  const refused = () => new WebAssembly.CompileError('staged refusal');
  WebAssembly.Module = function () { throw refused(); };
  WebAssembly.Instance = function () { throw refused(); };
  WebAssembly.compile = () => Promise.reject(refused());
  WebAssembly.instantiate = () => Promise.reject(refused());
  WebAssembly.compileStreaming = WebAssembly.compile;
  WebAssembly.instantiateStreaming = WebAssembly.instantiate;
}

// The module compiles, but the first thing it asks of the page fails, as a
// program that breaks at its start.
function failAtStart() {
  const failing = (imports) => {
    const replaced = {};
    for (const [module, fields] of Object.entries(imports || {})) {
      replaced[module] = {};
      for (const [name, value] of Object.entries(fields)) {
        replaced[module][name] = typeof value === 'function' ? () => { throw new Error('staged failure at start'); } : value;
      }
    }
    return replaced;
  };
  const instantiate = WebAssembly.instantiate;
  WebAssembly.instantiate = (source, imports) => instantiate(source, failing(imports));
  const RealInstance = WebAssembly.Instance;
  WebAssembly.Instance = function (module, imports) { return new RealInstance(module, failing(imports)); };
}

test('where the page\'s thread may not compile a module over 4 KB, the page starts and shows the reference pictures', async () => {
  const drill = await DrillPage.open(browser, { before: [[refuseSynchronousCompilation]] });
  // The stand-in is in place: the page's thread may not compile this module.
  const refused = await drill.page.evaluate(() => {
    try {
      new WebAssembly.Module(new Uint8Array(5000));
      return null;
    } catch (error) {
      return `${error.name}: ${error.message}`;
    }
  });
  assert.match(refused, /^RangeError: WebAssembly.Compile is disallowed on the main thread/);
  assert.equal(await drill.page.evaluate(() => typeof Uint8Array.fromBase64), 'undefined');
  await toTheFirstVerdict(drill);
  assert.deepEqual(drill.problems, []);
  await expectNoRequests(drill, { requestLog: puppeteerRequestLog });
  await drill.close();
});

test('where the page cannot start, it says why and what to try in place of the picture, in the browser\'s language', async () => {
  const advice = {
    it: 'Prova ad aprire il file con un altro browser, aggiornato, o chiedi al tecnico della scuola.',
    en: 'Try opening the file in another, up-to-date browser, or ask the school\'s technician.',
  };
  const heading = { it: 'L\'esercitazione non può partire in questo browser.', en: 'The drill cannot start in this browser.' };
  const cases = [
    { what: 'no WebAssembly', stage: removeWebAssembly,
      it: 'Questo browser non esegue WebAssembly, o lo ha disattivato.',
      en: 'This browser does not run WebAssembly, or has it turned off.' },
    { what: 'the module refused', stage: refuseTheModule,
      it: 'Il browser ha rifiutato il programma dell\'esercitazione (WebAssembly): CompileError: staged refusal',
      en: 'The browser refused the drill\'s program (WebAssembly): CompileError: staged refusal' },
    { what: 'an error at start', stage: failAtStart,
      it: 'Il programma si è fermato per un errore all\'avvio: Error: staged failure at start',
      en: 'The program stopped with an error at its start: Error: staged failure at start' },
  ];
  for (const { what, stage, ...cause } of cases) {
    for (const [language, lang] of [['it-IT', 'it'], ['en-US', 'en']]) {
      const drill = await DrillPage.open(browser, { language, before: [[stage]] });
      const message = await drill.page.waitForFunction(() => {
        const failure = document.getElementById('start-failure');
        return failure && getComputedStyle(failure).display !== 'none' && failure.textContent !== '' ? failure : null;
      }, { timeout: 10000 }).catch(() => null);
      assert.ok(message, `${what}, ${language}: a message is shown`);
      const shown = await drill.page.evaluate(() => {
        const failure = document.getElementById('start-failure');
        const canvas = document.getElementById('screen');
        return {
          lines: [...failure.querySelectorAll('p')].map((p) => p.textContent),
          canvasShown: canvas.getClientRects().length > 0 && getComputedStyle(canvas).visibility !== 'hidden',
          // In place of the picture: where the page's stage is, above the note.
          aboveNote: failure.getBoundingClientRect().bottom <= document.getElementById('note').getBoundingClientRect().top,
          lang: document.documentElement.lang,
        };
      });
      assert.deepEqual(shown, { lines: [heading[lang], cause[lang], advice[lang]], canvasShown: false, aboveNote: true, lang },
        `${what}, ${language}`);
      await drill.close();
    }
  }
});
