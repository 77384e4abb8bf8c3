// The page builder: node web/build_page.mjs BUILD/web/d88web.js OUT.html
//
// Puts everything the page needs into one HTML file: the styles, the zip
// library, the hashing library, emscripten's loader, the WebAssembly as base64 (which the loader
// is handed, so that it fetches nothing), the page's own scripts, and the
// markup between them, with which the page can write a copy of itself. The
// Content-Security-Policy names each inline script and style by its hash and
// allows no connection at all.
import { createHash } from "node:crypto";
import { readFileSync, writeFileSync } from "node:fs";
import { dirname, join, normalize, relative } from "node:path";
import { fileURLToPath } from "node:url";
import { deflateRawSync } from "node:zlib";

const here = dirname(fileURLToPath(import.meta.url));
const [loaderPath, outPath] = process.argv.slice(2);
if (!loaderPath || !outPath) {
  console.error("usage: node web/build_page.mjs BUILD/web/d88web.js OUT.html");
  process.exit(2);
}

const read = (path) => readFileSync(path, "utf8");
const page = (name) => read(join(here, "page", name));
const wasm = readFileSync(loaderPath.replace(/\.js$/, ".wasm"));

// @noble/hashes' SHA-256 (from npm), for a page that is no secure context and
// so has no WebCrypto: its CommonJS modules, from sha2.js on, each wrapped in
// a function of its own with the names its requires resolve to, and loaded
// as they are required, as one script that defines nobleHashes.
function nobleHashes() {
  const root = join(here, "node_modules", "@noble", "hashes");
  const exports = JSON.parse(read(join(root, "package.json"))).exports;
  const named = (file) => relative(root, file);
  const resolve = (from, spec) => {
    if (spec.startsWith(".")) return normalize(join(dirname(from), spec));
    const entry = exports[`./${spec.replace(/^@noble\/hashes\//, "")}`];
    const target = typeof entry === "string" ? entry : entry.require || entry.default;
    return join(root, target);
  };
  const modules = new Map();
  const visit = (file) => {
    if (modules.has(named(file))) return;
    // A source map's comment would name a file the page never has.
    const text = read(file).replace(/^\/\/# sourceMappingURL=.*$/gm, "");
    const requires = {};
    modules.set(named(file), { text, requires });
    for (const [, spec] of text.matchAll(/require\("([^"]+)"\)/g)) {
      requires[spec] = named(resolve(file, spec));
      visit(resolve(file, spec));
    }
  };
  visit(join(root, "sha2.js"));
  const definitions = [...modules].map(([name, { text, requires }]) =>
    `${JSON.stringify(name)}: [${JSON.stringify(requires)}, function (module, exports, require) {\n${text}\n}]`);
  return `const nobleHashes = (() => {
  const definitions = {${definitions.join(",\n")}};
  const loaded = {};
  const load = (name) => {
    if (!loaded[name]) {
      const [requires, define] = definitions[name];
      const module = { exports: {} };
      loaded[name] = module;
      define(module, module.exports, (spec) => load(requires[spec]));
    }
    return loaded[name].exports;
  };
  return load("sha2.js");
})();`;
}

// In order: what each script uses is defined by one before it.
const scripts = [
  read(join(here, "node_modules", "fflate", "umd", "index.js")),
  read(loaderPath),
  nobleHashes(),
  page("digests.js"),
  page("report_form.js"),
  page("engine.js"),
  page("interface.js"),
  page("words.js"),
  page("parts.js"),
  page("map_view.js"),
  page("disk_view.js"),
  page("report_view.js"),
  page("archive.js"),
  page("downloads.js"),
  page("patcher_page.js"),
  page("put_panel.js"),
  page("compare_panel.js"),
  page("patch_panel.js"),
  page("patcher_panel.js"),
  page("collection_panel.js"),
  page("page.js"),
];
const style = page("page.css");

// Inline text must not close its own element early, nor hold the body's
// end, before whose last one a patcher's block goes: a tool that took the
// first would put it inside a script.
for (const [text, tag] of [...scripts.map((s) => [s, "script"]), [style, "style"]]) {
  for (const end of [tag, "body"]) {
    if (new RegExp(`</${end}`, "i").test(text)) {
      console.error(`build_page: a ${tag} holds "</${end}", which would end ${end === tag ? "it" :
        "the body"} inside the page`);
      process.exit(1);
    }
  }
}

const hash = (text) => `'sha256-${createHash("sha256").update(text, "utf8").digest("base64")}'`;
const policy = [
  "default-src 'none'",
  `script-src ${scripts.map(hash).join(" ")} 'wasm-unsafe-eval'`,
  `style-src ${hash(style)}`,
  "connect-src 'none'",
  "img-src 'none'",
  "base-uri 'none'",
  "form-action 'none'",
].join("; ");

// The page is built as markup between the raw texts of its style and
// scripts, each raw text marked in the markup by its number. The page
// carries that markup as a list of the pieces (the d88-source block), so
// that it can put itself together again byte for byte from the list and the
// texts of its style and script elements, which the browser keeps as they
// are written (PatcherPage.source). The list is a raw text of its own, read
// back the same way.
const raws = [];
const raw = (text) => `\u0001${raws.push(text) - 1}\u0001`;
let sourceAt = -1;
const marked = page("page.html")
  .replace("@POLICY@", () => policy)
  .replace("@STYLE@", () => `<style>${raw(style)}</style>`)
  .replace("@WASM@", () =>
    `<script type="application/octet-stream" id="d88-wasm">${raw(wasm.toString("base64"))}</script>`)
  .replace("@SOURCE@", () => {
    sourceAt = raws.length;
    return `<script type="application/json" id="d88-source">${raw("")}</script>`;
  })
  .replace("@SCRIPTS@", () => scripts.map((s) => `<script>${raw(s)}</script>`).join("\n"));
const split = marked.split(/\u0001(\d+)\u0001/);
const markup = split.filter((_, i) => i % 2 === 0);
const order = split.filter((_, i) => i % 2 === 1).map(Number);
// Deflated, as it is mostly the markup of the body again, and in base64.
raws[sourceAt] = deflateRawSync(JSON.stringify(markup), { level: 9 }).toString("base64");
const html = markup.map((text, i) => (i ? raws[order[i - 1]] : "") + text).join("");

// The browser changes a carriage return or a NUL as it reads a page, and
// the page would no longer put itself together as it is written.
for (const text of [...markup, ...raws]) {
  if (/[\r\0\u0001]/.test(text)) {
    console.error("build_page: the page holds a carriage return, a NUL or a U+0001");
    process.exit(1);
  }
}
writeFileSync(outPath, html);
console.log(`page: ${outPath}, ${Buffer.byteLength(html).toLocaleString("en")} bytes ` +
  `(WebAssembly ${wasm.length.toLocaleString("en")} bytes)`);
