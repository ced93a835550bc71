// What the page tests need around the browser: the headless `play` tool as the reference, and
// image comparison. The site is served by web/serve.mjs.

import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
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

// Views that nothing holds (the intro's sparkles, the result's twinkles) keep looping through
// their states, so what a browser shows is one frame of a loop. `shoot` runs play with the
// commands given; play shoots each tick of one whole loop, and the closest shot is the match.
// 48 ticks hold whole loops of both (24 and 16 states) at the package's 24 ticks a second; each
// shot is taken a fraction of a millisecond after its tick.
const loopTicks = 48;
const ticksPerSecond = 24;

export function playLoopShots(shoot, file) {
  const tickFile = (k) => file(`tick${String(k).padStart(2, '0')}`);
  const commands = [];
  let now = 0;
  for (let k = 0; k < loopTicks; k++) {
    commands.push(`shot ${tickFile(k)}`);
    const next = Math.ceil(((k + 1) * 1000) / ticksPerSecond);
    commands.push(`advance ${next - now}`);
    now = next;
  }
  shoot(commands);
  const shots = [];
  for (let k = 0; k < loopTicks; k++) {
    shots.push(readPng(tickFile(k)));
    fs.rmSync(tickFile(k));
  }
  return shots;
}

function sampledDistance(a, b) {
  let sum = 0;
  for (let y = 0; y < a.height; y += 2) {
    for (let x = 0; x < a.width; x += 2) {
      const i = (y * a.width + x) * 4;
      sum += Math.abs(a.data[i] - b.data[i]) + Math.abs(a.data[i + 1] - b.data[i + 1]) +
        Math.abs(a.data[i + 2] - b.data[i + 2]);
    }
  }
  return sum;
}

// The shots nearest to an image by a sampled distance, nearest first: the full comparisons are
// slow, so only these take them.
export function nearestShots(image, shots, count = 3) {
  return shots
    .map((shot) => ({ shot, distance: sampledDistance(image, shot) }))
    .sort((p, q) => p.distance - q.distance)
    .slice(0, count)
    .map(({ shot }) => shot);
}

// The closest of one loop's shots to `image`, written as file('play'), with compareImages' result.
export function closestPlayShot(shoot, file, image, shots = playLoopShots(shoot, file)) {
  let best = null;
  for (const shot of nearestShots(image, shots)) {
    const result = compareImages(image, shot);
    if (!best || result.differing < best.differing) best = { ...result, expected: shot };
  }
  writePng(file('play'), best.expected);
  return best;
}

// An init script for a page: counts the animation-frame callbacks the page asks for in
// window.animationFrames, for the idle checks of the tests and the benchmark.
export function countAnimationFrames() {
  window.animationFrames = 0;
  const request = window.requestAnimationFrame;
  window.requestAnimationFrame = function (callback) {
    return request.call(window, (time) => {
      window.animationFrames++;
      callback(time);
    });
  };
}

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// A port on loopback that nothing listens on at the moment of asking.
export async function freePort() {
  const probe = net.createServer();
  await new Promise((resolve) => probe.listen(0, '127.0.0.1', resolve));
  const { port } = probe.address();
  await new Promise((resolve) => probe.close(resolve));
  return port;
}
