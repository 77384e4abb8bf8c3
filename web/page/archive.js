"use strict";
// The images inside a ZIP or gzip file, unpacked in the page before the
// engine sees them: a ZIP file's members named as images (or its one
// member), a gzip file's one member; each under its own name, without its
// folders.
const Archive = (() => {
  const shiftJis = new TextDecoder("shift_jis");
  const utf8 = new TextDecoder("utf-8");

  // The names of a ZIP file's members, in the order of its central
  // directory: as UTF-8 where a member's flag says so, else as Shift_JIS;
  // each under the name fflate gives it (UTF-8, or a byte a character).
  function zipNames(bytes) {
    const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
    const names = new Map();
    let end = -1;
    for (let i = bytes.length - 22; i >= Math.max(0, bytes.length - 22 - 0xffff); --i) {
      if (view.getUint32(i, true) === 0x06054b50) { end = i; break; }
    }
    if (end < 0) return names;
    let at = view.getUint32(end + 16, true);
    for (let n = view.getUint16(end + 10, true); n > 0 && at + 46 <= bytes.length; --n) {
      if (view.getUint32(at, true) !== 0x02014b50) break;
      const flagged = (view.getUint16(at + 8, true) & 0x800) !== 0;
      const length = view.getUint16(at + 28, true);
      const raw = bytes.subarray(at + 46, at + 46 + length);
      const key = flagged ? utf8.decode(raw) : String.fromCharCode(...raw);
      names.set(key, flagged ? key : shiftJis.decode(raw));
      at += 46 + length + view.getUint16(at + 30, true) + view.getUint16(at + 32, true);
    }
    return names;
  }

  const isImageName = (name) => /\.(d88|d77|d68)$/i.test(name);
  const baseName = (name) => name.replace(/^.*\//, "");

  // The images of a ZIP file: its members named as images, or its one member.
  function zipImages(bytes) {
    const names = zipNames(bytes);
    const files = Object.entries(fflate.unzipSync(bytes))
      .filter(([key]) => !key.endsWith("/"))
      .map(([key, data]) => ({ name: names.get(key) ?? key, bytes: data }));
    const images = files.filter((file) => isImageName(file.name));
    return images.length || files.length !== 1 ? images : files;
  }

  // A gzip file's one member, named as its header names it, or after the
  // file without its .gz.
  async function gzipImage(name, bytes) {
    const stream = new Blob([bytes]).stream().pipeThrough(new DecompressionStream("gzip"));
    const data = new Uint8Array(await new Response(stream).arrayBuffer());
    let member = name.replace(/\.gz$/i, "").replace(/\.tgz$/i, ".tar") || "image.d88";
    if (bytes[3] & 0x08) {
      let at = 10 + (bytes[3] & 0x04 ? 2 + (bytes[10] | (bytes[11] << 8)) : 0);
      const start = at;
      while (at < bytes.length && bytes[at] !== 0) ++at;
      if (at > start) member = shiftJis.decode(bytes.subarray(start, at));
    }
    return [{ name: baseName(member), bytes: data }];
  }

  const isZip = (bytes) => bytes.length >= 4 && bytes[0] === 0x50 && bytes[1] === 0x4b &&
    bytes[2] === 0x03 && bytes[3] === 0x04;
  const isGzip = (bytes) => bytes.length >= 10 && bytes[0] === 0x1f && bytes[1] === 0x8b;

  // The images inside an archive the page opens, or null for any other file.
  // An archive that cannot be unpacked is shown as it is, as d88info
  // describes it.
  async function unpacked(name, bytes) {
    try {
      if (isZip(bytes)) return zipImages(bytes).map((file) => ({ ...file, name: baseName(file.name) }));
      if (isGzip(bytes)) return await gzipImage(name, bytes);
    } catch {
      return null;
    }
    return null;
  }

  return { unpacked };
})();
