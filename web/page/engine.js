"use strict";
// The project's own C++ in WebAssembly (web/d88web.cpp): d88pick's run with
// its files and lines kept in memory, and d88info's JSON report. The image
// goes into emscripten's in-memory file system and is read there, so nothing
// leaves the page. The WebAssembly bytes are inside the page and handed to
// the loader, which would otherwise fetch them.
const D88Engine = (() => {
  const kStdout = 1;
  let loading = null;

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
      });
    }
    return loading;
  }

  // d88pick's lines are Shift_JIS, as the command writes them into a pipe.
  const shiftJis = new TextDecoder("shift_jis");
  // A name that does not decode is null, as d88info has it.
  const strictShiftJis = new TextDecoder("shift_jis", { fatal: true });

  function bytesOfHex(hex) {
    const bytes = new Uint8Array(hex.length / 2);
    for (let i = 0; i < bytes.length; ++i) bytes[i] = parseInt(hex.substr(2 * i, 2), 16);
    return bytes;
  }

  function decodeName(hex) {
    try {
      return strictShiftJis.decode(bytesOfHex(hex));
    } catch {
      return null;
    }
  }

  // Every object of the report that carries a name's raw bytes (name_hex)
  // gets its name decoded here: the WebAssembly's C library has no Shift_JIS
  // converter.
  function decodeNames(value) {
    if (Array.isArray(value)) {
      value.forEach(decodeNames);
    } else if (value !== null && typeof value === "object") {
      if (typeof value.name_hex === "string") value.name = decodeName(value.name_hex);
      Object.values(value).forEach(decodeNames);
    }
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

  function collectLines(m) {
    const lines = [];
    const count = m._d88web_line_count();
    for (let i = 0; i < count; ++i) {
      const text = m._d88web_line_text(i);
      const bytes = m.HEAPU8.subarray(text, text + m._d88web_line_length(i));
      lines.push({
        stream: m._d88web_line_stream(i) === kStdout ? "stdout" : "stderr",
        text: shiftJis.decode(bytes).replace(/\n$/, ""),
      });
    }
    return lines;
  }

  // A path of the in-memory file system for the image, after its own name
  // where that is a plain one.
  function imagePath(name) {
    const plain = typeof name === "string" && /^[\w.-]{1,100}$/.test(name) && !/^\.+$/.test(name);
    return "/" + (plain ? name : "image.d88");
  }

  // d88pick's run and d88info's report on the image bytes: the exit status,
  // the files that remain with the disk each comes from, every line with its
  // stream, and the parsed report.
  async function run(bytes, name) {
    if (!(bytes instanceof Uint8Array)) throw new TypeError("the image must be a Uint8Array");
    const m = await load();
    const path = imagePath(name);
    m.FS.writeFile(path, bytes);
    try {
      const status = m.ccall("d88web_cut", "number", ["string"], [path]);
      const files = collectFiles(m);
      const lines = collectLines(m);
      const text = m.UTF8ToString(m.ccall("d88web_report", "number", ["string"], [path]));
      const report = text ? JSON.parse(text) : null;
      decodeNames(report);
      return { status, files, lines, report };
    } finally {
      m.FS.unlink(path);
    }
  }

  return { load, run };
})();

// The interface for scripts and tests: d88pick's run on image bytes, with
// its lines of standard output and standard error as text.
window.d88pick = {
  async cut(bytes) {
    const { status, files, lines, report } = await D88Engine.run(bytes);
    return { status, files, messages: lines.map((line) => line.text), report };
  },
};
