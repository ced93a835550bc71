// Keeps the whole versioned set of the game for playing offline. The set is taken whole or not at
// all: a new version's files are all cached before it takes over, and each page is served from
// one version's cache only, so a page never mixes a new program with an old package. A waiting
// version takes over when a page of the game asks it to, at its start, before its game runs.
//
// Every versioned file proves itself against its hash: a copy that fails is never cached, a cached
// copy that fails is dropped and fetched again, and at each start the set is checked and what is
// missing is fetched again while the network is there.
'use strict';

const version = '@VERSION@';
const files = [@FILES@];
const hashes = { @HASHES@ };
const cacheName = `dressup-${version}`;

const nameOf = (url) => {
  const path = new URL(url, self.location.href).pathname;
  return path.slice(path.lastIndexOf('/') + 1);
};
// The cache's key for a file of the set: its address without a query.
const keyOf = (url) => {
  const u = new URL(url, self.location.href);
  u.search = '';
  return u.href;
};

async function sha256(bytes) {
  const digest = await crypto.subtle.digest('SHA-256', bytes);
  return Array.from(new Uint8Array(digest), (b) => b.toString(16).padStart(2, '0')).join('');
}

// Whether a response holds the file that its name promises (a file without a hash: any answer).
async function proves(name, response) {
  if (!response || !response.ok) return false;
  const hash = hashes[name];
  if (!hash) return true;
  try {
    return (await sha256(await response.clone().arrayBuffer())) === hash;
  } catch {
    return false;
  }
}

// The file from the network, checked; a copy that fails is asked for again past the browser's
// cache, which may hold a damaged one.
async function fetchProven(file) {
  for (const cache of ['default', 'reload']) {
    const response = await fetch(file, { cache, credentials: 'same-origin' });
    if (await proves(nameOf(file), response)) return response;
  }
  throw new Error(`${file} does not match its hash`);
}

self.addEventListener('install', (event) => {
  // Every file proven before any is kept: the old version stays in charge otherwise.
  event.waitUntil(
    (async () => {
      const responses = await Promise.all(files.map(fetchProven));
      const cache = await caches.open(cacheName);
      await Promise.all(files.map((file, i) => cache.put(file, responses[i])));
    })(),
  );
});

self.addEventListener('message', (event) => {
  if (event.data && event.data.type === 'take-over') self.skipWaiting();
});

self.addEventListener('activate', (event) => {
  event.waitUntil(
    caches
      .keys()
      .then((names) =>
        Promise.all(
          names
            .filter((name) => name.startsWith('dressup-') && name !== cacheName)
            .map((name) => caches.delete(name)),
        ),
      )
      .then(() => self.clients.claim()),
  );
});

// At each start (the first page that this worker serves): every file present and proven, what
// is missing or damaged fetched again. Offline, what cannot be fetched waits for the next start.
let checked = null;
function checkSet() {
  checked ??= (async () => {
    const cache = await caches.open(cacheName);
    for (const file of files) {
      const hit = await cache.match(file);
      if (hit && (await proves(nameOf(file), hit))) continue;
      if (hit) await cache.delete(file);
      try {
        await cache.put(file, await fetchProven(file));
      } catch {}
    }
  })();
  return checked;
}

async function answer(request) {
  const cache = await caches.open(cacheName);
  const url = new URL(request.url);
  const name = nameOf(request.url);
  // A page's retry: past every cache, and kept once it proves itself. Offline, the kept copy.
  if (url.searchParams.has('fresh')) {
    try {
      const response = await fetch(request);
      if (hashes[name] && (await proves(name, response))) await cache.put(keyOf(request.url), response.clone());
      return response;
    } catch (error) {
      const kept = await cache.match(keyOf(request.url));
      if (kept) return kept;
      throw error;
    }
  }
  const hit = await cache.match(request, { ignoreSearch: true });
  if (hit) return hit;
  const response = await fetch(request);
  // A file of the set that was missing: kept again once it proves itself.
  if (hashes[name] && files.includes(name) && response.ok) {
    const copy = response.clone();
    proves(name, copy).then((ok) => ok && cache.put(keyOf(request.url), copy));
  }
  return response;
}

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  if (request.mode === 'navigate') event.waitUntil(checkSet());
  event.respondWith(answer(request));
});
