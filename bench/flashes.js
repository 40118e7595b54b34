#!/usr/bin/node
// SPDX-License-Identifier: GPL-2.0-or-later
// Counts general flashes in raw RGB frames as WCAG 2.3.1 defines them: a flash is a pair of
// opposing changes of relative luminance by 10% or more of the maximum, the darker state below
// 0.80, and it counts where the pixels flashing together cover a quarter of a 10-degree field
// (341x256 of a 1024x768 screen: a third of the picture each way, as it fills such a screen).
//   node flashes.js FRAMES.raw WIDTH HEIGHT FPS
//   (ffmpeg -i frame-%06d.png -f rawvideo -pix_fmt rgb24 FRAMES.raw)
// Prints the seconds with more than three flashes, and the most in any second.
'use strict';
const fs = require('fs');
const [file, w, h, f] = process.argv.slice(2);
const width = Number(w), height = Number(h), fps = Number(f);
const data = fs.readFileSync(file);
const frames = Math.floor(data.length / (width * height * 3));

function linear(v) {
  const c = v / 255;
  return c <= 0.03928 ? c / 12.92 : Math.pow((c + 0.055) / 1.055, 2.4);
}
const table = Array.from({ length: 256 }, (_, v) => linear(v));
function luminance(i) { return 0.2126 * table[data[i]] + 0.7152 * table[data[i + 1]] + 0.0722 * table[data[i + 2]]; }

// Per pixel: the luminance since its last change, the direction of that change, and the frames
// at which a change completed a flash (two opposing changes).
const pixels = width * height;
const held = new Float64Array(pixels), direction = new Int8Array(pixels);
const flashFrames = Array.from({ length: pixels }, () => []);
for (let p = 0; p < pixels; ++p) held[p] = luminance(p * 3);
for (let frame = 1; frame < frames; ++frame) {
  const base = frame * pixels * 3;
  for (let p = 0; p < pixels; ++p) {
    const l = luminance(base + p * 3);
    const change = l - held[p];
    if (Math.abs(change) >= 0.1 && Math.min(l, held[p]) < 0.8) {
      const d = change > 0 ? 1 : -1;
      if (direction[p] === -d) flashFrames[p].push(frame);
      direction[p] = d;
      held[p] = l;
    } else if ((change > 0 && direction[p] > 0) || (change < 0 && direction[p] < 0)) {
      held[p] = l;  // still going the same way: the change grows
    }
  }
}

// Each second (starting every tenth of a second): the field (a third of the picture each way, in steps of an eighth of it) whose
// quarter of pixels flash most often, and how often that is.
const fieldW = Math.round(width / 3), fieldH = Math.round(height / 3);
let worst = 0;
const step = Math.max(1, Math.round(fps / 10));  // windows every tenth of a second
for (let start = 0; start + fps <= frames; start += step) {
  const count = new Int32Array(pixels);
  for (let p = 0; p < pixels; ++p) {
    for (const at of flashFrames[p]) if (at >= start && at < start + fps) ++count[p];
  }
  let most = 0;
  for (let y = 0; y + fieldH <= height; y += Math.max(1, fieldH >> 3)) {
    for (let x = 0; x + fieldW <= width; x += Math.max(1, fieldW >> 3)) {
      const inField = [];
      for (let yy = y; yy < y + fieldH; ++yy) for (let xx = x; xx < x + fieldW; ++xx) inField.push(count[yy * width + xx]);
      inField.sort((a, b) => b - a);
      most = Math.max(most, inField[Math.floor(inField.length / 4)]);  // a quarter flash this often
    }
  }
  worst = Math.max(worst, most);
  if (most > 3) console.log('from %s s: %d flashes in a second', (start / fps).toFixed(1), most);
}
console.log('most in any second: %d (the limit is 3)', worst);
