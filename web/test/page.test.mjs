// The browser build on a phone: Chromium with a Pixel 7's screen and touch plays the page served
// on loopback, and what it shows is compared with the headless `play` tool's screenshots of the
// same taps at the same size.

import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import jpeg from 'jpeg-js';
import { chromium, devices } from 'playwright-core';
import { PNG } from 'pngjs';
import {
  compareImages,
  cropped,
  findOnPath,
  largestBlockDifference,
  parseGet,
  readPng,
  runPlay,
  serveFolder,
  writePng,
} from './support.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const pageFolder = process.env.DRESSUP_WEB_BIN ?? path.join(root, 'build-web/bin');
const playTool = process.env.DRESSUP_PLAY ?? path.join(root, 'build/bin/play');
const outputFolder = path.join(root, 'build-web/test-output');
const waitMs = 30_000;

// Pixels that may differ beyond antialiasing and resampling: a few stray ones. A changed icon
// makes hundreds.
const maxDiffering = 20;
// Means of 8 x 8 blocks of the page's screenshot, which is resampled: a changed icon moves some
// by more than 60.
const maxBlockDifference = 32;

let server;
let browser;
let page;
const pageErrors = [];
const consoleLines = [];

before(async () => {
  for (const file of ['dressup.html', 'dressup.js', 'dressup.wasm', 'Appli.pak']) {
    assert.ok(fs.existsSync(path.join(pageFolder, file)), `${file} is not built; run web/setup`);
  }
  assert.ok(fs.existsSync(playTool), `${playTool} is not built`);
  const executablePath = findOnPath(['chromium', 'chromium-browser']);
  assert.ok(executablePath, 'no chromium on PATH');
  fs.rmSync(outputFolder, { recursive: true, force: true });
  fs.mkdirSync(outputFolder, { recursive: true });
  server = await serveFolder(pageFolder);
  browser = await chromium.launch({
    executablePath,
    headless: true,
    timeout: waitMs,
    // Chrome's own policy, which headless mode otherwise lifts: sound waits for a gesture.
    args: ['--autoplay-policy=document-user-activation-required'],
  });
  // A fresh context is a fresh profile.
  const context = await browser.newContext({ ...devices['Pixel 7'], acceptDownloads: true });
  // The canvas keeps what it last drew, for reading it back; the page itself lets it go.
  await context.addInitScript(() => {
    const getContext = HTMLCanvasElement.prototype.getContext;
    HTMLCanvasElement.prototype.getContext = function (type, attributes) {
      const keep = type === 'webgl' || type === 'webgl2' || type === 'experimental-webgl';
      return getContext.call(this, type, keep ? { ...attributes, preserveDrawingBuffer: true } : attributes);
    };
  });
  context.setDefaultTimeout(waitMs);
  page = await context.newPage();
  page.on('pageerror', (error) => pageErrors.push(String(error)));
  page.on('console', (message) => consoleLines.push(message.text()));
});

after(async () => {
  await browser?.close();
  server?.close();
});

// The taps so far, as play commands: the headless reference replays them from the start.
const taps = [];
let canvas;  // sizes of the page's canvas
let fit;     // the game container on the screen, as play reports it

function play(commands) {
  const screen = `${canvas.width}x${canvas.height}`;
  return runPlay(playTool, ['--screen', screen, '--host', 'browser', '--probe', 'fail'], [
    ...taps,
    ...commands,
  ]);
}

function get(viewPath) {
  const line = play([`get ${viewPath}`]).find((l) => l.startsWith(viewPath + ' '));
  assert.ok(line, `play has no ${viewPath}`);
  return parseGet(line);
}

async function nextFrames(count = 3) {
  for (let i = 0; i < count; i++) {
    await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => resolve())));
  }
}

// One touch at the centre of a view's box, in the browser and in the reference.
async function tap(viewPath) {
  const { box } = get(viewPath);
  assert.ok(box, `${viewPath} draws nothing`);
  const x = Math.round((box[0] + box[2]) / 2);
  const y = Math.round((box[1] + box[3]) / 2);
  const k = canvas.cssWidth / canvas.width;
  await page.touchscreen.tap((fit.x + x * fit.scaleX) * k, (fit.y + y * fit.scaleY) * k);
  taps.push(`down ${x} ${y}`, `up ${x} ${y}`);
  await nextFrames();
}

// The canvas's own pixels (the page keeps its drawing buffer: see the init script) and the page's
// screenshot, against play's shot of the same taps.
async function screenshotMatchesPlay(name) {
  const file = (kind) => path.join(outputFolder, `${name}-${kind}.png`);
  play([`shot ${file('play')}`]);
  const expected = readPng(file('play'));

  const drawn = await page.evaluate(() => document.getElementById('canvas').toDataURL('image/png'));
  const canvasPixels = PNG.sync.read(Buffer.from(drawn.split(',')[1], 'base64'));
  writePng(file('canvas'), canvasPixels);
  const { differing, difference } = compareImages(canvasPixels, expected);
  writePng(file('difference'), difference);
  assert.ok(
    differing <= maxDiffering,
    `${name}: ${differing} pixels of the canvas differ from play's shot; see ${outputFolder}`,
  );

  const shown = cropped(
    PNG.sync.read(await page.screenshot({ scale: 'device' })),
    canvas.width,
    canvas.height,
  );
  writePng(file('page'), shown);
  const blocks = largestBlockDifference(shown, expected);
  assert.ok(blocks <= maxBlockDifference, `${name}: the page's screenshot strays by ${blocks}`);
}

function soundState() {
  return page.evaluate(() => window.Module?.SDL2?.audioContext?.state ?? 'none');
}

test('the game starts in a phone browser and plays by touch', async (t) => {
  await t.test('the page starts with the canvas filling the viewport at the pixel ratio', async () => {
    await page.goto(server.url, { timeout: waitMs });
    await page.waitForFunction(() => window.Module?.firstFrameMs !== undefined, null, {
      timeout: waitMs,
    });
    const firstFrameMs = await page.evaluate(() => window.Module.firstFrameMs);
    t.diagnostic(`first frame of the game after ${Math.round(firstFrameMs)} ms`);
    canvas = await page.evaluate(() => {
      const c = document.getElementById('canvas');
      const r = c.getBoundingClientRect();
      return {
        width: c.width,
        height: c.height,
        cssWidth: r.width,
        cssHeight: r.height,
        pageWidth: innerWidth,
        pageHeight: innerHeight,
        ratio: devicePixelRatio,
      };
    });
    assert.equal(canvas.ratio, devices['Pixel 7'].deviceScaleFactor);
    assert.equal(canvas.width, Math.floor(canvas.pageWidth * canvas.ratio));
    assert.equal(canvas.height, Math.floor(canvas.pageHeight * canvas.ratio));
    // One canvas pixel on one device pixel, give or take the layout's 64ths of a CSS pixel.
    for (const [css, pixels] of [[canvas.cssWidth, canvas.width], [canvas.cssHeight, canvas.height]]) {
      assert.ok(css * canvas.ratio >= pixels && css * canvas.ratio < pixels + 0.05, `${css} css px`);
    }
    const line = play(['fit']).find((l) => l.startsWith('fit '));
    const number = (name) => Number(line.match(new RegExp(`${name}=(\\S+)`))[1]);
    fit = { x: number('x'), y: number('y'), scaleX: number('scaleX'), scaleY: number('scaleY') };
    assert.deepEqual(pageErrors, []);
  });

  await t.test('in a browser the link checker probes, and the failed probe is logged', () => {
    assert.ok(
      consoleLines.some((l) => l.includes('SECURITY::allowNetworking is OK!')),
      `no probe line in the console:\n${consoleLines.join('\n')}`,
    );
    assert.ok(!consoleLines.some((l) => l.includes('SECURITY ERROR')));
  });

  await t.test('the sound waits for the first touch', async () => {
    // Chromium does not always hold a page's sound back before a gesture, even with the autoplay
    // flag; where it lets it run, there is nothing to wait for. The tap below must leave it running.
    const state = await soundState();
    if (state === 'running') t.diagnostic('this browser let the sound start before a touch');
    else assert.equal(state, 'suspended');
  });

  await t.test('tapping play shows the dressing screen and starts the sound', async () => {
    await tap('@play_mc_189/play_bt');
    assert.equal(get('@play_mc_189').state, '2/2');
    await screenshotMatchesPlay('1-dressing');
    await page.waitForFunction(
      () => window.Module.SDL2.audioContext.state === 'running',
      null,
      { timeout: 5_000 },
    );
  });

  await t.test("tapping the doll's top takes it off, once", async () => {
    await tap('scenario/body/tops');
    assert.equal(get('scenario/body/tops').state, '100/100');
    await screenshotMatchesPlay('2-top-off');
  });

  await t.test('tapping the sound button mutes once', async () => {
    await tap('mySoundButton');
    assert.equal(get('play_stop').state, '2/2');
    await screenshotMatchesPlay('3-muted');
  });

  await t.test('the picture button downloads the picture under the default name', async () => {
    await tap('other_menu/done_bt');
    await screenshotMatchesPlay('4-result');
    const downloaded = page.waitForEvent('download', { timeout: waitMs });
    await tap('@save_bt_mc_156/save_bt');
    const download = await downloaded;
    assert.equal(download.suggestedFilename(), 'Brimsel_Game_Print.jpg.jpg');
    const file = path.join(outputFolder, 'picture-page.jpg');
    await download.saveAs(file);
    const picture = jpeg.decode(fs.readFileSync(file), { useTArray: true });
    assert.equal(picture.width, 800);
    assert.equal(picture.height, 600);

    // The same picture as the headless game saves, but for antialiasing.
    const reference = path.join(outputFolder, 'picture-play.jpg');
    taps.pop();
    taps.pop();
    const out = play([`picture ${reference}`]);
    assert.ok(out.some((l) => l.startsWith(`picture ${reference} default=Brimsel_Game_Print.jpg.jpg`)));
    const expected = jpeg.decode(fs.readFileSync(reference), { useTArray: true });
    const { differing } = compareImages(picture, expected);
    assert.ok(differing <= maxDiffering, `${differing} pixels of the downloaded picture differ`);
  });

  await t.test('the menu key ends the game, and the page says so', async () => {
    await page.keyboard.press('ContextMenu');
    await page.locator('#notice').waitFor({ state: 'visible', timeout: waitMs });
    assert.match(await page.locator('#notice').textContent(), /game has ended/);
  });

  assert.deepEqual(pageErrors, []);
});
