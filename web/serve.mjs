// A small static server for the site that web/setup writes: for local use, for the browser tests
// and as the reference for hosting it. What a host must do the same way:
//   - serve a file's .br or .gz sibling, when the browser accepts that encoding, with
//     Content-Encoding and Vary: Accept-Encoding;
//   - serve .wasm as application/wasm (browsers compile it while it arrives only then);
//   - let browsers keep versioned names (name.<12 hex digits>.ext) for good, and ask again for
//     anything else (the page, the service worker, the manifest and icons).
// Only files inside the folder are served, and only of the types below.

import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const mediaTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.pak': 'application/octet-stream',
  '.ogg': 'audio/ogg',
  '.webmanifest': 'application/manifest+json',
  '.json': 'application/json',
  '.png': 'image/png',
  '.svg': 'image/svg+xml',
};

const versioned = /\.[0-9a-f]{12}\.[a-z]+$/;

function acceptedEncodings(header) {
  const accepted = new Set();
  for (const part of String(header ?? '').split(',')) {
    const [name, ...params] = part.trim().split(';');
    const q = params.map((p) => p.trim()).find((p) => p.startsWith('q='));
    if (name && !(q && Number(q.slice(2)) === 0)) accepted.add(name.trim().toLowerCase());
  }
  return accepted;
}

// Resolves a request path to a file of the folder, or null.
function fileFor(root, pathname) {
  let name;
  try {
    name = decodeURIComponent(pathname);
  } catch {
    return null;
  }
  if (name.includes('\0')) return null;
  if (name.endsWith('/')) name += 'index.html';
  const file = path.resolve(root, '.' + path.posix.normalize('/' + name));
  if (!file.startsWith(root + path.sep)) return null;
  return file;
}

// Starts serving `folder` on `host`:`port` (0: any free port). `hold(pathname)` may return a
// promise that the response waits for (tests use it to hold a file back); `onResponse` hears
// each response's path, status and encoding. Resolves to { url, close }.
export async function serve({ folder, host = '127.0.0.1', port = 0, hold, onResponse } = {}) {
  const root = fs.realpathSync(folder);
  const server = http.createServer(async (request, response) => {
    const { pathname } = new URL(request.url, 'http://localhost');
    const finish = (status, headers = {}, encoding = '') => {
      response.writeHead(status, headers);
      onResponse?.({ pathname, status, encoding });
    };
    if (request.method !== 'GET' && request.method !== 'HEAD') {
      finish(405, { Allow: 'GET, HEAD' });
      response.end();
      return;
    }
    const file = fileFor(root, pathname);
    const type = file && mediaTypes[path.extname(file)];
    let stat = null;
    try {
      stat = type ? fs.statSync(file) : null;
    } catch {}
    if (!stat?.isFile()) {
      finish(404, { 'Content-Type': 'text/plain; charset=utf-8' });
      response.end('not found\n');
      return;
    }
    if (hold) await hold(pathname);

    const accepted = acceptedEncodings(request.headers['accept-encoding']);
    let body = file;
    let encoding = '';
    if (type !== 'image/png') {
      for (const [name, extension] of [['br', '.br'], ['gzip', '.gz']]) {
        if (accepted.has(name) && fs.existsSync(file + extension)) {
          body = file + extension;
          encoding = name;
          break;
        }
      }
    }
    const bodyStat = fs.statSync(body);
    const tag = `"${stat.size.toString(16)}-${Math.floor(stat.mtimeMs).toString(16)}${encoding ? '-' + encoding : ''}"`;
    const headers = {
      'Content-Type': type,
      'Cache-Control': versioned.test(file) ? 'public, max-age=31536000, immutable' : 'no-cache',
      ETag: tag,
      Vary: 'Accept-Encoding',
      'X-Content-Type-Options': 'nosniff',
    };
    if (encoding) headers['Content-Encoding'] = encoding;
    if (request.headers['if-none-match'] === tag) {
      finish(304, headers, encoding);
      response.end();
      return;
    }
    headers['Content-Length'] = bodyStat.size;
    finish(200, headers, encoding);
    if (request.method === 'HEAD') {
      response.end();
      return;
    }
    fs.createReadStream(body).pipe(response);
  });
  await new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, host, resolve);
  });
  const address = server.address();
  const shownHost = address.family === 'IPv6' ? `[${address.address}]` : address.address;
  return {
    url: `http://${shownHost}:${address.port}/`,
    close: () =>
      new Promise((resolve) => {
        server.closeAllConnections?.();
        server.close(() => resolve());
      }),
  };
}

// web/serve [FOLDER] [--port N] [--host ADDRESS]
if (process.argv[1] && fileURLToPath(import.meta.url) === fs.realpathSync(process.argv[1])) {
  const args = process.argv.slice(2);
  const options = { folder: path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../build-web/site'), port: 8080 };
  for (let i = 0; i < args.length; i++) {
    if (args[i] === '--port') options.port = Number(args[++i]);
    else if (args[i] === '--host') options.host = args[++i];
    else if (!args[i].startsWith('--')) options.folder = path.resolve(args[i]);
    else {
      console.error('usage: web/serve [FOLDER] [--port N] [--host ADDRESS]');
      process.exit(2);
    }
  }
  if (!fs.existsSync(options.folder)) {
    console.error(`web/serve: no ${options.folder}; run web/setup first`);
    process.exit(1);
  }
  const { url } = await serve(options);
  console.log(`web/serve: ${options.folder} at ${url}`);
}
