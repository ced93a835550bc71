// Keeps the whole versioned set of the game for playing offline. The set is taken whole or not at
// all: a new version's files are all cached before it takes over, and each page is served from
// one version's cache only, so a page never mixes a new program with an old package.
'use strict';

const version = '@VERSION@';
const files = [@FILES@];
const cacheName = `dressup-${version}`;

self.addEventListener('install', (event) => {
  // addAll fails whole when any one file fails: the old version stays in charge.
  event.waitUntil(caches.open(cacheName).then((cache) => cache.addAll(files)));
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

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(
    caches
      .open(cacheName)
      .then((cache) => cache.match(request, { ignoreSearch: true }))
      .then((hit) => hit || fetch(request)),
  );
});
