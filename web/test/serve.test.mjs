// web/serve on its own (no browser): what it sends for a site's files, and that nothing a client
// sends or leaves on disk stops it or reaches past its folder.

import assert from 'node:assert/strict';
import fs from 'node:fs';
import http from 'node:http';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { serve } from '../serve.mjs';

let scratch;
let site;

before(() => {
  scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'serve-test-'));
  site = path.join(scratch, 'site');
  fs.mkdirSync(path.join(site, 'sub'), { recursive: true });
  const write = (name, text) => fs.writeFileSync(path.join(site, name), text);
  write('index.html', '<p>page</p>');
  write('game.0123456789ab.wasm', 'wasm bytes');
  write('game.0123456789ab.wasm.br', 'br bytes');
  write('game.0123456789ab.wasm.gz', 'gz bytes');
  write('icon.png', 'png bytes');
  write('icon.png.gz', 'never sent');
  write('sub/data.json', '{}');
  write('empty.json', '');
  fs.writeFileSync(path.join(scratch, 'outside.json'), '"secret"');
  fs.mkdirSync(path.join(scratch, 'outside'));
  fs.writeFileSync(path.join(scratch, 'outside', 'a.json'), '"secret too"');
});

after(() => fs.rmSync(scratch, { recursive: true, force: true }));

async function withServer(options, body) {
  const server = await serve({ folder: site, ...options });
  try {
    return await body(server);
  } finally {
    await server.close();
  }
}

// A GET as a host sees it: the bytes as sent, not decompressed.
function get(server, name, headers = {}) {
  return new Promise((resolve, reject) => {
    const request = http.get(new URL(name, server.url), { headers }, (response) => {
      const chunks = [];
      response.on('data', (chunk) => chunks.push(chunk));
      response.on('end', () =>
        resolve({
          status: response.statusCode,
          headers: { get: (key) => response.headers[key] ?? null },
          text: Buffer.concat(chunks).toString(),
        }),
      );
      response.on('error', reject);
    });
    request.on('error', reject);
  });
}

// Writes raw bytes on a fresh connection and gives back whatever comes before it closes.
function rawRequest(url, bytes) {
  const { hostname, port } = new URL(url);
  return new Promise((resolve) => {
    const socket = net.connect(Number(port), hostname);
    const chunks = [];
    const timer = setTimeout(() => socket.destroy(), 5000);
    socket.on('data', (chunk) => chunks.push(chunk));
    socket.on('error', () => {});
    socket.on('close', () => {
      clearTimeout(timer);
      resolve(Buffer.concat(chunks).toString('latin1'));
    });
    socket.end(bytes);
  });
}

describe('web/serve', () => {
  test('sends each file with its type, encoding and caching', async () => {
    await withServer({}, async (server) => {
      const cases = [
        // name, accept-encoding, status, body, content-encoding, cache-control
        ['/', '', 200, '<p>page</p>', null, 'no-cache'],
        ['/game.0123456789ab.wasm', 'gzip, br', 200, 'br bytes', 'br', 'public, max-age=31536000, immutable'],
        ['/game.0123456789ab.wasm', 'gzip, br;q=0', 200, 'gz bytes', 'gzip', 'public, max-age=31536000, immutable'],
        ['/game.0123456789ab.wasm', 'identity', 200, 'wasm bytes', null, 'public, max-age=31536000, immutable'],
        ['/icon.png', 'gzip', 200, 'png bytes', null, 'no-cache'],
        ['/sub/data.json', '', 200, '{}', null, 'no-cache'],
        ['/empty.json', '', 200, '', null, 'no-cache'],
        ['/missing.json', '', 404, 'not found\n', null, null],
        ['/sub/', '', 404, 'not found\n', null, null],
        ['/notes.txt', '', 404, 'not found\n', null, null],
        ['/%2e%2e/outside.json', '', 404, 'not found\n', null, null],
        ['/bad%zz.json', '', 404, 'not found\n', null, null],
      ];
      for (const [name, accept, status, body, encoding, caching] of cases) {
        const response = await get(server, name, accept ? { 'Accept-Encoding': accept } : {});
        assert.equal(response.status, status, name);
        assert.equal(response.text, body, name);
        assert.equal(response.headers.get('content-encoding'), encoding, name);
        assert.equal(response.headers.get('cache-control'), caching, name);
      }
      const wasm = await get(server, '/game.0123456789ab.wasm');
      assert.equal(wasm.headers.get('content-type'), 'application/wasm');
      const again = await get(server, '/game.0123456789ab.wasm', { 'If-None-Match': wasm.headers.get('etag') });
      assert.equal(again.status, 304);
    });
  });

  test('serves no file whose real path lies outside the folder', async () => {
    fs.symlinkSync('../outside.json', path.join(site, 'leak.json'));
    fs.symlinkSync('../outside', path.join(site, 'out'));
    fs.symlinkSync('sub/data.json', path.join(site, 'inner.json'));
    try {
      await withServer({}, async (server) => {
        assert.equal((await get(server, '/leak.json')).status, 403);
        assert.equal((await get(server, '/out/a.json')).status, 403);
        const inner = await get(server, '/inner.json');
        assert.deepEqual([inner.status, inner.text], [200, '{}']);
      });
    } finally {
      for (const name of ['leak.json', 'out', 'inner.json']) fs.rmSync(path.join(site, name));
    }
  });

  test('outlives files it cannot use', async () => {
    const names = ['locked.json', 'odd.js', 'odd.js.gz', 'pipe.json'];
    fs.writeFileSync(path.join(site, 'locked.json'), '{}');
    fs.chmodSync(path.join(site, 'locked.json'), 0);
    fs.writeFileSync(path.join(site, 'odd.js'), 'plain');
    fs.mkdirSync(path.join(site, 'odd.js.gz'));
    const { execFileSync } = await import('node:child_process');
    execFileSync('mkfifo', [path.join(site, 'pipe.json')]);
    try {
      await withServer({}, async (server) => {
        // Root reads a file whatever its mode.
        if (process.getuid?.() !== 0) assert.equal((await get(server, '/locked.json')).status, 403);
        const odd = await get(server, '/odd.js', { 'Accept-Encoding': 'gzip' });
        assert.deepEqual([odd.status, odd.text, odd.headers.get('content-encoding')], [200, 'plain', null]);
        assert.equal((await get(server, '/pipe.json')).status, 404);
        assert.equal((await get(server, '/')).status, 200);
      });
    } finally {
      for (const name of names) fs.rmSync(path.join(site, name), { recursive: true, force: true });
    }
  });

  test('sends the file it opened when the file goes away meanwhile', async () => {
    fs.writeFileSync(path.join(site, 'brief.json'), '"here"');
    let release;
    const held = new Promise((resolve) => (release = resolve));
    await withServer({ hold: (name) => (name === '/brief.json' ? held : null) }, async (server) => {
      const pending = get(server, '/brief.json');
      await new Promise((resolve) => setTimeout(resolve, 100));
      fs.rmSync(path.join(site, 'brief.json'));
      release();
      const response = await pending;
      assert.deepEqual([response.status, response.text], [200, '"here"']);
    });
  });

  test('answers a good request after thousands of malformed ones', async () => {
    // A fixed seed keeps a failure reproducible.
    let seed = 27;
    const random = (n) => {
      seed = (seed * 1103515245 + 12345) % 2147483648;
      return seed % n;
    };
    const pick = (list) => list[random(list.length)];
    const pieces = ['//[', '/%', '/%zz', '/..', '/../..', '/\u0000', '\\', '?', '#', '[::1', ':99999', '//x@', '/a'.repeat(3000), '/index.html', '/ü'];
    const lines = ['Host: x', 'Host:', 'Accept-Encoding: gzip, br', 'Accept-Encoding: ;q=', 'If-None-Match: "', 'Content-Length: -1', 'Transfer-Encoding: chunked', 'X: \u0001', ': nothing', 'Range: bytes=9-1'];
    const requests = [
      'GET //[ HTTP/1.1\r\nHost: x\r\n\r\n',
      'GET http://[ HTTP/1.1\r\nHost: x\r\n\r\n',
      'GET / HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\n\r\nab',
      'GET /index.html HTTP/1.1\r\n' + 'X: y\r\n'.repeat(5000) + '\r\n',
      '\r\n\r\n',
      'GARBAGE',
    ];
    while (requests.length < 3000) {
      const target = Array.from({ length: 1 + random(4) }, () => pick(pieces)).join('');
      const method = pick(['GET', 'HEAD', 'POST', 'G T', '', 'get']);
      const headers = Array.from({ length: random(4) }, () => pick(lines)).join('\r\n');
      const text = `${method} ${target} HTTP/1.${random(3)}\r\n${headers}\r\n\r\n`;
      // Now and then cut a request short or break a byte of it.
      const cut = random(5) === 0 ? text.slice(0, random(text.length)) : text;
      const at = random(cut.length + 1);
      requests.push(random(4) === 0 ? cut.slice(0, at) + String.fromCharCode(random(256)) + cut.slice(at + 1) : cut);
    }
    const stderr = process.stderr.write;
    process.stderr.write = () => true;
    try {
      await withServer({}, async (server) => {
        for (let i = 0; i < requests.length; i += 100) {
          await Promise.all(requests.slice(i, i + 100).map((text) => rawRequest(server.url, Buffer.from(text, 'latin1'))));
        }
        const good = await get(server, '/');
        assert.deepEqual([good.status, good.text], [200, '<p>page</p>']);
      });
    } finally {
      process.stderr.write = stderr;
    }
  });
});
