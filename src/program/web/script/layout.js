// The picture's place in the tab: the canvas at a whole multiple of the
// picture's size beside the note, or the whole screen in full screen, and
// the program's frames drawn on it.
import { call, callsAllowed } from './program.js';

const stage = document.getElementById('stage');
const canvas = document.getElementById('screen');
const context = canvas.getContext('2d', { alpha: false });
// The program's frame at 1:1, which the canvas shows scaled, and its pixels,
// one image from frame to frame while the frame's size stays.
const frame = document.createElement('canvas');
const frameContext = frame.getContext('2d');
let frameImage = null;
const note = document.getElementById('note');
const printAgainRow = document.getElementById('print-again-row');
// The first picture is on the canvas: the program started.
let drawn = false;

export function fullScreenElement() {
  return document.fullscreenElement || document.webkitFullscreenElement || null;
}

export function layOut() {
  if (!callsAllowed()) return;
  const ratio = window.devicePixelRatio || 1;
  let width, height, scale = 1;
  if (fullScreenElement()) {
    width = Math.round(window.innerWidth * ratio);
    height = Math.round(window.innerHeight * ratio);
    canvas.style.width = '';
    canvas.style.height = '';
    canvas.style.marginLeft = '';
  } else {
    // The largest whole multiple of the program's picture in device pixels
    // that fits beside the button and the note below it.
    const pictureWidth = call('_calibro_picture_width');
    const pictureHeight = call('_calibro_picture_height');
    const roomWidth = document.documentElement.clientWidth * ratio;
    const roomHeight = Math.max(0, window.innerHeight - printAgainRow.offsetHeight - note.offsetHeight - 24) * ratio;
    scale = Math.max(1, Math.floor(Math.min(roomWidth / pictureWidth, roomHeight / pictureHeight)));
    width = pictureWidth * scale;
    height = pictureHeight * scale;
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

export function hasDrawn() {
  return drawn;
}

export function draw(rgba, width, height, fullScreen, smoothing, left, top, areaWidth, areaHeight) {
  drawn = true;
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
  }
  context.imageSmoothingEnabled = smoothing;
  if (fullScreen) {
    context.fillStyle = '#000';
    context.fillRect(0, 0, canvas.width, canvas.height);
  }
  context.drawImage(frame, 0, 0, width, height, left, top, areaWidth, areaHeight);
}

export function enterFullScreen() {
  const request = stage.requestFullscreen || stage.webkitRequestFullscreen;
  if (!request) {
    call('_calibro_full_screen_left');
    return;
  }
  const result = request.call(stage);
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

export function watchLayout() {
  window.addEventListener('resize', layOut);
  document.addEventListener('fullscreenchange', () => {
    if (!fullScreenElement()) call('_calibro_full_screen_left');
    layOut();
  });
  document.addEventListener('fullscreenerror', () => {
    call('_calibro_full_screen_left');
    layOut();
  });
}
