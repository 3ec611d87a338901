// Sums the JavaScript the first screen loads (the entry module and the chunks
// it preloads from dist/index.html), raw, gzip and brotli. Chunks that are
// requested later through dynamic imports are not counted.
import { readFileSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { brotliCompressSync, constants, gzipSync } from "node:zlib";

const dist = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../dist");
const html = readFileSync(path.join(dist, "index.html"), "utf8");
const files = new Set();
for (const match of html.matchAll(/<script[^>]+type="module"[^>]+src="([^"]+)"/g)) files.add(match[1]);
for (const match of html.matchAll(/<link[^>]+rel="modulepreload"[^>]+href="([^"]+)"/g)) files.add(match[1]);

// Static imports between chunks are preloaded too; follow them.
const queue = [...files];
while (queue.length > 0) {
  const file = queue.shift();
  const code = readFileSync(path.join(dist, file), "utf8");
  for (const match of code.matchAll(/(?:^|[;\s])import\s*(?:[^"'()]*?from\s*)?["'](\.\/[^"']+\.js)["']/g)) {
    const next = path.posix.join(path.posix.dirname(file), match[1]);
    if (!files.has(next)) {
      files.add(next);
      queue.push(next);
    }
  }
}

let raw = 0;
let gzip = 0;
let brotli = 0;
for (const file of files) {
  const bytes = readFileSync(path.join(dist, file));
  raw += bytes.length;
  gzip += gzipSync(bytes, { level: 9 }).length;
  brotli += brotliCompressSync(bytes, { params: { [constants.BROTLI_PARAM_QUALITY]: 11 } }).length;
}
const kb = (n) => `${(n / 1024).toFixed(1)} KB`;
console.log(`first screen JS: ${files.size} file(s), raw ${kb(raw)}, gzip ${kb(gzip)}, brotli ${kb(brotli)}`);
const budget = 200 * 1024;
if (brotli > budget || gzip > budget) {
  console.error(`over the 200 KB compressed budget`);
  process.exitCode = 1;
}
