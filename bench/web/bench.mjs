// The page on a phone, timed: two sites side by side in one run (say, the last release's and
// this build's), each served by web/serve and played in Debian's Chromium with a phone's screen
// held sideways and its touch. Prints, per site (medians of the runs):
//   - first visible progress and first frame of the game, on 4G (9 Mbps, 170 ms), on 3G
//     (1.6 Mbps, 300 ms) and on a weak signal (0.4 Mbps, 400 ms), with an empty cache; the bytes
//     sent over the wire by the first frame and in all (with what the page fetches after it);
//   - drag frames: the intervals between animation frames (p50 / p95 / max) while an item is
//     dragged by touch moves every 16 ms, with the CPU as it is and slowed 4 and 6 times, on a
//     Pixel 7 and on a 640 x 360 phone;
//   - animation-frame callbacks in 10 s on the idle dressing screen;
//   - the WebAssembly memory at the first frame and after minutes of play (tabs, drags, swatches):
//     it never shrinks, so the second is its high-water mark;
//   - Lighthouse's scores (mobile), when DRESSUP_LIGHTHOUSE names its command line (the tool is
//     not one of the project's dependencies: `npm i -E lighthouse@12.2.3` in a folder of its own).
//
//   bench/web/run.sh [--play-seconds N] [--runs N] LABEL=SITE_FOLDER[:PAGE] ...
//
// A folder's page is index.html unless given (an older site's may be dressup.html).

import fs from 'node:fs';
import path from 'node:path';
import { spawn, spawnSync } from 'node:child_process';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const { chromium, devices } = await import(path.join(root, 'web/node_modules/playwright-core/index.mjs'));
const { serve } = await import(path.join(root, 'web/serve.mjs'));
const { countAnimationFrames } = await import(path.join(root, 'web/test/support.mjs'));

const playTool = process.env.DRESSUP_PLAY ?? path.join(root, 'build/bin/play');
const device = devices['Pixel 7 landscape'];
const phones = [
  { name: 'Pixel 7', device },
  {
    name: '640 x 360',
    device: { viewport: { width: 640, height: 360 }, deviceScaleFactor: 2, isMobile: true, hasTouch: true, userAgent: device.userAgent },
  },
];
const cpuRates = [1, 4, 6];
const networks = [
  { name: '4G', downloadMbps: 9, uploadMbps: 9, latencyMs: 170 },
  { name: '3G', downloadMbps: 1.6, uploadMbps: 0.75, latencyMs: 300 },
  { name: '0.4 Mbps', downloadMbps: 0.4, uploadMbps: 0.4, latencyMs: 400 },
];

const args = process.argv.slice(2);
let playSeconds = 120;
let runs = 3;
const sites = [];
for (let i = 0; i < args.length; i++) {
  if (args[i] === '--play-seconds') playSeconds = Number(args[++i]);
  else if (args[i] === '--runs') runs = Number(args[++i]);
  else {
    const m = args[i].match(/^([^=]+)=([^:]+)(?::(.+))?$/);
    if (!m) throw new Error(`not LABEL=FOLDER[:PAGE]: ${args[i]}`);
    sites.push({ label: m[1], folder: path.resolve(m[2]), page: m[3] ?? '' });
  }
}
if (sites.length === 0) {
  console.error('usage: bench/web/run.sh [--play-seconds N] [--runs N] LABEL=SITE_FOLDER[:PAGE] ...');
  process.exit(2);
}

const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', headless: true });

async function open(site, phone = device) {
  const context = await browser.newContext({ ...phone });
  await context.addInitScript(countAnimationFrames);
  const page = await context.newPage();
  const cdp = await context.newCDPSession(page);
  return { context, page, cdp, url: site.server.url + site.page };
}

async function firstFrame(page, timeout = 120_000) {
  await page.waitForFunction(() => window.Module?.firstFrameMs !== undefined, null, { timeout });
}

async function loadOn(site, network) {
  const phone = await open(site);
  const { page, cdp } = phone;
  await cdp.send('Network.enable');
  await cdp.send('Network.setCacheDisabled', { cacheDisabled: true });
  await cdp.send('Network.emulateNetworkConditions', {
    offline: false,
    latency: network.latencyMs,
    downloadThroughput: (network.downloadMbps * 1e6) / 8,
    uploadThroughput: (network.uploadMbps * 1e6) / 8,
  });
  let bytes = 0;
  cdp.on('Network.loadingFinished', (e) => (bytes += e.encodedDataLength));
  await page.goto(phone.url, { waitUntil: 'commit' });
  await firstFrame(page, 300_000);
  const times = await page.evaluate(() => {
    const firstFrame = window.Module.firstFrameMs;
    // The bytes of every response that was whole by the first frame, the page's own included.
    const entries = [...performance.getEntriesByType('navigation'), ...performance.getEntriesByType('resource')];
    return {
      firstFrame,
      progress: window.dressupLoading?.firstProgressMs,
      paint: performance.getEntriesByName('first-contentful-paint')[0]?.startTime,
      bytesFirstFrame: entries.filter((e) => e.responseEnd <= firstFrame).reduce((sum, e) => sum + e.transferSize, 0),
    };
  });
  // What the page fetches after the first frame (the sounds), the service worker's copies aside.
  await page.waitForFunction(
    () => Object.values(window.Module.sounds ?? {}).every((s) => s.state !== 'waiting'),
    null,
    { timeout: 300_000 },
  );
  await page.waitForTimeout(200);
  await phone.context.close();
  return { ...times, bytes };
}

function gamePoints(canvas, commands, names) {
  const result = spawnSync(playTool, ['--screen', `${canvas.width}x${canvas.height}`], {
    input: [...commands, 'fit', ...names.map((n) => `get ${n}`)].join('\n') + '\n',
    encoding: 'utf8',
  });
  const lines = result.stdout.split('\n');
  const fitLine = lines.find((l) => l.startsWith('fit '));
  const number = (name) => Number(fitLine.match(new RegExp(`${name}=(\\S+)`))[1]);
  const fit = { x: number('x'), y: number('y'), sx: number('scaleX'), sy: number('scaleY') };
  const k = canvas.cssWidth / canvas.width;
  const points = {};
  for (const n of names) {
    const box = lines.find((l) => l.startsWith(n + ' '))?.match(/box=([-0-9.]+),([-0-9.]+),([-0-9.]+),([-0-9.]+)/);
    if (!box) continue;
    const x = (Number(box[1]) + Number(box[3])) / 2;
    const y = (Number(box[2]) + Number(box[4])) / 2;
    points[n] = { x: Math.round((fit.x + x * fit.sx) * k), y: Math.round((fit.y + y * fit.sy) * k) };
  }
  points.doll = { x: Math.round((fit.x + 225 * fit.sx) * k), y: Math.round((fit.y + 300 * fit.sy) * k) };
  return points;
}

async function touchDrag(phone, from, to, steps) {
  const send = (type, p) => phone.cdp.send('Input.dispatchTouchEvent', { type, touchPoints: p ? [{ ...p, id: 1 }] : [] });
  await send('touchStart', from);
  for (let i = 1; i <= steps; i++) {
    const t = i / steps;
    await send('touchMove', { x: Math.round(from.x + (to.x - from.x) * t), y: Math.round(from.y + (to.y - from.y) * t) });
    await phone.page.waitForTimeout(16);
  }
  await send('touchEnd', to);
}

const percentile = (values, p) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))];
};

// Where the game's controls are on the page, from play's boxes at the canvas's size.
async function controls(page) {
  const canvas = await page.evaluate(() => {
    const c = document.getElementById('canvas');
    return { width: c.width, height: c.height, cssWidth: c.getBoundingClientRect().width };
  });
  const tabs = ['hair_bt', 'tops_bt', 'bottoms_bt', 'shoes_bt'];
  const names = tabs.map((t) => `main_menu/${t}`);
  const start = gamePoints(canvas, [], ['@play_mc_189/play_bt'])['@play_mc_189/play_bt'];
  const items = {};
  for (const tab of tabs) {
    const category = tab.replace('_bt', '');
    const list = [1, 2, 3, 4, 5, 6].map((n) => `main_menu/${category}0${n}`);
    const points = gamePoints(canvas, ['click @play_mc_189/play_bt', `click main_menu/${tab}`], list);
    items[tab] = list.map((n) => points[n]).filter(Boolean);
  }
  const swatches = Array.from({ length: 8 }, (_, i) => `main_menu/hair_color_${String(i + 1).padStart(2, '0')}`);
  const points = gamePoints(canvas, ['click @play_mc_189/play_bt'], [...names, ...swatches]);
  return { tabs, start, items, swatches, points };
}

// Intervals between animation frames while three items are dragged onto the doll, the CPU slowed
// `rate` times.
async function dragFrames(site, phoneDevice, rate) {
  const phone = await open(site, phoneDevice);
  const { page, cdp } = phone;
  await page.goto(phone.url);
  await firstFrame(page);
  const { start, items, points } = await controls(page);
  await page.touchscreen.tap(start.x, start.y);
  await page.waitForTimeout(1500);
  await cdp.send('Emulation.setCPUThrottlingRate', { rate });
  await page.evaluate(() => {
    window.frameTimes = [];
    const tick = (t) => {
      window.frameTimes.push(t);
      if (window.frameTimes.length < 100000) requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);
  });
  const intervals = [];
  for (const item of items.hair_bt.slice(0, 3)) {
    await page.evaluate(() => (window.frameTimes.length = 0));
    await touchDrag(phone, item, points.doll, 40);
    const times = await page.evaluate(() => window.frameTimes.slice());
    for (let i = 1; i < times.length; i++) intervals.push(times[i] - times[i - 1]);
    await page.waitForTimeout(300);
  }
  await phone.context.close();
  return intervals;
}

async function playSession(site) {
  const phone = await open(site);
  const { page } = phone;
  await page.goto(phone.url);
  await firstFrame(page);
  const heapAtStart = await page.evaluate(() => window.Module.HEAPU8.length);
  const { tabs, start, items, swatches, points } = await controls(page);
  await page.touchscreen.tap(start.x, start.y);
  await page.waitForTimeout(500);

  // Idle: the dressing screen with nothing to do.
  await page.waitForTimeout(1000);
  const idleBefore = await page.evaluate(() => window.animationFrames);
  await page.waitForTimeout(10_000);
  const idleFrames = (await page.evaluate(() => window.animationFrames)) - idleBefore;

  // Play for a while: every tab, drags of its items, swatches.
  const end = Date.now() + playSeconds * 1000;
  let round = 0;
  while (Date.now() < end) {
    const tab = tabs[round % tabs.length];
    await page.touchscreen.tap(points[`main_menu/${tab}`].x, points[`main_menu/${tab}`].y);
    for (const item of items[tab]) {
      if (Date.now() >= end) break;
      await touchDrag(phone, item, points.doll, 8);
    }
    if (tab === 'hair_bt') {
      for (const s of swatches) if (points[s]) await page.touchscreen.tap(points[s].x, points[s].y);
    }
    round++;
  }
  const heap = await page.evaluate(() => window.Module.HEAPU8.length);
  await phone.context.close();
  return { idleFrames, heapAtStartMiB: heapAtStart / 1048576, heapMiB: heap / 1048576 };
}

// Lighthouse's four scores for a site (mobile, its own throttling), or null without the tool. It
// runs beside this process, which serves the site.
async function lighthouse(site) {
  const tool = process.env.DRESSUP_LIGHTHOUSE;
  if (!tool) return null;
  const child = spawn(
    tool,
    [site.server.url + site.page, '--output=json', '--quiet', '--chrome-flags=--headless=new --no-sandbox',
      '--only-categories=performance,accessibility,best-practices,seo'],
    { env: { ...process.env, CHROME_PATH: '/usr/bin/chromium' }, stdio: ['ignore', 'pipe', 'pipe'] },
  );
  let out = '';
  let errors = '';
  child.stdout.on('data', (d) => (out += d));
  child.stderr.on('data', (d) => (errors = (errors + d).slice(-2000)));
  const timer = setTimeout(() => child.kill('SIGTERM'), 240_000);
  await new Promise((resolve) => child.on('close', resolve));
  clearTimeout(timer);
  try {
    const report = JSON.parse(out);
    return Object.fromEntries(Object.entries(report.categories).map(([k, c]) => [k, Math.round(c.score * 100)]));
  } catch {
    return { error: errors.split('\n').slice(-3).join(' ') };
  }
}

const fmt = (ms) => (ms === undefined ? 'none' : `${(ms / 1000).toFixed(2)} s`);
for (const site of sites) site.server = await serve({ folder: site.folder });
const results = new Map(sites.map((s) => [s.label, { loads: {} }]));
for (let run = 0; run < runs; run++) {
  for (const network of networks) {
    for (const site of sites) {
      const r = await loadOn(site, network);
      (results.get(site.label).loads[network.name] ??= []).push(r);
    }
  }
}
for (const site of sites) {
  const r = results.get(site.label);
  r.drags = {};
  for (const phone of phones) {
    for (const rate of cpuRates) {
      const intervals = [];
      for (let run = 0; run < runs; run++) intervals.push(...(await dragFrames(site, phone.device, rate)));
      r.drags[`${phone.name}, CPU ${rate}x`] = intervals;
    }
  }
  Object.assign(r, await playSession(site));
  r.lighthouse = await lighthouse(site);
}
await browser.close();
for (const site of sites) await site.server.close();

const median = (list, key) => {
  const values = list.map((r) => r[key]).filter((v) => v !== undefined);
  return values.length ? percentile(values, 50) : undefined;
};
console.log(`Debian's Chromium; ${runs} load(s) per network, median; ${playSeconds} s of play`);
for (const site of sites) {
  const r = results.get(site.label);
  console.log(`\n${site.label} (${site.folder})`);
  for (const network of networks) {
    const loads = r.loads[network.name];
    console.log(
      `  ${network.name}: first progress ${fmt(median(loads, 'progress'))}, first paint ${fmt(median(loads, 'paint'))},` +
        ` first frame ${fmt(median(loads, 'firstFrame'))}, ${(median(loads, 'bytesFirstFrame') / 1e6).toFixed(2)} MB` +
        ` sent by then, ${(median(loads, 'bytes') / 1e6).toFixed(2)} MB in all`,
    );
  }
  for (const [name, intervals] of Object.entries(r.drags)) {
    const ms = (p) => percentile(intervals, p).toFixed(1);
    console.log(`  drag frames, ${name}: p50 ${ms(50)} / p95 ${ms(95)} / max ${Math.max(...intervals).toFixed(1)} ms (${intervals.length} frames)`);
  }
  console.log(`  animation-frame callbacks in 10 s idle: ${r.idleFrames}`);
  console.log(`  WebAssembly memory: ${r.heapAtStartMiB.toFixed(1)} MiB at the first frame, ${r.heapMiB.toFixed(1)} MiB after ${playSeconds} s of play`);
  if (r.lighthouse) console.log(`  Lighthouse: ${JSON.stringify(r.lighthouse)}`);
}
