"use strict";
// The project's own C++ in WebAssembly (web/d88web.cpp and the web_*.cpp
// beside it): d88pick's run with its files and lines kept in memory,
// d88info's report as the view's form (ReportForm) and as its JSON document,
// d88put's put of edited files, d88diff's comparison and d88info's summary.
// Each image goes into emscripten's in-memory file system and is read there,
// so nothing leaves the page. The WebAssembly bytes are inside the page and
// handed to the loader, which would otherwise fetch them.
const D88Engine = (() => {
  // Where the images lie in the in-memory file system; the commands' lines
  // and documents name them by their own names instead.
  const kImagePath = "/image.d88";
  const kOtherPath = "/other.d88";
  const kUnnamed = "image.d88";
  let module = null;  // once loaded
  let loading = null;
  let words = null;  // of the views, from the C++ (d88web_words), once loaded

  function embeddedWasm() {
    const text = document.getElementById("d88-wasm").textContent.trim();
    const binary = atob(text);
    const bytes = new Uint8Array(binary.length);
    for (let i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
    return bytes;
  }

  function load() {
    if (!loading) {
      loading = createD88Module({
        wasmBinary: embeddedWasm(),
        print: (text) => console.log(text),
        printErr: (text) => console.warn(text),
      }).then((m) => {
        words = JSON.parse(m.UTF8ToString(m._d88web_words()));
        module = m;
        return m;
      });
    }
    return loading;
  }

  // d88pick's lines are Shift_JIS, as the command writes them into a pipe;
  // the other commands' are UTF-8.
  const shiftJis = new TextDecoder("shift_jis");
  const utf8 = new TextDecoder("utf-8");

  // The last call's lines, each with its stream: "1" or "2", the line, a
  // line end (web/web_engine.h).
  function transcript(m, decoder = utf8) {
    const start = m._d88web_transcript();
    const bytes = m.HEAPU8.subarray(start, start + m._d88web_transcript_length());
    const lines = [];
    for (let at = 0; at < bytes.length;) {
      let end = bytes.indexOf(0x0a, at);
      if (end < 0) end = bytes.length;
      lines.push({ stream: bytes[at] === 0x31 ? "stdout" : "stderr",
        text: decoder.decode(bytes.subarray(at + 1, end)) });
      at = end + 1;
    }
    return lines;
  }

  function collectFiles(m) {
    const files = [];
    const count = m._d88web_file_count();
    for (let i = 0; i < count; ++i) {
      const data = m._d88web_file_data(i);
      files.push({
        name: m.UTF8ToString(m._d88web_file_name(i)),
        disk: m._d88web_file_disk(i),
        bytes: m.HEAPU8.slice(data, data + m._d88web_file_length(i)),
      });
    }
    return files;
  }

  function checkBytes(bytes, what) {
    if (!(bytes instanceof Uint8Array)) throw new TypeError(`${what} must be a Uint8Array`);
  }

  // The image at path in the in-memory file system for the length of work();
  // the file system reads the caller's bytes where they are, rather than a
  // copy of them: nothing here writes to an image.
  function withFile(m, path, bytes, work) {
    m.FS.writeFile(path, bytes, { canOwn: true });
    try {
      return work();
    } finally {
      m.FS.unlink(path);
    }
  }

  async function withImage(bytes, work) {
    checkBytes(bytes, "the image");
    const m = await load();
    return withFile(m, kImagePath, bytes, () => work(m));
  }

  const text = (m, pointer) => m.UTF8ToString(pointer);

  // d88info --json on the image, as text: "" where it cannot be opened.
  function reportText(bytes, name) {
    return withFile(module, kImagePath, bytes, () => text(module, module.ccall("d88web_report",
      "number", ["string", "string"], [kImagePath, String(name)])));
  }

  // d88pick's run on the image bytes: the exit status, the files that remain
  // with the disk each comes from and every line with its stream; with view,
  // the report as the view draws it too. The report's JSON document, parsed,
  // is made when it is first asked for.
  function run(bytes, name = kUnnamed, { view = false } = {}) {
    return withImage(bytes, (m) => {
      const status = m.ccall("d88web_cut", "number", ["string"], [kImagePath]);
      const result = { status, files: collectFiles(m), lines: transcript(m, shiftJis) };
      if (view) {
        const form = text(m, m.ccall("d88web_view", "number", ["string", "string"],
          [kImagePath, String(name)]));
        result.view = form ? ReportForm.read(form) : null;
      }
      let report;
      Object.defineProperty(result, "report", { enumerable: true, get() {
        if (report === undefined) {
          const json = reportText(bytes, name);
          report = json ? JSON.parse(json) : null;
        }
        return report;
      } });
      result.reportText = () => reportText(bytes, name);
      return result;
    });
  }

  // The new image's name after the image's: game.d88 gives game-new.d88.
  function newImageName(name) {
    const dot = name.lastIndexOf(".");
    return dot > 0 ? `${name.slice(0, dot)}-new${name.slice(dot)}` : `${name || "image"}-new.d88`;
  }

  function checkEdited(edited) {
    if (edited === null || typeof edited !== "object") {
      throw new TypeError("the edited files must be an object of names and Uint8Arrays");
    }
    const entries = Object.entries(edited);
    entries.forEach(([fileName, data]) => checkBytes(data, `the edited file ${fileName}`));
    return entries;
  }

  // The edited files handed over to the put, by name.
  function handOver(m, entries) {
    m._d88web_put_clear();
    for (const [fileName, data] of entries) {
      const room = m.ccall("d88web_put_room", "number", ["string", "number"], [fileName, data.length]);
      m.HEAPU8.set(data, room);
    }
  }

  // d88put IMAGE NEW on the image bytes, with the edited files by name as its
  // folder would hold them: its exit status, the new image (null when it
  // writes none), NEW's name and every line with its stream.
  function put(bytes, edited, name = kUnnamed) {
    const entries = checkEdited(edited);
    const imageName = String(name);
    const newName = newImageName(imageName);
    return withImage(bytes, (m) => {
      try {
        handOver(m, entries);
        const status = m.ccall("d88web_put", "number", ["string", "string", "string"],
          [kImagePath, imageName, newName]);
        const length = m._d88web_put_image_length();
        const data = m._d88web_put_image_data();
        const image = length < 0 ? null : m.HEAPU8.slice(data, data + length);
        return { status, image, name: newName, lines: transcript(m) };
      } finally {
        m._d88web_put_clear();
      }
    });
  }

  // A patch's name as it may stand in the page's patch folder.
  const patchFileName = (name) => {
    const base = String(name).replace(/^.*[\\/]/, "");
    return base && base !== "." && base !== ".." ? base : "patch.json";
  };

  // d88put --patch PATCH IMAGE NEW on the image bytes, with the patch's bytes
  // (its JSON) called patchName: its exit status, the new image (null where
  // it writes none), NEW's name and every line with its stream.
  function patch(bytes, patchBytes, name = kUnnamed, patchName = "patch.json") {
    checkBytes(patchBytes, "the patch");
    const imageName = String(name);
    const newName = newImageName(imageName);
    const file = patchFileName(patchName);
    return withImage(bytes, (m) => {
      if (!m.FS.analyzePath("/patch").exists) m.FS.mkdir("/patch");
      return withFile(m, `/patch/${file}`, patchBytes, () => {
        const status = m.ccall("d88web_patch", "number", ["string", "string", "string", "string"],
          [kImagePath, imageName, newName, file]);
        const length = m._d88web_put_image_length();
        const data = m._d88web_put_image_data();
        const image = length < 0 ? null : m.HEAPU8.slice(data, data + length);
        return { status, image, name: newName, lines: transcript(m) };
      });
    });
  }

  // d88put --make-patch PATCH IMAGE with the edited files by name: its exit
  // status, its lines, and the patch's JSON ("" where it makes none).
  function makePatch(bytes, edited, name = kUnnamed, patchName = "patch.json") {
    const entries = checkEdited(edited);
    return withImage(bytes, (m) => {
      try {
        handOver(m, entries);
        const status = m.ccall("d88web_make_patch", "number", ["string", "string", "string"],
          [kImagePath, String(name), String(patchName)]);
        return { status, lines: transcript(m), json: text(m, m._d88web_made_patch()) };
      } finally {
        m._d88web_put_clear();
      }
    });
  }

  // d88diff A B on two images' bytes, named as given: its status, its lines,
  // its JSON document ("" where it writes none) and, with patchName, the
  // patch --patch writes under that name (null where it writes none).
  async function diff(a, b, nameA = "a.d88", nameB = "b.d88", patchName = "") {
    checkBytes(a, "image A");
    checkBytes(b, "image B");
    const m = await load();
    return withFile(m, kImagePath, a, () => withFile(m, kOtherPath, b, () => {
      const status = m.ccall("d88web_diff", "number", ["string", "string", "string", "string",
        "string"], [kImagePath, kOtherPath, String(nameA), String(nameB), String(patchName)]);
      const patch = text(m, m._d88web_diff_patch());
      return { status, lines: transcript(m), json: text(m, m._d88web_diff_json()),
        patch: patchName && patch ? patch : null };
    }));
  }

  // The bytes of each digest of the last summary, hashed by the browser.
  async function digests(m) {
    const count = m._d88web_digest_count();
    const made = [];
    for (let i = 0; i < count; ++i) {
      const data = m._d88web_digest_data(i);
      made.push(Sha256.hex(m.HEAPU8.subarray(data, data + m._d88web_digest_length(i))));
    }
    return Promise.all(made);
  }

  // d88info --summary IMAGE... (with --hash where hashed) on [{name, bytes}]:
  // the header and a line an image, and the lines on standard error, with
  // d88info's status: 0 when every report was made whole, 1 when no image
  // could be opened, 2 when some report was not made or not whole.
  async function summary(images, hashed = false) {
    if (!Array.isArray(images)) throw new TypeError("the images must be an array of {name, bytes}");
    images.forEach((entry, i) => checkBytes(entry && entry.bytes, `image ${i}`));
    const m = await load();
    const lines = [{ stream: "stdout", text: text(m, m._d88web_summary_header(hashed ? 1 : 0)) }];
    const rows = [];
    let allDone = true;
    let noneOpened = true;
    for (const entry of images) {
      const row = withFile(m, kImagePath, entry.bytes, () => text(m, m.ccall("d88web_summary",
        "number", ["string", "string", "number"], [kImagePath, String(entry.name), hashed ? 1 : 0])));
      const errors = transcript(m);
      let line = row.replace(/\n$/, "");
      if (hashed) line = SummaryDigests.filled(lines[0].text, line, await digests(m));
      const opened = !errors.some((error) => error.text.startsWith("d88info: cannot open "));
      allDone = allDone && opened && !errors.length;
      noneOpened = noneOpened && !opened;
      rows.push({ name: String(entry.name), line, errors });
      lines.push({ stream: "stdout", text: line }, ...errors);
    }
    lines[0].text = lines[0].text.replace(/\n$/, "");
    return { status: allDone ? 0 : noneOpened ? 1 : 2, lines, rows };
  }

  // The words of the views and the page in both languages, as the C++ gives
  // them (Words.use); null before load is done.
  const viewWords = () => words;

  return { load, run, put, patch, makePatch, diff, summary, newImageName, viewWords };
})();
