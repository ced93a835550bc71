// The browser build on a phone: Chromium with a Pixel 7's screen and touch plays the site served
// on loopback by web/serve, and what it shows is compared with the headless `play` tool's
// screenshots of the same touches at the same size.

import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import jpeg from 'jpeg-js';
import { chromium, devices } from 'playwright-core';
import { PNG } from 'pngjs';
import { serve } from '../serve.mjs';
import {
  closestPlayShot,
  nearestShots,
  playLoopShots,
  compareImages,
  countAnimationFrames,
  cropped,
  findOnPath,
  largestBlockDifference,
  parseGet,
  readPng,
  runPlay,
  writePng,
} from './support.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const siteFolder = process.env.DRESSUP_WEB_SITE ?? path.join(root, 'build-web/site');
const playTool = process.env.DRESSUP_PLAY ?? path.join(root, 'build/bin/play');
const outputFolder = path.join(root, 'build-web/test-output/chromium');
const waitMs = 30_000;

// Pixels that may differ beyond antialiasing and resampling: a few stray ones. A changed icon
// makes hundreds.
const maxDiffering = 20;
// Means of 8 x 8 blocks of the page's screenshot, which is resampled: a changed icon moves some
// by more than 60.
const maxBlockDifference = 32;

let server;
let browser;
let launchOptions;

function siteFile(pattern) {
  const name = fs.readdirSync(siteFolder).find((f) => pattern.test(f));
  assert.ok(name, `no ${pattern} in ${siteFolder}; run web/setup`);
  return name;
}

before(async () => {
  for (const file of ['index.html', 'sw.js', 'manifest.webmanifest', 'icon-192.png']) {
    assert.ok(fs.existsSync(path.join(siteFolder, file)), `${file} is not built; run web/setup`);
  }
  siteFile(/^dressup\.[0-9a-f]{12}\.wasm$/);
  assert.ok(fs.existsSync(playTool), `${playTool} is not built`);
  const executablePath = findOnPath(['chromium', 'chromium-browser']);
  assert.ok(executablePath, 'no chromium on PATH');
  fs.rmSync(outputFolder, { recursive: true, force: true });
  fs.mkdirSync(outputFolder, { recursive: true });
  server = await serve({ folder: siteFolder });
  launchOptions = {
    executablePath,
    headless: true,
    timeout: waitMs,
    // Chrome's own policy, which headless mode otherwise lifts: sound waits for a gesture.
    args: ['--autoplay-policy=document-user-activation-required'],
  };
  browser = await chromium.launch(launchOptions);
});

after(async () => {
  await browser?.close();
  await server?.close();
});

// The site, with every file whose name ends in `extension` held back until `release()`.
async function serveHolding(extension) {
  let release;
  const held = new Promise((resolve) => (release = resolve));
  const server = await serve({ folder: siteFolder, hold: (p) => (p.endsWith(extension) ? held : null) });
  return { server, release };
}

// A fresh context is a fresh profile. The canvas keeps what it last drew, for reading it back
// (the page itself lets it go), and animation-frame callbacks are counted.
async function openPhone(device, { profile } = {}) {
  const options = { ...devices[device], acceptDownloads: true };
  // A browser installs nothing from an incognito profile: a profile on disk when that matters.
  const context = profile
    ? await chromium.launchPersistentContext(profile, { ...launchOptions, ...options })
    : await browser.newContext(options);
  await context.addInitScript(() => {
    const getContext = HTMLCanvasElement.prototype.getContext;
    HTMLCanvasElement.prototype.getContext = function (type, attributes) {
      const keep = type === 'webgl' || type === 'webgl2' || type === 'experimental-webgl';
      return getContext.call(this, type, keep ? { ...attributes, preserveDrawingBuffer: true } : attributes);
    };
  });
  await context.addInitScript(countAnimationFrames);
  context.setDefaultTimeout(waitMs);
  const page = context.pages()[0] ?? (await context.newPage());
  const phone = { context, page, errors: [], console: [], taps: [], canvas: null, fit: null };
  page.on('pageerror', (error) => phone.errors.push(String(error)));
  page.on('console', (message) => {
    phone.console.push(message.text());
    if (message.type() === 'error') phone.errors.push(message.text());
  });
  phone.cdp = await context.newCDPSession(page);
  return phone;
}

function play(phone, commands) {
  const screen = `${phone.canvas.width}x${phone.canvas.height}`;
  return runPlay(playTool, ['--screen', screen, '--host', 'browser', '--probe', 'fail'], [
    ...phone.taps,
    ...commands,
  ]);
}

function get(phone, viewPath) {
  const line = play(phone, [`get ${viewPath}`]).find((l) => l.startsWith(viewPath + ' '));
  assert.ok(line, `play has no ${viewPath}`);
  return parseGet(line);
}

async function nextFrames(page, count = 3) {
  for (let i = 0; i < count; i++) {
    await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => resolve())));
  }
}

async function waitForFirstFrame(page) {
  await page.waitForFunction(() => window.Module?.firstFrameMs !== undefined, null, { timeout: waitMs });
}

// Reads the canvas's size and the game's fit, once the first frame is there.
async function measure(phone) {
  phone.canvas = await phone.page.evaluate(() => {
    const c = document.getElementById('canvas');
    return {
      width: c.width,
      height: c.height,
      pageWidth: innerWidth,
      pageHeight: innerHeight,
      ratio: devicePixelRatio,
      // The window that SDL opened: the page's size in CSS pixels when the game started.
      windowWidth: innerWidth,
      windowHeight: innerHeight,
    };
  });
  const line = play(phone, ['fit']).find((l) => l.startsWith('fit '));
  const number = (name) => Number(line.match(new RegExp(`${name}=(\\S+)`))[1]);
  phone.fit = { x: number('x'), y: number('y'), scaleX: number('scaleX'), scaleY: number('scaleY') };
}

// Where a point of the game lies on the page, through the canvas's box (which may be scaled).
async function pageAt(phone, x, y) {
  const box = await phone.page.evaluate(() => {
    const r = document.getElementById('canvas').getBoundingClientRect();
    return { left: r.left, top: r.top, width: r.width, height: r.height };
  });
  const k = box.width / phone.canvas.width;
  return {
    x: box.left + (phone.fit.x + x * phone.fit.scaleX) * k,
    y: box.top + (phone.fit.y + y * phone.fit.scaleY) * k,
  };
}

function centre(phone, viewPath) {
  const { box } = get(phone, viewPath);
  assert.ok(box, `${viewPath} draws nothing`);
  return { x: Math.round((box[0] + box[2]) / 2), y: Math.round((box[1] + box[3]) / 2) };
}

// One touch at the centre of a view's box, in the browser and in the reference.
async function tap(phone, viewPath) {
  const { x, y } = centre(phone, viewPath);
  const at = await pageAt(phone, x, y);
  await phone.page.touchscreen.tap(at.x, at.y);
  phone.taps.push(`down ${x} ${y}`, `up ${x} ${y}`);
  await nextFrames(phone.page);
}

// Touch points at whole CSS pixels, and where the game sees each of them: SDL takes a touch at
// whole CSS pixels of the canvas's box, in units of the window that it opened.
async function touch(phone, type, points) {
  const touchPoints = [];
  const seen = [];
  const box = await phone.page.evaluate(() => {
    const r = document.getElementById('canvas').getBoundingClientRect();
    return { left: r.left, top: r.top, width: r.width, height: r.height };
  });
  const { canvas, fit } = phone;
  for (const p of points) {
    const at = await pageAt(phone, p.x, p.y);
    const x = Math.round(at.x);
    const y = Math.round(at.y);
    touchPoints.push({ x, y, id: p.id });
    const windowX = Math.trunc((Math.trunc(x - box.left) / box.width) * canvas.windowWidth);
    const windowY = Math.trunc((Math.trunc(y - box.top) / box.height) * canvas.windowHeight);
    seen.push({
      x: ((windowX * canvas.width) / canvas.windowWidth - fit.x) / fit.scaleX,
      y: ((windowY * canvas.height) / canvas.windowHeight - fit.y) / fit.scaleY,
    });
  }
  await phone.cdp.send('Input.dispatchTouchEvent', { type, touchPoints });
  await nextFrames(phone.page, 2);
  return seen;
}

async function canvasPixels(page) {
  const drawn = await page.evaluate(() => document.getElementById('canvas').toDataURL('image/png'));
  return PNG.sync.read(Buffer.from(drawn.split(',')[1], 'base64'));
}

// The canvas's own pixels, and the page's screenshot where the canvas fills the page at 1:1,
// against play's shot of the same touches.
async function matchesPlay(phone, name, { screenshot = true } = {}) {
  const file = (kind) => path.join(outputFolder, `${name}-${kind}.png`);
  const pixels = await canvasPixels(phone.page);
  writePng(file('canvas'), pixels);
  const shots = playLoopShots((commands) => play(phone, commands), file);
  const { differing, difference } = closestPlayShot(null, file, pixels, shots);
  writePng(file('difference'), difference);
  assert.ok(differing <= maxDiffering, `${name}: ${differing} pixels of the canvas differ from play's shot; see ${outputFolder}`);
  if (!screenshot) return;
  const shown = cropped(
    PNG.sync.read(await phone.page.screenshot({ scale: 'device' })),
    phone.canvas.width,
    phone.canvas.height,
  );
  writePng(file('page'), shown);
  // The page moves on between the two pictures: its screenshot has a loop shot of its own.
  const blocks = Math.min(...nearestShots(shown, shots).map((shot) => largestBlockDifference(shown, shot)));
  assert.ok(blocks <= maxBlockDifference, `${name}: the page's screenshot strays by ${blocks}`);
}

function soundState(page) {
  return page.evaluate(() => window.Module?.SDL2?.audioContext?.state ?? 'none');
}

// Makes the page hidden or shown as switching apps or tabs does; headless Chromium keeps every
// page visible, so the page's document says it and hears the event.
async function setHidden(page, hidden) {
  await page.evaluate((hide) => {
    if (hide) {
      Object.defineProperty(document, 'hidden', { configurable: true, get: () => true });
      Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => 'hidden' });
    } else {
      delete document.hidden;
      delete document.visibilityState;
    }
    document.dispatchEvent(new Event('visibilitychange'));
  }, hidden);
}

test('the game plays on a phone held upright, by touch', async (t) => {
  const phone = await openPhone('Pixel 7');
  const { page } = phone;
  t.after(() => phone.context.close());

  await t.test('held upright, the page asks to turn the phone, and plays like this on a tap', async () => {
    await page.goto(server.url);
    await page.locator('#turn').waitFor({ state: 'visible' });
    assert.equal(await page.evaluate(() => window.Module?.firstFrameMs), undefined);
    await page.locator('#play-anyway').tap();
    await waitForFirstFrame(page);
    await page.locator('#loading').waitFor({ state: 'hidden' });
    t.diagnostic(`first frame of the game after ${Math.round(await page.evaluate(() => Module.firstFrameMs))} ms`);
  });

  await t.test('the canvas fills the viewport with one canvas pixel on one device pixel', async () => {
    await measure(phone);
    const { canvas } = phone;
    assert.equal(canvas.ratio, devices['Pixel 7'].deviceScaleFactor);
    assert.equal(canvas.width, Math.floor(canvas.pageWidth * canvas.ratio));
    assert.equal(canvas.height, Math.floor(canvas.pageHeight * canvas.ratio));
    const box = await page.evaluate(() => {
      const c = document.getElementById('canvas');
      const r = c.getBoundingClientRect();
      return { left: r.left, top: r.top, width: r.width, height: r.height, rendering: c.style.imageRendering };
    });
    assert.deepEqual([box.left, box.top], [0, 0]);
    // Give or take the layout's 64ths of a CSS pixel; never resampled at 1:1.
    for (const [css, pixels] of [[box.width, canvas.width], [box.height, canvas.height]]) {
      assert.ok(css * canvas.ratio >= pixels && css * canvas.ratio < pixels + 0.05, `${css} css px`);
    }
    assert.equal(box.rendering, 'pixelated');
  });

  await t.test('the link checker probes, and its line is a log line, not an error', () => {
    assert.ok(phone.console.some((l) => l.includes('SECURITY::allowNetworking is OK!')), phone.console.join('\n'));
    assert.ok(!phone.console.some((l) => l.includes('SECURITY ERROR')));
    assert.deepEqual(phone.errors, []);
  });

  await t.test('the sound waits for the first touch', async () => {
    // Chromium does not always hold a page's sound back before a gesture, even with the autoplay
    // flag; where it lets it run, there is nothing to wait for. The tap below must leave it running.
    const state = await soundState(page);
    if (state === 'running') t.diagnostic('this browser let the sound start before a touch');
    else assert.equal(state, 'suspended');
  });

  await t.test('tapping play shows the dressing screen and starts the sound', async () => {
    await tap(phone, '@play_mc_189/play_bt');
    assert.equal(get(phone, '@play_mc_189').state, '2/2');
    await matchesPlay(phone, '1-dressing');
    await page.waitForFunction(() => window.Module.SDL2.audioContext.state === 'running', null, { timeout: 5_000 });
    // The music came as a file of its own, and started at full volume.
    assert.deepEqual(await page.evaluate(() => window.Module.soundsStarted), [{ name: 'TitleMusic', volume: 1 }]);
  });

  await t.test('the idle dressing screen asks for no animation frame', async () => {
    await page.waitForTimeout(500);
    const before = await page.evaluate(() => window.animationFrames);
    await page.waitForTimeout(5_000);
    assert.equal(await page.evaluate(() => window.animationFrames), before);
  });

  await t.test('a second finger, down and up, leaves the first finger\'s drag going', async () => {
    const item = centre(phone, 'main_menu/hair03');
    const doll = { x: 225, y: 300 };
    const mid = { x: Math.round((item.x + doll.x) / 2), y: Math.round((item.y + doll.y) / 2) };
    const second = { x: 60, y: 500, id: 2 };
    const [down] = await touch(phone, 'touchStart', [{ ...item, id: 1 }]);
    const [halfway] = await touch(phone, 'touchMove', [{ ...mid, id: 1 }]);
    await touch(phone, 'touchStart', [{ ...mid, id: 1 }, second]);
    await touch(phone, 'touchMove', [{ ...mid, id: 1 }, { ...second, x: 90 }]);
    // A touchEnd names the fingers that lift.
    await touch(phone, 'touchEnd', [{ ...second, x: 90 }]);
    const [over] = await touch(phone, 'touchMove', [{ ...doll, id: 1 }]);
    // Still dragged: the item follows the first finger after the second has lifted.
    phone.taps.push(`down ${down.x} ${down.y}`, `move ${halfway.x} ${halfway.y}`, `move ${over.x} ${over.y}`);
    await matchesPlay(phone, '2-dragging', { screenshot: false });
    await touch(phone, 'touchEnd', [{ ...doll, id: 1 }]);
    phone.taps.push(`up ${over.x} ${over.y}`);
    assert.equal(get(phone, 'scenario/body/hair').state, '3/6');
    await matchesPlay(phone, '3-hair-worn');
  });

  await t.test("a cancelled touch ends the first finger's drag where it was", async () => {
    const item = centre(phone, 'main_menu/hair05');
    const [down] = await touch(phone, 'touchStart', [{ ...item, id: 1 }]);
    const [moved] = await touch(phone, 'touchMove', [{ x: item.x - 60, y: item.y + 40, id: 1 }]);
    await touch(phone, 'touchCancel', []);
    phone.taps.push(`down ${down.x} ${down.y}`, `move ${moved.x} ${moved.y}`, `up ${moved.x} ${moved.y}`);
    assert.equal(get(phone, 'scenario/body/hair').state, '3/6');
    await matchesPlay(phone, '3-cancelled', { screenshot: false });
  });

  await t.test('a hidden page suspends the sound and resumes it when shown', async () => {
    assert.equal(await soundState(page), 'running');
    await setHidden(page, true);
    await page.waitForFunction(() => Module.SDL2.audioContext.state === 'suspended', null, { timeout: 5_000 });
    await setHidden(page, false);
    await page.waitForFunction(() => Module.SDL2.audioContext.state === 'running', null, { timeout: 5_000 });
  });

  await t.test('turned, the whole stage stays in sight and a tap still hits its control', async () => {
    const { width, height } = devices['Pixel 7'].viewport;
    await page.setViewportSize({ width: height, height: width });
    await nextFrames(page);
    const box = await page.evaluate(() => {
      const r = document.getElementById('canvas').getBoundingClientRect();
      return { left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width, height: r.height };
    });
    assert.ok(box.left >= -0.01 && box.top >= -0.01, JSON.stringify(box));
    assert.ok(box.right <= height + 0.01 && box.bottom <= width + 0.01, JSON.stringify(box));
    assert.ok(Math.abs(box.width / box.height - phone.canvas.width / phone.canvas.height) < 0.01);
    await tap(phone, 'mySoundButton');
    assert.equal(get(phone, 'play_stop').state, '2/2');
    // Not refitted: the canvas keeps its pixels, scaled whole.
    await matchesPlay(phone, '4-turned-muted', { screenshot: false });
    await page.setViewportSize({ width, height });
    await nextFrames(page);
    assert.equal(await page.evaluate(() => document.getElementById('canvas').style.imageRendering), 'pixelated');
    await matchesPlay(phone, '5-upright-again');
  });

  await t.test('where files can be shared, the picture goes to the share sheet', async () => {
    await page.evaluate(() => {
      window.sharedFiles = [];
      navigator.canShare = (data) => Array.isArray(data?.files);
      navigator.share = async (data) => {
        const file = data.files[0];
        window.sharedFiles.push({ name: file.name, type: file.type, bytes: Array.from(new Uint8Array(await file.arrayBuffer())) });
      };
    });
    await tap(phone, 'other_menu/done_bt');
    await matchesPlay(phone, '6-result');
    await tap(phone, '@save_bt_mc_156/save_bt');
    await page.waitForFunction(() => window.sharedFiles.length === 1, null, { timeout: waitMs });
    const shared = await page.evaluate(() => window.sharedFiles[0]);
    assert.equal(shared.name, 'Brimsel_Game_Print.jpg.jpg');
    assert.equal(shared.type, 'image/jpeg');
    const file = path.join(outputFolder, 'picture-shared.jpg');
    fs.writeFileSync(file, Buffer.from(shared.bytes));
    const reference = path.join(outputFolder, 'picture-play.jpg');
    const out = play(phone, [`picture ${reference}`]);
    assert.ok(out.some((l) => l.startsWith(`picture ${reference} default=Brimsel_Game_Print.jpg.jpg`)));
    const picture = jpeg.decode(fs.readFileSync(file), { useTArray: true });
    assert.deepEqual([picture.width, picture.height], [800, 600]);
    const { differing } = compareImages(picture, jpeg.decode(fs.readFileSync(reference), { useTArray: true }));
    assert.ok(differing <= maxDiffering, `${differing} pixels of the shared picture differ`);
  });

  await t.test('a cancelled share is no error, and nothing downloads', async () => {
    await page.evaluate(() => {
      navigator.share = () => Promise.reject(new DOMException('cancelled', 'AbortError'));
    });
    let downloads = 0;
    page.on('download', () => downloads++);
    await tap(phone, '@save_bt_mc_156/save_bt');
    await page.waitForTimeout(500);
    assert.equal(downloads, 0);
    assert.deepEqual(phone.errors, []);
  });

  await t.test('elsewhere the picture downloads under the default name', async () => {
    await page.evaluate(() => {
      navigator.canShare = undefined;
    });
    const downloaded = page.waitForEvent('download', { timeout: waitMs });
    await tap(phone, '@save_bt_mc_156/save_bt');
    const download = await downloaded;
    assert.equal(download.suggestedFilename(), 'Brimsel_Game_Print.jpg.jpg');
    const file = path.join(outputFolder, 'picture-downloaded.jpg');
    await download.saveAs(file);
    const picture = jpeg.decode(fs.readFileSync(file), { useTArray: true });
    assert.deepEqual([picture.width, picture.height], [800, 600]);
  });

  await t.test('the menu key ends the game, and the page says so', async () => {
    await page.keyboard.press('ContextMenu');
    await page.locator('#notice').waitFor({ state: 'visible', timeout: waitMs });
    assert.match(await page.locator('#notice').textContent(), /game has ended/);
    assert.deepEqual(phone.errors, []);
  });
});

// Deprecated in Firefox: the program is linked with exception catching off, which leaves no tag
// section (id 13) in its WebAssembly.
test('the WebAssembly uses no exception instructions', () => {
  const wasm = fs.readFileSync(path.join(siteFolder, siteFile(/^dressup\.[0-9a-f]{12}\.wasm$/)));
  assert.equal(wasm.readUInt32LE(0), 0x6d736100, 'not WebAssembly');
  const sections = [];
  let at = 8;
  const leb = () => {
    let value = 0;
    for (let shift = 0; ; shift += 7) {
      const byte = wasm[at++];
      value += (byte & 0x7f) * 2 ** shift;
      if (byte < 0x80) return value;
    }
  };
  while (at < wasm.length) {
    const id = wasm[at++];
    const size = leb();
    sections.push(id);
    at += size;
  }
  assert.equal(at, wasm.length, 'the sections do not add up');
  assert.ok(sections.includes(10), 'no code section');
  assert.ok(!sections.includes(13), `an exception tag section: sections ${sections.join(' ')}`);
});

test('at any pixel ratio one canvas pixel is one device pixel', async (t) => {
  for (const ratio of [1, 1.5, 2, 2.625, 3, 3.5]) {
    await t.test(`device pixel ratio ${ratio}`, async () => {
      const context = await browser.newContext({ viewport: { width: 731, height: 411 }, deviceScaleFactor: ratio });
      try {
        const page = await context.newPage();
        await page.goto(server.url);
        await waitForFirstFrame(page);
        const c = await page.evaluate(() => {
          const canvas = document.getElementById('canvas');
          const r = canvas.getBoundingClientRect();
          return { width: canvas.width, height: canvas.height, cssWidth: r.width, cssHeight: r.height, rendering: canvas.style.imageRendering };
        });
        assert.equal(c.width, Math.floor(731 * ratio));
        assert.equal(c.height, Math.floor(411 * ratio));
        for (const [css, pixels] of [[c.cssWidth, c.width], [c.cssHeight, c.height]]) {
          assert.ok(css * ratio >= pixels && css * ratio < pixels + 0.05, `${css} css px for ${pixels} pixels`);
        }
        assert.equal(c.rendering, 'pixelated');
      } finally {
        await context.close();
      }
    });
  }
});

test('loading: progress from the first paint, the package failing, install and offline', async (t) => {
  await t.test('the loading screen shows, in the game\'s colours, before the program has arrived', async () => {
    const { server: slow, release } = await serveHolding('.wasm');
    const phone = await openPhone('Pixel 7 landscape');
    try {
      await phone.page.goto(slow.url, { waitUntil: 'commit' });
      await phone.page.locator('#loading').waitFor({ state: 'visible' });
      await phone.page.waitForFunction(() => window.dressupLoading?.firstProgressMs !== undefined);
      const shot = PNG.sync.read(await phone.page.screenshot());
      const corner = Array.from(shot.data.subarray(0, 3));
      assert.notDeepEqual(corner, [255, 255, 255], 'the page is white while it loads');
      assert.equal(await phone.page.evaluate(() => window.Module?.firstFrameMs), undefined);
      release();
      await waitForFirstFrame(phone.page);
      await phone.page.locator('#loading').waitFor({ state: 'hidden' });
      assert.deepEqual(phone.errors, []);
    } finally {
      release();
      await phone.context.close();
      await slow.close();
    }
  });

  await t.test('the music comes after the first frame, and a mute pressed before it stays a mute', async () => {
    const { server: slow, release } = await serveHolding('.ogg');
    const phone = await openPhone('Pixel 7 landscape');
    const asked = {};
    const finished = {};
    const kind = (r) => path.extname(new URL(r.url()).pathname);
    phone.page.on('request', (r) => (asked[kind(r)] ??= Date.now()));
    phone.page.on('requestfinished', (r) => (finished[kind(r)] ??= Date.now()));
    try {
      await phone.page.goto(slow.url);
      await waitForFirstFrame(phone.page);
      assert.ok(asked['.ogg'] >= finished['.wasm'] && asked['.ogg'] >= finished['.pak'], JSON.stringify({ asked, finished }));
      await measure(phone);
      await tap(phone, 'mySoundButton');
      assert.equal(get(phone, 'play_stop').state, '2/2');
      assert.equal(await phone.page.evaluate(() => window.Module.soundsStarted), undefined);
      release();
      await phone.page.waitForFunction(() => window.Module.soundsStarted?.length === 1);
      assert.deepEqual(await phone.page.evaluate(() => window.Module.soundsStarted), [{ name: 'TitleMusic', volume: 0 }]);
      assert.deepEqual(phone.errors, []);
    } finally {
      release();
      await phone.context.close();
      await slow.close();
    }
  });

  await t.test('a sound that cannot be fetched leaves the game silent and says why', async () => {
    const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'dressup-site-'));
    for (const f of fs.readdirSync(siteFolder)) {
      if (!/\.ogg/.test(f)) fs.copyFileSync(path.join(siteFolder, f), path.join(folder, f));
    }
    const quiet = await serve({ folder });
    const phone = await openPhone('Pixel 7 landscape');
    try {
      await phone.page.goto(quiet.url);
      await waitForFirstFrame(phone.page);
      await phone.page.waitForFunction(() => window.Module.sounds.TitleMusic.state === 'failed');
      await measure(phone);
      await tap(phone, '@play_mc_189/play_bt');
      assert.equal(get(phone, '@play_mc_189').state, '2/2');
      await matchesPlay(phone, 'no-music-dressing', { screenshot: false });
      // The browser logs the 404 itself; the page says what it means once.
      const said = phone.errors.filter((l) => !l.startsWith('Failed to load resource'));
      assert.equal(said.length, 1, phone.errors.join('\n'));
      assert.match(said[0], /^dressup: the sound TitleMusic could not be fetched \(TitleMusic\.[0-9a-f]{12}\.ogg: HTTP 404\); the game goes on silent$/);
      assert.equal(await phone.page.evaluate(() => window.Module.soundsStarted), undefined);
    } finally {
      await phone.context.close();
      await quiet.close();
      fs.rmSync(folder, { recursive: true, force: true });
    }
  });

  const pak = siteFile(/^Appli\.[0-9a-f]{12}\.pak$/);
  const bytes = fs.readFileSync(path.join(siteFolder, pak));
  const cases = [
    ['missing', null, /HTTP 404/],
    ['truncated', bytes.subarray(0, Math.floor(bytes.length / 2)), /./],
    ['garbage', Buffer.alloc(4096, 0x5a), /./],
  ];
  for (const [name, content, reason] of cases) {
    await t.test(`a ${name} package shows the notice and logs why`, async () => {
      const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'dressup-site-'));
      for (const f of fs.readdirSync(siteFolder)) {
        if (!f.startsWith(pak)) fs.copyFileSync(path.join(siteFolder, f), path.join(folder, f));
      }
      if (content) fs.writeFileSync(path.join(folder, pak), content);
      const broken = await serve({ folder });
      const phone = await openPhone('Pixel 7 landscape');
      try {
        await phone.page.goto(broken.url);
        await phone.page.locator('#notice').waitFor({ state: 'visible' });
        assert.match(await phone.page.locator('#notice-text').textContent(), /^The game could not load\.$/);
        assert.ok(await phone.page.locator('#retry').isVisible());
        const logged = phone.errors.filter((l) => l.startsWith('dressup: the game package could not'));
        assert.equal(logged.length, 1, phone.errors.join('\n'));
        assert.match(logged[0], reason);
        // The game stays empty and silent; the program runs on.
        await phone.page.waitForFunction(() => window.Module?.calledRun === true);
        assert.equal(await phone.page.evaluate(() => window.Module.firstFrameMs), undefined);
        // Silent: no sound is played. The audio context's own state says nothing here, since
        // Chromium does not always hold it back before a gesture.
        assert.equal(await phone.page.evaluate(() => window.Module.soundsStarted), undefined);
      } finally {
        await phone.context.close();
        await broken.close();
        fs.rmSync(folder, { recursive: true, force: true });
      }
    });
  }

  await t.test('the manifest makes the game installable, and after one visit it plays offline', async () => {
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'dressup-profile-'));
    const phone = await openPhone('Pixel 7 landscape', { profile });
    const { page } = phone;
    try {
      await page.goto(server.url);
      await waitForFirstFrame(page);
      const { installabilityErrors } = await phone.cdp.send('Page.getInstallabilityErrors');
      assert.deepEqual(installabilityErrors, []);
      const manifest = await phone.cdp.send('Page.getAppManifest');
      assert.deepEqual(manifest.errors, []);
      await page.evaluate(() => navigator.serviceWorker.ready);
      await page.waitForFunction(() => navigator.serviceWorker.controller !== null);

      await phone.context.setOffline(true);
      await page.reload();
      await waitForFirstFrame(page);
      await measure(phone);
      await tap(phone, '@play_mc_189/play_bt');
      assert.equal(get(phone, '@play_mc_189').state, '2/2');
      await matchesPlay(phone, 'offline-dressing', { screenshot: false });
      assert.deepEqual(phone.errors, []);
    } finally {
      await phone.context.close();
      fs.rmSync(profile, { recursive: true, force: true });
    }
  });

  await t.test('an update is taken whole or not at all, at the next start of the game', async () => {
    // A copy of the site to change under the page's feet.
    const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'dressup-update-'));
    for (const f of fs.readdirSync(siteFolder)) fs.copyFileSync(path.join(siteFolder, f), path.join(folder, f));
    const changing = await serve({ folder });
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'dressup-profile-'));
    const phone = await openPhone('Pixel 7 landscape', { profile });
    const { page } = phone;
    // The next version: a page that says so, and a worker of its own version with its own files.
    const publish = (version, files) => {
      for (const f of ['index.html', 'sw.js']) {
        for (const sibling of ['.br', '.gz']) fs.rmSync(path.join(folder, f + sibling), { force: true });
      }
      const html = fs.readFileSync(path.join(siteFolder, 'index.html'), 'utf8');
      fs.writeFileSync(path.join(folder, 'index.html'), html.replace('<title>', `<meta name="version" content="${version}"><title>`));
      const worker = fs
        .readFileSync(path.join(siteFolder, 'sw.js'), 'utf8')
        .replace(/const version = '[^']*'/, `const version = '${version}'`)
        .replace('const files = [', `const files = [${files.map((f) => `'${f}', `).join('')}`);
      fs.writeFileSync(path.join(folder, 'sw.js'), worker);
    };
    const shownVersion = () => page.evaluate(() => document.querySelector('meta[name=version]')?.content ?? 'first');
    const update = () =>
      page.evaluate(async () => {
        const registration = await navigator.serviceWorker.getRegistration();
        await registration.update().catch(() => {});
        const worker = registration.installing ?? registration.waiting;
        if (worker && worker.state === 'installing') {
          await new Promise((resolve) => worker.addEventListener('statechange', () => worker.state !== 'installing' && resolve()));
        }
        return { waiting: registration.waiting !== null };
      });
    try {
      await page.goto(changing.url);
      await waitForFirstFrame(page);
      await page.waitForFunction(() => navigator.serviceWorker.controller !== null);

      // One file of the new version missing: nothing of it is taken.
      fs.writeFileSync(path.join(folder, 'extra.json'), '{}');
      publish('second', ['extra.json', 'missing.json']);
      assert.deepEqual(await update(), { waiting: false });
      await page.reload();
      await waitForFirstFrame(page);
      assert.equal(await shownVersion(), 'first');

      // Complete, it is taken at the next start of the game, before the game runs: one reload,
      // and the new version plays; the old one never showed its game meanwhile.
      publish('third', ['extra.json']);
      assert.deepEqual(await update(), { waiting: true });
      await phone.context.addInitScript(() => {
        const shown = setInterval(() => {
          if (window.Module?.firstFrameMs === undefined) return;
          clearInterval(shown);
          const version = document.querySelector('meta[name=version]')?.content ?? 'first';
          sessionStorage.setItem('test-played', (sessionStorage.getItem('test-played') ?? '') + version + ' ');
        }, 20);
      });
      await page.reload();
      const deadline = Date.now() + waitMs;
      let shown = null;
      while (Date.now() < deadline) {
        shown = await page
          .evaluate(() => ({
            version: document.querySelector('meta[name=version]')?.content ?? 'first',
            playing: window.Module?.firstFrameMs !== undefined,
          }))
          .catch(() => null);
        if (shown?.version === 'third' && shown.playing) break;
        await page.waitForTimeout(200);
      }
      assert.deepEqual(shown, { version: 'third', playing: true });
      assert.equal(await page.evaluate(() => sessionStorage.getItem('test-played')), 'third ');
      assert.deepEqual(phone.errors, []);
    } finally {
      await phone.context.close();
      await changing.close();
      fs.rmSync(profile, { recursive: true, force: true });
      fs.rmSync(folder, { recursive: true, force: true });
    }
  });
});

test('a page that the browser discarded comes back with the same game', async (t) => {
  const phone = await openPhone('Pixel 7 landscape');
  const { page } = phone;
  t.after(() => phone.context.close());
  // A stand-in for a discarded tab: the next load says so when the test has asked for it.
  await phone.context.addInitScript(() => {
    const discarded = sessionStorage.getItem('test-discard') === '1';
    sessionStorage.removeItem('test-discard');
    Object.defineProperty(Document.prototype, 'wasDiscarded', { configurable: true, get: () => discarded });
    // A game kept by another version of the page (the page keeps it again as it unloads).
    const game = JSON.parse(sessionStorage.getItem('dressup-kept-game'));
    if (game && sessionStorage.getItem('test-other-version') === '1') {
      sessionStorage.setItem('dressup-kept-game', JSON.stringify({ ...game, version: 'another' }));
    }
    sessionStorage.removeItem('test-other-version');
  });
  const reload = async ({ discarded }) => {
    if (discarded) await page.evaluate(() => sessionStorage.setItem('test-discard', '1'));
    await page.reload();
    await waitForFirstFrame(page);
    await page.waitForFunction(() => window.Module.putBack !== undefined || !window.Module.savedState, null, { timeout: waitMs });
    await nextFrames(page);
  };
  const kept = () => page.evaluate(() => sessionStorage.getItem('dressup-kept-game'));

  await page.goto(server.url);
  await waitForFirstFrame(page);
  await measure(phone);
  await tap(phone, '@play_mc_189/play_bt');
  await tap(phone, 'main_menu/hair_color_07');
  await tap(phone, 'main_menu/lips_bt');
  await tap(phone, 'mySoundButton');
  assert.equal(await kept(), null, 'kept while shown');

  await t.test('hidden, the page keeps the game; discarded, it comes back as it was', async () => {
    await setHidden(page, true);
    assert.match(JSON.parse(await kept()).state, /^dressup-stage 1\n/);
    await setHidden(page, false);
    await reload({ discarded: true });
    assert.equal(await page.evaluate(() => window.Module.putBack), true);
    assert.equal(get(phone, 'play_stop').state, '2/2');
    await matchesPlay(phone, 'discarded-restored', { screenshot: false });
    assert.equal(await kept(), null);
  });

  await t.test('a reload by the player, or a game kept by another version, starts anew', async () => {
    await setHidden(page, true);
    await setHidden(page, false);
    await reload({ discarded: false });
    phone.taps = [];
    assert.equal(await page.evaluate(() => window.Module.putBack), undefined);
    await matchesPlay(phone, 'reloaded-fresh', { screenshot: false });
    assert.equal(await kept(), null);

    await tap(phone, '@play_mc_189/play_bt');
    await setHidden(page, true);
    await page.evaluate(() => sessionStorage.setItem('test-other-version', '1'));
    await setHidden(page, false);
    await reload({ discarded: true });
    // Nothing was put back: the game started as on any fresh visit (shown above).
    assert.equal(await page.evaluate(() => window.Module.putBack), undefined);
    assert.equal(await kept(), null);
  });
  assert.deepEqual(phone.errors, []);
});
