// The page in WebKit (WebKitGTK's MiniBrowser through WebKitWebDriver, under a private Xvfb) at a
// device pixel ratio of 3, started again and again: how often the page crashes, and the
// WebAssembly memory it ends with. Each run loads the site in a fresh browser with an 844 x 352
// viewport (a 2532 x 1056 canvas), taps play and drags three items onto the doll.
//
//   node bench/web/webkit-scale.mjs [--runs N] [--scale S] LABEL=SITE_FOLDER ...

import { spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { freePort, sleep } from '../../web/test/support.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const { serve } = await import(path.join(root, 'web/serve.mjs'));
const playTool = process.env.DRESSUP_PLAY ?? path.join(root, 'build/bin/play');
const miniBrowser =
  fs
    .readdirSync('/usr/lib')
    .map((dir) => path.join('/usr/lib', dir, 'webkit2gtk-4.1/MiniBrowser'))
    .find((file) => fs.existsSync(file)) ?? '/usr/lib/webkit2gtk-4.1/MiniBrowser';

const args = process.argv.slice(2);
let runs = 20;
let scale = 3;
const sites = [];
for (let i = 0; i < args.length; i++) {
  if (args[i] === '--runs') runs = Number(args[++i]);
  else if (args[i] === '--scale') scale = Number(args[++i]);
  else {
    const m = args[i].match(/^([^=]+)=(.+)$/);
    if (!m) throw new Error(`not LABEL=FOLDER: ${args[i]}`);
    sites.push({ label: m[1], folder: path.resolve(m[2]) });
  }
}
const viewport = { width: 844, height: 352 };

async function until(what, check, ms = 60_000) {
  const end = Date.now() + ms;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await sleep(100);
  }
}

// Centres of views in page pixels, from play at the canvas's size.
function centres(canvas, commands, names) {
  const out = spawnSync(playTool, ['--screen', `${canvas.width}x${canvas.height}`], {
    input: [...commands, 'fit', ...names.map((n) => `get ${n}`)].join('\n') + '\n',
    encoding: 'utf8',
  }).stdout.split('\n');
  const fit = out.find((l) => l.startsWith('fit '));
  const n = (name) => Number(fit.match(new RegExp(`${name}=(\\S+)`))[1]);
  const k = canvas.cssWidth / canvas.width;
  const at = (x, y) => ({ x: Math.round((n('x') + x * n('scaleX')) * k), y: Math.round((n('y') + y * n('scaleY')) * k) });
  const points = { doll: at(225, 300) };
  for (const name of names) {
    const box = out.find((l) => l.startsWith(name + ' '))?.match(/box=([-0-9.]+),([-0-9.]+),([-0-9.]+),([-0-9.]+)/);
    if (box) points[name] = at((Number(box[1]) + Number(box[3])) / 2, (Number(box[2]) + Number(box[4])) / 2);
  }
  return points;
}

async function once(url) {
  const children = [];
  const start = (command, argv, env = {}) => {
    const child = spawn(command, argv, { env: { ...process.env, ...env }, stdio: ['ignore', 'ignore', 'ignore', 'pipe'] });
    children.push(child);
    return child;
  };
  try {
    const xvfb = start('Xvfb', ['-displayfd', '3', '-screen', '0', '3000x1400x24', '-nolisten', 'tcp']);
    const display = await new Promise((resolve) => xvfb.stdio[3].once('data', (d) => resolve(String(d).trim())));
    const port = await freePort();
    start('WebKitWebDriver', [`--port=${port}`, '--host=127.0.0.1'], { DISPLAY: `:${display}`, GDK_SCALE: String(scale) });
    const base = `http://127.0.0.1:${port}`;
    const call = async (method, where, body) => {
      const response = await fetch(base + where, {
        method,
        headers: { 'Content-Type': 'application/json' },
        body: body === undefined ? undefined : JSON.stringify(body),
      });
      const { value } = await response.json();
      if (value?.error) throw new Error(`${value.error}: ${value.message}`);
      return value;
    };
    await until('WebKitWebDriver', () => fetch(base + '/status').then((r) => r.ok, () => false));
    const { sessionId } = await call('POST', '/session', {
      capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': { binary: miniBrowser, args: ['--automation'] } } },
    });
    const session = `/session/${sessionId}`;
    const evaluate = (fn) => call('POST', `${session}/execute/sync`, { script: `return (${fn})();`, args: [] });
    let rect = { ...viewport };
    for (let i = 0; i < 3; i++) {
      await call('POST', `${session}/window/rect`, rect);
      const inner = await evaluate(() => [innerWidth, innerHeight]);
      if (inner[0] === viewport.width && inner[1] === viewport.height) break;
      rect = { width: rect.width + viewport.width - inner[0], height: rect.height + viewport.height - inner[1] };
    }
    const touch = (steps) =>
      call('POST', `${session}/actions`, {
        actions: [{ type: 'pointer', id: 'finger', parameters: { pointerType: 'touch' }, actions: steps }],
      });
    const move = (p, duration = 0) => ({ type: 'pointerMove', x: p.x, y: p.y, duration });
    try {
      await call('POST', `${session}/url`, { url });
      await until('the first frame', () => evaluate(() => window.Module?.firstFrameMs !== undefined));
      const canvas = await evaluate(() => {
        const c = document.getElementById('canvas');
        return { width: c.width, height: c.height, cssWidth: c.getBoundingClientRect().width, ratio: devicePixelRatio };
      });
      const play = centres(canvas, [], ['@play_mc_189/play_bt'])['@play_mc_189/play_bt'];
      await touch([move(play), { type: 'pointerDown', button: 0 }, { type: 'pause', duration: 30 }, { type: 'pointerUp', button: 0 }]);
      await sleep(500);
      const names = ['main_menu/hair01', 'main_menu/hair02', 'main_menu/hair03'];
      const points = centres(canvas, ['click @play_mc_189/play_bt'], names);
      for (const name of names) {
        if (!points[name]) continue;
        await touch([move(points[name]), { type: 'pointerDown', button: 0 }, move(points.doll, 600), { type: 'pointerUp', button: 0 }]);
        await sleep(300);
      }
      const heap = await evaluate(() => window.Module.HEAPU8.length);
      return { ok: true, canvas, heapMiB: heap / 1048576 };
    } catch (error) {
      return { ok: false, why: String(error.message) };
    } finally {
      await call('DELETE', session).catch(() => {});
    }
  } finally {
    for (const child of children) child.kill('SIGTERM');
  }
}

for (const site of sites) {
  const server = await serve({ folder: site.folder });
  const results = [];
  for (let run = 0; run < runs; run++) results.push(await once(server.url));
  await server.close();
  const crashed = results.filter((r) => !r.ok);
  const heaps = results.filter((r) => r.ok).map((r) => r.heapMiB);
  const canvas = results.find((r) => r.ok)?.canvas;
  console.log(
    `${site.label}: ${crashed.length} of ${runs} runs failed; canvas ${canvas ? `${canvas.width} x ${canvas.height} at ${canvas.ratio}` : 'none'};` +
      ` memory ${heaps.length ? `${Math.min(...heaps).toFixed(1)}-${Math.max(...heaps).toFixed(1)} MiB` : 'none'}`,
  );
  for (const r of crashed) console.log(`  ${r.why}`);
}
