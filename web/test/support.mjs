// What the page tests need around the browser: the headless `play` tool as the reference, and
// image comparison. The site is served by web/serve.mjs.

import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { PNG } from 'pngjs';

export function findOnPath(names) {
  for (const dir of (process.env.PATH ?? '').split(path.delimiter)) {
    for (const name of names) {
      const candidate = path.join(dir, name);
      try {
        fs.accessSync(candidate, fs.constants.X_OK);
        return candidate;
      } catch {}
    }
  }
  return null;
}

// Runs a headless session of the game; returns its output lines. Any `error:` line fails.
export function runPlay(playTool, options, commands) {
  const result = spawnSync(playTool, options, {
    input: commands.join('\n') + '\n',
    encoding: 'utf8',
    timeout: 120_000,
  });
  if (result.error) throw result.error;
  if (result.status !== 0) throw new Error(`play exited with ${result.status}: ${result.stderr}`);
  const lines = result.stdout.split('\n').filter((line) => line.length > 0);
  const errors = lines.filter((line) => line.startsWith('error:'));
  if (errors.length > 0) throw new Error(`play: ${errors.join('; ')}`);
  return lines;
}

// `get PATH` output as an object: state, visible, box [x0, y0, x1, y1] in game units.
export function parseGet(line) {
  const field = (name) => line.match(new RegExp(`\\b${name}=(\\S+)`))?.[1];
  const box = field('box');
  return {
    state: field('state'),
    visible: field('visible') === '1',
    box: box && box !== 'none' ? box.split(',').map(Number) : null,
  };
}

export function readPng(file) {
  return PNG.sync.read(fs.readFileSync(file));
}

export function cropped(image, width, height) {
  if (image.width < width || image.height < height) {
    throw new Error(`${image.width}x${image.height} is smaller than ${width}x${height}`);
  }
  const out = new PNG({ width, height });
  for (let y = 0; y < height; y++) {
    image.data.copy(out.data, y * width * 4, y * image.width * 4, (y * image.width + width) * 4);
  }
  return out;
}

export function writePng(file, image) {
  fs.writeFileSync(file, PNG.sync.write(image));
}

// Marks the pixels of `a` that no pixel of `b` near them explains: each channel must lie within
// the range that the 3 x 3 pixels around the same place in `b` span, give or take `slack`.
// Antialiased edges and the sub-pixel resampling of a screenshot pass; a look that changed,
// appeared or went missing does not.
function markUnexplained(a, b, slack, marks) {
  const { width, height } = a;
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      const i = (y * width + x) * 4;
      for (let c = 0; c < 3; c++) {
        let low = 255;
        let high = 0;
        for (let yy = Math.max(0, y - 1); yy <= Math.min(height - 1, y + 1); yy++) {
          for (let xx = Math.max(0, x - 1); xx <= Math.min(width - 1, x + 1); xx++) {
            const v = b.data[(yy * width + xx) * 4 + c];
            if (v < low) low = v;
            if (v > high) high = v;
          }
        }
        const v = a.data[i + c];
        if (v < low - slack || v > high + slack) {
          marks[y * width + x] = 1;
          break;
        }
      }
    }
  }
}

// How far the page's screenshot strays from an image, in 8 x 8 blocks: the largest difference of
// a block's mean in any channel. The screenshot of a page at a fractional pixel ratio is
// resampled, which blurs single pixels but keeps the means of blocks.
export function largestBlockDifference(a, b, block = 8) {
  let largest = 0;
  for (let by = 0; by + block <= a.height; by += block) {
    for (let bx = 0; bx + block <= a.width; bx += block) {
      for (let c = 0; c < 3; c++) {
        let sum = 0;
        for (let y = by; y < by + block; y++) {
          for (let x = bx; x < bx + block; x++) {
            const i = (y * a.width + x) * 4 + c;
            sum += a.data[i] - b.data[i];
          }
        }
        largest = Math.max(largest, Math.abs(sum) / (block * block));
      }
    }
  }
  return largest;
}

// Compares two RGBA images of one size both ways. `difference` shows what differs in red over a
// faint copy of `a`.
export function compareImages(a, b, slack = 8) {
  if (a.width !== b.width || a.height !== b.height) {
    throw new Error(`sizes differ: ${a.width}x${a.height} and ${b.width}x${b.height}`);
  }
  const marks = new Uint8Array(a.width * a.height);
  markUnexplained(a, b, slack, marks);
  markUnexplained(b, a, slack, marks);
  const difference = new PNG({ width: a.width, height: a.height });
  let differing = 0;
  for (let p = 0; p < marks.length; p++) {
    const i = p * 4;
    if (marks[p]) {
      differing++;
      difference.data.set([255, 0, 0, 255], i);
    } else {
      const grey = 160 + Math.round((a.data[i] + a.data[i + 1] + a.data[i + 2]) / 9.6);
      difference.data.set([grey, grey, grey, 255], i);
    }
  }
  return { differing, difference };
}
