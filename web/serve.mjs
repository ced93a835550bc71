// A small static server for the site that web/setup writes: for local use, for the browser tests
// and as the reference for hosting it. What a host must do the same way:
//   - serve a file's .br or .gz sibling, when the browser accepts that encoding, with
//     Content-Encoding and Vary: Accept-Encoding;
//   - serve .wasm as application/wasm (browsers compile it while it arrives only then);
//   - let browsers keep versioned names (name.<12 hex digits>.ext) for good, and ask again for
//     anything else (the page, the service worker, the manifest and icons).
// Only regular files whose real path (links resolved) lies inside the folder are served, and only
// of the types below; whatever a client sends, a failure is that request's alone.

import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { pipeline } from 'node:stream/promises';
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

// Resolves a request path to a name inside the folder, or null. Only the text is checked here:
// what the name turns out to be on disk is checked once it is open (see openInside).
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
  if (!isInside(root, file)) return null;
  return file;
}

function isInside(root, file) {
  const relative = path.relative(root, file);
  return relative !== '' && !relative.startsWith('..' + path.sep) && relative !== '..' && !path.isAbsolute(relative);
}

class Refusal extends Error {
  constructor(status, reason) {
    super(reason);
    this.status = status;
  }
}

const statusOfCode = { ENOENT: 404, ENOTDIR: 404, ELOOP: 404, ENAMETOOLONG: 404, EACCES: 403, EPERM: 403 };

// Opens a regular file whose real path (links resolved) lies inside the folder; returns
// { handle, stat } or throws a Refusal. The name is opened first and then compared with what its
// real path names, so a link changed in between cannot slip an outside file through. Opening
// without blocking keeps a FIFO from holding the request.
async function openInside(root, file) {
  let handle;
  try {
    handle = await fs.promises.open(file, fs.constants.O_RDONLY | fs.constants.O_NONBLOCK);
  } catch (error) {
    throw new Refusal(statusOfCode[error.code] ?? 500, `${file}: ${error.code ?? error.message}`);
  }
  try {
    const stat = await handle.stat();
    if (!stat.isFile()) throw new Refusal(404, `${file}: not a regular file`);
    const real = await fs.promises.realpath(file);
    const named = await fs.promises.stat(real);
    if (!isInside(root, real)) throw new Refusal(403, `${file}: leads outside the folder to ${real}`);
    if (named.dev !== stat.dev || named.ino !== stat.ino) throw new Refusal(404, `${file}: changed while opened`);
    return { handle, stat };
  } catch (error) {
    await handle.close().catch(() => {});
    if (error instanceof Refusal) throw error;
    throw new Refusal(statusOfCode[error.code] ?? 500, `${file}: ${error.code ?? error.message}`);
  }
}

// The compressed sibling when there is a usable one; a missing or unusable sibling is no error.
async function openSibling(root, file) {
  try {
    return await openInside(root, file);
  } catch (error) {
    if (error.status !== 404) console.error(`web/serve: skipping ${file}: ${error.message}`);
    return null;
  }
}

// Starts serving `folder` on `host`:`port` (0: any free port). `hold(pathname)` may return a
// promise that the response waits for (tests use it to hold a file back); `onResponse` hears
// each response's path, status and encoding. Resolves to { url, close }.
// Whatever a request does, its failure ends that request alone: a status for it when nothing
// has been sent yet, else its connection, and a line on standard error.
export async function serve({ folder, host = '127.0.0.1', port = 0, hold, onResponse } = {}) {
  const root = fs.realpathSync(folder);
  const handleRequest = async (request, response, opened) => {
    let pathname;
    try {
      ({ pathname } = new URL(request.url, 'http://localhost'));
    } catch {
      throw new Refusal(400, `bad request target ${JSON.stringify(request.url)}`);
    }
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
    if (!type) {
      finish(404, { 'Content-Type': 'text/plain; charset=utf-8' });
      response.end('not found\n');
      return;
    }
    const main = await openInside(root, file).catch((error) => {
      if (error.status === 404) return null;
      throw error;
    });
    if (!main) {
      finish(404, { 'Content-Type': 'text/plain; charset=utf-8' });
      response.end('not found\n');
      return;
    }
    opened.push(main.handle);
    if (hold) await hold(pathname);

    const accepted = acceptedEncodings(request.headers['accept-encoding']);
    let body = main;
    let encoding = '';
    if (type !== 'image/png') {
      for (const [name, extension] of [['br', '.br'], ['gzip', '.gz']]) {
        if (!accepted.has(name)) continue;
        const sibling = await openSibling(root, file + extension);
        if (sibling) {
          opened.push(sibling.handle);
          body = sibling;
          encoding = name;
          break;
        }
      }
    }
    const { stat } = main;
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
    headers['Content-Length'] = body.stat.size;
    finish(200, headers, encoding);
    if (request.method === 'HEAD') {
      response.end();
      return;
    }
    // The stream owns its handle from here; exactly the bytes counted are sent, and a read
    // error or a client gone ends this response alone.
    opened.splice(opened.indexOf(body.handle), 1);
    const stream = body.handle.createReadStream({ start: 0, end: Math.max(0, body.stat.size - 1) });
    if (body.stat.size === 0) {
      stream.destroy();
      response.end();
      return;
    }
    await pipeline(stream, response).catch((error) => {
      if (error.code !== 'ERR_STREAM_PREMATURE_CLOSE') console.error(`web/serve: ${pathname}: ${error.message}`);
    });
  };
  const server = http.createServer(async (request, response) => {
    const opened = [];
    try {
      await handleRequest(request, response, opened);
    } catch (error) {
      const status = error instanceof Refusal ? error.status : 500;
      console.error(`web/serve: ${request.method} ${JSON.stringify(request.url)}: ${status}: ${error?.message}`);
      try {
        if (response.headersSent) {
          response.destroy();
        } else {
          response.writeHead(status, { 'Content-Type': 'text/plain; charset=utf-8' });
          response.end(`${http.STATUS_CODES[status] ?? 'error'}\n`);
          onResponse?.({ pathname: request.url, status, encoding: '' });
        }
      } catch {
        response.destroy(); // the answer itself failed: this connection ends, the server goes on
      }
    } finally {
      for (const handle of opened) await handle.close().catch(() => {});
    }
  });
  server.on('clientError', (error, socket) => {
    if (socket.writable && !socket.writableEnded) socket.end('HTTP/1.1 400 Bad Request\r\nConnection: close\r\n\r\n');
    else socket.destroy();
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
