"use strict";
// The project's own C++ in WebAssembly (web/d88web.cpp): d88pick's run with
// its files and lines kept in memory, d88info's JSON report, and d88put's put
// of edited files, its new image made in memory. The image goes into
// emscripten's in-memory file system and is read there, so nothing leaves the
// page. The WebAssembly bytes are inside the page and handed to the loader,
// which would otherwise fetch them.
const D88Engine = (() => {
  const kStdout = 1;
  // Where the image lies in the in-memory file system; the commands' lines
  // and the report name it by its own name instead.
  const kImagePath = "/image.d88";
  const kUnnamed = "image.d88";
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
        return m;
      });
    }
    return loading;
  }

  // d88pick's lines are Shift_JIS, as the command writes them into a pipe;
  // d88put's are UTF-8.
  const shiftJis = new TextDecoder("shift_jis");
  const utf8 = new TextDecoder("utf-8");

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

  // A command's lines through its accessors (d88web_line_* or
  // d88web_put_line_*), each with its stream.
  function collectLines(m, prefix, decoder) {
    const lines = [];
    const count = m[`${prefix}count`]();
    for (let i = 0; i < count; ++i) {
      const text = m[`${prefix}text`](i);
      const bytes = m.HEAPU8.subarray(text, text + m[`${prefix}length`](i));
      lines.push({
        stream: m[`${prefix}stream`](i) === kStdout ? "stdout" : "stderr",
        text: decoder.decode(bytes).replace(/\n$/, ""),
      });
    }
    return lines;
  }

  function checkBytes(bytes, what) {
    if (!(bytes instanceof Uint8Array)) throw new TypeError(`${what} must be a Uint8Array`);
  }

  // The image in the in-memory file system for the length of work(m).
  async function withImage(bytes, work) {
    checkBytes(bytes, "the image");
    const m = await load();
    // The file system reads the caller's bytes where they are, rather than a
    // copy of them: nothing here writes to the image.
    m.FS.writeFile(kImagePath, bytes, { canOwn: true });
    try {
      return work(m);
    } finally {
      m.FS.unlink(kImagePath);
    }
  }

  // d88pick's run and d88info's report on the image bytes: the exit status,
  // the files that remain with the disk each comes from, every line with its
  // stream, and the parsed report, which names the image by name.
  function run(bytes, name = kUnnamed) {
    return withImage(bytes, (m) => {
      const status = m.ccall("d88web_cut", "number", ["string"], [kImagePath]);
      const files = collectFiles(m);
      const lines = collectLines(m, "_d88web_line_", shiftJis);
      const text = m.UTF8ToString(m.ccall("d88web_report", "number", ["string", "string"],
        [kImagePath, String(name)]));
      return { status, files, lines, report: text ? JSON.parse(text) : null };
    });
  }

  // The new image's name after the image's: game.d88 gives game-new.d88.
  function newImageName(name) {
    const dot = name.lastIndexOf(".");
    return dot > 0 ? `${name.slice(0, dot)}-new${name.slice(dot)}` : `${name || "image"}-new.d88`;
  }

  // d88put IMAGE NEW on the image bytes, with the edited files by name as its
  // folder would hold them: its exit status, the new image (null when it
  // writes none), NEW's name and every line with its stream.
  function put(bytes, edited, name = kUnnamed) {
    if (edited === null || typeof edited !== "object") {
      throw new TypeError("the edited files must be an object of names and Uint8Arrays");
    }
    const entries = Object.entries(edited);
    entries.forEach(([fileName, data]) => checkBytes(data, `the edited file ${fileName}`));
    const imageName = String(name);
    const newName = newImageName(imageName);
    return withImage(bytes, (m) => {
      m._d88web_put_clear();
      try {
        for (const [fileName, data] of entries) {
          const room = m.ccall("d88web_put_room", "number", ["string", "number"],
            [fileName, data.length]);
          m.HEAPU8.set(data, room);
        }
        const status = m.ccall("d88web_put", "number", ["string", "string", "string"],
          [kImagePath, imageName, newName]);
        const length = m._d88web_put_image_length();
        const data = m._d88web_put_image_data();
        const image = length < 0 ? null : m.HEAPU8.slice(data, data + length);
        return { status, image, name: newName, lines: collectLines(m, "_d88web_put_line_", utf8) };
      } finally {
        m._d88web_put_clear();
      }
    });
  }

  // The words of the views and the page in both languages, as the C++ gives
  // them (Words.use); null before load is done.
  const viewWords = () => words;

  return { load, run, put, newImageName, viewWords };
})();

// The interface for scripts and tests: d88pick's run and d88put's put on
// image bytes, with their lines of standard output and standard error as
// text. The optional name is the image's, as the report and d88put's lines
// call it.
window.d88pick = {
  async cut(bytes, name) {
    const { status, files, lines, report } = await D88Engine.run(bytes, name);
    return { status, files, messages: lines.map((line) => line.text), report };
  },
  async put(image, edited, name) {
    const result = await D88Engine.put(image, edited, name);
    return { status: result.status, image: result.image, name: result.name,
      messages: result.lines.map((line) => line.text) };
  },
};
