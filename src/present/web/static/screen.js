// The screen: the program's 640x400 picture drawn on the canvas, scaled
// sharply into the largest 4:3 area of the page, and full screen.
import { page, Module } from './bridge.js';

const PICTURE_W = 640;
const PICTURE_H = 400;

const el = (id) => document.getElementById(id);
let canvas, picture, patch, pictureShown = false;

// The program's whole picture stays in its memory at `pictureAt`; the
// picture canvas takes it only when the screen is painted whole.
let pictureAt = null;
let pictureStale = false;

// Draws on `screen` from now on.
export function openScreen(screen) {
  canvas = screen;
  picture = document.createElement('canvas');
  picture.width = PICTURE_W;
  picture.height = PICTURE_H;
  patch = document.createElement('canvas');
}

// Takes `rows` rows of the picture from `firstRow` on, as RGBA bytes, of
// which the `cols` columns from `firstCol` on have changed.
export const showPicture = (rgba, width, firstRow, rows, flash, firstCol = 0, cols = width) => {
  const data = new ImageData(new Uint8ClampedArray(rgba.buffer, rgba.byteOffset, rgba.length),
                             width, rows);
  pictureAt = rgba.byteOffset - firstRow * width * 4;
  pictureStale = true;
  // The changed rectangle goes to a canvas of its own size, which the
  // screen is painted from: drawing from the whole picture would have the
  // browser take a copy of all of it at every blink.
  if (patch.width !== cols || patch.height !== rows) {
    patch.width = cols;
    patch.height = rows;
  }
  patch.getContext('2d').putImageData(data, -firstCol, 0, firstCol, 0, cols, rows);
  // Milliseconds from the start of the page's loading to its first
  // picture, for the benchmarks.
  if (page.firstPictureMs === undefined) page.firstPictureMs = performance.now();
  const whole = flash !== page.flash || !pictureShown;
  page.flash = flash;
  pictureShown = true;
  if (whole || flash) paint();
  else paintPatch(firstCol, firstRow);
};

function paintPatch(x, y) {
  if (document.hidden) {
    page.paintWhenShown = true;
    return;
  }
  const ctx = canvas.getContext('2d');
  ctx.imageSmoothingEnabled = false;
  const sx = canvas.width / PICTURE_W;
  const sy = canvas.height / PICTURE_H;
  ctx.drawImage(patch, 0, 0, patch.width, patch.height, x * sx, y * sy, patch.width * sx,
                patch.height * sy);
}

// The picture, scaled sharply by whole multiples to just above the size it
// is shown at; the browser smooths the small rest, so glyphs stay crisp
// and every row keeps its height.
function paint() {
  if (!pictureShown) return;
  // A hidden page draws nothing; it is painted whole when shown again.
  if (document.hidden) {
    page.paintWhenShown = true;
    return;
  }
  if (pictureStale) {
    const whole = new ImageData(pictureData(), PICTURE_W, PICTURE_H);
    picture.getContext('2d').putImageData(whole, 0, 0);
    pictureStale = false;
  }
  const ctx = canvas.getContext('2d');
  ctx.imageSmoothingEnabled = false;
  const sx = canvas.width / PICTURE_W;
  const sy = canvas.height / PICTURE_H;
  ctx.drawImage(picture, 0, 0, PICTURE_W, PICTURE_H, 0, 0, PICTURE_W * sx, PICTURE_H * sy);
  if (page.flash) {
    ctx.fillStyle = 'rgba(255, 255, 255, 0.31)';
    ctx.fillRect(0, 0, canvas.width, canvas.height);
  }
}

// The page is shown again: what it missed while hidden is painted.
export function pageShown() {
  if (page.paintWhenShown) {
    page.paintWhenShown = false;
    paint();
  }
}

// The largest 4:3 area of the page above the buttons. A phone held upright
// gets the whole width, and a word about turning it.
export function layout() {
  // A phone, not a tablet: an upright tablet shows the picture large enough.
  const phone = window.matchMedia('(pointer: coarse)').matches &&
    Math.min(window.screen.width, window.screen.height) < 600;
  const upright = window.innerHeight > window.innerWidth && phone && !page.inTeacherView;
  if (el('turn').hidden === upright) el('turn').hidden = !upright;
  const below = el('bar').offsetHeight + el('notes').offsetHeight;
  const bar = document.fullscreenElement ? 0 : below;
  const areaW = window.innerWidth;
  const areaH = Math.max(1, window.innerHeight - bar);
  const w = Math.floor(Math.min(areaW, (areaH * 4) / 3));
  const h = Math.floor((w * 3) / 4);
  const dpr = window.devicePixelRatio || 1;
  canvas.style.width = `${w}px`;
  canvas.style.height = `${h}px`;
  const width = PICTURE_W * Math.max(1, Math.ceil((w * dpr) / PICTURE_W));
  const height = PICTURE_H * Math.max(1, Math.ceil((h * dpr) / PICTURE_H));
  if (canvas.width !== width || canvas.height !== height) {
    canvas.width = width;
    canvas.height = height;
  }
  paint();
}

// The program's picture as RGBA bytes: a view of its memory, which may
// have moved since (it grows).
function pictureData() {
  return new Uint8ClampedArray(Module.HEAPU8.buffer, pictureAt, PICTURE_W * PICTURE_H * 4);
}

// The 640x400 picture as RGBA bytes, for the tests.
export const pictureBytes = () => (pictureAt === null ? [] : Array.from(pictureData()));

export function toggleFullScreen() {
  if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
  else document.documentElement.requestFullscreen().catch(() => {});
}
