// The page around the drill: the canvas and its layout, the keys, full
// screen, the message box's dialog, the print layout and the ended state.
// It only reports to the program (the calibro_* functions) and carries out
// what the program asks; it keeps nothing, stores nothing and sends nothing.
var CalibroPage = (function () {
  'use strict';

  const italian = /^it\b/i.test(navigator.language || '');
  const words = italian ? {
    note: [
      'Esercitazione sulla lettura del calibro a nonio ventesimale: scrivi il tuo nome, scegli il numero di letture, leggi la misura sul calibro e scrivila.',
      'Tasti: lettere e cifre, Backspace e Invio per i campi; + e - per il numero di letture; S e N per rispondere; F1 per uscire; Pausa per fermare (un tasto riprende); Alt+Invio per lo schermo intero.',
      'Tutto resta su questo computer: la pagina non invia nulla e non salva nulla.'
    ],
    yes: 'Sì', no: 'No', ok: 'OK',
    ended: 'L\'esercitazione è terminata. Si può chiudere questa scheda.',
    again: 'Ricomincia'
  } : {
    note: [
      'A drill in reading a vernier caliper whose vernier divides the millimetre into twentieths: type your name, choose how many readings, read each measure on the caliper and type it.',
      'Keys: letters and digits, Backspace and Enter for the fields; + and - for the number of readings; S (yes) and N (no) to answer; F1 to leave; Pause to freeze (any key goes on); Alt+Enter for full screen.',
      'Everything stays on this computer: the page sends nothing anywhere and stores nothing.'
    ],
    yes: 'Yes', no: 'No', ok: 'OK',
    ended: 'The drill has ended. This tab can be closed.',
    again: 'Start again'
  };

  const stage = document.getElementById('stage');
  const canvas = document.getElementById('screen');
  const context = canvas.getContext('2d', { alpha: false });
  const frame = document.createElement('canvas');
  const frameContext = frame.getContext('2d');
  const note = document.getElementById('note');
  const box = document.getElementById('box');
  const boxFirst = document.getElementById('box-first');
  const boxSecond = document.getElementById('box-second');
  const sheet = document.getElementById('sheet');

  for (const text of words.note) {
    const paragraph = document.createElement('p');
    paragraph.textContent = text;
    note.appendChild(paragraph);
  }
  document.documentElement.lang = italian ? 'it' : 'en';
  document.getElementById('ended-text').textContent = words.ended;
  document.getElementById('again').textContent = words.again;
  document.getElementById('again').addEventListener('click', () => location.reload());

  let ready = false;
  let finished = false;
  let timer = null;
  let boxYesNo = false;
  const pages = [];
  let printScheduled = false;
  const modifiersDown = new Set();

  // Every call into the program goes through here. A WebAssembly trap ends
  // the program: an integer division by zero as the critical error's box.
  function call(name, ...args) {
    if (!ready) return 0;
    try {
      return Module[name](...args);
    } catch (error) {
      if (error === 'unwind') return 0;
      ready = false;
      if (error instanceof WebAssembly.RuntimeError && /divide by zero|integer overflow/i.test(error.message)) {
        page.openBox('Critical Error', 'Division by zero', false);
        boxAnswered = () => page.ended(0);
      } else {
        console.error(error);
        page.ended(1);
      }
      return 0;
    }
  }
  let boxAnswered = null;

  function fullScreenElement() {
    return document.fullscreenElement || document.webkitFullscreenElement || null;
  }

  function layOut() {
    if (!ready) return;
    const ratio = window.devicePixelRatio || 1;
    let width, height, scale = 1;
    if (fullScreenElement()) {
      width = Math.round(window.innerWidth * ratio);
      height = Math.round(window.innerHeight * ratio);
      canvas.style.width = '';
      canvas.style.height = '';
      canvas.style.marginLeft = '';
    } else {
      // The largest whole multiple of 640 × 350 device pixels that fits
      // beside the note below it.
      const roomWidth = document.documentElement.clientWidth * ratio;
      const roomHeight = Math.max(0, window.innerHeight - note.offsetHeight - 24) * ratio;
      scale = Math.max(1, Math.floor(Math.min(roomWidth / 640, roomHeight / 350)));
      width = 640 * scale;
      height = 350 * scale;
      canvas.style.width = (width / ratio) + 'px';
      canvas.style.height = (height / ratio) + 'px';
      // On a whole device pixel, so that no pixel of the picture is resampled.
      canvas.style.marginLeft = (Math.max(0, Math.floor((roomWidth - width) / 2)) / ratio) + 'px';
    }
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
    }
    call('_calibro_laid_out', width, height, scale);
  }

  function writeKeyNames(event) {
    const size = Module._calibro_key_buffer_size();
    stringToUTF8(event.code || '', Module._calibro_key_code_buffer(), size);
    stringToUTF8(event.key || '', Module._calibro_key_name_buffer(), size);
  }

  function onKey(event, pressed) {
    if (!ready || finished || box.open) return;
    // The system's and the browser's own combinations with the Command or
    // Windows key stay theirs.
    if (event.metaKey) return;
    writeKeyNames(event);
    const code = call('_calibro_key_code', event.ctrlKey ? 1 : 0);
    if (code !== 0) event.preventDefault();
    if (/^(Shift|Control|Alt)(Left|Right)$/.test(event.code)) {
      if (pressed) modifiersDown.add(event.code); else modifiersDown.delete(event.code);
    }
    const locks = event.getModifierState ? event : { getModifierState: () => false };
    call('_calibro_key', pressed ? 1 : 0, code, locks.getModifierState('CapsLock') ? 1 : 0,
      locks.getModifierState('NumLock') ? 1 : 0);
  }

  document.addEventListener('keydown', (event) => onKey(event, true));
  document.addEventListener('keyup', (event) => onKey(event, false));
  // A modifier let go while the page had no focus would stay held.
  window.addEventListener('blur', () => {
    for (const code of modifiersDown) {
      writeKeyNames({ code: code, key: '' });
      call('_calibro_key', 0, call('_calibro_key_code', 0), 0, 0);
    }
    modifiersDown.clear();
  });
  window.addEventListener('resize', layOut);
  document.addEventListener('fullscreenchange', () => {
    if (!fullScreenElement()) call('_calibro_full_screen_left');
    layOut();
  });
  document.addEventListener('fullscreenerror', () => {
    call('_calibro_full_screen_left');
    layOut();
  });
  window.addEventListener('beforeunload', (event) => {
    if (pages.length > 0 || call('_calibro_report_unsent') !== 0) {
      event.preventDefault();
      event.returnValue = '';
    }
  });

  function answerBox(answer) {
    if (!box.open) return;
    box.close();
    if (boxAnswered) {
      const then = boxAnswered;
      boxAnswered = null;
      then();
      return;
    }
    call('_calibro_box_answered', answer);
  }
  boxFirst.addEventListener('click', () => answerBox(boxYesNo ? 1 : 0));
  boxSecond.addEventListener('click', () => answerBox(2));
  // Escape closes an OK box as its button does; a Yes/No box has no answer for it.
  box.addEventListener('cancel', (event) => {
    event.preventDefault();
    if (!boxYesNo) answerBox(0);
  });
  box.addEventListener('keydown', (event) => {
    // The break keys end the program from a box too.
    if (event.ctrlKey && (event.code === 'Pause' || event.code === 'ScrollLock')) {
      event.preventDefault();
      writeKeyNames(event);
      call('_calibro_key', 1, call('_calibro_key_code', 1), 0, 0);
    }
  });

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
      if (pages.length > 0 && !printScheduled) {
        printScheduled = true;
        setTimeout(printNext, 0);
      }
    };
    sheet.decode().then(show, show);
  }

  const page = {
    setTimer(milliseconds) {
      if (timer !== null) clearTimeout(timer);
      timer = setTimeout(() => {
        timer = null;
        call('_calibro_timer');
      }, Math.max(0, Math.ceil(milliseconds)));
    },
    cancelTimer() {
      if (timer !== null) clearTimeout(timer);
      timer = null;
    },
    askForFrame() {
      requestAnimationFrame(() => call('_calibro_animation_frame'));
    },
    draw(rgba, width, height, fullScreen, smoothing, left, top, areaWidth, areaHeight) {
      if (rgba) {
        if (frame.width !== width || frame.height !== height) {
          frame.width = width;
          frame.height = height;
        }
        frameContext.putImageData(new ImageData(new Uint8ClampedArray(rgba), width, height), 0, 0);
      }
      context.imageSmoothingEnabled = smoothing;
      if (fullScreen) {
        context.fillStyle = '#000';
        context.fillRect(0, 0, canvas.width, canvas.height);
      }
      context.drawImage(frame, 0, 0, width, height, left, top, areaWidth, areaHeight);
    },
    enterFullScreen() {
      const request = stage.requestFullscreen || stage.webkitRequestFullscreen;
      if (!request) {
        call('_calibro_full_screen_left');
        return;
      }
      const result = request.call(stage);
      if (result && result.catch) result.catch(() => {});
    },
    leaveFullScreen() {
      if (!fullScreenElement()) return;
      const leave = document.exitFullscreen || document.webkitExitFullscreen;
      const result = leave.call(document);
      if (result && result.catch) result.catch(() => {});
    },
    openBox(caption, text, yesNo) {
      boxYesNo = yesNo;
      document.getElementById('box-caption').textContent = caption;
      document.getElementById('box-text').textContent = text;
      boxFirst.textContent = yesNo ? words.yes : words.ok;
      boxSecond.textContent = words.no;
      boxSecond.style.display = yesNo ? '' : 'none';
      if (!box.open) box.showModal();
      boxFirst.focus();
    },
    closeBox() {
      if (box.open) box.close();
    },
    queuePrint(rgba, width, height) {
      pages.push({ rgba: rgba, width: width, height: height });
      if (!printScheduled) {
        printScheduled = true;
        setTimeout(printNext, 0);
      }
    },
    ended(status) {
      finished = true;
      this.cancelTimer();
      this.closeBox();
      if (fullScreenElement()) this.leaveFullScreen();
      stage.style.display = 'none';
      document.getElementById('ended').style.display = 'block';
      document.getElementById('again').focus();
    },
    fileName() {
      const last = location.pathname.split('/').pop();
      try {
        return decodeURIComponent(last) || 'calibro.html';
      } catch (error) {
        return last || 'calibro.html';
      }
    }
  };

  Module.postRun = Module.postRun || [];
  Module.postRun.push(() => layOut());
  Module.preRun = Module.preRun || [];
  Module.preRun.push(() => { ready = true; });
  return page;
})();
