// A phone's page on a bad network or a bad server: it never hangs on its loading screen, a retry
// asks for what failed past every cache that gave it, and the service worker keeps a whole set of
// proven files. The server misbehaves on purpose (unreliable.mjs).

import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { chromium, devices } from 'playwright-core';
import { findOnPath } from './support.mjs';
import { serveUnreliable } from './unreliable.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const siteFolder = process.env.DRESSUP_WEB_SITE ?? path.join(root, 'build-web/site');
const waitMs = 30_000;
// The page gives up on a download after 15 s without a byte; the notice must be up by then.
const noticeWithinMs = 20_000;

let browser;
let launchOptions;

const siteFile = (pattern) => {
  const name = fs.readdirSync(siteFolder).find((f) => pattern.test(f));
  assert.ok(name, `no ${pattern} in ${siteFolder}; run web/setup`);
  return name;
};

before(async () => {
  const executablePath = findOnPath(['chromium', 'chromium-browser']);
  assert.ok(executablePath, 'no chromium on PATH');
  launchOptions = { executablePath, headless: true, timeout: waitMs };
  browser = await chromium.launch(launchOptions);
});

after(async () => {
  await browser?.close();
});

async function openPhone({ profile } = {}) {
  const options = { ...devices['Pixel 7 landscape'] };
  const context = profile
    ? await chromium.launchPersistentContext(profile, { ...launchOptions, ...options })
    : await browser.newContext(options);
  context.setDefaultTimeout(waitMs);
  const page = context.pages()[0] ?? (await context.newPage());
  const phone = { context, page, console: [] };
  page.on('console', (m) => phone.console.push(m.text()));
  page.on('pageerror', (e) => phone.console.push(String(e)));
  return phone;
}

const firstFrame = (page) =>
  page.waitForFunction(() => window.Module?.firstFrameMs !== undefined, null, { timeout: waitMs });

// Opens the page on the misbehaving server: the notice must come, with the reason on the console;
// then the server is mended and "Try again" must play, asking again for `file` once: past the
// caches when it came damaged (`fresh`), else as any start asks for it.
async function noticeThenRetry(server, phone, file, reason, { fresh }) {
  const start = Date.now();
  await phone.page.goto(server.url, { waitUntil: 'commit' });
  await phone.page.locator('#notice').waitFor({ state: 'visible', timeout: noticeWithinMs });
  const tookMs = Date.now() - start;
  assert.ok(tookMs <= noticeWithinMs, `the notice took ${tookMs} ms`);
  assert.equal(await phone.page.locator('#notice-text').textContent(), 'The game could not load.');
  assert.ok(
    phone.console.some((l) => l.startsWith('dressup: ') && reason.test(l)),
    `no reason on the console:\n${phone.console.join('\n')}`,
  );
  server.mend();
  const asked = server.requests.length;
  await phone.page.locator('#retry').click();
  await firstFrame(phone.page);
  const retried = server.requests.slice(asked).filter((r) => r.startsWith(`/${file}`));
  assert.equal(retried.length, 1, `the retry asked for ${file}: ${retried.join(' ')}`);
  assert.equal(/\?fresh=/.test(retried[0]), fresh, retried[0]);
  return tookMs;
}

test('a download that stalls shows the notice, and a retry plays once the network is back', async (t) => {
  const wasm = siteFile(/^dressup\.[0-9a-f]{12}\.wasm$/);
  const pak = siteFile(/^Appli\.[0-9a-f]{12}\.pak$/);
  // The program after 100 kB; the package at 90 % of what a browser receives of it.
  const pakSent = Math.floor(fs.statSync(path.join(siteFolder, pak + '.br')).size * 0.9);
  const cases = [
    ['the program', wasm, 100_000],
    ['the package', pak, pakSent],
  ];
  // Side by side: each waits for the page to give up.
  await Promise.all(
    cases.map(async ([what, file, bytes]) => {
      const server = await serveUnreliable(siteFolder);
      const phone = await openPhone();
      try {
        server.fail(file, 'stall', bytes);
        const tookMs = await noticeThenRetry(server, phone, file, /no byte arrived for 15 s/, { fresh: false });
        t.diagnostic(`${what} stalled: the notice after ${tookMs} ms`);
      } finally {
        await phone.context.close();
        await server.close();
      }
    }),
  );
});

test('a script that does not come as a script shows the notice, and a retry plays', async (t) => {
  const js = siteFile(/^dressup\.[0-9a-f]{12}\.js$/);
  for (const [kind, reason, fresh] of [
    ['missing', /HTTP 404/, false],
    ['plain', /came as text\/plain/, true],
  ]) {
    await t.test(kind, async () => {
      const server = await serveUnreliable(siteFolder);
      const phone = await openPhone();
      try {
        server.fail(js, kind);
        await noticeThenRetry(server, phone, js, reason, { fresh });
      } finally {
        await phone.context.close();
        await server.close();
      }
    });
  }
});

test('damaged bytes, kept by the browser for good, are fetched again by a retry', async (t) => {
  for (const file of [siteFile(/^Appli\.[0-9a-f]{12}\.pak$/), siteFile(/^dressup\.[0-9a-f]{12}\.wasm$/)]) {
    await t.test(file, async () => {
      const server = await serveUnreliable(siteFolder);
      const phone = await openPhone();
      try {
        server.fail(file, 'damaged');
        await noticeThenRetry(server, phone, file, /its hash differs/, { fresh: true });
      } finally {
        await phone.context.close();
        await server.close();
      }
    });
  }
});

test('the worker refills a file missing from its set at the next start online', async () => {
  const pak = siteFile(/^Appli\.[0-9a-f]{12}\.pak$/);
  const server = await serveUnreliable(siteFolder);
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'dressup-profile-'));
  const phone = await openPhone({ profile });
  const { page, context } = phone;
  const cached = () =>
    page.evaluate(async (name) => {
      const keys = await caches.keys();
      const cache = await caches.open(keys.find((k) => k.startsWith('dressup-')));
      return (await cache.match(name)) !== undefined;
    }, pak);
  try {
    await page.goto(server.url);
    await firstFrame(page);
    await page.evaluate(() => navigator.serviceWorker.ready);
    await page.waitForFunction(() => navigator.serviceWorker.controller !== null);
    assert.ok(await cached());
    await page.evaluate(async (name) => {
      const keys = await caches.keys();
      const cache = await caches.open(keys.find((k) => k.startsWith('dressup-')));
      await cache.delete(name);
    }, pak);
    assert.ok(!(await cached()));

    await page.reload();
    await firstFrame(page);
    const deadline = Date.now() + 10_000;
    while (!(await cached()) && Date.now() < deadline) await page.waitForTimeout(200);
    assert.ok(await cached(), 'the package was not fetched again');

    // Offline, with the browser's own cache cleared, the refilled set alone starts the game.
    const cdp = await context.newCDPSession(page);
    await cdp.send('Network.clearBrowserCache');
    await context.setOffline(true);
    await page.reload();
    await firstFrame(page);
  } finally {
    await context.close();
    await server.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
});
