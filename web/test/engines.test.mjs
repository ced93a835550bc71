// The same game in the other engines, from Debian's packages: WebKit (WebKitGTK's MiniBrowser
// through WebKitWebDriver, under a private Xvfb) and Gecko (firefox-esr through puppeteer-core
// over WebDriver BiDi, with a PulseAudio null sink to play into). Each loads the site, plays by
// touch where the engine delivers it, sounds, saves the picture and keeps the whole stage in sight
// in a shrinking viewport; what it shows is pixel-matched against `play`.

import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import jpeg from 'jpeg-js';
import { PNG } from 'pngjs';
import { serve } from '../serve.mjs';
import { closestPlayShot, cropped, playLoopShots, findOnPath, freePort, parseGet, readPng, runPlay, sleep, writePng } from './support.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const siteFolder = process.env.DRESSUP_WEB_SITE ?? path.join(root, 'build-web/site');
const playTool = process.env.DRESSUP_PLAY ?? path.join(root, 'build/bin/play');
const outputFolder = path.join(root, 'build-web/test-output/engines');
// Debian's package puts it below the architecture's library folder.
const miniBrowser =
  fs
    .readdirSync('/usr/lib')
    .map((dir) => path.join('/usr/lib', dir, 'webkit2gtk-4.1/MiniBrowser'))
    .find((file) => fs.existsSync(file)) ?? '/usr/lib/webkit2gtk-4.1/MiniBrowser';
const waitMs = 30_000;
const viewport = { width: 1000, height: 660 };
const maxDiffering = 20;

let server;
// WebKit's automation gives no way to read the page's console: it plays a copy of the site whose
// page starts with this script, which keeps what the page writes as errors and what nothing
// catches. The browser's own lines (a failed request) are not seen there.
let recordingServer;
const consoleRecorder = `<script>(function () {
  var seen = (window.consoleErrorsSeen = []);
  var error = console.error;
  console.error = function () { seen.push(Array.prototype.join.call(arguments, ' ')); return error.apply(console, arguments); };
  addEventListener('error', function (e) { seen.push('uncaught: ' + e.message); });
  addEventListener('unhandledrejection', function (e) { seen.push('unhandled: ' + ((e.reason && e.reason.message) || e.reason)); });
})();</script>`;
const processes = [];
let scratch;


function start(command, args, env = {}) {
  const child = spawn(command, args, { env: { ...process.env, ...env }, stdio: ['ignore', 'ignore', 'pipe', 'pipe'] });
  let errors = '';
  child.stderr.on('data', (d) => (errors = (errors + d).slice(-4000)));
  child.lastErrors = () => errors;
  processes.push(child);
  return child;
}

async function until(what, check, ms = waitMs) {
  const end = Date.now() + ms;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await sleep(100);
  }
}

before(async () => {
  assert.ok(fs.existsSync(path.join(siteFolder, 'index.html')), 'the site is not built; run web/setup');
  assert.ok(fs.existsSync(playTool), `${playTool} is not built`);
  fs.rmSync(outputFolder, { recursive: true, force: true });
  fs.mkdirSync(outputFolder, { recursive: true });
  scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'dressup-engines-'));
  server = await serve({ folder: siteFolder });
  const recording = path.join(scratch, 'recording-site');
  fs.mkdirSync(recording);
  // The page's compressed copies would be served in place of the changed page.
  for (const f of fs.readdirSync(siteFolder).filter((f) => !f.startsWith('index.html'))) {
    fs.copyFileSync(path.join(siteFolder, f), path.join(recording, f));
  }
  const page = fs.readFileSync(path.join(siteFolder, 'index.html'), 'utf8');
  assert.ok(page.includes('<head>'));
  fs.writeFileSync(path.join(recording, 'index.html'), page.replace('<head>', `<head>\n${consoleRecorder}`));
  recordingServer = await serve({ folder: recording });
});

after(async () => {
  for (const child of processes) child.kill('SIGTERM');
  await server?.close();
  await recordingServer?.close();
  if (scratch) fs.rmSync(scratch, { recursive: true, force: true });
});

// --- WebKit: W3C WebDriver over HTTP ------------------------------------------------------------
async function openWebKit() {
  // Xvfb picks a free display and writes its number to fd 3.
  const xvfb = start('Xvfb', ['-displayfd', '3', '-screen', '0', '1280x900x24', '-nolisten', 'tcp']);
  const display = await new Promise((resolve, reject) => {
    xvfb.stdio[3].once('data', (d) => resolve(String(d).trim()));
    xvfb.once('exit', () => reject(new Error(`Xvfb ended: ${xvfb.lastErrors()}`)));
  });
  const port = await freePort();
  const driver = start('WebKitWebDriver', [`--port=${port}`, '--host=127.0.0.1'], { DISPLAY: `:${display}` });
  const base = `http://127.0.0.1:${port}`;
  const call = async (method, where, body) => {
    const response = await fetch(base + where, {
      method,
      headers: { 'Content-Type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const { value } = await response.json();
    if (value?.error) throw new Error(`${where}: ${value.error}: ${value.message}`);
    return value;
  };
  await until('WebKitWebDriver', () => fetch(base + '/status').then((r) => r.ok, () => false));
  const { sessionId } = await call('POST', '/session', {
    capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': { binary: miniBrowser, args: ['--automation'] } } },
  });
  const session = `/session/${sessionId}`;
  const evaluate = (fn, ...args) =>
    call('POST', `${session}/execute/sync`, { script: `return (${fn}).apply(null, arguments);`, args });
  const setViewport = async ({ width, height }) => {
    // The window's outer size: grow it until the viewport has the size asked for.
    let rect = { width, height };
    for (let i = 0; i < 3; i++) {
      await call('POST', `${session}/window/rect`, rect);
      const inner = await evaluate(() => [innerWidth, innerHeight]);
      if (inner[0] === width && inner[1] === height) return;
      rect = { width: rect.width + width - inner[0], height: rect.height + height - inner[1] };
    }
  };
  return {
    name: 'webkit',
    recordsConsoleInPage: true,
    consoleErrors: () => evaluate(() => window.consoleErrorsSeen),
    evaluate,
    goto: (url) => call('POST', `${session}/url`, { url }),
    setViewport,
    tap: (x, y) =>
      call('POST', `${session}/actions`, {
        actions: [{
          type: 'pointer',
          id: 'finger',
          parameters: { pointerType: 'touch' },
          actions: [
            { type: 'pointerMove', x: Math.round(x), y: Math.round(y) },
            { type: 'pointerDown', button: 0 },
            { type: 'pause', duration: 30 },
            { type: 'pointerUp', button: 0 },
          ],
        }],
      }),
    screenshot: async () => PNG.sync.read(Buffer.from(await call('GET', `${session}/screenshot`), 'base64')),
    close: () => call('DELETE', session).catch(() => {}),
  };
}

// --- Gecko: puppeteer-core over WebDriver BiDi --------------------------------------------------
async function openFirefox() {
  const puppeteer = (await import('puppeteer-core')).default;
  // A sound server to play into: Firefox gives a page no running sound without one.
  const runtime = fs.mkdtempSync(path.join(scratch, 'pulse-'));
  const socket = path.join(runtime, 'native');
  start('pulseaudio', [
    '--daemonize=no', '--exit-idle-time=-1', '-n', '--use-pid-file=no',
    '--load=module-null-sink sink_name=silent',
    `--load=module-native-protocol-unix socket=${socket} auth-anonymous=1`,
  ], { HOME: runtime, XDG_RUNTIME_DIR: runtime });
  await until('the PulseAudio socket', () => fs.existsSync(socket));
  const browser = await puppeteer.launch({
    browser: 'firefox',
    executablePath: '/usr/bin/firefox-esr',
    headless: true,
    protocol: 'webDriverBiDi',
    env: { ...process.env, PULSE_SERVER: `unix:${socket}`, HOME: runtime },
    extraPrefsFirefox: { 'dom.w3c_touch_events.enabled': 1 },
  });
  const page = await browser.newPage();
  const consoleErrors = [];
  page.on('console', (message) => {
    if (message.type() === 'error') consoleErrors.push(message.text());
  });
  page.on('pageerror', (error) => consoleErrors.push(String(error)));
  const wrap = (fn) => new Function(`return (${fn}).apply(null, arguments);`);
  return {
    name: 'firefox',
    consoleErrors: async () => consoleErrors,
    evaluate: (fn, ...args) => page.evaluate(wrap(fn), ...args),
    goto: (url) => page.goto(url),
    setViewport: (size) => page.setViewport(size),
    tap: (x, y) => page.touchscreen.tap(x, y),
    screenshot: async () => PNG.sync.read(await page.screenshot()),
    close: () => browser.close(),
  };
}

const engines = [
  { name: 'webkit', open: openWebKit, needs: ['WebKitWebDriver', 'Xvfb'], file: miniBrowser },
  { name: 'firefox', open: openFirefox, needs: ['firefox-esr', 'pulseaudio'] },
];

for (const engine of engines) {
  const missing = engine.needs.filter((n) => !findOnPath([n]));
  if (engine.file && !fs.existsSync(engine.file)) missing.push(engine.file);
  test(`the game plays in ${engine.name}`, { skip: missing.length ? `no ${missing.join(', ')}` : false }, async (t) => {
    const browser = await engine.open();
    t.after(() => browser.close());
    const taps = [];
    let canvas;
    let fit;
    const play = (commands) =>
      runPlay(playTool, ['--screen', `${canvas.width}x${canvas.height}`, '--host', 'browser', '--probe', 'fail'], [...taps, ...commands]);
    const get = (viewPath) => parseGet(play([`get ${viewPath}`]).find((l) => l.startsWith(viewPath + ' ')) ?? '');
    const tap = async (viewPath) => {
      const { box } = get(viewPath);
      assert.ok(box, `${viewPath} draws nothing`);
      const x = Math.round((box[0] + box[2]) / 2);
      const y = Math.round((box[1] + box[3]) / 2);
      const r = await browser.evaluate(() => {
        const b = document.getElementById('canvas').getBoundingClientRect();
        return [b.left, b.top, b.width];
      });
      const k = r[2] / canvas.width;
      await browser.tap(r[0] + (fit.x + x * fit.scaleX) * k, r[1] + (fit.y + y * fit.scaleY) * k);
      taps.push(`down ${x} ${y}`, `up ${x} ${y}`);
      await sleep(300);
    };
    const matchesPlay = async (name) => {
      const file = (kind) => path.join(outputFolder, `${engine.name}-${name}-${kind}.png`);
      const shots = playLoopShots(play, file);
      // A screenshot taken while a playing view redraws may catch the page between two of its
      // frames (seen in Firefox); then the canvas's own pixels, which hold whole frames, decide.
      const canvasPixels = async () => {
        const drawn = await browser.evaluate(() => document.getElementById('canvas').toDataURL('image/png'));
        return PNG.sync.read(Buffer.from(drawn.split(',')[1], 'base64'));
      };
      let best = null;
      for (let attempt = 0; attempt < 3 && !(best?.differing <= maxDiffering); attempt++) {
        const shown = attempt === 0 ? cropped(await browser.screenshot(), canvas.width, canvas.height) : await canvasPixels();
        const result = closestPlayShot(null, file, shown, shots);
        if (!best || result.differing < best.differing) best = { ...result, shown };
      }
      writePng(file('page'), best.shown);
      writePng(file('play'), best.expected);
      writePng(file('difference'), best.difference);
      assert.ok(best.differing <= maxDiffering, `${engine.name} ${name}: ${best.differing} pixels differ from play's shot`);
    };

    await t.test('loads with the canvas filling the viewport', async () => {
      await browser.setViewport(viewport);
      await browser.goto(browser.recordsConsoleInPage ? recordingServer.url : server.url);
      await until('the first frame', () => browser.evaluate(() => window.Module?.firstFrameMs !== undefined));
      await until('the loading screen to go', () => browser.evaluate(() => document.getElementById('loading').hidden));
      canvas = await browser.evaluate(() => {
        const c = document.getElementById('canvas');
        return { width: c.width, height: c.height, pageWidth: innerWidth, pageHeight: innerHeight, ratio: devicePixelRatio };
      });
      assert.equal(canvas.ratio, 1);
      assert.deepEqual([canvas.width, canvas.height], [canvas.pageWidth, canvas.pageHeight]);
      const line = play(['fit']).find((l) => l.startsWith('fit '));
      const number = (name) => Number(line.match(new RegExp(`${name}=(\\S+)`))[1]);
      fit = { x: number('x'), y: number('y'), scaleX: number('scaleX'), scaleY: number('scaleY') };
      await matchesPlay('1-intro');
    });

    await t.test('a tap on play shows the dressing screen and the sound runs', async () => {
      await tap('@play_mc_189/play_bt');
      assert.equal(get('@play_mc_189').state, '2/2');
      await matchesPlay('2-dressing');
      await until('the sound', () => browser.evaluate(() => window.Module.SDL2?.audioContext?.state === 'running'), 5_000);
      // The music comes as a file of its own, after the first frame: it reached the mixer.
      await until('the music', () => browser.evaluate(() => window.Module.soundsStarted?.length > 0), 10_000);
      assert.deepEqual(await browser.evaluate(() => window.Module.soundsStarted), [{ name: 'TitleMusic', volume: 1 }]);
    });

    await t.test('the picture is saved as an 800 x 600 JPEG under the default name', async () => {
      // What the page hands the browser to download, caught at the link.
      await browser.evaluate(() => {
        navigator.canShare = undefined;
        window.savedFiles = [];
        HTMLAnchorElement.prototype.click = function () {
          const name = this.download;
          fetch(this.href)
            .then((r) => r.arrayBuffer())
            .then((b) => window.savedFiles.push({ name, bytes: Array.from(new Uint8Array(b)) }));
        };
      });
      await tap('other_menu/done_bt');
      await tap('@save_bt_mc_156/save_bt');
      const saved = await until('the saved picture', () => browser.evaluate(() => window.savedFiles[0]));
      assert.equal(saved.name, 'Brimsel_Game_Print.jpg.jpg');
      const picture = jpeg.decode(Buffer.from(saved.bytes), { useTArray: true });
      assert.deepEqual([picture.width, picture.height], [800, 600]);
    });

    await t.test('a shrinking viewport keeps the whole stage in sight', async () => {
      await browser.setViewport({ width: viewport.width, height: viewport.height - 120 });
      await sleep(300);
      const box = await browser.evaluate(() => {
        const r = document.getElementById('canvas').getBoundingClientRect();
        return { left: r.left, top: r.top, right: r.right, bottom: r.bottom, pageWidth: innerWidth, pageHeight: innerHeight };
      });
      assert.ok(box.left >= -0.01 && box.top >= -0.01, JSON.stringify(box));
      assert.ok(box.right <= box.pageWidth + 0.01 && box.bottom <= box.pageHeight + 0.01, JSON.stringify(box));
    });

    await t.test('a clean game writes no error to the console', async () => {
      assert.deepEqual(await browser.consoleErrors(), []);
    });
  });
}
