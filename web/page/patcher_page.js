"use strict";
// A patcher page: this page with a patch inside, in a block of its own
// before the body's last end tag:
//
//   <script type="application/json" id="d88-patch" data-name="NAME"
//     data-encoding="base64" data-title="TITLE" data-page-sha256="HEX"
//     data-patch-sha256="HEX">BASE64
//
// and the script's end tag, on one line, then a line end; the attributes'
// values HTML-escaped, data-title left out where there is no title. data-page-sha256 is the
// SHA-256 of the page as built, without any block, and data-patch-sha256
// that of the patch's bytes. The block is no script the policy names, so
// the policy stands as it is. A block without data-encoding holds the
// patch's JSON as text, as pages made before the encoding did.
//
// The page writes such a copy of itself from its own source: the markup
// the builder keeps, deflated, in the d88-source block (web/build_page.mjs),
// a piece between each two of its style and script elements, whose texts
// the browser keeps as written.
const PatcherPage = (() => {
  const encoder = new TextEncoder();

  const escaped = (text) => String(text).replace(/&/g, "&amp;").replace(/</g, "&lt;")
    .replace(/>/g, "&gt;").replace(/"/g, "&quot;");

  function base64(bytes) {
    let text = "";
    for (let i = 0; i < bytes.length; i += 0x8000) {
      text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
    }
    return btoa(text);
  }

  const unbase64 = (text) => Uint8Array.from(atob(text.replace(/\s+/g, "")), (ch) => ch.charCodeAt(0));

  // The block of a patch: {name, bytes, title, pageSha, patchSha}.
  function blockOf(patch) {
    const title = patch.title ? ` data-title="${escaped(patch.title)}"` : "";
    return `<script type="application/json" id="d88-patch" data-name="${escaped(patch.name)}" ` +
      `data-encoding="base64"${title} data-page-sha256="${patch.pageSha}" ` +
      `data-patch-sha256="${patch.patchSha}">${base64(patch.bytes)}<\/script>\n`;
  }

  // A page's text with the block put in before the body's last end tag,
  // which this script spells so as not to hold one itself: a tool that puts
  // a block before the first would put it in here.
  function withBlock(page, block) {
    const at = page.lastIndexOf("<\/body>");
    if (at < 0) throw new Error("the page has no end of its body");
    return page.slice(0, at) + block + page.slice(at);
  }

  // The patch a block holds, as {name, bytes, title, pageSha, patchSha}
  // (null for a digest it does not record), with a problem in place of the
  // bytes where they cannot be read.
  function read(block) {
    const { dataset } = block;
    const name = dataset.name || "patch.json";
    const recorded = (digest) => (/^[0-9a-f]{64}$/i.test(digest || "") ? digest.toLowerCase() : null);
    const patch = { name, title: dataset.title || "", pageSha: recorded(dataset.pageSha256),
      patchSha: recorded(dataset.patchSha256) };
    if (dataset.encoding === undefined) return { ...patch, bytes: encoder.encode(block.textContent) };
    if (dataset.encoding !== "base64") return { ...patch, problem: `no encoding "${dataset.encoding}"` };
    try {
      return { ...patch, bytes: unbase64(block.textContent) };
    } catch (error) {
      return { ...patch, problem: error.message || String(error) };
    }
  }

  // The patch this page carries, or null.
  function carried() {
    const block = document.getElementById("d88-patch");
    return block ? read(block) : null;
  }

  // The page as it was built, byte for byte, without any patch's block:
  // each piece of the kept markup after the text of the style or script
  // element that its predecessor opens.
  function source() {
    const kept = document.getElementById("d88-source");
    if (!kept) throw new Error("it keeps no markup of its own");
    const markup = JSON.parse(new TextDecoder().decode(fflate.inflateSync(unbase64(kept.textContent))));
    const texts = [...document.querySelectorAll("style, script")].filter((node) => node.id !== "d88-patch");
    const opens = markup.slice(0, -1).map((piece) => (/<(style|script)\b[^>]*>$/.exec(piece) || [])[1]);
    if (texts.length !== opens.length ||
      texts.some((node, i) => node.tagName.toLowerCase() !== opens[i])) {
      throw new Error(`its styles and scripts are not those it was built with`);
    }
    return markup.map((piece, i) => (i ? texts[i - 1].textContent : "") + piece).join("");
  }

  // The saved page's name after the patch's: game-patch.json gives
  // game-patch.html.
  const pageName = (patchName) => `${patchName.replace(/\.json$/i, "") || "patch"}.html`;

  // This page with the patch {name, bytes} inside, titled title (none
  // where it is empty): its name and bytes.
  async function make(name, bytes, title) {
    const page = source();
    const block = blockOf({ name, bytes, title, pageSha: await Sha256.hex(encoder.encode(page)),
      patchSha: await Sha256.hex(bytes) });
    return { name: pageName(name), bytes: encoder.encode(withBlock(page, block)) };
  }

  return { escaped, blockOf, withBlock, read, carried, source, pageName, make };
})();

// The form that saves a patcher page of a patch the page has made or
// opened: its title field, and a line on what was saved. Its elements are
// PREFIX-patcher, PREFIX-patcher-title and PREFIX-patcher-status; its
// button, PREFIX-patcher-save, is the page's to wire to save().
const PatcherSaver = (() => {
  const { t } = Words;
  const byId = (id) => document.getElementById(id);

  function form(prefix) {
    const box = byId(`${prefix}-patcher`);
    const title = byId(`${prefix}-patcher-title`);
    const status = byId(`${prefix}-patcher-status`);
    let said = null;

    function say(words, alert = false) {
      said = words;
      status.textContent = words ? t(...words) : "";
      status.setAttribute("role", alert ? "alert" : "status");
    }

    return {
      show(shown) {
        box.hidden = !shown;
        say(null);
      },
      // The page with the patch {name, bytes} inside, saved; nothing for
      // no patch.
      async save(patch) {
        if (!patch) return;
        try {
          const made = await PatcherPage.make(patch.name, patch.bytes, title.value.trim());
          Downloads.save(made.name, made.bytes, "text/html");
          say(["page:patcher-saved", made.name, made.bytes.length, patch.name]);
        } catch (error) {
          say(["page:patcher-cannot-save", error.message || error], true);
        }
      },
      speak() {
        if (said) status.textContent = t(...said);
      },
    };
  }

  return { form };
})();
