// The site holds no path of the machine that built it: the same commit builds the same bytes in
// any folder, whoever builds it (the libraries' sources are mapped to a fixed name when built).

import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const siteFolder = process.env.DRESSUP_WEB_SITE ?? path.join(root, 'build-web/site');
const depsFolder = process.env.DRESSUP_WEB_DEPS ?? path.join(root, 'build-web-deps');

test('no build path in any file of the site', () => {
  const paths = [root, fs.realpathSync(root), path.resolve(depsFolder), os.homedir()]
    .filter((p) => p.length > 1)
    .map((p) => Buffer.from(p));
  const files = fs.readdirSync(siteFolder).filter((name) => !/\.(br|gz)$/.test(name));
  assert.ok(files.some((name) => name.endsWith('.wasm')), `no program in ${siteFolder}`);
  for (const name of files) {
    const bytes = fs.readFileSync(path.join(siteFolder, name));
    for (const p of paths) {
      assert.equal(bytes.indexOf(p), -1, `${name} holds the build path ${p}`);
    }
  }
});
