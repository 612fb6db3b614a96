// The picture's place in the tab: the canvas beside the row of keys under
// it, the keypad below it (portrait) or beside it (landscape) when shown,
// the note after them, or the whole screen in full screen; and the
// program's frames drawn on it. Where the keys are shown (a touch screen),
// full screen is the whole tab, laid out as outside it with the canvas
// filling the picture's room, so that every key stays under the finger.
//
// The layout is made before the program runs, from the canvas's size in the
// page (the drill's first picture), so that the first paint shows the
// picture at its place and nothing moves when the program starts.
//
// The canvas's own pixels are always the picture at a whole multiple (so
// that reading them back gives the picture exactly); only its displayed
// size may be fractional. Where the largest whole multiple that fits would
// leave the picture much smaller than the room (phones, small windows), the
// canvas is shown at the largest size that fits, on whole device pixels: at
// one device pixel per picture pixel or more the browser repeats pixels
// (lines of unequal width, none lost), below it the browser smooths, so that
// no line of the picture vanishes.
import { call, callsAllowed } from './program.js';

const stage = document.getElementById('stage');
const canvas = document.getElementById('screen');
const context = canvas.getContext('2d', { alpha: false });
// The program's frame at 1:1, which the canvas shows scaled, and its pixels,
// one image from frame to frame while the frame's size stays.
const frame = document.createElement('canvas');
const frameContext = frame.getContext('2d');
let frameImage = null;
// Where the frame was drawn on the canvas last, and whether the canvas kept
// it since (a change of the canvas's size clears it).
let framePlacement = null;
let canvasKept = false;
const keysRow = document.getElementById('keys-row');
const keys = document.getElementById('keys');
const printAgainRow = document.getElementById('print-again-row');
// The picture's size until the program says it.
const pageWidth = canvas.width;
const pageHeight = canvas.height;
// The first picture is on the canvas: the program started.
let drawn = false;

// A whole multiple is kept while it is at least this share of the largest
// fractional size that fits, and fills at least this share of the view's
// width or height: desktops keep their sharp, even picture, a phone beside
// its keypad (where the next multiple down is some three quarters of the
// room left but only half the screen) fills the screen.
const wholeMultipleShare = 0.75;

// Safari before 16.4 has only the prefixed calls and events; an iPhone has
// neither (no element full screen at all).
const prefixedFullScreen = !('onfullscreenchange' in document);

export function fullScreenElement() {
  return document.fullscreenElement || document.webkitFullscreenElement || null;
}

function keysShown() {
  return document.body.classList.contains('keys-shown');
}

// The element full screen shows: the picture alone on a desktop, the whole
// tab where the keys are shown.
function fullScreenTarget() {
  return keysShown() ? document.documentElement : stage;
}

// Whether the browser can show an element full screen: the Full screen key
// is offered only then.
export function fullScreenAvailable() {
  if (typeof (stage.requestFullscreen || stage.webkitRequestFullscreen) !== 'function') return false;
  const enabled = prefixedFullScreen ? document.webkitFullscreenEnabled : document.fullscreenEnabled;
  return enabled !== false;
}

// The element's height with its margins; nothing when it is not shown.
function outerHeight(element) {
  if (!element || element.getClientRects().length === 0) return 0;
  const style = getComputedStyle(element);
  return element.getBoundingClientRect().height + parseFloat(style.marginTop) + parseFloat(style.marginBottom);
}

function outerWidth(element) {
  if (!element || element.getClientRects().length === 0) return 0;
  const style = getComputedStyle(element);
  return element.getBoundingClientRect().width + parseFloat(style.marginLeft) + parseFloat(style.marginRight);
}

// The room for the picture in CSS pixels, with the row of keys (and the
// button that prints again) under it and the keypad, when shown, below or
// beside it. The note follows, in view where there is room for it: a
// school laptop's 768 pixels hold twice the picture and the row of keys,
// not the note as well.
function roomFor(beside) {
  document.body.classList.toggle('keys-beside', beside);
  const withKeys = keysShown();
  let width = document.documentElement.clientWidth;
  let height = document.documentElement.clientHeight - outerHeight(keysRow) - outerHeight(printAgainRow);
  if (withKeys && beside) width -= outerWidth(keys) + (parseFloat(getComputedStyle(document.body).columnGap) || 0);
  else if (withKeys) height -= outerHeight(keys);
  return { width: Math.max(0, width), height: Math.max(0, height) };
}

// The picture's size in device pixels in the room, and the whole multiple
// the canvas holds it at.
function fit(room, ratio, pictureWidth, pictureHeight) {
  const fractional = Math.min(room.width * ratio / pictureWidth, room.height * ratio / pictureHeight);
  const whole = Math.floor(fractional);
  const view = document.documentElement;
  const fillsView = pictureWidth * whole >= wholeMultipleShare * view.clientWidth * ratio
    || pictureHeight * whole >= wholeMultipleShare * view.clientHeight * ratio;
  if (whole >= 1 && whole >= wholeMultipleShare * fractional && fillsView) {
    return { scale: whole, width: pictureWidth * whole, height: pictureHeight * whole };
  }
  // Whole device pixels, keeping the picture's shape.
  const width = Math.max(1, Math.floor(pictureWidth * fractional));
  const height = Math.max(1, Math.round(width * pictureHeight / pictureWidth));
  return { scale: Math.max(1, whole), width, height };
}

// Laid out as in the tab, the picture fitted to its room; with `fillRoom`
// (full screen with the keys) the canvas fills the room, on whole device
// pixels, and the program places the picture in it.
function layOutWithKeys(ratio, fillRoom) {
  const pictureWidth = callsAllowed() ? call('_calibro_picture_width') : pageWidth;
  const pictureHeight = callsAllowed() ? call('_calibro_picture_height') : pageHeight;
  const below = roomFor(false);
  let placement = { beside: false, room: below, picture: fit(below, ratio, pictureWidth, pictureHeight) };
  if (keysShown()) {
    const besideRoom = roomFor(true);
    const besidePicture = fit(besideRoom, ratio, pictureWidth, pictureHeight);
    if (besidePicture.width > placement.picture.width) {
      placement = { beside: true, room: besideRoom, picture: besidePicture };
    } else {
      roomFor(false);
    }
  }
  const room = placement.room;
  const picture = fillRoom
    ? { scale: 1, width: Math.floor(room.width * ratio), height: Math.floor(room.height * ratio) }
    : placement.picture;
  canvas.style.width = (picture.width / ratio) + 'px';
  canvas.style.height = (picture.height / ratio) + 'px';
  canvas.classList.toggle('smoothed', !fillRoom && picture.width < pictureWidth);
  document.body.style.setProperty('--picture-width', (picture.width / ratio) + 'px');
  // Centred in its room on a whole device pixel, so that no pixel of the
  // picture is resampled more than its size asks; beside the keypad the pair
  // moves together.
  const offset = (Math.max(0, Math.floor((room.width * ratio - picture.width) / 2)) / ratio) + 'px';
  canvas.style.marginLeft = placement.beside ? '' : offset;
  document.body.style.setProperty('--beside-offset', placement.beside ? offset : '0px');
  if (fillRoom) return picture;
  return { width: pictureWidth * picture.scale, height: pictureHeight * picture.scale, scale: picture.scale };
}

export function layOut() {
  // Nothing to lay out once the picture gave way to the end or a failure.
  if (stage.style.display === 'none') return;
  const ratio = window.devicePixelRatio || 1;
  const shownFullScreen = fullScreenElement();
  let width, height, scale = 1;
  if (shownFullScreen === stage) {
    width = Math.round(window.innerWidth * ratio);
    height = Math.round(window.innerHeight * ratio);
    canvas.style.width = '';
    canvas.style.height = '';
    canvas.style.marginLeft = '';
    canvas.classList.remove('smoothed');
  } else {
    ({ width, height, scale } = layOutWithKeys(ratio, shownFullScreen !== null));
  }
  if (canvas.width !== width || canvas.height !== height) {
    canvas.width = width;
    canvas.height = height;
    canvasKept = false;
  }
  stage.classList.add('laid-out');
  if (!callsAllowed()) return;
  call('_calibro_keys_on_screen', keysShown() ? 1 : 0);
  call('_calibro_laid_out', width, height, scale);
}

export function hasDrawn() {
  return drawn;
}

// The program's frame, or null for the one the tab holds already, drawn
// where the program places it. The same frame at the same place on a canvas
// that kept it is not drawn again.
export function draw(rgba, width, height, fullScreen, smoothing, left, top, areaWidth, areaHeight) {
  drawn = true;
  const placement = [canvas.width, canvas.height, width, height, fullScreen, smoothing, left, top, areaWidth,
    areaHeight].join(' ');
  if (rgba) {
    if (frame.width !== width || frame.height !== height) {
      frame.width = width;
      frame.height = height;
    }
    if (!frameImage || frameImage.width !== width || frameImage.height !== height) {
      frameImage = new ImageData(width, height);
    }
    frameImage.data.set(rgba);
    frameContext.putImageData(frameImage, 0, 0);
  } else if (placement === framePlacement && canvasKept) {
    return;
  }
  framePlacement = placement;
  canvasKept = true;
  context.imageSmoothingEnabled = smoothing;
  if (fullScreen) {
    context.fillStyle = '#000';
    context.fillRect(0, 0, canvas.width, canvas.height);
  }
  context.drawImage(frame, 0, 0, width, height, left, top, areaWidth, areaHeight);
}

export function enterFullScreen() {
  const target = fullScreenTarget();
  const request = target.requestFullscreen || target.webkitRequestFullscreen;
  if (!request) {
    call('_calibro_full_screen_left');
    return;
  }
  const result = request.call(target);
  if (result && result.catch) result.catch(() => {});
}

export function leaveFullScreen() {
  if (!fullScreenElement()) return;
  const leave = document.exitFullscreen || document.webkitExitFullscreen;
  const result = leave.call(document);
  if (result && result.catch) result.catch(() => {});
}

export function hideStage() {
  stage.style.display = 'none';
}

// A move to a screen of another density, or browser zoom where it fires no
// resize, changes the resolution: a query for the resolution now, asked
// anew after each change.
function watchResolution() {
  const query = window.matchMedia(`(resolution: ${window.devicePixelRatio || 1}dppx)`);
  const changed = () => {
    query.removeEventListener('change', changed);
    watchResolution();
    layOut();
  };
  query.addEventListener('change', changed);
}

export function watchLayout() {
  window.addEventListener('resize', layOut);
  window.addEventListener('orientationchange', layOut);
  if (window.matchMedia) watchResolution();
  const prefix = prefixedFullScreen ? 'webkit' : '';
  document.addEventListener(`${prefix}fullscreenchange`, () => {
    if (!fullScreenElement()) call('_calibro_full_screen_left');
    layOut();
  });
  document.addEventListener(`${prefix}fullscreenerror`, () => {
    call('_calibro_full_screen_left');
    layOut();
  });
  document.body.classList.toggle('full-screen-missing', !fullScreenAvailable());
}
