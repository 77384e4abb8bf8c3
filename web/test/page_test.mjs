// The page in a real browser (headless Chromium), loaded from file://, held
// against the native commands on every image that the project's builders
// write: the files it lists, the bytes of d88pick.cut and of the zip, the
// messages, d88info's whole report and its text view's folded rows. ZIP and
// gzip files opened, one of three images chosen. d88pick.put against the
// native d88put: files put back as cut, edited, and refused. Then the policy
// (no request after load, nothing blocked), the keyboard, a dropped image and
// an unreadable one, edited files put back through the page's own controls
// (under the names of a second download too), the two languages, narrow
// windows, axe-core's checks, and screenshots in the light and dark schemes,
// both languages, at 360 and 1280 px and at 200 % zoom. Last the tasks of
// comparing, patching and a collection against d88diff, d88put --patch and
// d88info --summary, and patcher pages: the one d88put --patcher makes,
// applied and refusing, and those the page saves of itself, byte for byte
// the command's.
//
//   node --test --test-timeout=600000 web/test/   (scripts/web.sh runs it so, with these set)
//   D88_PAGE       the built page (default build-web/d88pick.html)
//   D88_NATIVE     the native build with the commands and builders (default build)
//   D88_ARTEFACTS  where the screenshots go (default build-web/web-test)
import assert from "node:assert/strict";
import { createHash } from "node:crypto";
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { basename, join, resolve } from "node:path";
import { after, before, test } from "node:test";
import { fileURLToPath, pathToFileURL } from "node:url";
import { gunzipSync, gzipSync, unzipSync, zipSync } from "fflate";

import { launchBrowser } from "./browser.mjs";
import { nativeInFolder, nativePut, nativeRun, readCounts, writeImages } from "./native.mjs";

const root = resolve(fileURLToPath(import.meta.url), "../../..");
const pagePath = resolve(process.env.D88_PAGE || join(root, "build-web/d88pick.html"));
const build = resolve(process.env.D88_NATIVE || join(root, "build"));
const artefacts = resolve(process.env.D88_ARTEFACTS || join(root, "build-web/web-test"));
const axePath = join(root, "web/node_modules/axe-core/axe.min.js");

let browser;
let closeBrowser;
let page;
let work;
let images;
let downloads;
const afterLoad = { requests: [], problems: [] };

// Every download of the page lands in a folder of the test's own, under a
// name of the browser's. The browser now and then begins no download for a
// click that comes soon after the previous download: a click that begins
// none within a few seconds is made again, and each wait fails in seconds,
// naming what it waited for, rather than wait for ever.
const kDownloadBegins = 4000;
const kDownloadCompletes = 30000;
const kDownloadClicks = 4;

function downloadWatcher(session, folder) {
  const begun = [];  // {guid, name} of each download, as the browser begins it
  const finished = new Map();  // guid -> "completed" or "canceled"
  const waiters = new Set();
  const wake = () => waiters.forEach((wakeUp) => wakeUp());
  session.on("Browser.downloadWillBegin", (event) => {
    begun.push({ guid: event.guid, name: event.suggestedFilename });
    wake();
  });
  session.on("Browser.downloadProgress", (event) => {
    if (event.state === "completed" || event.state === "canceled") {
      finished.set(event.guid, event.state);
      wake();
    }
  });
  // Resolves to what found() gives once it gives something, or to null
  // after ms.
  const until = (found, ms) => new Promise((resolve) => {
    const check = () => {
      const value = found();
      if (value === undefined) return false;
      done(value);
      return true;
    };
    const done = (value) => {
      waiters.delete(check);
      clearTimeout(timer);
      resolve(value);
    };
    const timer = setTimeout(() => done(null), ms);
    waiters.add(check);
    check();
  });
  // The download named as expected (a string or a pattern) that click
  // begins: its name and bytes.
  return async (expected, click) => {
    const matches = (name) => (typeof expected === "string" ? name === expected : expected.test(name));
    for (let attempt = 1; attempt <= kDownloadClicks; ++attempt) {
      const from = begun.length;
      await click();
      const started = await until(() => begun.slice(from).find((entry) => matches(entry.name)),
        kDownloadBegins);
      if (started === null) continue;
      const state = await until(() => finished.get(started.guid), kDownloadCompletes);
      if (state !== "completed") {
        throw new Error(`the download of ${started.name} ${state === null ? "did not complete " +
          `within ${kDownloadCompletes} ms` : "was canceled"}`);
      }
      return { name: started.name, bytes: readFileSync(join(folder, started.guid)) };
    }
    throw new Error(`no download of ${expected} began after ${kDownloadClicks} clicks, ` +
      `${kDownloadBegins} ms apart`);
  };
}

async function openPage() {
  const opened = await browser.newPage();
  await opened.evaluateOnNewDocument(() => {
    window.policyViolations = [];
    document.addEventListener("securitypolicyviolation", (event) => {
      window.policyViolations.push(`${event.effectiveDirective} ${event.blockedURI}`);
    });
  });
  opened.on("console", (message) => {
    if (message.type() === "error") afterLoad.problems.push(`console: ${message.text()}`);
  });
  opened.on("pageerror", (error) => afterLoad.problems.push(`page error: ${error.message}`));
  // A wait for the page that is not met fails the test in a minute, naming
  // what it waited for, rather than hold the suite.
  opened.setDefaultTimeout(60000);
  await opened.goto(pathToFileURL(pagePath).href, { waitUntil: "load" });
  opened.on("request", (request) => afterLoad.requests.push(request.url()));
  return opened;
}

async function choose(path) {
  await page.evaluate(() => { document.body.dataset.state = "empty"; });
  const input = await page.$("#image");
  await input.uploadFile(path);
  return shownState();
}

async function shownState() {
  await page.waitForFunction(() => ["done", "error"].includes(document.body.dataset.state),
    { timeout: 60000 });
  return page.evaluate(() => document.body.dataset.state);
}

// d88pick.cut in the page, with the image and the files' bytes as base64.
async function cutInPage(path) {
  const image = readFileSync(path).toString("base64");
  const result = await page.evaluate(async (base64) => {
    const bytes = Uint8Array.from(atob(base64), (ch) => ch.charCodeAt(0));
    const cut = await window.d88pick.cut(bytes);
    const toBase64 = (data) => {
      let text = "";
      for (let i = 0; i < data.length; i += 0x8000) {
        text += String.fromCharCode(...data.subarray(i, i + 0x8000));
      }
      return btoa(text);
    };
    const files = cut.files.map((file) => ({ name: file.name, disk: file.disk,
      isBytes: file.bytes instanceof Uint8Array, bytes: toBase64(file.bytes) }));
    return { ...cut, files };
  }, image);
  for (const file of result.files) file.bytes = Buffer.from(file.bytes, "base64");
  return result;
}

// d88pick.put in the page on the image at path, named name, with the edited
// files of a Map; the new image comes back as a Buffer, or null.
async function putInPage(path, edited, name) {
  const files = Object.fromEntries([...edited].map(([file, bytes]) =>
    [file, Buffer.from(bytes).toString("base64")]));
  const result = await page.evaluate(async (image, base64s, imageName) => {
    const bytesOf = (base64) => Uint8Array.from(atob(base64), (ch) => ch.charCodeAt(0));
    const put = await window.d88pick.put(bytesOf(image), Object.fromEntries(
      Object.entries(base64s).map(([file, base64]) => [file, bytesOf(base64)])), imageName);
    let text = "";
    const bytes = put.image || new Uint8Array();
    for (let i = 0; i < bytes.length; i += 0x8000) {
      text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
    }
    return { ...put, isBytes: put.image instanceof Uint8Array, image: put.image && btoa(text) };
  }, readFileSync(path).toString("base64"), files, name);
  if (result.image !== null) result.image = Buffer.from(result.image, "base64");
  return result;
}

// The report but for what the page and the command may spell differently:
// the image's path and the disk names, which the page decodes itself.
function withoutPathAndNames(report) {
  const copy = structuredClone(report);
  delete copy.path;
  for (const disk of copy.disks || []) delete disk.name;
  return copy;
}

// What the view shows of the report beyond its numbers: the image by the
// name of the file chosen, a legend of the letters the maps use and only
// those, the dump's mark in the words of each x and m cell, and a notice
// where the file as a whole has notes.
async function sameView(report, name, view) {
  const summary = await page.$eval("#report .summary", (node) => node.textContent);
  const blocks = await page.$$eval("#report .disk", (disks) => disks.map((disk) => ({
    disks: disk.dataset.disks,
    rows: [...disk.querySelectorAll(".map tbody tr[data-slot], .map tbody tr[data-slots]")].map(
      (row) => (row.dataset.slot !== undefined ? `row ${row.dataset.slot}` : `run ${row.dataset.slots}`)),
  })));
  assert.deepEqual(blocks, view, "the disks and the map's rows, folded as d88info's text view");
  assert.ok(summary.startsWith(`${name}: ${report.size} bytes, `), summary);
  const used = new Set(report.disks.flatMap((disk) => disk.tracks.flatMap((track) =>
    [...track.cells])));
  const legend = await page.$$eval("#report .legend .cell", (cells) => cells.map((c) => c.textContent));
  assert.deepEqual(new Set(legend), used, "the legend's letters");
  const marked = await page.$$eval("#report .map [role=gridcell]", (cells) => cells
    .filter((cell) => ["x", "m"].includes(cell.textContent))
    .map((cell) => cell.getAttribute("aria-label")));
  const markedCells = report.disks.filter((disk) => disk.same_offset_as === null)
    .flatMap((disk) => disk.tracks).reduce((count, track) =>
      count + [...track.cells].filter((letter) => letter === "x" || letter === "m").length, 0);
  assert.equal(marked.length, markedCells);
  for (const label of marked) assert.match(label, /; marked in the dump: \S/);
  const notice = await page.$eval("#image-notice", (node) => node.textContent);
  const notes = report.notes.map((note) => note.text);
  if (report.result.read_error) notes.push("read error");
  for (const note of notes) assert.ok(notice.includes(note), `the notice says ${note}`);
  if (!notes.length) assert.equal(notice, "");
}

// Every note of the view's form that is not one of d88info's, or has no
// Japanese: the view's notes come with their words in both languages from
// the C++, and their English must be d88info's own.
async function notesWithoutWords(path, report) {
  const texts = new Set();
  const walk = (value) => {
    if (Array.isArray(value)) value.forEach(walk);
    else if (value && typeof value === "object") {
      if (typeof value.code === "string" && typeof value.text === "string") texts.add(value.text);
      Object.values(value).forEach(walk);
    }
  };
  walk(report);
  const notes = await page.evaluate(async (base64) => {
    const bytes = Uint8Array.from(atob(base64), (ch) => ch.charCodeAt(0));
    const { view } = await D88Engine.run(bytes, "image.d88", { view: true });
    const found = [...view.notes];
    for (const disk of view.disks) {
      found.push(...disk.notes, disk.kindReason, disk.passed, disk.identifyingReason);
      for (const group of disk.groups) if (group.row) found.push(...group.row.notes, group.row.end);
      for (const file of disk.files) found.push(...file.notes, file.stop);
    }
    return found.filter((note) => note);
  }, readFileSync(path).toString("base64"));
  return notes.filter((note) => !note.ja || (!texts.has(note.en) && note.code !== "last-record"))
    .map((note) => `${note.code}: ${note.en}`);
}

// The image that the page shows of a ZIP or gzip file: its one member,
// written beside it; null for any other file.
function unpackedImage(path) {
  const bytes = readFileSync(path);
  let member = null;
  if (bytes[0] === 0x50 && bytes[1] === 0x4b && bytes[2] === 3 && bytes[3] === 4) {
    member = Object.entries(unzipSync(new Uint8Array(bytes)))[0];
  } else if (bytes[0] === 0x1f && bytes[1] === 0x8b) {
    member = [basename(path), gunzipSync(new Uint8Array(bytes))];
  }
  if (!member) return null;
  const folder = mkdtempSync(join(work, "unpacked-"));
  writeFileSync(join(folder, member[0]), member[1]);
  return join(folder, member[0]);
}

function sameFiles(actual, expected, what) {
  assert.deepEqual([...actual.keys()].sort(), [...expected.keys()].sort(), `${what}: names`);
  for (const [name, bytes] of expected) {
    assert.ok(Buffer.from(actual.get(name)).equals(bytes), `${what}: the bytes of ${name}`);
  }
}

before(async () => {
  work = mkdtempSync(join(tmpdir(), "d88pick-web-test-"));
  images = writeImages(build, join(work, "images"));
  mkdirSync(artefacts, { recursive: true });
  ({ browser, close: closeBrowser } = await launchBrowser());
  const session = await browser.target().createCDPSession();
  const folder = join(work, "downloads");
  mkdirSync(folder);
  await session.send("Browser.setDownloadBehavior",
    { behavior: "allowAndName", downloadPath: folder, eventsEnabled: true });
  downloads = downloadWatcher(session, folder);
  page = await openPage();
});

after(async () => {
  if (closeBrowser) await closeBrowser();
  if (work) rmSync(work, { recursive: true, force: true });
});

// d88pick.cut against the native commands on the same bytes, and the files
// it leaves against the page's list where listed is given.
function sameCut(cut, native, listed) {
  assert.equal(cut.status, native.status);
  assert.deepEqual(cut.messages, native.messages);
  assert.ok(cut.files.every((file) => file.isBytes), "files' bytes are Uint8Arrays");
  if (listed) {
    assert.deepEqual(cut.files.map((file) => [file.name, String(file.disk)]),
      listed.map((item) => [item.name, item.disk]));
  }
  sameFiles(new Map(cut.files.map((file) => [file.name, file.bytes])), native.files, "d88pick.cut");
  assert.deepEqual(withoutPathAndNames(cut.report), withoutPathAndNames(native.report));
  native.report.disks.forEach((disk, i) => {
    if (typeof disk.name === "string") assert.equal(cut.report.disks[i].name, disk.name);
  });
}

test("every image: the page's files, bytes, zip, messages and report are the commands'",
  async (t) => {
    for (const image of images) {
      await t.test(image.name, { timeout: 120000 }, async () => {
        // An archive is shown as the image inside it, which the commands
        // are held against then.
        const shownPath = unpackedImage(image.path) || image.path;
        const native = nativeRun(build, shownPath);
        assert.equal(await choose(image.path), "done");
        if (shownPath !== image.path) {
          assert.match(await page.$eval("#status", (node) => node.textContent),
            new RegExp(`^${basename(shownPath)} from ${basename(image.path)}: `));
        }

        // The list, against d88pick's files, its lines and d88info's disks.
        const listed = await page.$$eval("#files li", (items) => items.map((item) => ({
          ...item.dataset })));
        const counts = readCounts(native.messages, native.files);
        assert.deepEqual(listed, native.report.result.files.map((file) => ({
          name: file.name, disk: String(file.disk),
          length: String(native.files.get(file.name).length),
          read: String(counts.get(file.name)) })));
        assert.deepEqual(listed.map((item) => item.name).sort(), [...native.files.keys()].sort());
        const shownErrors = await page.$$eval("#messages li.stderr",
          (items) => items.map((item) => item.textContent.replace(/^error: /, "")));
        assert.deepEqual(shownErrors, native.errors);
        await sameView(native.report, basename(shownPath), native.view);
        assert.deepEqual(await notesWithoutWords(shownPath, native.report), [],
          "notes that are not d88info's, or have no Japanese");
        const archive = shownPath !== image.path ? nativeRun(build, image.path) : native;
        const notice = await page.$eval("#image-notice", (node) => node.textContent);
        assert.equal(notice.includes("unpack it first"),
          archive === native && archive.report.notes.some((note) => / unpack it first$/.test(note.text)),
          "the note about archives, only where the page does not open one");

        // d88pick.cut, on the file's own bytes: an archive gives what the
        // command gives.
        sameCut(await cutInPage(image.path), archive, archive === native ? listed : null);

        // The zip.
        if (native.files.size > 0) {
          const zip = await downloads(/-files\.zip$/, () => page.click("#download-all"));
          sameFiles(new Map(Object.entries(unzipSync(new Uint8Array(zip.bytes)))), native.files,
            "the zip");
        }
      });
    }
    t.diagnostic(`compared over ${images.length} images`);
  });

const imageNamed = (name) => images.find((image) => image.name === name).path;

// The files that d88pick.cut in the page leaves, by name, and its report.
async function cutFiles(path) {
  const cut = await cutInPage(path);
  return { files: new Map(cut.files.map((file) => [file.name, file.bytes])), report: cut.report };
}

// A copy of bytes with each byte at offsets changed.
function changed(bytes, offsets) {
  const copy = Buffer.from(bytes);
  for (const offset of offsets) copy[offset] ^= 0x5a;
  return copy;
}

// The page's put and the native d88put on the same image and files: the
// same status, lines and new image.
async function samePut(path, edited, name) {
  const newName = name.replace(/\.d88$/, "-new.d88");
  const put = await putInPage(path, edited, name);
  const native = nativePut(build, path, edited, name, newName);
  assert.equal(put.name, newName);
  assert.equal(put.status, native.status);
  assert.deepEqual(put.messages, native.messages);
  if (native.image === null) {
    assert.equal(put.image, null);
  } else {
    assert.ok(put.isBytes, "the new image is a Uint8Array");
    assert.ok(put.image.equals(native.image), "the new image is the native d88put's");
  }
  return put;
}

test("d88pick.put: the files as cut put back give the image itself, as the native d88put does",
  async (t) => {
    for (const name of ["sample.d88", "views/marked-records.d88", "web/user-blank-program.d88",
      "web/set-of-16.d88", "corpus/truncated-in-user-run.d88", "views/empty-file.d88"]) {
      await t.test(name, async () => {
        const path = imageNamed(name);
        const put = await samePut(path, (await cutFiles(path)).files, "image.d88");
        assert.equal(put.status, 0);
        assert.ok(put.image.equals(readFileSync(path)), "the new image is the image");
      });
    }
    // An archive is no image to put into: refused whole, as the command
    // refuses it.
    await t.test("views/zip-of-an-image.d88", async () => {
      const path = imageNamed("views/zip-of-an-image.d88");
      const put = await samePut(path, new Map(), "image.d88");
      assert.equal(put.status, 1);
      assert.equal(put.image, null);
    });
  });

// Edits of the files d88pick cuts, each held against the native d88put:
// put back, put back without a place for some bytes, files of a kind of disk
// that the image has none of, and refused.
const kEdits = [
  { what: "M2 edited", image: "sample.d88", status: 0,
    edit: ({ files }) => files.set("M2", changed(files.get("M2"), [0, 255, 256, 1791])) },
  { what: "M2 alone, the other files missing", image: "sample.d88", status: 0,
    edit: ({ files }) => new Map([["M2", changed(files.get("M2"), [700])]]) },
  { what: "DEMO and M1 edited, on two disks", image: "web/user-blank-program.d88", status: 0,
    edit: ({ files }) => files.set("DEMO", changed(files.get("DEMO"), [4095]))
      .set("M1", changed(files.get("M1"), [300])) },
  { what: "a short file edited within and past what the image holds", image: "corpus/truncated-in-user-run.d88",
    status: 2, edit: ({ files, report }) => {
      const short = report.result.files.find((file) => file.read < file.length);
      return files.set(short.name, changed(files.get(short.name), [0, short.length - 1]));
    } },
  { what: "M2 a byte short: refused", image: "sample.d88", status: 1,
    edit: ({ files }) => files.set("M2", files.get("M2").subarray(1)) },
  { what: "M2 empty: refused", image: "sample.d88", status: 1,
    edit: ({ files }) => files.set("M2", new Uint8Array()) },
  { what: "M1 changing the user disk's identifying byte: refused", image: "sample.d88", status: 1,
    edit: ({ files }) => files.set("M1", changed(files.get("M1"), [0])) },
  { what: "DEMO and P2 beside an image without a program disk: they have no place",
    image: "corpus/user.d88", status: 2, unchanged: true,
    edit: ({ files }) => files.set("DEMO", new Uint8Array(4096)).set("P2", new Uint8Array(1)) },
];

test("d88pick.put: edited files give the native d88put's status, lines and new image",
  async (t) => {
    for (const edit of kEdits) {
      await t.test(edit.what, async () => {
        const path = imageNamed(edit.image);
        const put = await samePut(path, edit.edit(await cutFiles(path)), "game.d88");
        assert.equal(put.status, edit.status);
        if (put.status === 1) assert.equal(put.messages.at(-1), "d88put: nothing written");
        else if (edit.unchanged) assert.ok(put.image.equals(readFileSync(path)), "the image is unchanged");
        else assert.ok(!put.image.equals(readFileSync(path)), "the edit is in the new image");
      });
    }
    await assert.rejects(page.evaluate(() => window.d88pick.put(new Uint8Array(4), { M2: "text" })),
      /the edited file M2 must be a Uint8Array/);
  });

test("after load the page makes no request and breaks no policy; the policy allows no connection",
  async () => {
    const policy = await page.$eval("meta[http-equiv=Content-Security-Policy]",
      (meta) => meta.content);
    assert.match(policy, /connect-src 'none'/);
    assert.deepEqual(afterLoad.requests, []);
    assert.deepEqual(afterLoad.problems, []);
    assert.deepEqual(await page.evaluate(() => window.policyViolations), []);
    // A connection the page itself would try is refused by the policy.
    const refused = await page.evaluate(() =>
      fetch("data:text/plain,x").then(() => false, () => true));
    assert.equal(refused, true);
    assert.deepEqual(await page.evaluate(() => window.policyViolations), ["connect-src data"]);
  });

// What has the keyboard's focus, named for the assertions.
const focused = () => page.evaluate(() => {
  const node = document.activeElement;
  if (node.id) return `#${node.id}`;
  if (node.getAttribute("role") === "gridcell") return `cell ${node.dataset.tip.split(":")[0]}`;
  return node.textContent;
});

// The file chooser that a key opens on the focused input. On a loaded
// machine the browser has now and then let the first press go by without a
// chooser (once in some eight runs): the key is pressed again then, and a
// third miss fails the test.
async function openChooserByKey(key) {
  for (let attempt = 1; ; ++attempt) {
    try {
      const [chooser] = await Promise.all([
        page.waitForFileChooser({ timeout: 10000 }),
        page.keyboard.press(key),
      ]);
      return chooser;
    } catch (error) {
      if (attempt === 3) throw error;
    }
  }
}

test("by keyboard alone: choose an image, reach each download and the maps, read a cell",
  async () => {
    const sample = images.find((image) => image.name === "sample.d88").path;
    const native = nativeRun(build, sample);
    await page.reload({ waitUntil: "load" });
    await page.evaluate(() => document.activeElement.blur());
    const before = [];
    for (let i = 0; i < 3; ++i) {
      await page.keyboard.press("Tab");
      before.push(await focused());
    }
    assert.deepEqual(before.slice(0, 2), ["日本語", "English"]);
    assert.equal(before[2], "Cut and show");
    for (let i = 0; i < 4; ++i) {
      await page.keyboard.press("Tab");
      before.push(await focused());
    }
    assert.deepEqual(before.slice(3), ["Compare two", "Apply a patch", "Check many", "#image"]);
    const chooser = await openChooserByKey("Space");
    await chooser.accept([sample]);
    assert.equal(await shownState(), "done");
    assert.equal(await page.$eval("#image-name", (node) => node.textContent), "sample.d88");

    const stops = [];
    for (let i = 0; i < 20; ++i) {
      await page.keyboard.press("Tab");
      stops.push(await focused());
    }
    const folded = "slots 0-79 (C 0-39, H 0-1): all 16 sectors read as d88pick reads them";
    assert.deepEqual(stops, ["#download-all", "#download-json",
      ...["DEMO", "P1", "P2", "M1", "M2", "M3", "M4", "M5", "M6", "M7", "M8", "M9"].map(
        (name) => `Download ${name}`),
      "Disk 0: download disk0.zip", "Disk 1: download disk1.zip", "#edited", "#messages-heading",
      folded, folded]);

    // A folded run opens by Enter; its cells are the map's stop then.
    await page.focus("#report .disk .fold");
    await page.keyboard.press("Enter");
    assert.equal(await page.$eval("#report .disk .fold", (node) => node.getAttribute("aria-expanded")),
      "true");
    await page.keyboard.press("Tab");
    assert.equal(await focused(), "cell slot 0, C0 H0 R1");

    // The arrows move within the map, and the cell's words show beside it.
    await page.keyboard.press("ArrowRight");
    await page.keyboard.press("ArrowDown");
    assert.equal(await focused(), "cell slot 1, C0 H1 R2");
    const tip = await page.$eval("#cell-tip", (node) => (node.hidden ? "" : node.textContent));
    assert.equal(tip, "slot 1, C0 H1 R2: read as d88pick reads it");

    // Enter on a download button gives that file.
    const file = await downloads("P1", async () => {
      await page.focus("#files li[data-name=P1] button");
      await page.keyboard.press("Enter");
    });
    assert.ok(file.bytes.equals(native.files.get("P1")));
  });

test("a dropped image is shown; one that cannot be read says so; the next one is shown",
  async () => {
    const image = images.find((entry) => entry.name === "web/japanese-names.d88");
    await page.evaluate(async (base64) => {
      document.body.dataset.state = "empty";
      const bytes = Uint8Array.from(atob(base64), (ch) => ch.charCodeAt(0));
      const transfer = new DataTransfer();
      transfer.items.add(new File([bytes], "dropped.d88"));
      document.body.dispatchEvent(new DragEvent("drop", { dataTransfer: transfer, bubbles: true }));
    }, readFileSync(image.path).toString("base64"));
    assert.equal(await shownState(), "done");
    assert.equal(await page.$$eval("#files li", (items) => items.length), 12);
    const headings = await page.$$eval("#report .disk h3", (items) => items.map((h) => h.textContent));
    assert.deepEqual(headings, ["Disk 0: “ゲーム”", "Disk 1: “ユーザー１”"]);
    const first = await page.$eval("#messages li", (item) => item.textContent);
    assert.equal(first, "プログラムディスクからファイルを切り出します.");

    // A file that cannot be read once chosen (gone from its folder, say).
    await page.evaluate(() => {
      window.realArrayBuffer = File.prototype.arrayBuffer;
      File.prototype.arrayBuffer = () => Promise.reject(new DOMException("gone", "NotReadableError"));
    });
    assert.equal(await choose(image.path), "error");
    const status = await page.$eval("#status", (node) => [node.getAttribute("role"), node.textContent]);
    assert.deepEqual(status, ["alert", "japanese-names.d88 cannot be read: gone."]);
    await page.evaluate(() => { File.prototype.arrayBuffer = window.realArrayBuffer; });
    assert.equal(await choose(image.path), "done");
    assert.equal(await page.$eval("#status", (node) => node.getAttribute("role")), "status");
  });

async function putState() {
  await page.waitForFunction(() =>
    ["done", "error"].includes(document.getElementById("put").dataset.state), { timeout: 60000 });
  return page.$eval("#put", (section) => section.dataset.state);
}


const putLines = () => page.$$eval("#put-messages li",
  (items) => items.map((item) => item.textContent.replace(/^error: /, "")));

test("edited files put back through the page: chosen, then dropped and refused; the lines and " +
  "the new image are the native d88put's; screenshots", async () => {
  const path = imageNamed("views/marked-records.d88");
  await page.setViewport({ width: 1280, height: 1000 });
  assert.equal(await choose(path), "done");
  assert.equal(await page.$eval("#put", (section) => section.dataset.state), "empty");
  const { files } = await cutFiles(path);
  const edited = new Map([["DEMO", changed(files.get("DEMO"), [0, 1, 2, 3])],
    ["P2", changed(files.get("P2"), [2047])]]);
  const folder = mkdtempSync(join(work, "edited-"));
  for (const [name, bytes] of [...edited, ["notes.txt", Buffer.from("not a file d88pick cuts\n")]]) {
    writeFileSync(join(folder, name), bytes);
  }
  const native = nativePut(build, path, edited, "marked-records.d88", "marked-records-new.d88");
  assert.equal(native.status, 0);

  await (await page.$("#edited")).uploadFile(...["DEMO", "P2", "notes.txt"].map((name) => join(folder, name)));
  assert.equal(await putState(), "done");
  assert.deepEqual(await putLines(), native.messages);
  const status = await page.$eval("#put-status", (node) => [node.getAttribute("role"), node.textContent]);
  assert.equal(status[0], "status");
  assert.match(status[1], /^d88put ends with status 0: /);
  assert.match(status[1], /Left out, as d88pick leaves no file of that name here: notes\.txt\.$/);
  const newImage = await downloads("marked-records-new.d88", () => page.click("#download-new"));
  assert.ok(newImage.bytes.equals(native.image), "the downloaded image is the native d88put's");

  // The whole page in the window, so that the tip of the hovered x cell
  // stays where it is put (a full-page screenshot resizes the window).
  const height = await page.evaluate(() => document.documentElement.scrollHeight);
  await page.setViewport({ width: 1280, height });
  await page.hover("#report td.cell-marked-error");
  assert.match(await page.$eval("#cell-tip", (node) => (node.hidden ? "" : node.textContent)),
    /^slot 2, C1 H0 R1: the dump marks its record as an error .*; marked in the dump: ID CRC error$/);
  for (const scheme of ["light", "dark"]) {
    await page.emulateMediaFeatures([{ name: "prefers-color-scheme", value: scheme }]);
    await page.screenshot({ path: join(artefacts, `page-put-${scheme}.png`) });
  }
  await page.emulateMediaFeatures([{ name: "prefers-color-scheme", value: "light" }]);
  await page.setViewport({ width: 640, height: 900, deviceScaleFactor: 2 });
  const widths = await page.evaluate(() =>
    [document.documentElement.scrollWidth, document.documentElement.clientWidth]);
  assert.ok(widths[0] <= widths[1], `the page is ${widths[0]} px wide in ${widths[1]}`);
  await page.$eval("#put", (section) => section.scrollIntoView());
  await page.screenshot({ path: join(artefacts, "page-put-zoom-200.png") });
  await page.setViewport({ width: 1280, height: 1000 });

  // A file of the wrong length dropped on the put section: refused in words,
  // with no new image to download.
  const refused = new Map([["DEMO", Buffer.from("x")]]);
  await page.evaluate(() => { document.getElementById("put").dataset.state = "empty"; });
  await page.evaluate(() => {
    const transfer = new DataTransfer();
    transfer.items.add(new File(["x"], "DEMO"));
    document.getElementById("put-zone").dispatchEvent(
      new DragEvent("drop", { dataTransfer: transfer, bubbles: true }));
  });
  assert.equal(await putState(), "done");
  const nativeRefusal = nativePut(build, path, refused, "marked-records.d88", "marked-records-new.d88");
  assert.equal(nativeRefusal.status, 1);
  assert.deepEqual(await putLines(), nativeRefusal.messages);
  assert.deepEqual(await page.$eval("#put-status", (node) => [node.getAttribute("role"),
    node.textContent]), ["alert", "d88put ends with status 1: the put is refused and nothing is written."]);
  assert.equal(await page.$eval("#download-new", (button) => button.hidden), true);
  assert.equal(await page.evaluate(() => document.body.dataset.state), "done",
    "the image stays shown");
});

test("light and dark schemes and 200 % zoom: screenshots, and nothing scrolls sideways",
  async () => {
    const image = images.find((entry) => entry.name === "views/odd-records.d88");
    await page.setViewport({ width: 1100, height: 1000 });
    assert.equal(await choose(image.path), "done");
    await page.focus("#report [role=gridcell][tabindex='0']");
    for (let i = 0; i < 2; ++i) await page.keyboard.press("ArrowRight");
    for (const scheme of ["light", "dark"]) {
      await page.emulateMediaFeatures([{ name: "prefers-color-scheme", value: scheme }]);
      const back = await page.evaluate(() => getComputedStyle(document.body).backgroundColor);
      assert.equal(back, scheme === "light" ? "rgb(251, 251, 253)" : "rgb(22, 23, 27)");
      await page.screenshot({ path: join(artefacts, `page-${scheme}.png`), fullPage: true });
    }
    // A window of 1280 CSS pixels at 200 %: 640 of them wide.
    await page.emulateMediaFeatures([{ name: "prefers-color-scheme", value: "light" }]);
    await page.setViewport({ width: 640, height: 900, deviceScaleFactor: 2 });
    const widths = await page.evaluate(() =>
      [document.documentElement.scrollWidth, document.documentElement.clientWidth]);
    assert.ok(widths[0] <= widths[1], `the page is ${widths[0]} px wide in ${widths[1]}`);
    await page.screenshot({ path: join(artefacts, "page-zoom-200.png") });
  });

// A ZIP file whose members are named in Shift_JIS without ZIP's flag for
// UTF-8, as archivers on Japanese systems write them: fflate names them in
// ASCII of the same length, whose bytes are then replaced.
function zipOf(members) {
  const shiftJisBytes = { "ゲーム.d88": [0x83, 0x51, 0x81, 0x5b, 0x83, 0x80, 0x2e, 0x64, 0x38, 0x38] };
  const entries = {};
  const swaps = [];
  for (const [name, bytes] of Object.entries(members)) {
    const raw = shiftJisBytes[name];
    const stand = raw ? `${"~".repeat(raw.length - 4)}.d88` : name;
    if (raw) swaps.push([Buffer.from(stand), Buffer.from(raw)]);
    entries[stand] = [new Uint8Array(bytes), { level: 6 }];
  }
  const zip = Buffer.from(zipSync(entries));
  for (const [stand, raw] of swaps) {
    for (let at = zip.indexOf(stand); at >= 0; at = zip.indexOf(stand, at + 1)) raw.copy(zip, at);
  }
  return zip;
}

// The page's list of files against the native d88pick's on the same image.
async function sameList(path) {
  const native = nativeRun(build, path);
  const listed = await page.$$eval("#files li", (items) => items.map((item) => item.dataset.name));
  assert.deepEqual(listed, native.report.result.files.map((file) => file.name));
  const view = await page.$$eval("#report .disk", (disks) => disks.length);
  assert.equal(view, native.view.length);
}

test("archives: a ZIP and a gzip file of an image are shown as the image; a ZIP of three lists " +
  "them, one named in Shift_JIS", async () => {
  const folder = mkdtempSync(join(work, "archives-"));
  const sample = readFileSync(imageNamed("sample.d88"));
  const japanese = readFileSync(imageNamed("web/japanese-names.d88"));
  const multi = readFileSync(imageNamed("web/user-blank-program.d88"));
  const write = (name, bytes) => { writeFileSync(join(folder, name), bytes); return join(folder, name); };
  await page.setViewport({ width: 1100, height: 1000 });

  assert.equal(await choose(write("sample.zip", zipOf({ "disks/Sample.D88": sample }))), "done");
  assert.equal(await page.$eval("#status", (node) => node.textContent),
    `Sample.D88 from sample.zip: ${sample.length} bytes, shown below.`);
  await sameList(imageNamed("sample.d88"));
  assert.equal(await page.$eval("#image-notice", (node) => node.textContent), "");

  const gzip = Buffer.from(gzipSync(new Uint8Array(sample), { filename: "game.d88" }));
  assert.equal(await choose(write("shared.gz", gzip)), "done");
  assert.match(await page.$eval("#status", (node) => node.textContent), /^game\.d88 from shared\.gz: /);
  await sameList(imageNamed("sample.d88"));

  // Three images and a text file: the images are offered, in order.
  const three = zipOf({ "readme.txt": Buffer.from("three disks\n"), "ゲーム.d88": japanese,
    "Two.d77": multi, "SAMPLE.d68": sample });
  assert.equal(await choose(write("three.zip", three)), "done");
  assert.deepEqual(await page.$$eval("#members button", (buttons) => buttons.map((b) => b.dataset.member)),
    ["ゲーム.d88", "Two.d77", "SAMPLE.d68"]);
  assert.equal(await page.$eval("#status", (node) => node.textContent),
    "three.zip holds 3 images: choose one.");
  assert.equal(await page.$eval("#members", (node) => node.textContent.includes("choose one")), false,
    "the line is said once");
  await page.evaluate(() => { document.body.dataset.state = "empty"; });
  await page.click("#members button[data-member='ゲーム.d88']");
  assert.equal(await shownState(), "done");
  assert.match(await page.$eval("#status", (node) => node.textContent), /^ゲーム\.d88 from three\.zip: /);
  await sameList(imageNamed("web/japanese-names.d88"));
  await page.evaluate(() => { document.body.dataset.state = "empty"; });
  await page.click("#members button[data-member='Two.d77']");
  assert.equal(await shownState(), "done");
  await sameList(imageNamed("web/user-blank-program.d88"));

  // An archive without an image says so; the page's engine is given no archive.
  assert.equal(await choose(write("notes.zip", zipOf({ "a.txt": Buffer.from("a"), "b.txt": Buffer.from("b") }))),
    "error");
  assert.equal(await page.$eval("#status", (node) => node.textContent),
    "notes.zip holds no D88 image (no name ending in .d88, .d77 or .d68).");
});

test("each disk's files: a .zip of what d88pick cuts from that disk alone, replaced files " +
  "and those of a user disk passed over under names of their own", async (t) => {
  for (const name of ["web/two-programs-user.d88", "views/several-disks.d88"]) {
    await t.test(name, async () => {
      const path = imageNamed(name);
      const native = nativeRun(build, path);
      assert.equal(await choose(path), "done");
      const disks = await page.$$eval("#disk-files li", (items) => items.map((item) => item.dataset.disk));
      assert.deepEqual(disks, native.report.disks.map((disk) => String(disk.index)),
        "a download for each disk that gives files");
      const image = readFileSync(path);
      let renamed = 0;
      for (const disk of disks) {
        const { offset, size } = native.report.disks[Number(disk)];
        const alone = join(mkdtempSync(join(work, "alone-")), `disk${disk}.d88`);
        writeFileSync(alone, image.subarray(offset, offset + size));
        const expected = new Map([...nativeRun(build, alone).files].map(([file, bytes]) => {
          const survivor = native.report.result.files.find((entry) => entry.name === file);
          return [survivor.disk === Number(disk) ? file : `disk${disk}-${file}`, bytes];
        }));
        assert.ok(expected.size > 0, `disk ${disk} alone gives files`);
        renamed += [...expected.keys()].filter((file) => file.startsWith("disk")).length;
        const zip = await downloads(`disk${disk}.zip`,
          () => page.click(`#disk-files li[data-disk='${disk}'] button`));
        sameFiles(new Map(Object.entries(unzipSync(new Uint8Array(zip.bytes)))), expected, zip.name);
      }
      assert.ok(renamed > 0, "a file that another disk's replaces, or a disk passed over");
    });
  }
  assert.match(await page.$eval("#disk-files", (node) => node.textContent),
    /the files of a user disk, which d88pick cuts from the first user disk only \(disk2-M1 /);
});

test("edited files under the names of a second download are put back as d88pick's, and said " +
  "so; two files for one name are not put back", async () => {
  const path = imageNamed("sample.d88");
  assert.equal(await choose(path), "done");
  const { files } = await cutFiles(path);
  const m2 = changed(files.get("M2"), [5]);
  const m6 = changed(files.get("M6"), [6]);
  const p1 = changed(files.get("P1"), [7]);
  const native = nativePut(build, path, new Map([["M2", m2], ["M6", m6], ["P1", p1]]),
    "sample.d88", "sample-new.d88");
  const folder = mkdtempSync(join(work, "again-"));
  for (const [name, bytes] of [["M2 (1)", m2], ["M6(1)", m6], ["P1.bin", p1], ["M6 (1).txt", m6]]) {
    writeFileSync(join(folder, name), bytes);
  }
  const chosen = ["M2 (1)", "M6(1)", "P1.bin", "M6 (1).txt"];
  await (await page.$("#edited")).uploadFile(...chosen.map((name) => join(folder, name)));
  assert.equal(await putState(), "done");
  assert.deepEqual(await putLines(), native.messages);
  assert.deepEqual(await page.$$eval("#put-notes li", (items) => items.map((item) => item.textContent)),
    ["M2 (1) is taken for M2.", "M6(1) is taken for M6.", "P1.bin is taken for P1."]);
  assert.match(await page.$eval("#put-status", (node) => node.textContent),
    /Left out, as d88pick leaves no file of that name here: M6 \(1\)\.txt\.$/);
  assert.equal(await page.$eval("#edited-name", (node) => node.textContent), chosen.join(", "));

  writeFileSync(join(folder, "M6"), m6);
  await page.evaluate(() => { document.getElementById("put").dataset.state = "empty"; });
  await (await page.$("#edited")).uploadFile(join(folder, "M6"), join(folder, "M6(1)"));
  assert.equal(await putState(), "done");
  assert.deepEqual(await putLines(), []);
  assert.deepEqual(await page.$eval("#put-status", (node) => [node.getAttribute("role"), node.textContent]),
    ["alert", "Both M6 and M6(1) are chosen: keep one of them. Nothing is put back."]);
  assert.equal(await page.$eval("#download-new", (button) => button.hidden), true);
});

// The page's visible words but for what stays as it is in either language:
// the commands' own lines, the names of files and disks, and the bytes.
const visibleWords = (target = page) => target.evaluate(() => {
  const skipped = (node) => node.closest("#messages, #put-messages, code, #image-name, #edited-name, " +
    ".language button, .disk-files .file-name, .command-lines");
  const words = [];
  const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    const parent = node.parentElement;
    if (!parent || skipped(parent) || parent.closest("[hidden], script")) continue;
    if (!parent.getClientRects().length) continue;
    words.push(node.textContent);
  }
  // And the words each cell of the map shows beside it.
  for (const cell of document.querySelectorAll("#report td.cell")) words.push(cell.dataset.tip);
  return words.join(" ");
});

// Latin words that a Japanese text of disk tools keeps: the commands' and
// files' names, the formats and field names, and units; besides them the
// map's letters, record IDs and bytes.
const kKeptWords = new Set(["d88pick", "d88info", "d88put", "DEMO", "D88", "ID", "CRC", "FM", "ZIP",
  "zip", "gzip", "Shift_JIS", "GiB", "N", "C", "H", "R", "x", "d", "m", "2D", "English", "JSON",
  "TSV", "SHA", "A", "B"]);

test("the two languages: the browser's chosen at first, the switch remembered; the Japanese " +
  "view has no English words but names and bytes", async () => {
  const path = imageNamed("views/marked-records.d88");
  const context = await browser.createBrowserContext();
  const japanese = await context.newPage();
  await japanese.evaluateOnNewDocument(() => {
    Object.defineProperty(navigator, "languages", { get: () => ["ja-JP", "en-US"] });
  });
  await japanese.goto(pathToFileURL(pagePath).href, { waitUntil: "load" });
  await japanese.waitForFunction(() => document.documentElement.lang === "ja" &&
    document.querySelector("#files-heading").textContent === "ファイル");
  await context.close();

  await page.reload({ waitUntil: "load" });
  await page.waitForFunction(() => document.title.startsWith("d88pick: the files"));
  await page.click("[data-language=ja]");
  for (const image of [path, imageNamed("web/user-blank-program.d88"), imageNamed("views/noise.d88"),
    imageNamed("views/odd-records.d88"), imageNamed("corpus/truncated-in-user-run.d88")]) {
    assert.equal(await choose(image), "done");
    for (const fold of await page.$$("#report .fold")) await fold.click();
    const words = ((await visibleWords()).replaceAll(basename(image), " ").replace(/“[^”]*”/g, " ")
      .match(/[A-Za-z0-9_]+/g) || []).filter((word) => /[A-Za-z]/.test(word));
    const english = [...new Set(words.filter((word) => !kKeptWords.has(word) &&
      !/^(0x[0-9a-f]+|[CHRN]\d+|C\d+H\d+N\d+|M\d|P\d|R\d+|disk\d+|[0-9a-f]{2})$/i.test(word) &&
      !/^[a-z]$/.test(word)))];
    assert.deepEqual(english, [], `English in the Japanese view of ${basename(image)}`);
  }
  assert.match(await page.$eval("#status", (node) => node.textContent), /^truncated-in-user-run\.d88: \d+ バイト、下に表示しています。$/);
  await page.reload({ waitUntil: "load" });
  await page.waitForFunction(() => document.querySelector("#files-heading").textContent === "ファイル");
  assert.equal(await page.evaluate(() => document.documentElement.lang), "ja");
  await page.click("[data-language=en]");
  assert.equal(await page.$eval("#files-heading", (node) => node.textContent), "Files");
  await page.reload({ waitUntil: "load" });
  await page.waitForFunction(() => document.querySelector("#files-heading").textContent === "Files");
});

test("a disk whose name field is all zeros is said to have no name", async () => {
  const image = Buffer.from(readFileSync(imageNamed("sample.d88")));
  image.fill(0, 0, 17);
  const path = join(mkdtempSync(join(work, "nameless-")), "nameless.d88");
  writeFileSync(path, image);
  assert.equal(await choose(path), "done");
  assert.deepEqual(await page.$$eval("#report .disk h3", (items) => items.map((h) => h.textContent)),
    ["Disk 0: (no name)", "Disk 1: “USER”"]);
});

// Controls smaller than a finger's reach, by their ids or words.
const smallControls = (target = page) => target.evaluate(() =>
  [...document.querySelectorAll("button, .button")].filter((node) => node.getClientRects().length &&
    node.getBoundingClientRect().height < 44).map((node) => node.id || node.textContent));

test("narrow windows: at 360, 768 and 1280 px the map's 16 sectors show without side " +
  "scrolling in columns of one width, every control 44 px high; screenshots in both " +
  "languages and schemes", async () => {
  const path = imageNamed("views/marked-records.d88");
  await page.evaluate(() => localStorage.removeItem("d88pick-language"));
  for (const width of [360, 768, 1280]) {
    await page.setViewport({ width, height: 900 });
    assert.equal(await choose(path), "done");
    await page.click("#report .fold");
    const fit = await page.evaluate(() => {
      const map = document.querySelector("#report .map");
      const row = map.querySelector("tr[data-slot]");
      const cells = [...row.querySelectorAll("td.cell")].map((cell) => cell.getBoundingClientRect());
      return { page: [document.documentElement.scrollWidth, document.documentElement.clientWidth],
        right: Math.max(...cells.map((box) => box.right)), count: cells.length,
        widths: [...new Set(cells.map((box) => Math.round(box.width * 10) / 10))] };
    });
    assert.ok(fit.page[0] <= fit.page[1], `the page is ${fit.page[0]} px wide in ${fit.page[1]}`);
    assert.equal(fit.count, 16);
    assert.ok(fit.right <= width, `the 16th cell ends at ${fit.right} px of ${width}`);
    assert.equal(fit.widths.length, 1, `the cells' widths: ${fit.widths}`);
    assert.deepEqual(await smallControls(), [], `controls under 44 px at ${width} px`);
  }
  for (const width of [360, 1280]) {
    await page.setViewport({ width, height: 900 });
    for (const language of ["en", "ja"]) {
      await page.click(`[data-language=${language}]`);
      await page.click("#report .fold");
      for (const scheme of ["light", "dark"]) {
        await page.emulateMediaFeatures([{ name: "prefers-color-scheme", value: scheme }]);
        await page.screenshot({ path: join(artefacts, `page-${width}-${language}-${scheme}.png`),
          fullPage: true });
      }
    }
  }
  await page.click("[data-language=en]");
  await page.emulateMediaFeatures([{ name: "prefers-color-scheme", value: "light" }]);
  await page.setViewport({ width: 1100, height: 1000 });
});

// axe-core's checks of WCAG 2.1 AA on what target shows: no violation, and
// the rules that matter most among those it checked. axe's script is added
// to a page loaded with its policy set aside.
async function axeClean(target, what) {
  const { violations, passed } = await target.evaluate(async () => {
    const found = await window.axe.run(document, {
      runOnly: { type: "tag", values: ["wcag2a", "wcag2aa", "wcag21a", "wcag21aa"] } });
    return { passed: found.passes.map((rule) => rule.id),
      violations: found.violations.map((rule) =>
        `${rule.id}: ${rule.nodes.slice(0, 3).map((node) => node.target).join(" | ")}`) };
  });
  assert.deepEqual(violations, [], what);
  for (const rule of ["color-contrast", "label", "button-name", "html-lang-valid"]) {
    assert.ok(passed.includes(rule), `axe-core checked ${rule} in ${what}`);
  }
}

test("axe-core finds no violation of WCAG 2.1 AA in any task, in both schemes and languages",
  async () => {
    // A load of its own, with the page's policy set aside for axe's script;
    // the other tests keep a clean load under the policy.
    const checked = await browser.newPage();
    await checked.setBypassCSP(true);
    await checked.setViewport({ width: 1100, height: 1000 });
    await checked.goto(pathToFileURL(pagePath).href, { waitUntil: "load" });
    await checked.waitForFunction(() => document.title.startsWith("d88pick"));
    await checked.addScriptTag({ content: readFileSync(axePath, "utf8") });
    try {
      await showEachTask(checked, async (task) => {
      for (const language of ["en", "ja"]) {
        await checked.click(`[data-language=${language}]`);
        for (const scheme of ["light", "dark"]) {
          await checked.emulateMediaFeatures([{ name: "prefers-color-scheme", value: scheme }]);
          await axeClean(checked, `${task}, ${language}, ${scheme}`);
        }
      }
      });
    } finally {
      await checked.evaluate(() => localStorage.removeItem("d88pick-language"));
      await checked.close();
    }
  });

// Bytes into the page and back: a call of window.d88pick with Uint8Arrays
// made of the base64 of Buffers, and its Uint8Arrays back as Buffers.
async function callInPage(method, ...args) {
  const encode = (value) => (Buffer.isBuffer(value) ? { bytes: value.toString("base64") }
    : Array.isArray(value) ? value.map(encode)
      : value && typeof value === "object" ? Object.fromEntries(Object.entries(value).map(([k, v]) => [k, encode(v)]))
        : value);
  const result = await page.evaluate(async (name, encoded) => {
    const decode = (value) => (value && typeof value === "object" && typeof value.bytes === "string" &&
      Object.keys(value).length === 1 ? Uint8Array.from(atob(value.bytes), (ch) => ch.charCodeAt(0))
      : Array.isArray(value) ? value.map(decode)
        : value && typeof value === "object" ? Object.fromEntries(Object.entries(value).map(([k, v]) => [k, decode(v)]))
          : value);
    const out = await window.d88pick[name](...decode(encoded));
    const bytes = out.image || new Uint8Array();
    let text = "";
    for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
    return { ...out, isBytes: out.image instanceof Uint8Array, image: out.image ? btoa(text) : null };
  }, method, encode(args));
  if (result.image) result.image = Buffer.from(result.image, "base64");
  return result;
}

const fileOf = (name) => readFileSync(imageNamed(name));

// Pairs of images that d88diff compares, and what it says of each: the same
// content in other containers, an edited file, disks only in one, an image
// that ends inside a disk (status 2, no patch), an archive (refused).
const kPairs = [
  { what: "the same disks in another container", a: "web/copy-one.d88", b: "web/copy-other-order.d88", status: 0 },
  { what: "an edited M2 and DEMO", a: "web/copy-one.d88", b: "edited copy-one", status: 1 },
  { what: "disks and files only in one", a: "web/user-blank-program.d88", b: "web/two-programs-user.d88", status: 1 },
  { what: "an image that ends inside a disk", a: "corpus/truncated-in-user-run.d88", b: "sample.d88", status: 2 },
  { what: "an archive", a: "views/zip-of-an-image.d88", b: "sample.d88", status: 2 },
];

// copy-one.d88 with its DEMO and M2 edited, as d88put writes it; and the
// edited files.
function editedCopy() {
  const path = imageNamed("web/copy-one.d88");
  const files = nativeRun(build, path).files;
  const edited = new Map([["DEMO", changed(files.get("DEMO"), [0, 4095])],
    ["M2", changed(files.get("M2"), [16, 17, 18, 700])]]);
  const put = nativePut(build, path, edited, "one.d88", "one-new.d88");
  assert.equal(put.status, 0);
  return { image: put.image, edited };
}

const bytesOfPair = (name, edited) => (name === "edited copy-one" ? edited.image : fileOf(name));

test("d88pick.diff: the comparison's status, lines, JSON and patch are d88diff's on the same bytes",
  async (t) => {
    const edited = editedCopy();
    for (const pair of kPairs) {
      await t.test(pair.what, async () => {
        const a = bytesOfPair(pair.a, edited);
        const b = bytesOfPair(pair.b, edited);
        const files = new Map([["a.d88", a], ["b.d88", b]]);
        const diff = await callInPage("diff", a, b, "a.d88", "b.d88");
        const text = nativeInFolder(build, "d88diff", ["a.d88", "b.d88"], files);
        const json = nativeInFolder(build, "d88diff", ["--json", "a.d88", "b.d88"], files);
        const patched = nativeInFolder(build, "d88diff", ["--patch", "patch.json", "a.d88", "b.d88"],
          files, ["patch.json"]);
        assert.equal(diff.status, pair.status);
        assert.equal(diff.status, text.status);
        assert.deepEqual(diff.messages, text.messages);
        assert.equal(diff.json, json.stdout, "the JSON, byte for byte");
        const patch = patched.outputs["patch.json"];
        assert.equal(diff.patch, patch === null ? null : patch.toString("utf8"), "the patch, byte for byte");
      });
    }
  });

// A task of the page shown by its button at the top.
async function openTask(name) {
  await page.click(`nav.tasks [data-task=${name}]`);
  await page.waitForFunction((task) => !document.getElementById(`task-${task}`).hidden, {}, name);
}

async function taskState(name) {
  await page.waitForFunction((task) => ["done", "error"].includes(
    document.getElementById(`task-${task}`).dataset.state), { timeout: 60000 }, name);
  return page.$eval(`#task-${name}`, (section) => section.dataset.state);
}

// Files of the test's own, written under the names given.
function written(files) {
  const folder = mkdtempSync(join(work, "task-"));
  return [...files].map(([name, bytes]) => {
    writeFileSync(join(folder, name), bytes);
    return join(folder, name);
  });
}

const commandLines = (id) => page.$$eval(`#${id} li`, (items) =>
  items.map((item) => item.textContent.replace(/^error: /, "")));

test("the compare task: two images chosen show d88diff's lines; its JSON and patch download as " +
  "d88diff writes them", async () => {
  await page.setViewport({ width: 1280, height: 1000 });
  const edited = editedCopy();
  const files = new Map([["one.d88", fileOf("web/copy-one.d88")], ["one-new.d88", edited.image]]);
  const native = nativeInFolder(build, "d88diff", ["one.d88", "one-new.d88"], files);
  const json = nativeInFolder(build, "d88diff", ["--json", "one.d88", "one-new.d88"], files);
  const patched = nativeInFolder(build, "d88diff", ["--patch", "one-to-one-new.json", "one.d88",
    "one-new.d88"], files, ["one-to-one-new.json"]);
  await openTask("compare");
  await (await page.$("#compare-files")).uploadFile(...written(files));
  assert.equal(await taskState("compare"), "done");
  assert.deepEqual(await commandLines("compare-lines"), native.messages);
  assert.equal(await page.$eval("#compare-verdict", (node) => node.textContent),
    "d88diff ends with status 1: the content differs.");
  const saved = await downloads("one-one-new-diff.json", () => page.click("#compare-json"));
  assert.equal(saved.bytes.toString("utf8"), json.stdout);
  const patch = await downloads("one-to-one-new.json", () => page.click("#compare-patch"));
  assert.ok(patch.bytes.equals(patched.outputs["one-to-one-new.json"]), "the patch is d88diff --patch's");
  assert.deepEqual(await commandLines("compare-patch-lines"), [patched.messages.at(-1)]);

  // A ZIP file of two is two images; one image alone is said to be too few.
  await page.evaluate(() => { document.getElementById("task-compare").dataset.state = "empty"; });
  await (await page.$("#compare-files")).uploadFile(...written(new Map([["pair.zip",
    zipOf({ "one.d88": files.get("one.d88"), "one-new.d88": files.get("one-new.d88") })]])));
  assert.equal(await taskState("compare"), "done");
  assert.deepEqual(await commandLines("compare-lines"), native.messages);
  await page.evaluate(() => { document.getElementById("task-compare").dataset.state = "empty"; });
  await (await page.$("#compare-files")).uploadFile(...written(new Map([["one.d88", files.get("one.d88")]])));
  assert.equal(await taskState("compare"), "error");
  assert.equal(await page.$eval("#compare-status", (node) => node.textContent),
    "Comparing takes two images; 1 were found.");
  await openTask("cut");
});

// Patches made on one copy of the disks by d88put --make-patch, and applied
// by d88put --patch to that copy, to another copy in another container, to
// the image it has made, to other disks, and a patch that is none.
test("d88pick.makePatch and d88pick.patch: d88put --make-patch's patch, and d88put --patch's " +
  "lines and new image, on the same bytes", async (t) => {
  const { edited } = editedCopy();
  const one = fileOf("web/copy-one.d88");
  const made = await callInPage("makePatch", one, Object.fromEntries(edited), "one.d88");
  const native = nativeInFolder(build, "d88put", ["--make-patch", "patch.json", "one.d88"],
    new Map([["one.d88", one], ...edited]), ["patch.json"]);
  assert.equal(made.status, 0);
  assert.equal(made.status, native.status);
  assert.deepEqual(made.messages, native.messages);
  const patch = native.outputs["patch.json"];
  assert.equal(made.json, patch.toString("utf8"), "the patch, byte for byte");
  const newOne = (await callInPage("put", one, Object.fromEntries(edited), "one.d88")).image;
  // DEMO's first byte neither as the patch finds it nor as it makes it.
  const demo = Buffer.from(edited.get("DEMO"));
  demo[0] ^= 0x5a ^ 0x33;
  const otherBytes = nativePut(build, imageNamed("web/copy-one.d88"), new Map([["DEMO", demo]]),
    "one.d88", "one-new.d88").image;
  const cases = [
    { what: "the copy it was made on", image: one, status: 0 },
    { what: "another copy: other names, write-protected, records in reverse order",
      image: fileOf("web/copy-other-order.d88"), status: 0, fits: true },
    { what: "the image it made: already applied", image: newOne, status: 0 },
    { what: "other bytes where it changes them: refused with the bytes found", image: otherBytes,
      status: 1 },
    { what: "no patch at all", image: one, patch: Buffer.from("{\"schema\": 9}\n"), status: 1 },
  ];
  for (const entry of cases) {
    await t.test(entry.what, async () => {
      const bytes = entry.patch || patch;
      const applied = await callInPage("patch", entry.image, bytes, "game.d88");
      const put = nativeInFolder(build, "d88put", ["--patch", "patch.json", "game.d88"],
        new Map([["game.d88", entry.image], ["patch.json", bytes]]), ["game-new.d88"]);
      assert.equal(applied.status, entry.status);
      assert.equal(applied.status, put.status);
      assert.deepEqual(applied.messages, put.messages);
      assert.equal(applied.name, "game-new.d88");
      const image = put.outputs["game-new.d88"];
      if (image === null) assert.equal(applied.image, null);
      else assert.ok(applied.image.equals(image), "the new image is d88put's, byte for byte");
      if (entry.fits) {
        const { files } = await cutFiles(written(new Map([["patched.d88", applied.image]]))[0]);
        for (const [name, bytes] of edited) assert.ok(Buffer.from(files.get(name)).equals(bytes), name);
      }
    });
  }
});

test("the patch task: an image and a patch chosen give d88put --patch's lines and new image; " +
  "the put's download as a patch is d88put --make-patch's", async () => {
  await page.setViewport({ width: 1280, height: 1000 });
  const { edited } = editedCopy();
  const one = fileOf("web/copy-one.d88");
  const made = nativeInFolder(build, "d88put", ["--make-patch", "one-patch.json", "one.d88"],
    new Map([["one.d88", one], ...edited]), ["one-patch.json"]);
  const patch = made.outputs["one-patch.json"];

  // The put section's download as a patch, after the edited files are put back.
  assert.equal(await choose(written(new Map([["one.d88", one]]))[0]), "done");
  await page.evaluate(() => { document.getElementById("put").dataset.state = "empty"; });
  await (await page.$("#edited")).uploadFile(...written(edited));
  assert.equal(await putState(), "done");
  const saved = await downloads("one-patch.json", () => page.click("#download-patch"));
  assert.ok(saved.bytes.equals(patch), "the put's patch is d88put --make-patch's");

  const other = fileOf("web/copy-other-order.d88");
  const native = nativeInFolder(build, "d88put", ["--patch", "one-patch.json", "other.d88"],
    new Map([["other.d88", other], ["one-patch.json", patch]]), ["other-new.d88"]);
  await openTask("patch");
  const [imagePath, patchPath] = written(new Map([["other.d88", other], ["one-patch.json", patch]]));
  // The patch first, then the image: the task waits for both.
  await (await page.$("#patch-files")).uploadFile(patchPath);
  await page.waitForFunction(() =>
    document.getElementById("patch-status").textContent === "Now choose the image.");
  await (await page.$("#patch-files")).uploadFile(imagePath);
  assert.equal(await taskState("patch"), "done");
  assert.deepEqual(await commandLines("patch-lines"), native.messages);
  const image = await downloads("other-new.d88", () => page.click("#patch-download"));
  assert.ok(image.bytes.equals(native.outputs["other-new.d88"]), "the new image is d88put's");
  await openTask("cut");
});

// A patcher page opened in a tab of its own, watched as the page is: its
// policy's violations, its errors, and any request it makes after load.
async function openPatcher(path) {
  const opened = await browser.newPage();
  const watched = { problems: [], requests: [] };
  await opened.evaluateOnNewDocument(() => {
    window.policyViolations = [];
    document.addEventListener("securitypolicyviolation", (event) => {
      window.policyViolations.push(`${event.effectiveDirective} ${event.blockedURI}`);
    });
  });
  opened.on("console", (message) => {
    if (message.type() === "error") watched.problems.push(`console: ${message.text()}`);
  });
  opened.on("pageerror", (error) => watched.problems.push(`page error: ${error.message}`));
  opened.setDefaultTimeout(60000);
  await opened.goto(pathToFileURL(path).href, { waitUntil: "load" });
  opened.on("request", (request) => watched.requests.push(request.url()));
  // Open once the digests are made (or the patch is found unreadable) and
  // the words are the page's.
  await opened.waitForFunction(() => !document.getElementById("task-patcher").hidden &&
    (document.getElementById("patcher-patch-sha").textContent !== "" ||
      document.getElementById("task-patcher").dataset.state === "error") &&
    !document.getElementById("patcher-help").textContent.startsWith("page:") &&
    !["", "page:"].includes(document.getElementById("patcher-status").textContent.slice(0, 5)));
  // Nothing broken, nothing asked for, nothing else offered.
  const clean = async () => {
    assert.deepEqual(await opened.evaluate(() => window.policyViolations), [], "policy violations");
    assert.deepEqual(watched.problems, []);
    assert.deepEqual(watched.requests, []);
    assert.deepEqual(await opened.$$eval("section.task", (tasks) =>
      tasks.filter((task) => !task.hidden).map((task) => task.id)), ["task-patcher"]);
    assert.equal(await opened.$eval("nav.tasks", (nav) => nav.hidden), true);
  };
  return { page: opened, clean };
}

// The patcher's image chosen: the state it comes to, its status's role and
// words, d88put's lines as shown, and the disks they are shown under.
async function patchedIn(target, path) {
  await target.evaluate(() => { document.getElementById("task-patcher").dataset.state = "empty"; });
  await (await target.$("#patcher-image")).uploadFile(path);
  await target.waitForFunction(() => ["done", "error"].includes(
    document.getElementById("task-patcher").dataset.state));
  return target.evaluate(() => ({
    state: document.getElementById("task-patcher").dataset.state,
    status: [document.getElementById("patcher-status").getAttribute("role"),
      document.getElementById("patcher-status").textContent],
    lines: [...document.querySelectorAll("#patcher-lines li")].map((item) =>
      item.textContent.replace(/^error: /, "")),
    disks: [...document.querySelectorAll("#patcher-lines .patcher-disk")].map((disk) => [
      disk.dataset.disk, disk.querySelector("h3").textContent,
      [...disk.querySelectorAll("li")].map((item) => item.textContent.split(" ")[0])]),
    download: document.getElementById("patcher-download").hidden ? null
      : document.getElementById("patcher-download").textContent,
  }));
}

const sha256 = (bytes) => createHash("sha256").update(bytes).digest("hex");

// The patch's block of a patcher page, parsed: its attributes as written,
// and the patch's bytes.
function blockOf(html) {
  const found = /<script type="application\/json" id="d88-patch" ([^>]*)>([^<]*)<\/script>\n<\/body>/
    .exec(html);
  assert.ok(found, "the block before the last </body>");
  const attributes = Object.fromEntries([...found[1].matchAll(/([a-z0-9-]+)="([^"]*)"/g)]
    .map(([, name, value]) => [name, value]));
  return { attributes, patch: Buffer.from(found[2], "base64"),
    without: html.slice(0, found.index) + html.slice(found.index + found[0].length - "</body>".length) };
}

// The title of the patchers here: the characters an attribute escapes, and
// Japanese.
const kTitle = "Fix & <ゲーム> \"1\"";

// The patcher page that d88put --make-patch --patcher makes of copy-one.d88's
// edited files, the patch, and the image the patch refuses (DEMO's first
// byte neither as the patch finds it nor as it makes it).
function commandPatcher() {
  const { edited } = editedCopy();
  const one = fileOf("web/copy-one.d88");
  const made = nativeInFolder(build, "d88put", ["--make-patch", "p.json", "--patcher", "patcher.html",
    "--page", pagePath, "--title", kTitle, "one.d88"], new Map([["one.d88", one], ...edited]),
  ["p.json", "patcher.html"]);
  assert.equal(made.status, 0, made.messages.join("\n"));
  const demo = Buffer.from(edited.get("DEMO"));
  demo[0] ^= 0x5a ^ 0x33;
  const refused = nativePut(build, imageNamed("web/copy-one.d88"), new Map([["DEMO", demo]]),
    "one.d88", "one-new.d88").image;
  return { html: made.outputs["patcher.html"], patch: made.outputs["p.json"], edited, one, refused };
}

test("a patcher page that d88put --patcher makes: its title, its digests checked, and the patch " +
  "applied to other copies of the disks as d88put --patch applies it", async (t) => {
  const made = commandPatcher();
  const { attributes, patch, without } = blockOf(made.html.toString("utf8"));
  assert.ok(patch.equals(made.patch), "the block holds the patch");
  assert.equal(without, readFileSync(pagePath, "utf8"), "the page around the block");
  const [path] = written(new Map([["patcher.html", made.html]]));
  const patched = nativeInFolder(build, "d88put", ["--patch", "p.json", "other.d88"],
    new Map([["other.d88", fileOf("web/copy-other-order.d88")], ["p.json", made.patch]]),
  ["other-new.d88"]).outputs["other-new.d88"];
  // Another container of the same disks; it in a ZIP and a gzip file; the
  // image the patch has made.
  const other = fileOf("web/copy-other-order.d88");
  const cases = [
    { what: "other names, write-protected, records in reverse order", name: "other.d88", image: other },
    { what: "in a ZIP file", name: "disks.zip", file: zipOf({ "Other.D88": other }), image: other,
      member: "Other.D88" },
    { what: "in a gzip file", name: "other.d88.gz", file: gzipSync(new Uint8Array(other)), image: other,
      member: "other.d88" },
    { what: "already patched", name: "other-new.d88", image: patched, already: true },
  ];
  const { page: patcher, clean } = await openPatcher(path);
  try {
    await patcher.setViewport({ width: 1280, height: 1000 });
    assert.deepEqual(await patcher.evaluate(() => [document.title,
      document.getElementById("page-heading").textContent,
      document.getElementById("patcher-name").textContent,
      document.getElementById("patcher-patch-sha").textContent,
      document.getElementById("patcher-patch-check").textContent,
      document.getElementById("patcher-page-sha").textContent,
      document.getElementById("patcher-page-check").textContent,
      document.querySelector("#task-patcher .private").textContent]),
    [kTitle, kTitle, "p.json", sha256(made.patch),
      "As the page records it: the patch is the one it was made with.",
      sha256(readFileSync(pagePath)), "This page without its patch is that page.",
      "Nothing is sent anywhere: your image is read and patched inside this page, which makes no " +
      "connection, and the new image is saved by your browser."]);
    assert.deepEqual([attributes["data-patch-sha256"], attributes["data-page-sha256"]],
      [sha256(made.patch), sha256(readFileSync(pagePath))]);
    for (const entry of cases) {
      await t.test(entry.what, async () => {
        const imageName = entry.member || entry.name;
        const newName = imageName.replace(/(\.[^.]*)$/, "-new$1");
        const native = nativeInFolder(build, "d88put", ["--patch", "p.json", imageName],
          new Map([[imageName, entry.image], ["p.json", made.patch]]), [newName]);
        assert.equal(native.status, 0);
        const shown = await patchedIn(patcher, written(new Map([[entry.name, entry.file || entry.image]]))[0]);
        assert.equal(shown.state, "done");
        assert.deepEqual(shown.status, ["status", `p.json applied to ${imageName}: d88put's lines below.`]);
        assert.deepEqual(shown.lines, native.messages);
        assert.equal(shown.lines[0].startsWith("p.json is already applied"), Boolean(entry.already));
        // Each disk under its heading, with its files' lines.
        assert.deepEqual(shown.disks, [
          ["0", "Disk 0: “OTHER COPY”, program disk", ["DEMO", "P1", "P2"]],
          ["1", "Disk 1: “OTHER COPY”, user or scenario disk",
            ["M1", "M2", "M3", "M4", "M5", "M6", "M7", "M8", "M9"]]]);
        assert.equal(shown.download, `Download ${newName}`);
        const saved = await downloads(newName, () => patcher.click("#patcher-download"));
        assert.ok(saved.bytes.equals(native.outputs[newName]), "NEW is d88put --patch's, byte for byte");
      });
    }
    await clean();
  } finally {
    await patcher.close();
  }
});

test("a patcher page refuses an image the patch does not fit with d88put's line, an archive of " +
  "two, and a patch that is not the one it records", async () => {
  const made = commandPatcher();
  const html = made.html.toString("utf8");
  const [path] = written(new Map([["patcher.html", made.html]]));
  const native = nativeInFolder(build, "d88put", ["--patch", "p.json", "one.d88"],
    new Map([["one.d88", made.refused], ["p.json", made.patch]]), ["one-new.d88"]);
  assert.equal(native.status, 1);
  assert.equal(native.outputs["one-new.d88"], null);
  const { page: patcher, clean } = await openPatcher(path);
  try {
    const refused = await patchedIn(patcher, written(new Map([["one.d88", made.refused]]))[0]);
    assert.deepEqual(refused.status, ["alert", "p.json is not applied to one.d88: d88put's lines below say why."]);
    assert.deepEqual(refused.lines, native.messages);
    assert.match(refused.lines[0], /^d88put: p\.json does not fit one\.d88: DEMO at 0x0000 holds /);
    assert.deepEqual(refused.disks, [], "no disk is said to take the patch");
    assert.equal(refused.download, null);
    assert.equal(await patcher.$eval("#patcher-verdict", (node) => node.textContent),
      "d88put ends with status 1: the put is refused and nothing is written.");

    const two = await patchedIn(patcher, written(new Map([["two.zip",
      zipOf({ "a.d88": made.one, "b.d88": made.refused })]]))[0]);
    assert.deepEqual([two.state, two.status, two.download],
      ["error", ["alert", "two.zip holds 2 images; a patch goes to one."], null]);
    assert.equal(await patcher.$eval("#patcher-result", (node) => node.hidden), true);
    await clean();
  } finally {
    await patcher.close();
  }

  // A byte of the patch changed inside the page, and a patch that is no
  // base64: said, and not applied.
  const { attributes, patch } = blockOf(html);
  const altered = Buffer.from(patch);
  altered[altered.indexOf("\"to\": \"") + 7] ^= 1;
  for (const [what, text, said] of [
    ["a changed byte", altered.toString("base64"), "The patch inside this page is not the one it " +
      `was made with: its SHA-256 is ${sha256(altered)}, where the page records ` +
      `${attributes["data-patch-sha256"]}. It is not applied.`],
    ["no base64", "{not base64}", /^The patch inside this page cannot be read: .+\.$/],
  ]) {
    const changedHtml = html.replace(patch.toString("base64"), text);
    const { page: wrong, clean: wrongClean } = await openPatcher(
      written(new Map([["changed.html", Buffer.from(changedHtml)]]))[0]);
    try {
      const shown = await wrong.evaluate(() => [
        document.getElementById("task-patcher").dataset.state,
        document.getElementById("patcher-status").getAttribute("role"),
        document.getElementById("patcher-status").textContent,
        document.getElementById("patcher-image").disabled]);
      assert.deepEqual([shown[0], shown[1], shown[3]], ["error", "alert", true], what);
      if (typeof said === "string") assert.equal(shown[2], said, what);
      else assert.match(shown[2], said, what);
      // An image dropped all the same is not taken: once the drop's work
      // has had its turn, no image is named and nothing is patched.
      assert.deepEqual(await wrong.evaluate(async (base64) => {
        const transfer = new DataTransfer();
        transfer.items.add(new File([Uint8Array.from(atob(base64), (ch) => ch.charCodeAt(0))], "one.d88"));
        document.body.dispatchEvent(new DragEvent("drop", { dataTransfer: transfer, bubbles: true }));
        await new Promise((resolve) => setTimeout(resolve, 0));
        return ["chosen" in document.getElementById("patcher-chosen").dataset,
          document.getElementById("task-patcher").dataset.state,
          document.getElementById("patcher-result").hidden];
      }, made.one.toString("base64")), [false, "error", true], what);
      await wrongClean();
    } finally {
      await wrong.close();
    }
  }
});

test("the page saves a patcher page of the patch it made or opened, byte for byte the one " +
  "d88put --patcher makes; it runs under the same policy and applies the patch", async (t) => {
  // A fresh load, with no patch chosen yet.
  await page.reload({ waitUntil: "load" });
  await page.waitForFunction(() => document.title.startsWith("d88pick: the files"));
  // The page puts itself together as it is written.
  assert.equal(await page.evaluate(() => PatcherPage.source()), readFileSync(pagePath, "utf8"));
  await page.setViewport({ width: 1280, height: 1000 });
  const { edited } = editedCopy();
  const one = fileOf("web/copy-one.d88");
  const command = nativeInFolder(build, "d88put", ["--make-patch", "one-patch.json", "--patcher",
    "one-patch.html", "--page", pagePath, "--title", kTitle, "one.d88"],
  new Map([["one.d88", one], ...edited]), ["one-patch.json", "one-patch.html"]);
  const patch = command.outputs["one-patch.json"];
  const saved = new Map();

  await t.test("from the put section, after the edited files are put back", async () => {
    await openTask("cut");
    assert.equal(await choose(written(new Map([["one.d88", one]]))[0]), "done");
    assert.equal(await page.$eval("#put-patcher", (node) => node.hidden), true);
    await page.evaluate(() => { document.getElementById("put").dataset.state = "empty"; });
    await (await page.$("#edited")).uploadFile(...written(edited));
    assert.equal(await putState(), "done");
    await page.type("#put-patcher-title", ` ${kTitle} `);
    saved.set("put", await downloads("one-patch.html", () => page.click("#put-patcher-save")));
    assert.equal(await page.$eval("#put-patcher-status", (node) => node.textContent),
      `one-patch.html is saved: ${command.outputs["one-patch.html"].length} bytes, with one-patch.json inside.`);
  });
  await t.test("from the patch task, once the patch is chosen", async () => {
    await openTask("patch");
    assert.equal(await page.$eval("#patch-patcher", (node) => node.hidden), true);
    await (await page.$("#patch-files")).uploadFile(...written(new Map([["one-patch.json", patch]])));
    await page.waitForFunction(() => !document.getElementById("patch-patcher").hidden);
    await page.type("#patch-patcher-title", kTitle);
    saved.set("patch", await downloads("one-patch.html", () => page.click("#patch-patcher-save")));
    await openTask("cut");
  });
  for (const [from, file] of saved) {
    assert.ok(file.bytes.equals(command.outputs["one-patch.html"]), `${from}: the command's page`);
    assert.ok(blockOf(file.bytes.toString("utf8")).patch.equals(patch), `${from}: the patch inside`);
  }

  // Without a title: the block has none, and the page says its own heading.
  await page.$eval("#patch-patcher-title", (input) => { input.value = ""; });
  await openTask("patch");
  const untitled = await downloads("one-patch.html", () => page.click("#patch-patcher-save"));
  await openTask("cut");
  const { attributes } = blockOf(untitled.bytes.toString("utf8"));
  assert.deepEqual(Object.keys(attributes), ["data-name", "data-encoding", "data-page-sha256",
    "data-patch-sha256"]);

  // The saved page runs under its policy as a patcher of the patch.
  const other = fileOf("web/copy-other-order.d88");
  const native = nativeInFolder(build, "d88put", ["--patch", "one-patch.json", "other.d88"],
    new Map([["other.d88", other], ["one-patch.json", patch]]), ["other-new.d88"]);
  for (const [what, file, title] of [["titled", saved.get("put"), kTitle],
    ["untitled", untitled, "Apply the patch to your image"]]) {
    const { page: patcher, clean } = await openPatcher(written(new Map([["one-patch.html", file.bytes]]))[0]);
    try {
      assert.deepEqual(await patcher.evaluate(() => [document.title,
        document.getElementById("patcher-page-check").textContent]),
      [title, "This page without its patch is that page."], what);
      const shown = await patchedIn(patcher, written(new Map([["other.d88", other]]))[0]);
      assert.deepEqual(shown.lines, native.messages, what);
      const image = await downloads("other-new.d88", () => patcher.click("#patcher-download"));
      assert.ok(image.bytes.equals(native.outputs["other-new.d88"]), `${what}: NEW is d88put's`);
      await clean();
    } finally {
      await patcher.close();
    }
  }
});

test("a page that carries a patch as JSON text, as pages did before the encoding, is its " +
  "patcher too; its scripts keep their hashes", async () => {
  const { edited } = editedCopy();
  const one = fileOf("web/copy-one.d88");
  const patch = nativeInFolder(build, "d88put", ["--make-patch", "p.json", "one.d88"],
    new Map([["one.d88", one], ...edited]), ["p.json"]).outputs["p.json"];
  const block = `<script type="application/json" id="d88-patch" data-name="game-patch.json">` +
    `${patch.toString("utf8")}</script>\n`;
  const html = readFileSync(pagePath, "utf8").replace("</body>", `${block}</body>`);
  const [carrying] = written(new Map([["patcher.html", Buffer.from(html)]]));
  const other = fileOf("web/copy-other-order.d88");
  const native = nativeInFolder(build, "d88put", ["--patch", "game-patch.json", "other.d88"],
    new Map([["other.d88", other], ["game-patch.json", patch]]), ["other-new.d88"]);
  const { page: patcher, clean } = await openPatcher(carrying);
  try {
    assert.deepEqual(await patcher.evaluate(() => [document.title,
      document.getElementById("patcher-name").textContent,
      document.getElementById("patcher-patch-sha").textContent,
      document.getElementById("patcher-patch-check").textContent,
      document.getElementById("patcher-page-sha").textContent]),
    ["Apply the patch to your image", "game-patch.json", sha256(patch),
      "The page records none to check it by.", "not recorded"]);
    const shown = await patchedIn(patcher, written(new Map([["other.d88", other]]))[0]);
    assert.deepEqual(shown.lines, native.messages);
    await clean();
  } finally {
    await patcher.close();
  }
});

test("the patcher page at 360 px in Japanese: no English but names, nothing sideways, no control " +
  "under 44 px, a screenshot; axe-core finds no violation in either language or scheme", async () => {
  const made = commandPatcher();
  const [path] = written(new Map([["patcher.html", made.html]]));
  const { page: patcher, clean } = await openPatcher(path);
  try {
    await patcher.setViewport({ width: 360, height: 740 });
    await patcher.click("[data-language=ja]");
    await patcher.waitForFunction(() => document.getElementById("patcher-patch-check").textContent ===
      "ページの記録と同じです。作成したときのパッチそのものです。");
    const shown = await patchedIn(patcher, written(new Map([["other.d88",
      fileOf("web/copy-other-order.d88")]]))[0]);
    assert.equal(shown.state, "done");
    assert.deepEqual(shown.disks.map(([, heading]) => heading),
      ["ディスク 0: “OTHER COPY” (プログラムディスク)", "ディスク 1: “OTHER COPY” (ユーザディスクまたはシナリオディスク)"]);
    const words = ((await visibleWords(patcher)).replaceAll(kTitle, " ").replace(/“[^”]*”/g, " ")
      .replace(/[0-9a-f]{64}/g, " ").replace(/\S+\.(d88|json)\b/g, " ")
      .match(/[A-Za-z0-9_]+/g) || []).filter((word) => /[A-Za-z]/.test(word));
    assert.deepEqual([...new Set(words.filter((word) => !kKeptWords.has(word)))], [],
      "English in the Japanese patcher");
    const widths = await patcher.evaluate(() =>
      [document.documentElement.scrollWidth, document.documentElement.clientWidth]);
    assert.ok(widths[0] <= widths[1], `the patcher is ${widths[0]} px wide in ${widths[1]}`);
    assert.deepEqual(await smallControls(patcher), [], "controls under 44 px");
    await patcher.screenshot({ path: join(artefacts, "patcher-360-ja.png"), fullPage: true });
    await clean();
  } finally {
    await patcher.close();
  }

  const checked = await browser.newPage();
  try {
    await checked.setBypassCSP(true);
    await checked.setViewport({ width: 1100, height: 1000 });
    await checked.goto(pathToFileURL(path).href, { waitUntil: "load" });
    await checked.waitForFunction(() => document.getElementById("patcher-patch-check").textContent !== "");
    await checked.addScriptTag({ content: readFileSync(axePath, "utf8") });
    await (await checked.$("#patcher-image")).uploadFile(written(new Map([["other.d88",
      fileOf("web/copy-other-order.d88")]]))[0]);
    await checked.waitForFunction(() => document.getElementById("task-patcher").dataset.state === "done");
    for (const language of ["en", "ja"]) {
      await checked.click(`[data-language=${language}]`);
      for (const scheme of ["light", "dark"]) {
        await checked.emulateMediaFeatures([{ name: "prefers-color-scheme", value: scheme }]);
        await axeClean(checked, `the patcher, ${language}, ${scheme}`);
      }
    }
  } finally {
    await checked.evaluate(() => localStorage.removeItem("d88pick-language"));
    await checked.close();
  }
});

// The images of a collection: ordinary ones, several disks, an archive that
// is refused, an empty file, one that ends inside a disk.
const kCollection = ["sample.d88", "web/two-programs-user.d88", "web/japanese-names.d88",
  "views/zip-of-an-image.d88", "views/empty-file.d88", "corpus/truncated-in-user-run.d88",
  "views/marked-records.d88"];

test("d88pick.summary and the collection task: the rows are d88info --summary --hash's, and a " +
  "row opens its image in full", async () => {
  const files = new Map(kCollection.map((name) => [basename(name), fileOf(name)]));
  const names = [...files.keys()];
  const native = nativeInFolder(build, "d88info", ["--summary", "--hash", ...names], files);
  const summary = await callInPage("summary", [...files].map(([name, bytes]) => ({ name, bytes })));
  assert.equal(summary.status, native.status);
  const rows = native.stdout.split("\n").slice(0, -1);
  assert.deepEqual(summary.messages.filter((line) => !line.startsWith("d88info: ")), rows);
  assert.deepEqual(summary.messages.filter((line) => line.startsWith("d88info: ")), native.stderr);
  assert.match(rows[0], /\tdisk_sha256\t/);
  // Where the page is no secure context it has no WebCrypto, and hashes
  // with the library it carries: the same digests.
  assert.deepEqual(await page.evaluate(async () => {
    const hex = (bytes) => Array.from(bytes, (byte) => byte.toString(16).padStart(2, "0")).join("");
    const unequal = [];
    for (const length of [0, 1, 55, 56, 64, 1000, 1 << 20]) {
      const bytes = Uint8Array.from({ length }, (_, i) => (i * 7 + length) & 0xff);
      const own = hex(new Uint8Array(await crypto.subtle.digest("SHA-256", bytes)));
      if (hex(nobleHashes.sha256(bytes)) !== own) unequal.push(length);
    }
    return unequal;
  }), [], "lengths whose digests differ");

  // Through the task: the images chosen (a ZIP file is the image inside it
  // there, so the archive stays out of this part).
  await page.setViewport({ width: 1280, height: 1000 });
  await openTask("collection");
  const chosen = new Map([...files].filter(([name]) => name !== "zip-of-an-image.d88"));
  const nativeChosen = nativeInFolder(build, "d88info", ["--summary", "--hash", ...chosen.keys()], chosen);
  await (await page.$("#collection-files")).uploadFile(...written(chosen));
  assert.equal(await taskState("collection"), "done");
  assert.deepEqual(await page.$$eval("#collection-cards li.summary-card", (cards) =>
    cards.map((card) => card.dataset.line)), nativeChosen.stdout.split("\n").slice(1, -1));
  const tsv = await downloads("summary.tsv", () => page.click("#collection-tsv"));
  assert.equal(tsv.bytes.toString("utf8"), nativeChosen.stdout);
  // A ZIP file of many is the images inside it.
  await page.evaluate(() => { document.getElementById("task-collection").dataset.state = "empty"; });
  await (await page.$("#collection-files")).uploadFile(...written(new Map([["many.zip",
    zipOf(Object.fromEntries(chosen))]])));
  assert.equal(await taskState("collection"), "done");
  assert.equal(await page.$$eval("#collection-cards li.summary-card", (cards) => cards.length), chosen.size);

  await page.click("#collection-cards li.summary-card:nth-child(2) button");
  assert.equal(await shownState(), "done");
  assert.equal(await page.$eval("#task-cut", (section) => section.hidden), false);
  await sameList(imageNamed("web/two-programs-user.d88"));
});

// Each task with something shown in it, for the layout's and axe-core's
// checks: the image, a comparison, a patch applied, a collection.
async function showEachTask(target, shown) {
  const { edited } = editedCopy();
  const one = fileOf("web/copy-one.d88");
  const patch = nativeInFolder(build, "d88put", ["--make-patch", "patch.json", "one.d88"],
    new Map([["one.d88", one], ...edited]), ["patch.json"]).outputs["patch.json"];
  const steps = {
    cut: async () => {
      await (await target.$("#image")).uploadFile(imageNamed("views/marked-records.d88"));
      await target.waitForFunction(() => document.body.dataset.state === "done");
      await target.click("#report .fold");
      await target.click("#report tr.slot-row");
    },
    compare: async () => {
      await (await target.$("#compare-files")).uploadFile(...written(new Map([["one.d88", one],
        ["japanese-names.d88", fileOf("web/japanese-names.d88")]])));
    },
    patch: async () => {
      await (await target.$("#patch-files")).uploadFile(...written(new Map([["sample.d88",
        fileOf("sample.d88")], ["patch.json", patch]])));
    },
    collection: async () => {
      await (await target.$("#collection-files")).uploadFile(...written(new Map(
        kCollection.slice(0, 4).map((name) => [basename(name), fileOf(name)]))));
    },
  };
  for (const task of ["cut", "compare", "patch", "collection"]) {
    await target.click(`nav.tasks [data-task=${task}]`);
    await steps[task]();
    if (task !== "cut") {
      await target.waitForFunction((name) => ["done", "error"].includes(
        document.getElementById(`task-${name}`).dataset.state), {}, task);
    }
    await shown(task);
  }
  await target.click("nav.tasks [data-task=cut]");
}

test("every task at 360 px in Japanese: nothing scrolls sideways, no control under 44 px; " +
  "screenshots; a map row 44 px high opens its sectors; two disks at 1280 px within 2,400 px",
async () => {
  await page.setViewport({ width: 1280, height: 900 });
  await openTask("cut");
  assert.equal(await choose(imageNamed("sample.d88")), "done");
  const tall = await page.evaluate(() => document.documentElement.scrollHeight);
  assert.ok(tall <= 2400, `two disks take ${tall} px at 1280 px`);

  await page.setViewport({ width: 360, height: 740 });
  await page.click("[data-language=ja]");
  await showEachTask(page, async (task) => {
    const widths = await page.evaluate(() =>
      [document.documentElement.scrollWidth, document.documentElement.clientWidth]);
    assert.ok(widths[0] <= widths[1], `${task}: the page is ${widths[0]} px wide in ${widths[1]}`);
    assert.deepEqual(await smallControls(), [], `${task}: controls under 44 px`);
    // No heading of a column is cut short.
    assert.deepEqual(await page.$$eval("th, dt", (cells) => cells.filter((cell) =>
      cell.getClientRects().length && cell.scrollWidth > cell.clientWidth + 1).map((cell) => cell.textContent)),
    [], `${task}: headings cut`);
    await page.screenshot({ path: join(artefacts, `task-${task}-360-ja.png`), fullPage: true });
  });

  // The row is the target: its height, and a tap anywhere on it opens the
  // words of its sectors, and closes them again.
  const row = await page.$("#report tr.slot-row");
  const box = await row.boundingBox();
  assert.ok(box.height >= 44, `a map row is ${box.height} px high`);
  const sectors = () => page.$$eval("#report tr.sectors li", (items) => items.map((item) => item.textContent));
  const opened = await sectors();
  assert.ok(opened.length >= 2 && opened.every((item) => /^R\d+(-R\d+)?: /.test(item) || /レコード/.test(item)),
    opened.join(" | "));
  await page.tap("#report tr.slot-row td.cell:nth-of-type(3)");
  assert.deepEqual(await sectors(), []);
  await page.click("[data-language=en]");
  await page.setViewport({ width: 1100, height: 1000 });
});
