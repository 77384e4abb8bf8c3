// The page's logic that needs no browser, in node: the images a ZIP or gzip
// file gives and their names, the edited files' names taken for d88pick's,
// the names of what the page saves, disk names as the view spells them, and
// the block of a patch that a patcher page carries.
// The page's own scripts are run, as the page runs them; scripts/web.sh runs
// this beside the browser test, and ctest where node and web/node_modules
// are there.
//
//   node --test web/test/logic_test.mjs
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { test } from "node:test";
import { fileURLToPath } from "node:url";
import vm from "node:vm";
import { gzipSync } from "node:zlib";
import { zipSync } from "fflate";

const web = join(dirname(fileURLToPath(import.meta.url)), "..");

// The page's scripts each define one const, and are run one after another in
// a context of their own, as the page runs its inline scripts. The context
// holds what they touch: words that are their key and values, a document
// without elements (a script looks its elements up as it loads, and draws
// nothing here), and the browser's classes that node has too. Returns an
// evaluator of expressions in that context.
function pageScripts(...paths) {
  const words = (key, ...values) => [key, ...values].join(" ");
  const context = vm.createContext({
    TextDecoder, TextEncoder, Blob, Response, DecompressionStream, atob, btoa,
    window: {},
    document: { getElementById: () => null },
    Words: { t: words, tn: words },
  });
  for (const path of paths) {
    vm.runInContext(readFileSync(join(web, path), "utf8"), context, { filename: path });
  }
  return (expression) => vm.runInContext(expression, context);
}

const bytesOf = (text) => new TextEncoder().encode(text);
const textOf = (bytes) => String.fromCharCode(...bytes);

// "ゲーム.d88" as Shift_JIS, as Japanese archivers write a name.
const kShiftJisName = [0x83, 0x51, 0x81, 0x5b, 0x83, 0x80, ...bytesOf(".d88")];
const kShiftJisText = "ゲーム.d88";

// A ZIP file whose member is named in Shift_JIS without the UTF-8 flag:
// written under an ASCII name of the same length, which is then overwritten
// in the local header and the central directory.
function shiftJisZip(members) {
  const placeholder = "@".repeat(kShiftJisName.length);
  const zip = zipSync({ ...members, [placeholder]: bytesOf("S") });
  const marker = bytesOf(placeholder);
  let found = 0;
  for (let at = 0; at + marker.length <= zip.length; ++at) {
    if (marker.every((byte, i) => zip[at + i] === byte)) {
      zip.set(kShiftJisName, at);
      ++found;
    }
  }
  assert.equal(found, 2, "the placeholder is in the local header and the central directory");
  return zip;
}

// A gzip file with the header's optional fields: an extra field's bytes, and
// a name (bytes, then the 0 that ends them).
function gzip(text, { extra, name } = {}) {
  const plain = gzipSync(bytesOf(text));
  assert.equal(plain[3], 0, "zlib's header has no optional field");
  let flags = 0;
  const fields = [];
  if (extra) {
    flags |= 0x04;
    fields.push(extra.length & 0xff, extra.length >> 8, ...extra);
  }
  if (name) {
    flags |= 0x08;
    fields.push(...name, 0);
  }
  return Uint8Array.from([...plain.subarray(0, 3), flags, ...plain.subarray(4, 10), ...fields,
    ...plain.subarray(10)]);
}

test("archives: the images of a ZIP or gzip file and their names, or null for any other file", async () => {
  const run = pageScripts("node_modules/fflate/umd/index.js", "page/archive.js");
  const unpacked = run("Archive.unpacked");
  const cases = [
    { what: "a ZIP file's members named as images, in its order, without their folders",
      name: "set.zip",
      bytes: zipSync({ "readme.txt": bytesOf("R"), disks: { "b.D77": bytesOf("B"), "a.d68": bytesOf("A") },
        "game.d88": bytesOf("G") }),
      images: [["b.D77", "B"], ["a.d68", "A"], ["game.d88", "G"]] },
    { what: "a ZIP file of one member beside a folder: that member, whatever its name",
      name: "one.zip", bytes: zipSync({ notes: {}, GAME: bytesOf("G") }), images: [["GAME", "G"]] },
    { what: "a ZIP file of two members, neither an image: none",
      name: "two.zip", bytes: zipSync({ "a.txt": bytesOf("A"), "b.bin": bytesOf("B") }), images: [] },
    { what: "a ZIP member named in UTF-8 with its flag",
      name: "utf8.zip", bytes: zipSync({ [kShiftJisText]: bytesOf("U") }), images: [[kShiftJisText, "U"]] },
    { what: "a ZIP member named in Shift_JIS without the flag, beside one in ASCII",
      name: "sjis.zip", bytes: shiftJisZip({ x: { "b.d88": bytesOf("B") } }),
      images: [["b.d88", "B"], [kShiftJisText, "S"]] },
    { what: "a gzip file without a name in its header: the file's name without .gz",
      name: "GAME.D88.GZ", bytes: gzip("G"), images: [["GAME.D88", "G"]] },
    { what: "a .tgz file without a name in its header",
      name: "disk.tgz", bytes: gzip("T"), images: [["disk.tar", "T"]] },
    { what: "a file named .gz alone",
      name: ".gz", bytes: gzip("I"), images: [["image.d88", "I"]] },
    { what: "a gzip header's empty name: the file's name",
      name: "game.d88.gz", bytes: gzip("G", { name: [] }), images: [["game.d88", "G"]] },
    { what: "a gzip header's name in Shift_JIS after an extra field, without its folder",
      name: "x.gz", bytes: gzip("S", { extra: [1, 2, 3, 0, 5], name: [...bytesOf("dir/"), ...kShiftJisName] }),
      images: [[kShiftJisText, "S"]] },
    { what: "a file that is no archive", name: "game.d88", bytes: bytesOf("D88 bytes"), images: null },
    { what: "a ZIP file that does not unpack", name: "bad.zip",
      bytes: Uint8Array.from([0x50, 0x4b, 0x03, 0x04, ...new Array(40).fill(0xff)]), images: null },
    { what: "a gzip file that does not unpack", name: "bad.gz",
      bytes: Uint8Array.from([0x1f, 0x8b, 0x08, 0, 0, 0, 0, 0, 0, 3, ...new Array(40).fill(0xff)]), images: null },
  ];
  for (const { what, name, bytes, images } of cases) {
    const found = await unpacked(name, bytes);
    const shown = found === null ? null : Array.from(found, (image) => [image.name, textOf(image.bytes)]);
    assert.deepEqual(shown, images, what);
  }
});

test("edited files: a second download's name taken for d88pick's and said, two files for one name " +
  "said, other names left out", async () => {
  const readEdited = pageScripts("page/parts.js", "page/patcher_page.js", "page/put_panel.js")(
    "PutPanel.readEdited");
  const wanted = new Set(["DEMO", "P1", "M2", "M6"]);
  const cases = [
    { what: "the names of a second download",
      chosen: ["M2 (1)", "P1.bin", "M6(1)", "DEMO (12).bin", "M6 (1)"],
      edited: { M2: "M2 (1)", P1: "P1.bin", M6: "M6(1)", DEMO: "DEMO (12).bin" },
      renamed: [["M2 (1)", "M2"], ["P1.bin", "P1"], ["M6(1)", "M6"], ["DEMO (12).bin", "DEMO"],
        ["M6 (1)", "M6"]],
      leftOut: [], twice: [["M6(1)", "M6 (1)"]] },
    { what: "a name and its second download: the first chosen is read",
      chosen: ["M2", "M2 (1)", "P1.bin", "P1"], edited: { M2: "M2", P1: "P1.bin" },
      renamed: [["M2 (1)", "M2"], ["P1.bin", "P1"]], leftOut: [], twice: [["M2", "M2 (1)"], ["P1.bin", "P1"]] },
    { what: "another disk's download, names d88pick did not leave, and other names",
      chosen: ["disk0-DEMO", "M3", "M3 (1)", "M2 (1) (2)", "M22", "P1.BIN", "readme.txt", "M2"],
      edited: { M2: "M2" }, renamed: [],
      leftOut: ["disk0-DEMO", "M3", "M3 (1)", "M2 (1) (2)", "M22", "P1.BIN", "readme.txt"], twice: [] },
  ];
  for (const { what, chosen, ...expected } of cases) {
    // Each file holds its own name, which tells which one was read.
    const files = chosen.map((name) => ({ name, arrayBuffer: async () => bytesOf(name).buffer }));
    const found = await readEdited(files, wanted);
    assert.deepEqual({
      edited: Object.fromEntries(Object.entries(found.edited).map(([name, bytes]) => [name, textOf(bytes)])),
      renamed: Array.from(found.renamed, (pair) => Array.from(pair)),
      leftOut: Array.from(found.leftOut),
      twice: Array.from(found.twice, (pair) => Array.from(pair)),
    }, expected, what);
  }
});

test("what the page saves: the new image named after the image, and the files' .zip", () => {
  const run = pageScripts("page/engine.js", "page/parts.js", "page/downloads.js", "page/patcher_page.js",
    "page/put_panel.js");
  const newImageName = run("D88Engine.newImageName");
  const zipName = run("Downloads.zipName");
  for (const [image, newImage, zip] of [
    ["game.d88", "game-new.d88", "game-files.zip"],
    ["my.game.D77", "my.game-new.D77", "my.game-files.zip"],
    ["game", "game-new.d88", "game-files.zip"],
    ["", "image-new.d88", "d88pick-files.zip"],
  ]) {
    assert.deepEqual([newImageName(image), zipName(image)], [newImage, zip], image);
  }
  // A patcher page is named after its patch.
  const pageName = run("PatcherPage.pageName");
  for (const [patch, page] of [["game-patch.json", "game-patch.html"], ["FIX.JSON", "FIX.html"],
    ["fix", "fix.html"], [".json", "patch.html"], ["a.json.json", "a.json.html"]]) {
    assert.equal(pageName(patch), page, patch);
  }
});

test("the report's form as the view reads it: fields unescaped, rows and runs, a run of disks, " +
  "notes in their places", () => {
  const read = pageScripts("page/report_form.js")("ReportForm.read");
  const form = [
    "disk\t0\t1\t0\t4096\tA\\tB\\\\\t1\t41094220\t0\t2D\t0\toff\t164\t-1\tprogram\tcut\t1\t80",
    "note\tdisk\tone-side\tone side\t片面",
    "row\t0\t16\t0\t################\t0\t0",
    "id\t0\t0\t17\t1",
    "mark\t3\t168\tdata CRC error\t1\tsingle",
    "note\tend\timage-ends\tthe image ends\tイメージが終わる",
    "run\t2\t2:16 4:16+",
    "slots\t\t6-79",
    "dfile\tDEMO\t2\t1\t0\t1\t4096\t768\t3\t4\t2",
    "note\tstop\tslot-empty\tslot 3 holds no records\tスロット 3 にレコードがない",
    "joins\t1",
    "joins\t2",
    "file\t8192\t1\t1\t0\t2\t#x",
    "note\timage\tzip-archive\ta ZIP\tZIP",
    "result\tDEMO\t0\t4096\t768\t",
    "result\tP1\t2\t2048\t2048\t0,1",
  ].join("\n");
  const view = JSON.parse(JSON.stringify(read(`${form}\n`)));
  assert.deepEqual({ ...view, disks: undefined }, {
    size: 8192, distinctDisks: 1, zeroPadding: true, readError: false, status: 2, letters: ["#", "x"],
    notes: [{ code: "zip-archive", en: "a ZIP", ja: "ZIP" }],
    files: [{ name: "DEMO", disk: 0, length: 4096, read: 768, replaced: [] },
      { name: "P1", disk: 2, length: 2048, read: 2048, replaced: [0, 1] }],
    disks: undefined });
  const [disk] = view.disks;
  assert.equal(view.disks.length, 1);
  assert.deepEqual([disk.index, disk.last, disk.count, disk.name, disk.nameHex, disk.sameOffsetAs,
    disk.identifyingByte, disk.passedOver], [0, 2, 3, "A\tB\\", "41094220", null, 80, false]);
  assert.deepEqual(disk.notes, [{ code: "one-side", en: "one side", ja: "片面" }]);
  assert.deepEqual(disk.groups, [
    { row: { slot: 0, records: 16, full: false, cells: "################", oddUnnamed: 0,
      markedUnnamed: 0, ids: [{ c: 0, h: 0, r: 17, n: 1 }],
      marked: [{ r: 3, status: 168, statusName: "data CRC error", deleted: true, density: "single" }],
      notes: [], end: { code: "image-ends", en: "the image ends", ja: "イメージが終わる" } } },
    { run: { step: 2, rows: [{ slot: 2, records: 16, full: false }, { slot: 4, records: 16, full: true }] } },
  ]);
  assert.deepEqual([disk.slotsOutside, disk.slotsPastEnd], ["", "6-79"]);
  assert.deepEqual(disk.files, [{ name: "DEMO", slot: 2, c: 1, h: 0, r: 1, length: 4096, read: 768,
    stopSlot: 3, stopR: 4, marked: 2, notes: [],
    stop: { code: "slot-empty", en: "slot 3 holds no records", ja: "スロット 3 にレコードがない" } }]);
});

test("the summary's stand-ins for its digests are replaced in the digest columns alone", () => {
  const filled = pageScripts("page/digests.js")("SummaryDigests.filled");
  const stand = (k) => `d88dd88d${k.toString(16).padStart(8, "0")}${"0".repeat(48)}`;
  const made = ["a".repeat(64), "b".repeat(64), "c".repeat(64)];
  const header = "path\tdisks\timage_sha256\tdisk_sha256\tfile_sha256\n";
  // A path that spells a stand-in is the path, and stays as it is.
  const line = [stand(1), "2", stand(0), `${stand(1)},-`, `DEMO:${stand(2)},P1:-`].join("\t");
  assert.equal(filled(header, line, made),
    [stand(1), "2", made[0], `${made[1]},-`, `DEMO:${made[2]},P1:-`].join("\t"));
});

test("disk names as the view spells them: no text escaped, bytes that do not decode by their values", () => {
  const shownName = pageScripts("page/parts.js", "page/map_view.js", "page/disk_view.js")("DiskView.shownName");
  for (const [disk, spelt] of [
    [{ name: "GAME" }, "“GAME”"],
    [{ name: "", nameHex: "" }, "page:no-name"],
    [{ name: "A\u0001B\u007f\u0085\ue000ゲーム\u001f" }, "“A\\x01B\\x7f\\x85\\ue000ゲーム\\x1f”"],
    [{ name: null, nameHex: "41ff1f7e20" }, "page:not-shift-jis “A\\xff\\x1f~ ”"],
  ]) {
    assert.equal(shownName(disk), spelt, JSON.stringify(disk));
  }
});

// A patcher's block as the page writes it and reads it back: the
// attributes' values escaped as HTML, the patch's bytes in base64 on one
// line, no title where it has none; and put before the body's last end.
test("a patcher's block: written with its values escaped and the patch in base64, read back as " +
  "written, put before the body's last end", () => {
  const run = pageScripts("page/patcher_page.js");
  const [blockOf, read, withBlock] = ["blockOf", "read", "withBlock"].map((name) => run(`PatcherPage.${name}`));
  const digest = (letter) => letter.repeat(64);
  const every = Uint8Array.from({ length: 256 }, (_, i) => i);
  for (const { what, patch, attributes } of [
    { what: "a title and a name of the characters HTML escapes",
      patch: { name: "a&b\"<c>.json", title: "Fix & <ゲーム> \"1\" 'x'", bytes: every },
      attributes: 'data-name="a&amp;b&quot;&lt;c&gt;.json" data-encoding="base64" ' +
        'data-title="Fix &amp; &lt;ゲーム&gt; &quot;1&quot; \'x\'" ' },
    { what: "no title", patch: { name: "p.json", title: "", bytes: every.subarray(0, 1) },
      attributes: 'data-name="p.json" data-encoding="base64" ' },
    { what: "no bytes", patch: { name: "p.json", bytes: new Uint8Array() },
      attributes: 'data-name="p.json" data-encoding="base64" ' },
  ]) {
    const block = blockOf({ ...patch, pageSha: digest("a"), patchSha: digest("b") });
    assert.equal(block, '<script type="application/json" id="d88-patch" ' + attributes +
      `data-page-sha256="${digest("a")}" data-patch-sha256="${digest("b")}">` +
      `${Buffer.from(patch.bytes).toString("base64")}</script>\n`, what);
  }

  // As the browser hands the block over: the values unescaped.
  const bytesRead = (dataset, text) => {
    const found = read({ dataset, textContent: text });
    return { ...found, bytes: found.bytes && Array.from(found.bytes) };
  };
  const base64 = Buffer.from(every).toString("base64");
  const recorded = { name: "p.json", encoding: "base64", pageSha256: digest("A"), patchSha256: digest("c") };
  for (const { what, dataset, text, expected } of [
    { what: "base64, broken over lines; the digests in lowercase", dataset: { ...recorded, title: "T & U" },
      text: `\n${base64.slice(0, 100)}\n  ${base64.slice(100)}\n`,
      expected: { name: "p.json", title: "T & U", pageSha: digest("a"), patchSha: digest("c"),
        bytes: Array.from(every) } },
    { what: "JSON as text, as before the encoding", dataset: { name: "old.json" }, text: "{\"ゲ\": 1}",
      expected: { name: "old.json", title: "", pageSha: null, patchSha: null,
        bytes: Array.from(Buffer.from("{\"ゲ\": 1}")) } },
    { what: "no name, and digests that are none", dataset: { encoding: "base64", pageSha256: "ab",
      patchSha256: digest("g") }, text: "AAE=",
    expected: { name: "patch.json", title: "", pageSha: null, patchSha: null, bytes: [0, 1] } },
    { what: "an encoding it does not know", dataset: { ...recorded, encoding: "hex" }, text: "00",
      expected: { name: "p.json", title: "", pageSha: digest("a"), patchSha: digest("c"),
        problem: 'no encoding "hex"', bytes: undefined } },
  ]) {
    assert.deepEqual(bytesRead(dataset, text), expected, what);
  }
  assert.ok(bytesRead(recorded, "not*base64").problem, "base64 that is none is a problem");

  assert.equal(withBlock("<body><p>a</body>b</body></html>", "[B]\n"), "<body><p>a</body>b[B]\n</body></html>");
  assert.throws(() => withBlock("<html></html>", "[B]\n"), /the page has no end of its body/);
});
