// The site behind a server that misbehaves on purpose, file by file, for the tests of a page that
// must not hang and must heal itself. It passes every request on to web/serve.mjs, and for a file
// whose name ends as set with `fail(suffix, kind)`:
//   'stall'    sends the headers and the first `bytes` of the body, then holds the connection;
//   'missing'  answers 404;
//   'plain'    sends the file as text/plain (the site's server says nosniff);
//   'damaged'  sends other bytes under the file's own headers (cached for good, as a real one).
// `mend()` ends every fault; held connections stay held until `close()`.

import http from 'node:http';
import { serve } from '../serve.mjs';

export async function serveUnreliable(folder) {
  const site = await serve({ folder });
  const faults = new Map();
  const held = new Set();
  const requests = [];
  const server = http.createServer((request, response) => {
    const { pathname, search } = new URL(request.url, 'http://localhost');
    requests.push(pathname + search);
    const fault = [...faults].find(([suffix]) => pathname.endsWith(suffix))?.[1];
    if (fault?.kind === 'missing') {
      response.writeHead(404, { 'Content-Type': 'text/plain; charset=utf-8' });
      response.end('not found\n');
      return;
    }
    const onward = http.get(new URL(request.url, site.url), { headers: request.headers }, (answer) => {
      const headers = { ...answer.headers };
      if (fault?.kind === 'plain') headers['content-type'] = 'text/plain; charset=utf-8';
      if (fault?.kind === 'damaged' && answer.statusCode === 200) {
        answer.resume();
        const body = Buffer.alloc(4096, 0x5a);
        delete headers['content-encoding'];
        headers['content-length'] = String(body.length);
        response.writeHead(200, headers);
        response.end(body);
        return;
      }
      response.writeHead(answer.statusCode, headers);
      if (fault?.kind !== 'stall') {
        answer.pipe(response);
        return;
      }
      held.add(response);
      let sent = 0;
      answer.on('data', (chunk) => {
        if (sent >= fault.bytes) return;
        const part = chunk.subarray(0, fault.bytes - sent);
        sent += part.length;
        response.write(part);
      });
    });
    onward.on('error', () => {
      if (!held.has(response)) response.destroy();
    });
  });
  await new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(0, '127.0.0.1', resolve);
  });
  return {
    url: `http://127.0.0.1:${server.address().port}/`,
    requests,
    fail: (suffix, kind, bytes = 100_000) => faults.set(suffix, { kind, bytes }),
    mend: () => faults.clear(),
    close: async () => {
      for (const response of held) response.destroy();
      server.closeAllConnections?.();
      await new Promise((resolve) => server.close(() => resolve()));
      await site.close();
    },
  };
}
