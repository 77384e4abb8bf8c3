// The page's benchmark: its size, and the time from choosing an image in the
// file input to document.body.dataset.state = "done", measured in the page
// (from the input's change event to the state's change). The first choice
// after the page loads is shown apart from the median of the later ones.
// Beside each choice, window.d88pick.cut runs on the same bytes twice: with
// its report read (d88info's JSON document parsed, as cut() gave it before
// the report was read on first use), and without, so that the view's time
// is set against the cut's in the same run: their medians and the ratios.
//
//   node web/page_bench.mjs PAGE IMAGE...   (bench/run_web_bench.sh runs it)
//   RUNS=N   choices of each image after the first (default 9)
import { readFileSync, statSync } from "node:fs";
import { basename } from "node:path";
import { pathToFileURL } from "node:url";

import { launchBrowser } from "./test/browser.mjs";

const [pagePath, ...imagePaths] = process.argv.slice(2);
const runs = Number(process.env.RUNS || 9);

const html = readFileSync(pagePath, "utf8");
const wasm = /<script type="application\/octet-stream" id="d88-wasm">([^<]*)</.exec(html)[1];
const kb = (bytes) => `${(bytes / 1000).toFixed(1)} kB`;
console.log(`page ${pagePath}: ${statSync(pagePath).size.toLocaleString("en")} bytes ` +
  `(${kb(statSync(pagePath).size)}; goal under 1 MB), of which the WebAssembly ` +
  `${kb(Buffer.from(wasm, "base64").length)} as ${kb(wasm.length)} of base64`);

const { browser, close } = await launchBrowser();
const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};

// One choice of the image: milliseconds from the change event to "done",
// and of them those until the browser has read the file.
async function choose(page, path) {
  await page.evaluate(() => {
    document.body.dataset.state = "empty";
    window.benchTime = new Promise((resolve) => {
      let start = 0;
      document.getElementById("image").addEventListener("change", () => {
        start = performance.now();
      }, { capture: true, once: true });
      new MutationObserver((changes, observer) => {
        const state = document.body.dataset.state;
        if (state === "done" || state === "error") {
          observer.disconnect();
          const read = performance.getEntriesByName("d88pick-read").at(-1);
          performance.clearMarks("d88pick-read");
          resolve({ state, ms: performance.now() - start, read: read ? read.startTime - start : 0 });
        }
      }).observe(document.body, { attributes: true, attributeFilter: ["data-state"] });
    });
  });
  await (await page.$("#image")).uploadFile(path);
  const { state, ms, read } = await page.evaluate(() => window.benchTime);
  if (state !== "done") throw new Error(`${path}: the page says ${state}`);
  return { ms, read };
}

// One run of window.d88pick.cut on the image's bytes, in milliseconds, with
// its report read or not.
async function cutOnce(page, readReport) {
  return page.evaluate(async (read) => {
    const start = performance.now();
    const cut = await window.d88pick.cut(window.benchBytes, "image.d88");
    if (read && !cut.report) throw new Error("no report");
    return performance.now() - start;
  }, readReport);
}

try {
  console.log(`time from choosing the image to state "done" (first after load; median of ${runs} more), ` +
    "beside d88pick.cut on the same bytes (median) with its report read and without, and the view's " +
    "ratio to the first, also without the browser's read of the file:");
  for (const path of imagePaths) {
    const page = await browser.newPage();
    await page.setViewport({ width: 1280, height: 900 });
    await page.goto(pathToFileURL(pagePath).href, { waitUntil: "load" });
    const first = await choose(page, path);
    await page.evaluate((base64) => {
      window.benchBytes = Uint8Array.from(atob(base64), (ch) => ch.charCodeAt(0));
    }, readFileSync(path).toString("base64"));
    const times = [];
    const reads = [];
    const cuts = [];
    const bare = [];
    for (let i = 0; i < runs; ++i) {
      const { ms, read } = await choose(page, path);
      times.push(ms);
      reads.push(read);
      cuts.push(await cutOnce(page, true));
      bare.push(await cutOnce(page, false));
    }
    const disks = await page.evaluate(async () => (await window.d88pick.cut(window.benchBytes)).report.disks.length);
    console.log(`  ${basename(path).padEnd(24)} ${(statSync(path).size / 1e6).toFixed(2).padStart(6)} MB, ` +
      `${String(disks).padStart(2)} disks: ${first.ms.toFixed(0).padStart(5)} ms first, ` +
      `${median(times).toFixed(0).padStart(5)} ms median (reading the file ${median(reads).toFixed(0)} ms); ` +
      `cut ${median(cuts).toFixed(1).padStart(5)} ms with the report, ${median(bare).toFixed(1).padStart(5)} ms ` +
      `without; ${(median(times) / median(cuts)).toFixed(2)}x, ` +
      `${(median(times.map((ms, i) => ms - reads[i])) / median(cuts)).toFixed(2)}x after the read`);
    await page.close();
  }
} finally {
  await close();
}
