"use strict";
// SHA-256 as d88info --hash gives it: the browser's WebCrypto where the page
// is a secure context (file:// and https are), else the hashing library
// bundled into the page from npm; and the summary's stand-ins for its
// digests (web/web_summary.cpp) replaced by the digests made here.
const Sha256 = (() => {
  const hexOf = (bytes) => Array.from(bytes, (byte) => byte.toString(16).padStart(2, "0")).join("");

  // The digest of bytes in lowercase hex. WebCrypto copies the bytes as it
  // is called, so they may change once it returns.
  async function hex(bytes) {
    if (globalThis.crypto && crypto.subtle) {
      return hexOf(new Uint8Array(await crypto.subtle.digest("SHA-256", bytes)));
    }
    return hexOf(nobleHashes.sha256(bytes));
  }

  return { hex };
})();

const SummaryDigests = (() => {
  const kStandIn = /^d88dd88d([0-9a-f]{8})0{48}$/;

  // The summary's line with the digests in the columns the header names
  // *_sha256: each stand-in for digest k replaced by made[k].
  function filled(header, line, made) {
    const names = header.replace(/\n$/, "").split("\t");
    return line.split("\t").map((column, i) => {
      if (!/sha256$/.test(names[i] || "")) return column;
      return column.replace(/[0-9a-f]{64}/g, (digest) => {
        const standIn = kStandIn.exec(digest);
        return standIn ? made[parseInt(standIn[1], 16)] : digest;
      });
    }).join("\t");
  }

  return { filled };
})();
